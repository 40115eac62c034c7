// The n-p-n form of a circuit the tables draw with p-n-p transistors: the same
// circuit with the supply positive and every polarity reversed. It is made from
// the p-n-p netlist line by line, so the four circuits need no second table;
// the measures keep working in the p-n-p form, on the run's traces negated.
#pragma once

#include "core/sim/waves.h"

#include <QString>

namespace korvant::sim {

// One line of a p-n-p netlist in its mirrored form: the levels of a voltage
// source (its DC value, the two levels of a PULSE) negated, a diode turned
// round, the voltages of an ".ic" line negated; any other line as it is (the
// transistors take the model line's n-p-n type).
QString mirroredLine(const QString &line);

// A number written by SPICE's rules, negated as text: "12" → "-12", "-0.3" →
// "0.3", "5u" → "-5u"; "0" stays "0".
QString negated(const QString &number);

// Every value of the traces negated: an n-p-n run in the p-n-p form.
Waves mirrored(const Waves &waves);

} // namespace korvant::sim
