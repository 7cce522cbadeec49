#!/bin/sh
# Runs every libFuzzer target of a SEGMATCH_FUZZ build for a bounded time.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
#
# The seeds in fuzz/corpus/<target> and the saved failures in
# fuzz/regressions/<target> are only read; what the fuzzer learns goes to
# BUILD_DIR/fuzz-corpus/<target>, so the next run in the same build starts
# from there. An input that makes a target fail is kept as
# BUILD_DIR/fuzz-failures/<target>-crash-<sha1> (or -leak-, -timeout-).
set -u
build=$1
seconds=${2:-15}
source_dir=$(cd "$(dirname "$0")" && pwd)
status=0
for target in parse_command_line numbered_pipe log_reader count_text engines; do
  case $target in
    parse_command_line) max_len=8192 ;;   # room for paths past the 4095-character limit
    engines) max_len=16384 ;;
    *) max_len=4096 ;;
  esac
  work="$build/fuzz-corpus/$target"
  mkdir -p "$work" "$build/fuzz-failures"
  seeds="$source_dir/corpus/$target"
  [ -d "$source_dir/regressions/$target" ] && seeds="$seeds $source_dir/regressions/$target"
  log="$build/fuzz-$target.log"
  printf 'fuzzing %-20s %ss ... ' "$target" "$seconds"
  # shellcheck disable=SC2086
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
       -artifact_prefix="$build/fuzz-failures/$target-" "$work" $seeds >"$log" 2>&1; then
    grep -o 'Done [0-9]* runs' "$log" || echo done
  else
    echo FAILED
    tail -n 40 "$log"
    echo "The failing input is in $build/fuzz-failures/. Once the fault is fixed, copy it into"
    echo "fuzz/regressions/$target/ so that every test run replays it."
    status=1
  fi
done
exit $status
