#!/bin/sh
# Starts the module menu at station 0 of the demo installation, creating it when missing.
bin=$(cd "$1" && pwd); dir=$2
if [ -x "$bin/qpay-admin" ] && [ ! -d "$dir" ]; then
  "$bin/qpay-admin" init "$dir" --demo || exit 1
fi
if [ -f "$dir/env.sh" ]; then . "$dir/env.sh"; fi
export APROGS="$bin/"
cd "${AUSER:-.}" 2>/dev/null || true
exec "$bin/QPAY0002"
