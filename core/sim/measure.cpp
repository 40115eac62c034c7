#include "core/sim/measure.h"

#include "core/sim/deck.h"

#include <algorithm>
#include <stdexcept>
#include <string>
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

// The index of a node's trace among the written vectors.
qsizetype column(const Circuit &c, const char *node)
{
    qsizetype i = 0;
    for (const Trace &t : c.traces) {
        if (qstrcmp(t.node, node) == 0)
            return i;
        ++i;
    }
    for (const char *n : c.measured) {
        if (qstrcmp(n, node) == 0)
            return i;
        ++i;
    }
    throw std::logic_error(std::string("no trace of node ") + node); // the circuit tables name every node
}

// A trace's value at time t, interpolated.
double at(const QList<double> &time, const QList<double> &v, double t)
{
    const auto it = std::lower_bound(time.begin(), time.end(), t);
    if (it == time.begin())
        return v.first();
    if (it == time.end())
        return v.last();
    const qsizetype i = it - time.begin();
    return v[i - 1] + (v[i] - v[i - 1]) * (t - time[i - 1]) / (time[i] - time[i - 1]);
}

// The transistors count as saturated when their collector-emitter voltage is below this.
constexpr double kSaturated = 0.5;

// Each trigger pulse at `Td + k·T` must give one output pulse (uк2 falling from
// its rest level to near −Ек); the pulses are timed from the middle level.
Measurement measureMonostable(const Circuit &c, const Design &design, const Waves &w, QChar sep)
{
    Measurement m;
    const QList<double> &time = w.time;
    const QList<double> &c1 = w.values[column(c, "c1")], &c2 = w.values[column(c, "c2")], &e = w.values[column(c, "e")];
    QList<double> out; // the output pulse made positive
    for (double v : c2)
        out << -v;
    const double period = design.value("T"), first = triggerDelay(design), ek = design.value("Ek");
    const double before = 0.01 * period;
    const double rest = at(time, out, first - before);

    QList<double> durations, amplitudes, rises, falls, recoveries;
    double vce1 = 0;
    int fired = 0;
    for (int k = 0; k < kTriggers; ++k) {
        const double t0 = first + k * period, t1 = std::min(t0 + period - before, time.last());
        // The window opens a little before the trigger, so that it holds the pulse's first edge.
        const qsizetype from = std::lower_bound(time.begin(), time.end(), t0 - before / 2) - time.begin();
        const qsizetype to = std::lower_bound(time.begin(), time.end(), t1) - time.begin();
        if (to <= from + 2)
            break;
        const double top = *std::max_element(out.begin() + from, out.begin() + to);
        if (!(top - rest >= 0.1 * ek))
            continue;
        const QList<double> t(time.begin() + from, time.begin() + to), v(out.begin() + from, out.begin() + to);
        // The top: the level in the middle of the expected pulse, clear of the edges' spikes.
        const double level = at(time, out, t0 + design.value("ti") / 2);
        const Pulses p = pulses(t, v, t.first(), rest, level > rest + 0.1 * ek ? level : top);
        if (p.rises.isEmpty())
            continue;
        const auto fall = std::upper_bound(p.falls.begin(), p.falls.end(), p.rises.first());
        if (fall == p.falls.end())
            continue;
        ++fired;
        const double start = p.rises.first(), end = *fall, middle = (start + end) / 2;
        durations << end - start;
        amplitudes << at(time, out, middle) - rest;
        if (k == 0)
            vce1 = at(time, c1, middle) - at(time, e, middle);
        if (p.riseTime > 0)
            rises << p.riseTime;
        if (p.fallTime > 0)
            falls << p.fallTime;
        // Recovery: uк1 from the end of the pulse to within e^−4 of its rest level.
        const double settled = at(time, c1, t1), from1 = at(time, c1, end);
        const double band = std::exp(-4.0) * std::fabs(from1 - settled);
        const qsizetype endIndex = std::lower_bound(time.begin(), time.end(), end) - time.begin();
        for (qsizetype i = endIndex; i < to; ++i)
            if (std::fabs(c1[i] - settled) <= band) {
                recoveries << time[i] - end;
                break;
            }
    }
    auto mean = [](const QList<double> &l) {
        double sum = 0;
        for (double x : l)
            sum += x;
        return sum / double(l.size());
    };
    const double vce2 = at(time, c2, first - before) - at(time, e, first - before);
    const bool saturated = std::fabs(vce2) < kSaturated && (fired == 0 || std::fabs(vce1) < kSaturated);
    m.values.insert(QStringLiteral("sat"), saturated ? 1 : 0);
    bool agree = false;
    if (!durations.isEmpty()) {
        const double ti = mean(durations);
        const auto [lo, hi] = std::minmax_element(durations.begin(), durations.end());
        agree = *hi - *lo <= 0.01 * ti;
        m.values.insert(QStringLiteral("ti"), ti);
        m.values.insert(QStringLiteral("U"), mean(amplitudes));
        if (!rises.isEmpty())
            m.values.insert(QStringLiteral("tf"), mean(rises));
        if (!falls.isEmpty())
            m.values.insert(QStringLiteral("tc"), mean(falls));
        if (!recoveries.isEmpty())
            m.values.insert(QStringLiteral("tv"), mean(recoveries));
    }
    m.values.insert(QStringLiteral("fired"), fired == kTriggers && agree ? 1 : 0);

    QStringList faults;
    if (fired < kTriggers)
        faults << QStringLiteral("сработали %1 запуска из %2").arg(fired).arg(kTriggers);
    else if (!agree)
        faults << QStringLiteral("длительности импульсов расходятся больше чем на 1 %");
    if (!saturated)
        faults << QStringLiteral("транзисторы не насыщаются: Uкэ2 = %1 В в исходном состоянии, Uкэ1 = %2 В в импульсе")
                      .arg(shortNumber(vce2, sep, 3), fired ? shortNumber(vce1, sep, 3) : QStringLiteral("—"));
    if (!faults.isEmpty())
        m.failure = QStringLiteral("Схема работает не так, как рассчитана: %1.").arg(faults.join(QStringLiteral("; ")));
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
    case Judge::Yes:
        return QStringLiteral("проверка");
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
    case Judge::Yes:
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
        return measureMonostable(circuit, design, waves, separator);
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
        if (row.judge == Judge::Yes) {
            const bool yes = simulated != m.values.constEnd() && *simulated == 1;
            r.procedure = QStringLiteral("да");
            r.simulated = yes ? QStringLiteral("да") : QStringLiteral("нет");
            r.ratio = none;
            r.outside = !yes;
            rows << r;
            continue;
        }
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
