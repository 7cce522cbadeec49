#!/bin/bash
# How merge mode copes with the hash log of a large disk: a dcfldd log of a
# 4 TB disk with 1 MiB windows (4,194,304 windows, about 266 MB), made here
# for an image of zero bytes, whose every window has the same MD5.
#
#   1. the log against a 64 MiB image: the log is read through twice (once
#      when it is opened, once beside the segments), 64 windows are checked
#      and the 4,194,240 past the image's end come out as one line;
#   2. a sparse 4 GiB image in four 1 GiB segments, against a log of its
#      4,096 windows of 1 MiB (a window engine runs beside the others),
#      against a log whose windows are the segments (the segment MD5 serves),
#      and without a log.
#
# Each run goes through /usr/bin/time -v: wall time, processor time and
# peak resident set size are printed (on a shared machine the processor
# time is the steadier figure). Nothing here is a test.
#
# Usage: bench/hash_log_scale.sh [path/to/segmatch]     (work files in ${TMPDIR:-/tmp})
set -euo pipefail
program="$(realpath "${1:-build/segmatch}")"
work="${TMPDIR:-/tmp}/segmatch-hash-log-scale"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"

# "begin - end: md5" for `count` windows of `size` bytes of zeros, then the total.
window_log() {  # COUNT SIZE TOTAL_MD5 FILE
  python3 - "$@" <<'EOF'
import hashlib, sys
count, size, total, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
digest = hashlib.md5(bytes(size)).hexdigest()
with open(path, "w") as log:
    for k in range(count):
        log.write("%d - %d: %s\n" % (k * size, (k + 1) * size, digest))
    log.write("\nTotal (md5): %s\n" % total)
EOF
}

measure() {  # LABEL ARGS...
  local label=$1; shift
  /usr/bin/time -v "$program" "$@" -o report.txt 2> time.txt >/dev/null || true
  local wall user system rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
  user=$(sed -n 's/.*User time (seconds): //p' time.txt)
  system=$(sed -n 's/.*System time (seconds): //p' time.txt)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  printf '%-52s %9s wall %7s user %6s sys %7s KiB peak\n' "$label" "$wall" "$user" "$system" "$rss"
  grep -E "^Hash log|PAST THE END|TOTAL|MISMATCH" report.txt | head -4 | sed 's/^/    /'
  rm -f report.txt
}

mib=1048576
window_log 4194304 $mib 00000000000000000000000000000000 disk4tb.log
echo "log of a 4 TB disk: $(wc -c < disk4tb.log) bytes, $(wc -l < disk4tb.log) lines"

head -c $((64 * mib)) /dev/zero > small.img
split -b $((32 * mib)) -d -a 3 small.img small.
rm small.img
measure "4 TB log against a 64 MiB image" -m 'small.*' -v disk4tb.log

for k in 0 1 2 3; do truncate -s 1G "big.00$k"; done
total=$(python3 -c "import hashlib
h = hashlib.md5(); z = bytes(1 << 20)
for _ in range(4096): h.update(z)
print(h.hexdigest())")
cat big.00? > /dev/null  # into the page cache, so that every run below reads the same way
window_log 4096 $mib "$total" big1m.log
window_log 4 $((1024 * mib)) "$total" big1g.log
measure "4 GiB sparse image, 1 MiB windows" -m 'big.*' -v big1m.log
measure "4 GiB sparse image, windows that are the segments" -m 'big.*' -v big1g.log
measure "4 GiB sparse image, no log" -m 'big.*'
