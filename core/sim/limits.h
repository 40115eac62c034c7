// The transistors' limits, checked in every simulation: the largest reverse
// base–emitter voltage, the largest collector–emitter voltage and the peak
// collector current any transistor of the circuit meets, against the chosen
// part's Uэб max, Uкэ max and Iк max (the pulse maximum where the data sheet
// gives one). The transistors and their nodes are read from the circuit's
// element table, so every circuit gets the rows. Without a chosen part the
// figures are shown for information.
#pragma once

#include "core/sim/circuit.h"
#include "core/sim/measure.h"
#include "core/sim/waves.h"

namespace korvant::sim {

// A transistor of the netlist: its SPICE name and its nodes ("0" the common rail).
struct TransistorNodes {
    QString name; // "Q1"
    QString collector, base, emitter;
};
QList<TransistorNodes> transistorsOf(const Circuit &circuit);

// The vectors a run writes for the limits, after the traces and the nodes
// measured: each transistor's collector current and the nodes of its
// terminals not written already.
QStringList limitVectors(const Circuit &circuit);

// Adds the rows' figures to `m` ("ube", "uce", "ic", and "ube_q", … the number
// of the transistor where each is largest), from the traces in the p-n-p form
// (an n-p-n run mirrored). Nothing is added when the traces lack the vectors.
void measureLimits(const Circuit &circuit, const Design &design, const Waves &waves, Measurement &m);

// The rows as the table shows them: the limit | the simulated figure | ratio.
QList<TableRow> limitRows(const Design &design, const Measurement &m, QChar separator);

// The same figures measured by ngspice's script language in an exported deck:
// the ".save" card that keeps the currents besides every node, and the lines
// of the control block that print "ube = …".
QString limitSaves(const Circuit &circuit);
QString limitScript(const Circuit &circuit, const Design &design);

} // namespace korvant::sim
