#!/usr/bin/env bash
# Whole-program timing: segmatch beside the tools a user would pick instead
# (rhash, coreutils sums, openssl dgst, hashdeep) on a 1 GiB file held in the
# page cache, plus segmatch's fill and merge modes beside its per-file mode,
# and segmatch's peak memory in every mode.
#
#   bench/compare.sh [path/to/segmatch]        (default: build/segmatch)
#
# Environment:
#   BENCH_DIR  scratch directory for the data (default ${TMPDIR:-/tmp}/segmatch-bench);
#              about 4 GiB: the file, the same bytes split into 8 segments, its
#              first half as one file, as 512 segments of 1 MiB and as two files of
#              256 MiB, 5,000 files of 1 to 200 KB cut from it, and a dcfldd log of
#              1 MiB windows over its first half
#   RUNS       timed runs per command (default 5)
#   PAIRS      rounds of the two commands of each target, timed in alternating
#              pairs (default 9)
#   WARMUP     untimed runs per command before them (default 1)
#   ENGINE_BENCH  the engine benchmark program, for the SHA-384 + SHA-512 target
#              (default build-bench/bench/engine_bench beside this script; skipped
#              when it is not there)
#
# Every segmatch result is checked against rhash before anything is timed: a
# fast wrong answer is not a result. The table shows medians of wall time and
# the ratio segmatch/peer (below 1 means segmatch is faster). Absolute times
# belong to this machine and this moment; only the ratios are worth quoting.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
segmatch=${1:-$root/build/segmatch}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}/segmatch-bench}
runs=${RUNS:-5}
pairs=${PAIRS:-9}
warmup=${WARMUP:-1}

readonly size=$((1 << 30))
readonly segment_size=$((128 << 20))
# Merge mode's many small segments: the first half of the file in 1 MiB pieces.
readonly half_size=$((size / 2))
readonly small_segment_size=$((1 << 20))
readonly memory_target_kib=$((64 * 1024))
# MD5 of the data file; the AES-CTR keystream below is the same everywhere.
readonly data_md5=9a878cdd8271eebcb9759dbe8a7c7aa0

die() { echo "compare.sh: $*" >&2; exit 1; }
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

install_tools() {
  "$root/tools/install-deps.sh" coreutils rhash hashdeep hyperfine openssl time dcfldd python3
}

