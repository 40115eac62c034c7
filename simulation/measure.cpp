#include "measure.h"

#include <cmath>

namespace korvant::sim {

namespace {

// Pulse durations: from each rise of the middle level to the next fall.
double meanDuration(const Pulses &p)
{
    double sum = 0;
    int n = 0;
    for (qsizetype i = 0; i < p.rises.size(); ++i) {
        auto fall = std::upper_bound(p.falls.begin(), p.falls.end(), p.rises[i]);
        if (fall == p.falls.end() || (i + 1 < p.rises.size() && *fall > p.rises[i + 1]))
            continue;
        sum += *fall - p.rises[i];
        ++n;
    }
    return n ? sum / n : 0;
}

Measurement measureAstable(const Design &design, const Waves &w, QChar separator)
{
    Measurement m;
    // The first period settles from the initial state and is left out.
    const double from = design.value("T");
    const Pulses out = pulses(w.time, w.values[0], from);
    const double swing = out.high - out.low;
    if (!(swing >= 0.1 * design.value("Ek")) || out.rises.size() < 3) {
        m.failure = QStringLiteral("Схема не генерирует: после первого периода на коллекторе T1 меньше трёх импульсов "
                                   "(размах %1 В).")
                        .arg(shortNumber(swing, separator));
        return m;
    }
    m.values.insert(QStringLiteral("T"), (out.rises.last() - out.rises.first()) / double(out.rises.size() - 1));
    if (const double ti = meanDuration(out); ti > 0)
        m.values.insert(QStringLiteral("ti"), ti);
    m.values.insert(QStringLiteral("U"), swing);
    if (out.riseTime > 0)
        m.values.insert(QStringLiteral("tf"), out.riseTime);
    if (out.fallTime > 0)
        m.values.insert(QStringLiteral("tc1"), out.fallTime);
    if (const Pulses other = pulses(w.time, w.values[1], from); other.fallTime > 0)
        m.values.insert(QStringLiteral("tc2"), other.fallTime);
    return m;
}

QString toleranceText(const Row &row, QChar sep)
{
    switch (row.judge) {
    case Judge::Within:
        return QStringLiteral("допуск ±%1 %").arg(shortNumber(row.tolerance * 100, sep));
    case Judge::Amplitude:
        return QStringLiteral("не меньше требуемой и не больше Ек");
    case Judge::Factor:
        return QStringLiteral("оценка; допуск: в %1 раза в обе стороны").arg(shortNumber(row.tolerance, sep));
    case Judge::Shown:
        break;
    }
    return QStringLiteral("для сравнения");
}

bool outside(const Row &row, double ratio, double simulated, const Design &design)
{
    switch (row.judge) {
    case Judge::Within:
        return !(std::fabs(ratio - 1) <= row.tolerance);
    case Judge::Amplitude:
        return !(ratio >= 1 && simulated <= design.value("Ek"));
    case Judge::Factor:
        return !(ratio <= row.tolerance && ratio >= 1 / row.tolerance);
    case Judge::Shown:
        break;
    }
    return false;
}

} // namespace

Measurement measure(const Circuit &circuit, const Design &design, const Waves &waves, QChar separator)
{
    switch (circuit.kind) {
    case Kind::Astable:
        return measureAstable(design, waves, separator);
    case Kind::Monostable:
        break;
    }
    return {};
}

QList<TableRow> tabulate(const Circuit &circuit, const Design &design, const Measurement &m, QChar separator)
{
    const QString none = QStringLiteral("—");
    QList<TableRow> rows;
    for (const Row &row : circuit.rows) {
        TableRow r;
        r.key = QString::fromLatin1(row.key);
        r.label = QString::fromUtf8(row.label);
        r.tolerance = toleranceText(row, separator);
        const QString unit = QString::fromUtf8(row.unit);
        const bool hasProcedure = row.procedure && design.has(row.procedure);
        const double procedure = hasProcedure ? design.value(row.procedure) : 0;
        const auto simulated = m.values.constFind(r.key);
        r.procedure = hasProcedure ? shortNumber(procedure * row.scale, separator) + unit : none;
        r.simulated = simulated != m.values.constEnd() ? shortNumber(*simulated * row.scale, separator) + unit : none;
        r.ratio = none;
        if (simulated == m.values.constEnd()) {
            r.outside = row.judge != Judge::Shown;
        } else if (hasProcedure) {
            const double ratio = *simulated / procedure;
            r.ratio = shortNumber(ratio, separator, 3);
            r.outside = outside(row, ratio, *simulated, design);
        }
        rows << r;
    }
    return rows;
}

} // namespace korvant::sim
