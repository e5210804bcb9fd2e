#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it prints the one command to run.
# dpkg-dev and file: the Debian package (dpkg-shlibdeps); groff-base: its manual pages checked;
# libcsv-dev: the CSV reader and writer of qpay-admin export and import.
PACKAGES="cmake g++ make pkg-config googletest libgtest-dev libvterm-dev libsqlite3-dev libbenchmark-dev libncurses-dev clang libclang-rt-14-dev time dpkg-dev file groff-base libcsv-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "bootstrap: installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq $missing >/dev/null
else
  echo "bootstrap: missing packages:$missing"
  echo "run: sudo apt-get install -y$missing"
  exit 1
fi
