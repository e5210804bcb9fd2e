#!/bin/sh
# The layers, from the bottom: a file may include headers of its own room and of the rooms
# below it, never of a room above it or beside it. Run by `make test` (CTest "layers");
# prints every include that breaks the order and fails when there is one.
#
#   platform   the host layer: POSIX only, nothing of the application
#   core       process state, console output, the fatal exit, the end of a program, seams
#   records    files, locks, record and index files, dictionary, message file, pool
#   screen     drivers, formatting front ends, screen formats, entry, help, look-up, messages
#   shell      dispatch, start-up, header and menus, company and date, system tables
#   report     the report engine
#   payroll    what both payroll executables share
#   setup employee         the programs (beside each other)
#   programs tools         the executables (beside each other)
# tests/, bench/ and fuzz/ may include any room; what their binaries link keeps them honest.
cd "$(dirname "$0")/.." || exit 2

rank() {
  case "$1" in
    platform) echo 0 ;; core) echo 1 ;; records) echo 2 ;; screen) echo 3 ;; shell) echo 4 ;;
    report) echo 5 ;; payroll) echo 6 ;; setup|employee) echo 7 ;; programs|tools) echo 8 ;;
    *) echo "" ;;
  esac
}

status=0
for room in platform core records screen shell report payroll setup employee programs tools; do
  [ -d "$room" ] || continue
  own=$(rank "$room")
  for file in "$room"/*.h "$room"/*.cpp; do
    [ -f "$file" ] || continue
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/[^"]*".*/\1/p' "$file" | sort -u); do
      [ "$included" = "$room" ] && continue
      other=$(rank "$included")
      [ -z "$other" ] && continue
      if [ "$other" -ge "$own" ]; then
        grep -n "#[[:space:]]*include[[:space:]]*\"$included/" "$file" | sed "s|^|$file:|; s|\$|   ($room may not include $included)|"
        status=1
      fi
    done
  done
done
# The platform layer knows nothing of the application.
if grep -n '#[[:space:]]*include[[:space:]]*"' platform/*.h platform/*.cpp | grep -v '"platform/'; then
  echo "platform/ includes only platform/ headers"
  status=1
fi
[ "$status" = 0 ] && echo "layers: every include goes down"
exit $status
