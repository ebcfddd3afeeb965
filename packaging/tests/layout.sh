# Shared by the install and package tests: check_layout <root> [prefix] checks that <root><prefix>
# (prefix /usr unless given) holds the launcher as a desktop sees it, its desktop entry naming the
# program by its installed path. Prints each fault and returns non-zero when there is any.

png_size() {  # width x height from a PNG's header
  local bytes
  read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] ))x$((
            (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] ))"
}

check_layout() {
  local root=$1 prefix=${2:-/usr} faults=0
  fault() { echo "FAULT: $*"; faults=$((faults + 1)); }
  local entry=$root$prefix/share/applications/quorvalix-launcher.desktop
  [[ -x $root$prefix/bin/quorvalix-launcher ]] || fault "no executable $prefix/bin/quorvalix-launcher"
  # The command line program beside it, with its manual page.
  [[ -x $root$prefix/bin/quorvalix ]] || fault "no executable $prefix/bin/quorvalix"
  grep -q '^\.TH QUORVALIX "1"' "$root$prefix/share/man/man1/quorvalix.1" 2>/dev/null ||
    fault "no manual page $prefix/share/man/man1/quorvalix.1"
  grep -q 'uninstall' "$root$prefix/share/man/man1/quorvalix.1" 2>/dev/null ||
    fault "the manual page does not list the commands"
  if [[ ! -f $entry ]]; then
    fault "no desktop entry $prefix/share/applications/quorvalix-launcher.desktop"
    return 1
  fi

  # Errors and warnings fail; hints are only shown.
  local report
  report=$(desktop-file-validate "$entry" 2>&1) || fault "desktop-file-validate failed"
  [[ -n $report ]] && echo "$report"
  grep -Eq '(error|warning):' <<<"$report" && fault "desktop-file-validate reports problems"

  field() { sed -n "s/^$1=//p" "$entry"; }
  [[ $(field Name) == "Quorvalix Launcher" ]] || fault "Name is '$(field Name)'"
  [[ $(field Comment) == "Launcher for the Quorvalix fangame" ]] || fault "Comment is '$(field Comment)'"
  [[ ";$(field Categories)" == *";Game;"* ]] || fault "Categories '$(field Categories)' lack Game"
  local exec icon
  exec=$(field Exec); exec=${exec%% *}
  [[ $exec == "$prefix/bin/quorvalix-launcher" && -x $root$exec ]] ||
    fault "Exec '$exec' is not the installed program $prefix/bin/quorvalix-launcher"
  [[ $(field TryExec) == "$exec" ]] || fault "TryExec '$(field TryExec)' is not '$exec'"

  # The icon the entry names, in every size a desktop looks for.
  icon=$(field Icon)
  [[ -n $icon ]] || fault "no Icon"
  local size png
  for size in 16 32 48 256; do
    png=$root$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [[ ! -f $png ]]; then
      fault "no icon $icon.png at ${size}x${size}"
    elif [[ $(png_size "$png") != "${size}x${size}" ]]; then
      fault "icon at ${size}x${size} is $(png_size "$png")"
    fi
  done
  grep -q '<svg' "$root$prefix/share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null ||
    fault "no scalable icon $icon.svg"
  return $((faults > 0))
}