# The data: 1 GiB of AES-128-CTR keystream under a fixed key, so the bytes are
# never zero runs, never repeat, and are the same on every machine.
make_data() {
  local file=$bench_dir/data.bin
  if [[ ! -f $file || $(stat -c %s "$file") -ne $size ]]; then
    echo "writing $file (1 GiB)"
    rm -rf "$bench_dir/segments"
    { openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f \
        -iv 00000000000000000000000000000000 -in /dev/zero 2>/dev/null || true; } |
      head -c "$size" >"$file.tmp"
    mv "$file.tmp" "$file"
    local sum
    sum=$(md5sum <"$file" | cut -d' ' -f1)
    [[ $sum == "$data_md5" ]] ||
      echo "note: data MD5 is $sum, not $data_md5; ratios still hold, bytes differ" >&2
  fi
  local segments=("$bench_dir"/segments/seg.*)
  if [[ ${#segments[@]} -ne $((size / segment_size)) || ! -f ${segments[0]} ]]; then
    rm -rf "$bench_dir/segments"
    mkdir -p "$bench_dir/segments"
    split -b "$segment_size" -d -a 3 --numeric-suffixes=1 "$file" "$bench_dir/segments/seg."
  fi
  if [[ ! -f $bench_dir/half.bin || $(stat -c %s "$bench_dir/half.bin") -ne $half_size ]]; then
    rm -rf "$bench_dir/small"
    head -c "$half_size" "$file" >"$bench_dir/half.bin"
  fi
  local small=("$bench_dir"/small/seg.*)
  if [[ ${#small[@]} -ne $((half_size / small_segment_size)) || ! -f ${small[0]} ]]; then
    rm -rf "$bench_dir/small"
    mkdir -p "$bench_dir/small"
    split -b "$small_segment_size" -d -a 3 --numeric-suffixes=1 "$bench_dir/half.bin" "$bench_dir/small/seg."
  fi
  make_many_files
  # The first half in two files, and in the first four segments of 128 MiB.
  if [[ ! -f $bench_dir/two/b.bin ]]; then
    mkdir -p "$bench_dir/two"
    head -c "$((half_size / 2))" "$bench_dir/half.bin" >"$bench_dir/two/a.bin"
    tail -c "$((half_size / 2))" "$bench_dir/half.bin" >"$bench_dir/two/b.bin"
  fi
  mkdir -p "$bench_dir/quarters"
  local k
  for k in 1 2 3 4; do ln -f "$bench_dir/segments/seg.00$k" "$bench_dir/quarters/seg.00$k"; done
  if [[ ! -s $bench_dir/windows.log ]]; then
    dcfldd if="$bench_dir/half.bin" of=/dev/null hash=md5 hashwindow=1M \
      hashlog="$bench_dir/windows.log.tmp" 2>/dev/null
    mv "$bench_dir/windows.log.tmp" "$bench_dir/windows.log"
  fi
  echo "warming the page cache"
  cat "$file" "$bench_dir"/segments/seg.* "$bench_dir/half.bin" "$bench_dir"/small/seg.* \
    "$bench_dir"/two/*.bin "$bench_dir"/many/* >/dev/null
}

# 5,000 files of 1 to 200 KB (about 490 MB), cut from the data file at
# places and lengths drawn from a fixed seed.
make_many_files() {
  if [[ -f $bench_dir/many/f04999.bin ]]; then return; fi
  rm -rf "$bench_dir/many"
  mkdir -p "$bench_dir/many"
  python3 - "$bench_dir/data.bin" "$bench_dir/many" <<'EOF_PY'
import random, sys
data = open(sys.argv[1], "rb").read(1 << 28)
draw = random.Random(27)
for k in range(5000):
    length = draw.randint(1000, 200000)
    start = draw.randint(0, len(data) - length)
    with open(f"{sys.argv[2]}/f{k:05d}.bin", "wb") as out:
        out.write(data[start:start + length])
EOF_PY
}

# Hex digests of segmatch's report, in report order, joined; segment lines
# and file-name lines left out.
segmatch_digests() {
  grep -v -E '^(seg\.| File:)' | grep -o -E '\b[0-9A-F]{8,}\b' | tr -d '\n'
}

# rhash of standard input, upper case, joined: CRC-32 MD5 SHA-1 SHA-256/384/512.
rhash_six() {
  rhash --crc32 --md5 --sha1 --sha256 --sha384 --sha512 --printf \
    '%C%M%H%{sha-256}%{sha-384}%{sha-512}' - | tr a-f A-F
}

# MD5 and SHA-1 out of rhash_six's text (CRC-32 is its first 8 characters).
md5_sha1_of() { printf '%s' "${1:8:72}"; }

declare -A peak_kib=()
# Every timed command by group and row name, for the targets' paired runs.
declare -A command_of=()

# Runs one segmatch command under /usr/bin/time, stops the script if its
# digests differ from the reference, and keeps its peak resident set size.
check_mode() {
  local label=$1 expected=$2; shift 2
  local out=$bench_dir/results/check.out mem=$bench_dir/results/check.mem got
  /usr/bin/time -v -o "$mem" "$@" >"$out" 2>/dev/null || die "$label: exit status $?"
  got=$(segmatch_digests <"$out")
  [[ $got == "$expected" ]] || die "$label: digests differ from rhash
  segmatch: $got
  rhash:    $expected"
  peak_kib[$label]=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$mem")
  printf '  %-28s digests match rhash, peak RSS %s KiB\n' "$label" "${peak_kib[$label]}"
}

check_all_modes() {
  local file=$bench_dir/data.bin segs="$bench_dir/segments/seg.*"
  local file_six zero_six
  local -a six
  echo "checking segmatch against rhash"
  file_six=$(rhash_six <"$file")
  zero_six=$(head -c "$size" /dev/zero | rhash_six)
  six=(-C -256 -384 -512)
  check_mode "per-file MD5+SHA-1" "$(md5_sha1_of "$file_six")" "$segmatch" -f "$file"
  check_mode "per-file all six" "$file_six" "$segmatch" "${six[@]}" -f "$file"
  check_mode "fill MD5+SHA-1" "$(md5_sha1_of "$zero_six")" "$segmatch" -t "$size"
  check_mode "fill all six" "$zero_six" "$segmatch" "${six[@]}" -t "$size"
  check_mode "merge MD5+SHA-1" "$(md5_sha1_of "$file_six")" "$segmatch" -m "$segs"
  check_mode "merge all six" "$file_six" "$segmatch" "${six[@]}" -m "$segs"
  check_mode "merge 512 x 1 MiB" "$(md5_sha1_of "$(rhash_six <"$bench_dir/half.bin")")" \
    "$segmatch" -m "$bench_dir/small/seg.*"
  check_mode "merge 4 segments -v windows" "$(md5_sha1_of "$(rhash_six <"$bench_dir/half.bin")")" \
    "$segmatch" -m "$bench_dir/quarters/seg.*" -v "$bench_dir/windows.log"
  check_files "per-file 5,000 files" "$bench_dir/many"
  check_files "per-file two files" "$bench_dir/two"
}

# Per-file mode over a folder: every file's MD5 and SHA-1 against rhash's,
# file by file, in the report's order.
check_files() {
  local label=$1 folder=$2 out=$bench_dir/results/check.out mem=$bench_dir/results/check.mem
  /usr/bin/time -v -o "$mem" "$segmatch" -f "$folder/*" >"$out" 2>/dev/null || die "$label: exit status $?"
  local got expected
  # The wildcard matches . and .. too: their blocks (of no bytes) are left out.
  got=$(awk '/^ File: / { name = $2; dir = name ~ /\/\.\.?$/ }
             /^ (MD5|SHA) / && !dir { printf "%s %s\n", name, $2 }' "$out" | sort)
  expected=$(rhash --md5 --sha1 --printf '%p %M\n%p %H\n' "$folder"/* | awk '{ print $1, toupper($2) }' | sort)
  [[ $got == "$expected" ]] || die "$label: digests differ from rhash"
  peak_kib[$label]=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$mem")
  printf '  %-28s digests match rhash, peak RSS %s KiB\n' "$label" "${peak_kib[$label]}"
}

# Times one group with hyperfine. Arguments: group name, then name/command pairs;
# the first pair is the row the others are compared with.
time_group() {
  local group=$1; shift
  local args=()
  while (($#)); do
    args+=(-n "$1" "$2")
    command_of["$group/$1"]=$2
    shift 2
  done
  echo
  echo "== $group"
  hyperfine --warmup "$warmup" --runs "$runs" --style basic \
    --export-json "$bench_dir/results/$group.json" \
    --export-csv "$bench_dir/results/$group.csv" "${args[@]}"
}

# A command run on a pseudo-terminal of 100 columns (script(1)), so that
# standard error is a terminal unless the command sends it elsewhere.
on_terminal() {
  printf 'script -qec %s /dev/null' "$(quote "set -f; stty cols 100 rows 30; TERM=xterm $1")"
}

time_all_groups() {
  local s f segs six half small
  s=$(quote "$segmatch"); f=$(quote "$bench_dir/data.bin")
  segs=$(quote "$bench_dir/segments/seg.*")
  half=$(quote "$bench_dir/half.bin"); small=$(quote "$bench_dir/small/seg.*")
  six="-C -256 -384 -512"
  time_group md5-sha1 \
    "segmatch -f" "$s -f $f" \
    "segmatch -f on one core" "taskset -c 0 $s -f $f" \
    "rhash --md5 --sha1" "rhash --md5 --sha1 $f" \
    "openssl md5 (MD5 alone)" "openssl dgst -md5 $f" \
    "openssl sha1 (SHA-1 alone)" "openssl dgst -sha1 $f" \
    "md5sum + sha1sum" "md5sum $f && sha1sum $f" \
    "hashdeep -c md5 + sha1" "hashdeep -c md5,sha1 $f"
  time_group all-six \
    "segmatch $six -f" "$s $six -f $f" \
    "segmatch $six -f on one core" "taskset -c 0 $s $six -f $f" \
    "rhash all six" "rhash --crc32 --md5 --sha1 --sha256 --sha384 --sha512 $f" \
    "hashdeep -c md5 + sha1 + sha256" "hashdeep -c md5,sha1,sha256 $f" \
    "openssl x5 + rhash --crc32" \
    "for d in md5 sha1 sha256 sha384 sha512; do openssl dgst -\$d $f || exit; done && rhash --crc32 $f" \
    "coreutils x5 + rhash --crc32" \
    "for d in md5 sha1 sha256 sha384 sha512; do \${d}sum $f || exit; done && rhash --crc32 $f"
  time_group modes-md5-sha1 \
    "per-file (-f)" "$s -f $f" \
    "fill (-t 1 GiB)" "$s -t $size" \
    "merge (-m 8 segments)" "$s -m $segs"
  time_group modes-all-six \
    "per-file $six" "$s $six -f $f" \
    "fill $six" "$s $six -t $size" \
    "merge $six" "$s $six -m $segs"
  time_group merge-small-segments \
    "per-file (-f 512 MiB)" "$s -f $half" \
    "merge (-m 512 segments of 1 MiB)" "$s -m $small"
  # Many files: the report of each goes to a file, as a user keeps it.
  time_group many-files \
    "segmatch -f 5000 files" "$s -f $(quote "$bench_dir/many/*") -o /dev/null" \
    "rhash --md5 --sha1 -r" "rhash --md5 --sha1 -r $(quote "$bench_dir/many")" \
    "hashdeep -c md5 + sha1 -r" "hashdeep -c md5,sha1 -r $(quote "$bench_dir/many")"
  time_group two-files \
    "segmatch -f two files of 256 MiB" "$s -f $(quote "$bench_dir/two/*") -o /dev/null" \
    "rhash --md5 --sha1 (two files)" "rhash --md5 --sha1 $(quote "$bench_dir/two")/*.bin"
  time_group merge-windows \
    "merge 4 x 128 MiB" "$s -m $(quote "$bench_dir/quarters/seg.*") -o /dev/null" \
    "merge 4 x 128 MiB -v 1 MiB windows" \
    "$s -m $(quote "$bench_dir/quarters/seg.*") -v $(quote "$bench_dir/windows.log") -o /dev/null"
  # The live progress: standard error on the terminal against /dev/null,
  # both through the same wrapper.
  time_group live-per-file \
    "per-file (stderr /dev/null)" "$(on_terminal "$s -f $f 2>/dev/null")" \
    "per-file (stderr a terminal)" "$(on_terminal "$s -f $f")"
  time_group live-merge \
    "merge (stderr /dev/null)" "$(on_terminal "$s -m $segs -o /dev/null 2>/dev/null")" \
    "merge (stderr a terminal)" "$(on_terminal "$s -m $segs -o /dev/null")"
}

# Prints a group's medians. With "peers", the ratios are first row / this row
# (segmatch/peer); with "modes", this row / first row (mode/per-file). The CPU
# ratio (user + system) is the steadier one on a busy machine, and means the
# same as the wall ratio only while both commands run one thread.
print_group() {
  local group=$1 kind=$2
  awk -F, -v group="$group" -v kind="$kind" -v gib="$size" '
    NR == 1 { next }
    {
      name[NR] = $1; median[NR] = $4; cpu[NR] = $5 + $6
      if (NR == 2) { base = $4; base_cpu = $5 + $6 }
    }
    END {
      head = kind == "peers" ? "segmatch/peer" : kind == "modes" ? "mode/per-file" : "row/first row"
      printf "\n%s\n", group
      printf "  %-34s %9s %9s %7s %14s %10s\n", "command", "median s", "cpu s", "MiB/s",
             head, "cpu ratio"
      for (i = 2; i <= NR; i++) {
        ratio = kind == "peers" ? base / median[i] : median[i] / base
        cpu_ratio = kind == "peers" ? base_cpu / cpu[i] : cpu[i] / base_cpu
        printf "  %-34s %9.3f %9.3f %7.0f %14.2f %10.2f\n", name[i], median[i], cpu[i],
               gib / 1048576 / median[i], ratio, cpu_ratio
      }
    }' "$bench_dir/results/$group.csv"
}

# Hashing from the page cache keeps a command on the CPU all the time, so a
# wall time well past its CPU time means it waited for a core held by
# something else, and the wall ratios of that run are not to be trusted.
warn_if_busy() {
  awk -F, 'FNR > 1 && $4 > 1.15 * ($5 + $6) {
      slow = slow sprintf("    %-34s %6.2f s wall, %6.2f s cpu\n", $1, $4, $5 + $6) }
    END {
      if (slow != "")
        printf "\nWARNING: the machine was busy, these commands waited for a core:\n%s" \
               "the wall ratios are unreliable; rerun when the machine is idle.\n", slow }' \
    "$bench_dir"/results/{md5-sha1,all-six,modes-md5-sha1,modes-all-six,merge-small-segments,many-files,two-files,merge-windows,live-per-file,live-merge}.csv
}

# One tracked target, decided by the wall or the CPU ratio (the last
# argument); the other ratio is shown beside it. The two commands run again
# in alternating pairs (paired_ratio.py), and the ratios are the medians over
# the pairs: the groups' medians above are taken minutes apart, and on a
# shared machine that alone moves a ratio by several percent. Arguments:
# what, group, our row, the other row, the target, wall|cpu.
print_target() {
  local what=$1 group=$2 ours=$3 peer=$4 target=$5 judge=$6 ratios
  ratios=$("$here/paired_ratio.py" "$pairs" 1 "${command_of[$group/$ours]}" "${command_of[$group/$peer]}")
  awk -v w="$what" -v t="$target" -v j="$judge" -v ratios="$ratios" 'BEGIN {
    split(ratios, r, " ")
    decisive = j == "cpu" ? r[2] : r[1]
    printf "  %-52s %6.2f %6.2f  %4s <= %.2f  %s\n", w, r[1], r[2], j, t,
           decisive <= t ? "met" : "not met" }'
}

# SHA-384 and SHA-512 together against SHA-512 alone, from the engine
# benchmark (CPU time, medians of repetitions run interleaved).
print_engine_target() {
  local bench=${ENGINE_BENCH:-$root/build-bench/bench/engine_bench}
  if [[ ! -x $bench ]]; then
    echo "  (no engine benchmark at $bench: SHA-384 + SHA-512 target skipped; make bench builds it)"
    return
  fi
  "$bench" --benchmark_filter='^sha512/|^sha384\+sha512/' --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_format=json \
    >"$bench_dir/results/sha384-sha512.json" 2>/dev/null
  python3 - "$bench_dir/results/sha384-sha512.json" <<'EOF'
import json, sys
rows = {r["run_name"]: r["cpu_time"] for r in json.load(open(sys.argv[1]))["benchmarks"]
        if r.get("aggregate_name") == "median"}
def fastest(work):
    names = [n for n in rows if n.startswith(work + "/") and n.split("/")[1] not in ("separate", "openssl")]
    return min(names, key=rows.get)
joint, alone = fastest("sha384+sha512"), fastest("sha512")
ratio = rows[joint] / rows[alone]
print(f"  {joint + ' vs ' + alone + ' (engine bench)':<52} {'':>6} {ratio:6.2f}   cpu <= 1.50  "
      + ("met" if ratio <= 1.5 else "not met"))
EOF
}

print_summary() {
  echo
  echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores;" \
    "load average before timing: $load_before"
  echo "segmatch: $segmatch; $runs runs after $warmup warm-up per command; data in $bench_dir"
  echo "load average after timing: $(cut -d' ' -f1-3 /proc/loadavg)"
  print_group md5-sha1 peers
  print_group all-six peers
  print_group modes-md5-sha1 modes
  print_group modes-all-six modes
  print_group merge-small-segments modes
  print_group many-files peers
  print_group two-files peers
  print_group merge-windows modes
  print_group live-per-file live
  print_group live-merge live

  local two="rhash --md5 --sha1" six="segmatch -C -256 -384 -512 -f"
  warn_if_busy
  echo
  echo "targets: medians of $pairs paired runs"
  printf '  %-52s %6s %6s  %s\n' "targets (segmatch/other)" "wall" "cpu" "decided by"
  print_target "MD5+SHA-1 vs rhash --md5 --sha1" md5-sha1 "segmatch -f" "$two" 0.80 cpu
  print_target "MD5+SHA-1 vs openssl md5 alone" md5-sha1 "segmatch -f" "openssl md5 (MD5 alone)" 0.85 wall
  print_target "MD5+SHA-1 vs rhash --md5 --sha1" md5-sha1 "segmatch -f" "$two" 0.75 wall
  print_target "all six vs rhash all six" all-six "$six" "rhash all six" 0.35 wall
  print_target "all six vs rhash all six" all-six "$six" "rhash all six" 0.75 cpu
  print_target "merge 512 x 1 MiB vs the same bytes as one file" merge-small-segments \
    "merge (-m 512 segments of 1 MiB)" "per-file (-f 512 MiB)" 1.08 wall
  print_target "5000 files of 1-200 KB vs rhash -r" many-files \
    "segmatch -f 5000 files" "rhash --md5 --sha1 -r" 0.35 wall
  print_target "two files of 256 MiB vs rhash" two-files \
    "segmatch -f two files of 256 MiB" "rhash --md5 --sha1 (two files)" 0.45 wall
  print_target "merge -v 1 MiB windows vs the same merge alone" merge-windows \
    "merge 4 x 128 MiB -v 1 MiB windows" "merge 4 x 128 MiB" 1.05 wall
  print_engine_target
  echo
  echo "segmatch peak memory (target < 64 MiB in every mode)"
  local label
  for label in "per-file MD5+SHA-1" "per-file all six" "fill MD5+SHA-1" "fill all six" \
               "merge MD5+SHA-1" "merge all six" "merge 512 x 1 MiB" "merge 4 segments -v windows" \
               "per-file 5,000 files" "per-file two files"; do
    awk -v l="$label" -v k="${peak_kib[$label]}" -v t="$memory_target_kib" 'BEGIN {
      printf "  %-28s %8.1f MiB  %s\n", l, k / 1024, k < t ? "met" : "not met" }'
  done
  echo
  echo "hyperfine JSON and CSV: $bench_dir/results/"
}

main() {
  [[ -x $segmatch ]] || die "no program at $segmatch (run make build, or give its path)"
  segmatch=$(cd "$(dirname "$segmatch")" && pwd)/$(basename "$segmatch")
  install_tools
  mkdir -p "$bench_dir/results"
  make_data
  check_all_modes
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  time_all_groups
  print_summary
}

main
