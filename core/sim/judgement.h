// What a run of a circuit is judged by: one row per entry of the circuit's
// tables (core/sim/circuit.cpp), each a requirement, a limit, an estimate or a
// state, with what it is measured against and why it holds or not. The
// simulation window, its report, the scenario driver and the spread analysis
// all read this one list. Nothing here needs a display.
#pragma once

#include "core/sim/circuit.h"
#include "core/sim/measure.h"
#include "core/report.h"

namespace korvant::sim {

enum class Verdict {
    Pass, // holds
    Fail, // a requirement, a limit or a state that does not hold
    Info, // shown, not judged: an estimate, a limit without a part or a figure to compare
};

struct Judgement {
    QString key;     // the row's key: ti, U, ube, sat, ...
    Check kind = Check::Requirement;
    QString what;    // the quantity, with the transistor where a limit is largest: "… Uэб (Т2)"
    QString value;   // the simulated figure with its unit; "да"/"нет" for a state; "—" not measured
    QString against; // what it is held to, with the rule: "100 мкс ±5 %", "не менее 10 В", "не более 5 В"
    QString ratio;   // value / figure held to; "—" where there is none
    Verdict verdict = Verdict::Info;
    QString why;     // in words: "в допуске", "на 5,6 % меньше", "на 30 % выше: пробой эмиттерного перехода"
    QString how;     // how the figure is measured
};

// Every row of the circuit's tables for one run, in the order the circuit
// lists them, its limits last (the base diode's after them, in a design with it).
QList<Judgement> judge(const Circuit &circuit, const Design &design, const Measurement &m, QChar separator = u',');

// The words of a kind and a verdict as the table shows them, and as the
// scenario driver prints them (requirement, PASS).
QString kindText(Check kind);
QString verdictText(Verdict verdict);
const char *kindKey(Check kind);
const char *verdictKey(Verdict verdict);

// The rows as the report's table: the quantity, what it is held to, the
// simulated figure, their ratio and the verdict; a row held to nothing has
// those two cells empty.
report::Table judgementTable(const QList<Judgement> &judgements);

// The failing rows in one sentence for the verdict: "Длительность импульса tи
// — на 6 % меньше (100 мкс ±5 %); …"; empty when none fails.
QString failures(const QList<Judgement> &judgements);

} // namespace korvant::sim
