#!/bin/sh
# Runs every fuzz target for SECONDS seconds each on its seed corpus (fuzz/corpus/NAME, copied
# into a scratch corpus so the checkout stays clean). Fails when any target finds a crash;
# the input that crashed is kept in BIN/../fuzz-findings/.
bin=$(cd "$1" && pwd) || exit 1; seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
findings=$(dirname "$bin")/fuzz-findings
work=$(mktemp -d)
status=0
mkdir -p "$findings"
for target in "$bin"/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name"
  [ -d "$here/corpus/$name" ] && cp "$here/corpus/$name"/* "$work/$name/" 2>/dev/null
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -print_final_stats=0 -artifact_prefix="$findings/$name-" "$work/$name" \
        >"$work/$name.log" 2>&1); then
    echo "fuzz: $name failed (input kept in $findings):"; tail -40 "$work/$name.log"; status=1
  fi
done
rm -rf "$work"
exit $status
