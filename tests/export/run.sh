#!/bin/sh
# An exported netlist stands alone: the driver simulates a worked example and
# exports its netlist in a scratch folder, "ngspice -b" runs that file by
# itself, and each figure it prints must match the simulation window's table
# (the driver's "sim KEY REQUIRED SIMULATED" lines) within 0.1 %; a figure the
# table lacks ("—") must be printed as not measured.
# Usage: run.sh DRIVER NAME [DESIGN] (tests/export/NAME.ks, tests/data/designs/DESIGN.korvant,
# DESIGN being NAME unless given)
set -u
driver=$1 name=$2 design=${3:-$2}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
cp "$here/../data/designs/$design.korvant" .
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen "$driver" "$here/$name.ks" >table.txt 2>driver.err || {
    echo "FAIL: $name.ks (exit $?)"; cat table.txt driver.err; exit 1
}
[ ! -e missing ] || { echo "FAIL: a folder was made for a failed export"; exit 1; }
# ngspice as the user runs it: the user's settings, the file as it is.
LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 ngspice -b "$name.cir" >ngspice.txt 2>ngspice.err || {
    echo "FAIL: ngspice -b $name.cir (exit $?)"; cat ngspice.txt ngspice.err; exit 1
}
LC_ALL=C awk -v name="$name" '
    # The window: sim KEY "REQUIRED" "SIMULATED", the figure with a decimal comma and a unit.
    FILENAME == "table.txt" && $1 == "sim" {
        split($0, q, "\"")
        text = q[4]
        if (text == "да" || text == "нет") next
        if (text == "—") { table[$2] = "-"; next }
        n = split(text, part, " ")
        value = part[1]; gsub(",", ".", value)
        unit = part[2]
        table[$2] = value * (unit == "мкс" ? 1e-6 : unit == "мА" ? 1e-3 : 1)
        next
    }
    # ngspice: KEY = VALUE, or KEY: not measured.
    FILENAME == "ngspice.txt" && $2 == "=" { printed[$1] = $3 + 0; next }
    FILENAME == "ngspice.txt" && $2 == "not" { printed[substr($1, 1, length($1) - 1)] = "-"; next }
    END {
        bad = 0; count = 0
        for (key in table) {
            if (!(key in printed)) { print "FAIL " name ": ngspice printed no " key; bad = 1; continue }
            if (table[key] == "-" || printed[key] == "-") {
                if (table[key] != printed[key]) { print "FAIL " name ": " key " is " table[key] " in the table, " printed[key] " from ngspice"; bad = 1 }
                continue
            }
            off = (printed[key] - table[key]) / table[key]
            if (off < 0) off = -off
            if (off > 0.001) { printf "FAIL %s: %s is %g in the table, %g from ngspice\n", name, key, table[key], printed[key]; bad = 1 }
            count++
        }
        if (count < 5) { print "FAIL " name ": only " count " figures compared"; bad = 1 }
        if (!bad) print name ": " count " figures agree within 0.1 %"
        exit bad
    }' table.txt ngspice.txt || { echo "--- table"; cat table.txt; echo "--- ngspice"; cat ngspice.txt; exit 1; }
