#!/bin/sh
# Runs the scenario driver on each case here and compares its standard output
# and exit code with CASE.out and the "# exit: N" line of the case's first script.
# Usage: run.sh DRIVER
set -u
driver=$1
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
status=0
for out in *.out; do
    case=${out%.out}
    scripts="$case.ks $(ls "$case".*.ks 2>/dev/null)"
    want_rc=$(sed -n 's/^# exit: *//p' "$case".ks)
    got=$(LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen "$driver" $scripts 2>"/tmp/korvant-driver-$$.err")
    rc=$?
    if [ "$got" != "$(cat "$out")" ] || [ "$rc" != "$want_rc" ]; then
        echo "FAIL $case: exit $rc (want $want_rc)"
        echo "--- got"; echo "$got"; echo "--- want"; cat "$out"
        status=1
    fi
    if [ "$want_rc" = 2 ] && ! grep -q "$case.ks:[0-9]" "/tmp/korvant-driver-$$.err"; then
        echo "FAIL $case: the message does not name file and line:"; cat "/tmp/korvant-driver-$$.err"
        status=1
    fi
done
rm -f "/tmp/korvant-driver-$$.err"
exit $status
