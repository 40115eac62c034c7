// The SPICE deck of a design: the circuit with the transistor model, the
// initial state and the transient analysis, and the few commands our batch run
// adds to write the traces. Numbers are always written with a full stop.
#pragma once

#include "core/sim/circuit.h"

namespace korvant::sim {

struct Deck {
    QString netlist;     // runs as it is in any SPICE
    QString control;     // our run's additions: write the traces, quit
    double stop = 0;     // simulated time, seconds
    double step = 0;     // the largest time step, seconds
    QStringList vectors; // the written columns after the time: the traces, then nodes measured only
    QString file;        // the file the traces are written to
    double span = 1;     // how many times the usual span it simulates (see nextSpan)
};

// How long a run goes. An astable runs for kPeriods periods T: the first
// settles from the initial state and is left out, and the two after it hold
// the two rises of uк1 and the pulse between them that the measures need
// (uк1 rises about a period after the start, and every period after that,
// so a circuit up to half as slow again as designed still shows both). A
// monostable at rest from its operating point gets kTriggers trigger pulses at
// the period T from a delay on: the first shows the pulse, the second that the
// circuit has recovered within T. A run `span` times as long stretches all of
// it (T·span), so that a circuit slower than designed is still seen to work.
constexpr double kPeriods = 3;
constexpr int kTriggers = 2;
constexpr double kTriggerDelay = 0.2; // of the trigger period
double triggerDelay(const Design &design, double span = 1);

// The shortest interval a run times: an astable's shorter half-period, a
// monostable's pulse; seconds.
double shortestInterval(const Circuit &circuit, const Design &design);

// How finely a run follows the circuit. ngspice's own error control sets the
// time step: at kRelTol, a tenth of its default, the edges and the pulse
// durations come out within 0,3 % of a run ten times finer, and the largest
// step, a part of the shortest interval to be timed, only keeps the flat
// stretches from being crossed in a few strides. A long span over a short
// interval gets a coarser one, so that a run asks for about kStepTarget
// steps, but never coarser than kCoarsestStep of that interval.
//
// A pulse shorter than kQuickPulse of the transistors' own time (BF·TF, the
// time their current takes to follow the base's) has no flat top: its middle
// and its peaks are measured where everything still moves, and its largest
// step is kQuickStep of the usual one.
constexpr double kRelTol = 1e-4;
constexpr double kStepTarget = 200'000;
constexpr double kFinestStep = 0.05, kCoarsestStep = 0.1;
constexpr double kQuickPulse = 10, kQuickStep = 0.2;

// How a run is simulated: the program's settings, or others to check them
// against (a finer reference, the fixed step and longer runs used before).
struct RunSettings {
    double periods = kPeriods; // an astable's
    int triggers = kTriggers;  // a monostable's
    double finest = kFinestStep, coarsest = kCoarsestStep; // the largest step's bounds, of the shortest interval
    double quickStep = kQuickStep; // their part for a quick pulse
    double step = 0;           // the largest step in seconds instead; 0: from the bounds
    double relTol = kRelTol, vnTol = 0, absTol = 0; // ngspice's tolerances; 0: its own default
};

// Throws std::logic_error when the design lacks a value the circuit names.
Deck buildDeck(const Circuit &circuit, const Design &design, double temperature, double span = 1,
               const RunSettings &settings = {});

// The deck that is run: the netlist with the control block before its ".end".
QString runnable(const Deck &deck);
// A netlist with a control block put before its ".end".
QString withControl(const QString &netlist, const QString &control);

// A number as SPICE reads it, whatever the locale.
QString spiceNumber(double v);

// The transistor model as the window states it to the user.
QString describeModel(const Design &design, QChar separator);

} // namespace korvant::sim
