#!/usr/bin/env bash
# The Windows resource object, linked into a stub program and read back the way Windows finds it:
# the version resource's numbers and texts, the application manifest and the icon's sizes.
set -euo pipefail
object=$1 manifest=$2
version=$(node -p 'require(process.argv[1]).version' "$manifest")
IFS=. read -r -a parts <<<"$version"
while ((${#parts[@]} < 4)); do parts+=(0); done
file_version=$(IFS=.; echo "${parts[*]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0
fault() { echo "FAULT: $*"; faults=$((faults + 1)); }

echo 'int main(void) { return 0; }' >"$work/stub.c"
x86_64-w64-mingw32-gcc -mwindows -o "$work/stub.exe" "$work/stub.c" "$object"
wrestool -x --raw --type=16 "$work/stub.exe" >"$work/version.bin"   # RT_VERSION
wrestool -x --raw --type=24 "$work/stub.exe" >"$work/manifest.xml"  # RT_MANIFEST
wrestool -x --type=14 "$work/stub.exe" >"$work/icon.ico"      # RT_GROUP_ICON with its pictures

hex() { od -An -tx1 -v | tr -d ' \n'; }
utf16() { printf %s "$1" | iconv -t UTF-16LE | hex; }
le16() { printf '%02x%02x' $(($1 & 255)) $(($1 >> 8)); }
resource=$(hex <"$work/version.bin")

# The fixed part: file and product version as numbers, after the signature FEEF04BD and its
# structure version.
numbers=$(le16 "${parts[1]}")$(le16 "${parts[0]}")$(le16 "${parts[3]}")$(le16 "${parts[2]}")
[[ $resource == *"bd04effe00000100${numbers}${numbers}"* ]] ||
  fault "fixed file and product version are not $file_version"

# The texts: each key, NUL-terminated and padded to four bytes, followed by its value.
while IFS='|' read -r key value; do
  [[ $resource =~ $(utf16 "$key")0000(0000)?$(utf16 "$value")0000 ]] ||
    fault "version resource lacks $key \"$value\""
done <<EOT
FileVersion|$file_version
ProductVersion|$version
FileDescription|Quorvalix Launcher
ProductName|Quorvalix Launcher
Comments|Launcher for the Quorvalix fangame
EOT

# The manifest, read as one line so that attributes may wrap.
xml=$(tr -s ' \n\r\t' ' ' <"$work/manifest.xml")
while IFS='|' read -r what pattern; do
  grep -Eq "$pattern" <<<"$xml" || fault "manifest: $what"
done <<EOT
assembly version $file_version|<assembly [^>]*manifestVersion="1.0".*<assemblyIdentity [^>]*version="${file_version//./\\.}"
Windows 7|<supportedOS Id="\{35138b9a-5d96-4fbd-8e2d-a2440225f93a\}"
Windows 8|<supportedOS Id="\{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38\}"
Windows 8.1|<supportedOS Id="\{1f676c76-80e1-4239-95bb-83d0f6d0da78\}"
Windows 10 and 11|<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"
dpiAware true|<dpiAware [^>]*>true</dpiAware>
dpiAwareness permonitorv2,system|<dpiAwareness [^>]*>permonitorv2,system</dpiAwareness>
asInvoker without UI access|<requestedExecutionLevel level="asInvoker" uiAccess="false"/>
Common-Controls 6.0.0.0|<dependentAssembly> <assemblyIdentity [^>]*name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"
EOT
grep -c '<supportedOS ' "$work/manifest.xml" | grep -qx 4 || fault "manifest: not exactly four supported systems"

# The icon: one picture per size a Windows desktop asks for.
sizes=$(icotool -l "$work/icon.ico" | sed -nE 's/.*--width=([0-9]+) --height=\1 .*/\1/p' | sort -n | xargs)
[[ $sizes == "16 32 48 256" ]] || fault "icon sizes are '$sizes'"

((faults == 0)) || { echo "--- manifest"; cat "$work/manifest.xml"; exit 1; }
echo "windows resources OK: $file_version"
