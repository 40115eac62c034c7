#include "core/keptresults.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>

namespace korvant::kept {

namespace {

// The names the report and the parts list have read them by all along.
constexpr char kSimulationLines[] = "simulationSummary";
constexpr char kSimulationDesign[] = "simulatedDesign";
constexpr char kSimulationDiagram[] = "simulationDiagram";
constexpr char kSimulationMade[] = "simulationMade";
constexpr char kSimulationValues[] = "simulationValues";
constexpr char kStresses[] = "partStresses";
constexpr char kRms[] = "simulatedRms";
constexpr char kSpreadLines[] = "spreadSummary";
constexpr char kSpreadDesign[] = "spreadDesign";
constexpr char kSpreadPicture[] = "spreadDiagram";
constexpr char kSpreadMade[] = "spreadMade";
constexpr char kSpreadValues[] = "spreadValues";

// Voltages by element name as a window property holds them.
QVariantMap toProperty(const QMap<QString, double> &voltages)
{
    QVariantMap out;
    for (auto it = voltages.cbegin(); it != voltages.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QMap<QString, double> fromProperty(const QVariant &property)
{
    const QVariantMap map = property.toMap();
    QMap<QString, double> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), it.value().toDouble());
    return out;
}

} // namespace

QDateTime now()
{
    const QDateTime t = QDateTime::currentDateTimeUtc();
    return t.addMSecs(-t.time().msec());
}

std::optional<Simulation> simulationOf(const QObject *calculator)
{
    Simulation s;
    s.lines = calculator->property(kSimulationLines).toStringList();
    s.diagram = calculator->property(kSimulationDiagram).toByteArray();
    if (s.lines.isEmpty() && s.diagram.isEmpty())
        return std::nullopt;
    s.design = calculator->property(kSimulationDesign).toByteArray();
    s.made = calculator->property(kSimulationMade).toDateTime();
    s.values = calculator->property(kSimulationValues).toString();
    s.stresses = fromProperty(calculator->property(kStresses));
    s.rms = fromProperty(calculator->property(kRms));
    return s;
}

void setSimulation(QObject *calculator, const std::optional<Simulation> &simulation)
{
    const Simulation s = simulation.value_or(Simulation());
    calculator->setProperty(kSimulationLines, s.lines);
    calculator->setProperty(kSimulationDesign, s.design);
    calculator->setProperty(kSimulationDiagram, s.diagram);
    calculator->setProperty(kSimulationMade, s.made);
    calculator->setProperty(kSimulationValues, s.values);
    calculator->setProperty(kStresses, toProperty(s.stresses));
    calculator->setProperty(kRms, toProperty(s.rms));
}

std::optional<Spread> spreadOf(const QObject *calculator)
{
    Spread s;
    s.lines = calculator->property(kSpreadLines).toStringList();
    if (s.lines.isEmpty())
        return std::nullopt;
    s.design = calculator->property(kSpreadDesign).toByteArray();
    s.picture = calculator->property(kSpreadPicture).toByteArray();
    s.made = calculator->property(kSpreadMade).toDateTime();
    s.values = calculator->property(kSpreadValues).toString();
    return s;
}

void setSpread(QObject *calculator, const std::optional<Spread> &spread)
{
    const Spread s = spread.value_or(Spread());
    calculator->setProperty(kSpreadLines, s.lines);
    calculator->setProperty(kSpreadDesign, s.design);
    calculator->setProperty(kSpreadPicture, s.picture);
    calculator->setProperty(kSpreadMade, s.made);
    calculator->setProperty(kSpreadValues, s.values);
}

} // namespace korvant::kept
