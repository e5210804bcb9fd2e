#!/bin/sh
# The install tree and the Debian package, checked without installing anything on this host:
# `cmake --install` into a temporary prefix; the package built by CPack, listed with
# dpkg-deb -c and unpacked with dpkg-deb -x into a temporary root. In both trees every file is
# in place, every executable answers --version and the system's own need only the C and C++
# libraries, the manual pages format without a warning, the
# installed qpay-admin finds its own data, and new installations (a private one, one shared
# with a group) are closed to others while their stations start and quit cleanly under a
# pseudo-terminal. Run as root, it also lets clerks of other user ids share a group's
# installation and keeps one outside the group out.
#
#   check_install.sh BUILD_DIR INSTALLED_SESSION
set -u
build=$(cd "$1" && pwd)
session=$2
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(cat "$source/VERSION")
tmp=$(mktemp -d /tmp/qpay-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

programs="QPAY0002 QPAY0102 QOMNIC QOMNI"
shared_files="UTMESSAG.DAT UTILHELP.DAT QPAYHELP.DAT QPAYSCFM.DAT QPAY00PL.DAT"
manuals="share/man/man1/qpay-admin.1.gz share/man/man7/qpay.7.gz"

# Every path the system needs, relative to its prefix.
expected_files() {
  echo bin/qpay-admin
  for p in $programs; do echo "libexec/qpay/$p"; done
  for f in messages.msg installation.txt companies.company stations.stn dictionary/qpay.dict \
           help/qpayhelp.help screens/QPAY00.scr; do
    echo "share/qpay/data/$f"
  done
  for f in $shared_files; do echo "share/qpay/files/$f"; done
  for m in $manuals; do echo "$m"; done
  echo share/doc/qpay/README.md
}

# Runs the installed station session (tests/install/installed_session_test.cpp) in the
# installation DIR at station N: session DIR N TEST [setpriv options...]
session() {
  dir=$1 station=$2 test=$3
  shift 3
  run='. "$1/env.sh" && TERMNO=$2 exec "$3" --gtest_filter="InstalledStation.$4"'
  if [ $# -gt 0 ]; then
    (cd "$tmp/home" && setpriv "$@" sh -c "$run" sh "$dir" "$station" "$session" "$test")
  else
    (cd "$tmp/home" && sh -c "$run" sh "$dir" "$station" "$session" "$test")
  fi >"$tmp/session.log" 2>&1 && grep -q '^\[  PASSED  \] 1 test' "$tmp/session.log" ||
    { cat "$tmp/session.log"; return 1; }
}

# Anything below DIR that others may read, write or enter.
open_to_others() { find "$1" -perm /o=rwx; }

# check_tree PREFIX LABEL: the system installed below PREFIX.
check_tree() {
  prefix=$1 label=$2
  for f in $(expected_files); do
    [ -f "$prefix/$f" ] || fail "$label: $f is missing"
  done
  for p in bin/qpay-admin $(for p in $programs; do echo "libexec/qpay/$p"; done); do
    answer=$("$prefix/$p" --version </dev/null 2>&1)
    [ "$answer" = "$(basename "$p") (qpay) $version" ] || fail "$label: $p --version said: $answer"
  done
  # The system's own executables need only the C and C++ libraries (and, in a test build,
  # the sanitizers'); only qpay-admin reads CSV and terminfo.
  for p in $programs; do
    others=$(readelf -d "$prefix/libexec/qpay/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
             grep -v -E '^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|libasan|libubsan)\.so')
    [ -z "$others" ] || fail "$label: $p needs $others"
  done
  for m in $manuals; do
    warnings=$(gzip -dc "$prefix/$m" | groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "$label: $m: $warnings"
  done

  # A private installation, from the installed sources and programs alone.
  inst=$tmp/$label-private
  env -u AUSER -u AFILES -u APROGS -u QPAY_SOURCES "$prefix/bin/qpay-admin" init "$inst" --demo \
    >/dev/null || fail "$label: qpay-admin init failed"
  real_prefix=$(cd "$prefix" && pwd -P)
  grep -qx "export APROGS='$real_prefix/libexec/qpay/'" "$inst/env.sh" ||
    fail "$label: env.sh does not name the installed programs: $(grep APROGS "$inst/env.sh")"
  for f in $shared_files; do
    cmp -s "$inst/files/$f" "$prefix/share/qpay/files/$f" || fail "$label: files/$f is not the package's"
  done
  [ "$(stat -c %a "$inst")" = 700 ] || fail "$label: a private installation is $(stat -c %a "$inst")"
  [ -z "$(open_to_others "$inst")" ] || fail "$label: open to others: $(open_to_others "$inst")"
  for station in 0 1; do
    session "$inst" $station StartsAndQuitsCleanly || fail "$label: station $station of $inst"
  done
  [ -z "$(open_to_others "$inst")" ] || fail "$label: after the stations, open to others: $(open_to_others "$inst")"
  [ -z "$(find "$inst" "$prefix" -name 'Q2YXTF*')" ] || fail "$label: probe files left behind"

  # An installation shared with this process's own group.
  inst=$tmp/$label-shared
  group=$(id -g)
  "$prefix/bin/qpay-admin" init "$inst" --group "$group" >/dev/null || fail "$label: init --group failed"
  [ "$(stat -c %a "$inst")" = 2750 ] || fail "$label: a shared installation is $(stat -c %a "$inst")"
  [ -z "$(find "$inst" -mindepth 1 -type d ! -perm -2770)" ] || fail "$label: directories not setgid and the group's"
  [ -z "$(find "$inst" -type f ! -name env.sh ! -perm -0660)" ] || fail "$label: files not the group's to write"
  [ -z "$(find "$inst" ! -group "$group")" ] || fail "$label: files of another group"
  [ -z "$(open_to_others "$inst")" ] || fail "$label: open to others: $(open_to_others "$inst")"
}

mkdir -p "$tmp/home"
chmod 1777 "$tmp/home"

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install failed"
check_tree "$tmp/prefix" install

cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/package/qpay_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no package qpay_${version}_*.deb"
else
  [ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: qpay Version: $version " ] ||
    fail "package fields: $(dpkg-deb -f "$deb" Package Version)"
  dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the package depends on nothing: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$tmp/listing"
  for f in $(expected_files); do
    grep -qx "usr/$f" "$tmp/listing" || fail "deb: usr/$f is not in the package"
  done
  dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x failed"
  check_tree "$tmp/root/usr" deb
fi

# Clerks of other user ids in one group share an installation; an outsider is kept out. The
# first station to choose a company creates the application table, the other writes it.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
  chmod 711 "$tmp"
  # The clerks run a copy of the session: the build tree may lie where they cannot enter.
  cp "$session" "$tmp/installed_session" && chmod 755 "$tmp/installed_session"
  session=$tmp/installed_session
  clerks=60100 outsider=60103
  inst=$tmp/clerks
  "$tmp/prefix/bin/qpay-admin" init "$inst" --demo --group $clerks >/dev/null || fail "init --group $clerks failed"
  rm -f "$inst/user/UTAPPLTB.DAT"
  session "$inst" 0 ChoosesACompany --reuid=60101 --regid=$clerks --clear-groups ||
    fail "the first clerk's station"
  table=$inst/user/UTAPPLTB.DAT
  [ "$(stat -c '%u %g %a' "$table" 2>&1)" = "60101 $clerks 660" ] ||
    fail "a table a station created: $(stat -c '%u %g %a' "$table" 2>&1)"
  session "$inst" 1 ChoosesACompany --reuid=60102 --regid=$clerks --clear-groups ||
    fail "the second clerk's station, on the first one's table"
  refused=$(cd "$tmp/home" && setpriv --reuid=$outsider --regid=$outsider --clear-groups \
    env AUSER="$inst/user/" AFILES="$inst/files/" "$tmp/prefix/libexec/qpay/QPAY0002" </dev/null 2>&1)
  echo "$refused" | grep -q 'Invalid Environment Variable "AUSER"' || fail "an outsider started: $refused"
  setpriv --reuid=$outsider --regid=$outsider --clear-groups cat "$inst/data/QPAY0105.DAT" >/dev/null 2>&1 &&
    fail "an outsider read the payroll data"
else
  echo "check_install: not root; clerks of other user ids are not tried"
fi

[ "$failures" = 0 ] && echo "check_install: the install tree and the package are whole"
exit $((failures > 0))
