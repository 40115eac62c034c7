// The parts list of a design («Перечень элементов»): the resistors, capacitors,
// transistors and the diode of a circuit as one would solder them in, built from
// the circuit's description (the same elements the simulation uses). Resistors
// and capacitors get standard values: the value chosen in a «Примем» box as
// typed, the nearest value of the series for a value the procedure uses
// without one, or the user's own value; each with its tolerance, its rating
// and a note of how far it lies from the computed value. Nothing here needs a
// display.
#pragma once

#include "core/eseries.h"
#include "core/sim/circuit.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvant::sim::parts {

// In the order a parts list gives them.
enum class Type { Capacitor, Resistor, Diode, Transistor };

// What the procedure computed for a value.
enum class Bound {
    None,    // nothing: the value is not the procedure's (a transistor, the diode)
    Exact,   // one value
    Range,   // a range (`lo` .. `hi`)
    AtLeast, // "не менее lo"
    AtMost,  // "не более lo"
};

struct Computed {
    Bound bound = Bound::None;
    double lo = 0, hi = 0; // SI units
    // The figure a standard value is measured against: the value, or the middle of a range.
    double target() const { return bound == Bound::Range ? (lo + hi) / 2 : lo; }
};

// The user's choices for one calculator window.
struct Settings {
    eseries::Series resistors = eseries::Series::E24;
    eseries::Series capacitors = eseries::Series::E12;
    QMap<QString, double> values; // the user's own values by the design's quantity ("Rk"), SI units
    QString transistor;           // the catalogue part's name when one is chosen
};

// What each element went through in a simulation, by SPICE name.
struct Stresses {
    QMap<QString, double> peak; // the largest voltage across it
    QMap<QString, double> rms;  // its rms voltage over whole periods (none kept by older files)
    bool isEmpty() const { return peak.isEmpty() && rms.isEmpty(); }
};

struct Part {
    QStringList refs;     // position designators as the picture names them: "Rк1", "Rк2"
    Type type;
    QStringList quantities; // the design's quantities the elements take their value from ("Rk"); none for semiconductors
    double value = 0;     // resistance or capacitance as soldered in, SI units
    Computed computed;
    bool chosen = false;  // typed in a «Примем» box
    bool own = false;     // the user's own value from the parts list
    double tolerance = 0; // percent
    std::optional<double> rating; // W or V; none when above the common ratings
    double load = 0;      // what the rating is for: the dissipation (W) or the voltage (V)
    QString loadNote;     // how that was found: "в среднем 40,2 мВт (моделирование)"
    QString name;         // "Резистор 24 кОм ±5 % 0,25 Вт"
    QString note;         // "рассчитано 595 пФ, −5,9 %"
    int count() const { return int(refs.size()); }
    QString designators() const { return refs.join(QStringLiteral(", ")); }
};

struct List {
    QList<Part> parts;
    bool simulated = false; // ratings from a simulation: resistors' mean dissipation, capacitors' largest voltage
};

// The parts of `design` (as `sim::extract` reads it: the chosen and computed
// values) of `circuit`. `sources` give the computed values and the typed
// transistor data; `stresses`, when not empty, the ratings: a resistor's from
// its mean dissipation (its largest voltage when no rms is known), a
// capacitor's from its largest voltage; else from the whole supply. Parts
// alike in everything (kind, value, tolerance, rating, what was computed)
// share a row.
List build(const Circuit &circuit, const Design &design, const Sources &sources, const Settings &settings,
           const Stresses &stresses = {});

// The design with the parts' values in place of the procedure's.
Design withPartValues(const Design &design, const List &list);

// The part a designator belongs to; null when none does.
const Part *find(const List &list, QStringView ref);

// A resistance or capacitance as a parts list shows it: "24 кОм", "560 пФ", "3,3 нФ".
QString valueText(double value, Type type, QChar separator, int digits = 4);
// What the procedure computed, as the list shows it: "595,2 пФ", "2…3 кОм", "не менее 45,43 Ом"; empty for none.
QString computedText(const Computed &computed, Type type, QChar separator);
// "−5,9 %", "+8,0 %".
QString deviationText(double percent, QChar separator);

// A value typed for a part: a number with an optional unit ("27 кОм", "27к",
// "560 пФ", "0,56 нФ", "4,7M", "1 meg"), or a marking with the unit's letter
// for the decimal point ("4k7", "2R2", "4n7", "1M5"); a plain number is in
// ohms for a resistor and in nanofarads for a capacitor, as the «Примем» boxes
// hold them. Prefixes are read by case where case tells them apart: м and m
// are milli, М is mega, and so is a resistor's Latin M, as the markings write
// it (a capacitor's M is not read: SPICE's milli or a tolerance letter);
// "meg" is mega in any case. None when the text is not such a value or not
// positive; whether the value is plausible is `implausible`'s to say.
std::optional<double> parseValue(const QString &text, Type type, QChar separator);

// The values a part of each kind can have, in ohms or farads; a diode and a
// transistor take none.
struct Plausible {
    Type type;
    double lo, hi;
};
inline constexpr Plausible kPlausible[] = {
    {Type::Resistor, 0.1, 100e6},
    {Type::Capacitor, 1e-12, 10},
    {Type::Diode, 0, 0},
    {Type::Transistor, 0, 0},
};
// Why `value` cannot be the value of a part of `type` ("сопротивление резистора
// должно быть от 0,1 Ом до 100 МОм"); empty when it can.
QString implausible(double value, Type type, QChar separator);

// The kind of the parts soldered in that take their value from the design's
// `quantity` ("Rb": a resistor); none for a quantity no part takes (the
// supply, the load, a time, a transistor's figure).
std::optional<Type> typeOfQuantity(const Circuit &circuit, QStringView quantity);

// The list as a table: a heading row (designator, name, quantity, note), then one row a part.
QList<QStringList> rows(const List &list);
// The list as aligned plain-text columns, with a heading row.
QString asText(const List &list);
// The list as CSV (comma-separated, quoted where needed), one row a part, with a heading row.
QString asCsv(const List &list);

// A «Примем» box whose value is a part, with what the step above it computed
// (Bound::None while that step has not run).
struct Offer {
    const char *box;
    Type type;
    double unit; // of the box: 1 for ohms, 1e-9 for nanofarads
    Computed computed;
};
QList<Offer> offers(const Circuit &circuit, const Sources &sources);

// The standard values a box offers, each with its deviation ("24 кОм  −4,0 %")
// and the text it types into the box, in the box's unit ("24000", "3,3"): for
// a value, the nearest and two on either side; for a range or a bound, up to
// five it allows, nearest the middle or the bound first, then the two nearest
// past it, marked so.
struct Entry {
    double value;
    QString label;
    QString text;
};
QList<Entry> entries(const Offer &offer, eseries::Series series, QChar separator);

// The largest voltage across each two-terminal element whose both nodes are
// known: the supply rail, the common rail and the written vectors `v(node)`.
QMap<QString, double> largestVoltages(const Circuit &circuit, const Design &design, const QStringList &vectors,
                                      const QList<QList<double>> &columns);

// The rms voltage across the same elements over the whole periods `period`
// that fit in the run's second half (the run settled), ending with the run;
// over that half when `period` is not a positive figure or does not fit.
QMap<QString, double> rmsVoltages(const Circuit &circuit, const Design &design, const QStringList &vectors,
                                  const QList<double> &time, const QList<QList<double>> &columns, double period);

} // namespace korvant::sim::parts
