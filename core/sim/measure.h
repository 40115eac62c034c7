// What a run of a circuit shows: the figures measured on its traces and the
// comparison table against the design procedure. Nothing here needs a display.
#pragma once

#include "core/sim/circuit.h"
#include "core/sim/deck.h"
#include "core/sim/waves.h"

namespace korvant::sim {

struct Measurement {
    QMap<QString, double> values; // by row key, in seconds and volts
    QString failure;              // why the circuit does not work as designed; empty when it does
};

// `span`: the deck's (Deck::span), which stretches the times the measures look at.
Measurement measure(const Circuit &circuit, const Design &design, const Waves &waves, QChar separator,
                    double span = 1);

// Whether a run went on long enough to be measured. An astable whose uк1
// swings must show two pulses after its first period, a monostable's pulse
// must end and uк1 come back to its rest level before the next trigger, after
// every trigger that starts one; else the run is too short for the circuit
// and the next one is longer (`span`, at least twice this run's, at most
// kMaxSpan). An astable that does not swing over a run of kDeadSpan or more
// is dead (a shorter one is run again that long: the start-up of a circuit
// much slower than designed can outlast its first period); so is a monostable
// that no trigger starts: running longer would not help, and the measures say
// why. A run of kMaxSpan is measured as it is.
constexpr double kMaxSpan = 16, kDeadSpan = 2;
struct SpanCheck {
    enum Next { Measure, Extend, Dead } next;
    double span; // the next run's when extending, else this run's
};
SpanCheck checkSpan(const Circuit &circuit, const Design &design, const Waves &waves, double span);

// One row of the judgement table (core/sim/judgement.h) in the older shape
// the spread analysis reads.
struct TableRow {
    QString key, label, procedure, simulated, ratio;
    QString tolerance; // the row's kind: "требование", "оценка", ...
    QString judgement; // the mark in words: "в допуске", "на 5,6 % меньше"
    bool outside = false; // fails
};

QList<TableRow> tabulate(const Circuit &circuit, const Design &design, const Measurement &m, QChar separator);

// The control block that has ngspice run the analysis, measure the traces as
// measure() does and print each figure of the table as "KEY = VALUE" (the row
// keys; seconds and volts), or "KEY: not measured"; then quit.
QString measureControl(const Circuit &circuit, const Design &design, double span = 1);

// What "Сохранить схему…" writes: the netlist with that control block, so
// that "ngspice -b FILE.cir" prints the table's figures by itself.
QString exportedDeck(const Circuit &circuit, const Design &design, const Deck &deck);

} // namespace korvant::sim
