// What the last simulation and the last spread analysis leave for a
// calculator: what its report shows of them and what its parts list rates
// from, each with the key of the design it was made of (sim::designKey). They
// live as properties of the calculator window, so that the windows that make
// them and the shell that reads them share nothing but Qt Core, and a design
// file keeps them (core/designfile.*).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

namespace korvant::kept {

struct Simulation {
    QByteArray design;              // the key of the design simulated
    QDateTime made;                 // UTC, whole seconds
    QString values;                 // the value mode simulated, in words; empty: the procedure's
    QStringList lines;              // the verdict with the temperature and the values, then the table (report::toLines)
    QByteArray diagram;             // the timing diagram, a QPicture's data; empty: none
    QMap<QString, double> stresses; // the largest voltage across each element, by SPICE name
    QMap<QString, double> rms;      // the rms voltage across each, over whole periods; none in older files
    bool operator==(const Simulation &other) const = default;
};

struct Spread {
    QByteArray design;
    QDateTime made;
    QString values;
    QStringList lines;  // the summary the report shows, sentences and tables (report::toLines)
    QByteArray picture; // the histograms, a QPicture's data; empty: none
    bool operator==(const Spread &other) const = default;
};

// Now, as a result's time is kept.
QDateTime now();

// The calculator's last results; none when it holds none. Putting none clears them.
std::optional<Simulation> simulationOf(const QObject *calculator);
void setSimulation(QObject *calculator, const std::optional<Simulation> &simulation);
std::optional<Spread> spreadOf(const QObject *calculator);
void setSpread(QObject *calculator, const std::optional<Spread> &spread);

} // namespace korvant::kept
