#!/bin/sh
# `make demo`: merge the sample image, verify it against its hash log and
# write the recovery batch for the segment that does not match.
set -e
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/build/demo"
rm -rf "$work"
mkdir -p "$work"
cd "$top/examples"
echo "\$ segmatch -m 'image.*' -v image_hashes.log -r $work/recover.bat -o $work/report.txt"
"$bin" -m 'image.*' -v image_hashes.log -r "$work/recover.bat" -o "$work/report.txt" || true
echo "\$ cat $work/report.txt"
cat "$work/report.txt"
echo
echo "\$ cat $work/recover.bat"
cat "$work/recover.bat"
