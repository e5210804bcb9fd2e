#!/bin/sh
# The fuzz targets' runs. Each target NAME has a minimised corpus in fuzz/corpus/NAME and the
# inputs of the crashes it found, each kept as a regression input, in fuzz/regressions/NAME.
#
#   run.sh replay BIN [NAME...]        every target (or the ones named) once over its corpus and
#                                      regression inputs (make test, one CTest test per target);
#                                      fails when any input crashes
#   run.sh fuzz BIN SECONDS [JOBS] [NAME...]
#                                      fuzzes each target (all, or the ones named) for SECONDS,
#                                      JOBS targets at once (default 2), from a scratch copy of
#                                      its corpus; prints one line of figures per target (CPU
#                                      seconds, executions, corpus files and bytes, crashes,
#                                      runs lost: ended by a signal or a failing status with no
#                                      crash input kept) and keeps what it found in
#                                      BIN/../fuzz-findings/NAME/: the new corpus and every
#                                      crashing input; fails when any input crashed or run was lost
#   run.sh merge BIN NAME DIR...       minimises the corpus of NAME together with the inputs
#                                      in DIR... back into fuzz/corpus/NAME
mode=$1; bin=$(cd "$2" && pwd) || exit 1; shift 2
here=$(cd "$(dirname "$0")" && pwd)
findings=$(dirname "$bin")/fuzz-findings

targets() {
  if [ $# -gt 0 ]; then for name in "$@"; do echo "$bin/$name"; done
  else ls "$bin"/*_fuzz 2>/dev/null; fi
}

# The inputs of a target: its corpus and its regression inputs.
inputs() {
  for dir in "$here/corpus/$1" "$here/regressions/$1"; do
    [ -d "$dir" ] && find "$dir" -type f | sort
  done
}

replay() {
  status=0
  for target in $(targets "$@"); do
    name=$(basename "$target")
    files=$(inputs "$name")
    [ -n "$files" ] || { echo "fuzz: $name has no inputs"; status=1; continue; }
    log=$(mktemp)
    # shellcheck disable=SC2086
    if (cd /tmp && "$target" -runs=1 -timeout=30 $files >"$log" 2>&1); then
      echo "fuzz: $name replayed $(echo "$files" | wc -l) inputs"
    else
      echo "fuzz: $name failed on replay:"; tail -40 "$log"; status=1
    fi
    rm -f "$log"
  done
  return $status
}

# The longest input a target is given: room for the files its seeds hold.
max_len() {
  case $1 in
    message_fuzz) echo 8192 ;;
    help_fuzz) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# One target for SECONDS from a scratch corpus; prints its line of figures. A crash ends a
# libFuzzer run (keeping its input), so runs follow each other until the time is spent. A
# run that ended by a signal or with a failing status but left no crash input behind (the
# process ended by a path the fuzzer does not see) is noted in the log and counted as lost.
fuzz_one() {
  target=$1; seconds=$2; name=$(basename "$target")
  out="$findings/$name"; rm -rf "$out"; mkdir -p "$out/corpus" "$out/crashes"
  for file in $(inputs "$name"); do cp "$file" "$out/corpus/"; done
  cpu=0; spent=0; lost=0
  while [ "$spent" -lt "$seconds" ]; do
    began=$(date +%s)
    before=$(find "$out/crashes" -type f | wc -l)
    (cd "$out" && /usr/bin/time -o "$out/time" -f "%U %S" "$target" \
       -max_total_time=$((seconds - spent)) -max_len="$(max_len "$name")" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/crashes/" "$out/corpus" \
       >>"$out/log" 2>&1)
    # time writes "Command terminated by signal N" or "Command exited with non-zero status
    # N" before its figures when the run did not end well.
    ended=$(grep '^Command' "$out/time")
    if [ -n "$ended" ] && [ "$(find "$out/crashes" -type f | wc -l)" -eq "$before" ]; then
      echo "fuzz: $name run lost: $ended, no crash input kept" >>"$out/log"
      lost=$((lost + 1))
    fi
    cpu=$(awk -v before="$cpu" '/^[0-9]/{printf "%.0f", before + $1 + $2}' "$out/time")
    spent=$((spent + $(date +%s) - began))
  done
  runs=$(awk '/stat::number_of_executed_units/{n += $2} END{print n + 0}' "$out/log")
  files=$(find "$out/corpus" -type f | wc -l)
  bytes=$(cat "$out/corpus"/* 2>/dev/null | wc -c)
  crashes=$(find "$out/crashes" -type f | wc -l)
  echo "fuzz: $name cpu ${cpu}s executions $runs corpus $files files $bytes bytes crashes $crashes lost runs $lost"
  [ "$lost" -eq 0 ] || touch "$out/lost"
}

fuzz() {
  seconds=${1:-60}; [ $# -gt 0 ] && shift
  jobs=${1:-2}; [ $# -gt 0 ] && shift
  status=0; running=0
  for target in $(targets "$@"); do
    fuzz_one "$target" "$seconds" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then wait; running=0; fi
  done
  wait
  [ -z "$(find "$findings" -path '*/crashes/*' -type f 2>/dev/null)" ] || status=1
  [ -z "$(find "$findings" -name lost 2>/dev/null)" ] || status=1
  return $status
}

merge() {
  name=$1; shift
  target="$bin/$name"; corpus="$here/corpus/$name"; fresh=$(mktemp -d)
  dirs=""; for dir in "$@"; do dirs="$dirs $(cd "$dir" && pwd)"; done
  # shellcheck disable=SC2086
  (cd /tmp && "$target" -merge=1 -max_len="$(max_len "$name")" -timeout=10 "$fresh" "$corpus" $dirs \
     >/dev/null 2>&1) || {
    echo "fuzz: merging $name failed"; rm -rf "$fresh"; return 1; }
  rm -rf "$corpus"; mkdir -p "$corpus"
  for file in "$fresh"/*; do cp "$file" "$corpus/"; done
  rm -rf "$fresh"
  echo "fuzz: $name corpus $(ls "$corpus" | wc -l) files $(cat "$corpus"/* | wc -c) bytes"
}

case $mode in
  replay) replay "$@" ;;
  fuzz) fuzz "$@" ;;
  merge) merge "$@" ;;
  *) echo "usage: run.sh replay BIN [NAME...] | fuzz BIN SECONDS [JOBS] [NAME...] | merge BIN NAME DIR..."; exit 2 ;;
esac
