#!/bin/sh
# Starts or stops the Wine session that the Windows tests share.
# Usage: WINEPREFIX=/abs/dir tools/wine-session.sh start|stop
#
# start: creates the prefix on first use (slow, once) and leaves a wineserver
#        running with Wine's services, so that each test's run of segmatch.exe
#        is quick and no background process of Wine inherits a test's pipes.
# stop:  ends that wineserver and every process of the prefix.
set -e
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: console programs need neither, and their installers would
# ask questions.
export WINEDLLOVERRIDES="mscoree=;mshtml="

case "$1" in
start)
    mkdir -p "$WINEPREFIX"
    wineserver -k </dev/null >/dev/null 2>&1 || true   # a session left over from an interrupted run
    wineserver -p </dev/null >/dev/null 2>&1           # stays until "stop"
    wine cmd /c exit </dev/null >/dev/null 2>&1         # creates the prefix, starts the services
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
