// What a run of a circuit shows: the figures measured on its traces and the
// comparison table against the design procedure. Nothing here needs a display.
#pragma once

#include "core/sim/circuit.h"
#include "core/sim/waves.h"

namespace korvant::sim {

struct Measurement {
    QMap<QString, double> values; // by row key, in seconds and volts
    QString failure;              // why the circuit does not work as designed; empty when it does
};

Measurement measure(const Circuit &circuit, const Design &design, const Waves &waves, QChar separator);

// One row of the table as the window shows it.
struct TableRow {
    QString key, label, procedure, simulated, ratio;
    QString tolerance; // how the row is judged
    bool outside = false;
};

QList<TableRow> tabulate(const Circuit &circuit, const Design &design, const Measurement &m, QChar separator);

} // namespace korvant::sim
