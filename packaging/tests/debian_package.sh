#!/usr/bin/env bash
# CPack's .deb of the build tree: its control fields, its contents once unpacked, and dependencies
# that are exactly the libraries the launcher links itself, each of them actually linked.
set -euo pipefail
build=$1 manifest=$2
here=$(dirname "$0")
source "$here/layout.sh"
version=$(node -p 'require(process.argv[1]).version' "$manifest")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "expected one .deb, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

info=$(dpkg-deb -I "$deb")
echo "$info"
control() { dpkg-deb -f "$deb" "$1"; }
[[ $(control Package) == quorvalix-launcher ]] || fault "Package is '$(control Package)'"
[[ $(control Version) == "$version" ]] || fault "Version is '$(control Version)', the manifest says $version"
[[ $(basename "$deb") == "quorvalix-launcher_${version}_$(dpkg --print-architecture).deb" ]] ||
  fault "file name $(basename "$deb")"

# The declared packages, without their version constraints.
mapfile -t declared < <(control Depends | tr ',' '\n' | sed -E 's/\(.*\)//; s/^ +| +$//g' | grep . | sort)
expected=(libcurl4 libgtk-3-0 libsodium23 libwebkit2gtk-4.1-0 libzip4)
[[ "${declared[*]}" == "${expected[*]}" ]] ||
  fault "Depends declares '${declared[*]}', expected '${expected[*]}'"

root=$work/root
dpkg-deb -x "$deb" "$root"
check_layout "$root" || faults=$((faults + 1))

# Every library the packaged launcher needs comes with the system's base, with a declared package
# or with one of those packages' own dependencies; every declared package holds a needed library.
base=" libc6 libstdc++6 libgcc-s1 "
owners=" "
libraries=$(ldconfig -p)
while read -r soname; do
  path=$(awk -v so="$soname" '$1 == so { print $NF; exit }' <<<"$libraries")
  [[ -n $path ]] || { fault "needed library $soname is not on this system"; continue; }
  owner=$(dpkg-query --search "*/$(basename "$(dirname "$path")")/$soname" 2>/dev/null |
    head -1 | sed -E 's/[:,].*//') || true
  [[ -n $owner ]] || { fault "no package holds $soname"; continue; }
  owners+="$owner "
  [[ $base == *" $owner "* || " ${declared[*]} " == *" $owner "* ]] && continue
  covered=0
  for package in "${declared[@]}"; do
    dpkg-query -W -f '${Depends}' "$package" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:any//; s/ //g' |
      grep -x "$owner" >/dev/null && covered=1
  done
  ((covered)) || fault "$soname ($owner) is linked but neither declared nor brought by a declared package"
done < <(objdump -p "$root/usr/bin/quorvalix-launcher" | awk '$1 == "NEEDED" { print $2 }')
for package in "${declared[@]}"; do
  [[ $owners == *" $package "* ]] || fault "declared $package holds no library the launcher links"
done

((faults == 0)) || exit 1
echo "debian package OK"
