#!/bin/sh
# Runs a command with its output held back: one line says what runs, and the
# command's whole output (both streams) follows only if it fails.
# Usage: tools/quietly.sh "what runs" COMMAND [ARG...]
echo "$1"
shift
output=$("$@" 2>&1) && exit 0
status=$?
printf '%s\n' "$output" >&2
echo "failed with status $status: $*" >&2
exit "$status"
