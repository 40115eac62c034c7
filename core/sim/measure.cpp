#include "core/sim/measure.h"

#include "core/numbers.h"
#include "core/russian.h"
#include "core/sim/deck.h"
#include "core/sim/judgement.h"
#include "core/sim/limits.h"
#include "core/sim/mirror.h"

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

// An astable's rises of uк1 after its first period: two give the period and a pulse.
constexpr qsizetype kRises = 2;

// The transistors count as saturated when their collector-emitter voltage is below this.
constexpr double kSaturated = 0.5;

// The largest collector–emitter voltage of an astable's transistor (emitter
// on the common rail) in the middle of each time it is on: its collector
// above the middle level, from a rise to the next fall.
double onVoltage(const QList<double> &time, const Pulses &p, const QList<double> &collector)
{
    double largest = 0;
    for (double rise : p.rises) {
        const auto fall = std::upper_bound(p.falls.begin(), p.falls.end(), rise);
        if (fall != p.falls.end())
            largest = std::max(largest, -valueAt(time, collector, (rise + *fall) / 2));
    }
    return largest;
}

Measurement measureAstable(const Design &design, const Waves &w, QChar separator, double span)
{
    Measurement m;
    // The first period settles from the initial state and is left out.
    const double from = span * design.value("T");
    const Pulses out = pulses(w.time, w.values[0], from);
    const double swing = out.high - out.low;
    const bool oscillates = swing >= 0.1 * design.value("Ek") && out.rises.size() >= kRises;
    m.values.insert(QStringLiteral("osc"), oscillates ? 1 : 0);
    if (!(swing >= 0.1 * design.value("Ek"))) {
        // To the millivolt: what is left below it is the solver's noise.
        m.failure = QStringLiteral("Схема не генерирует: после первого периода коллектор T1 не переключается (размах %1 В).")
                        .arg(shortNumber(std::round(swing * 1e3) / 1e3, separator));
        return m;
    }
    if (out.rises.size() < kRises) {
        // It switches, but slower than the longest run shows.
        m.failure = QStringLiteral("Схема генерирует слишком медленно: на коллекторе T1 за %1 мкс после первого периода "
                                   "меньше двух импульсов (размах %2 В).")
                        .arg(shortNumber((w.time.last() - from) * 1e6, separator), shortNumber(swing, separator));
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
    const Pulses other = pulses(w.time, w.values[1], from);
    if (other.fallTime > 0)
        m.values.insert(QStringLiteral("tc2"), other.fallTime);
    const double on = std::max(onVoltage(w.time, out, w.values[0]), onVoltage(w.time, other, w.values[1]));
    m.values.insert(QStringLiteral("sat"), on < kSaturated ? 1 : 0);
    m.values.insert(QStringLiteral("sat_uce"), on);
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

// T1 counts as cut off at rest while uк1 stays within this part of Ек from the supply.
constexpr double kCutOff = 0.1;

// Each trigger pulse at `Td + k·T·span` must give one output pulse (uк2 falling from
// its rest level to near −Ек); the pulses are timed from the middle level.
Measurement measureMonostable(const Circuit &c, const Design &design, const Waves &w, QChar sep, double span)
{
    Measurement m;
    const QList<double> &time = w.time;
    const QList<double> &c1 = w.values[column(c, "c1")], &c2 = w.values[column(c, "c2")], &e = w.values[column(c, "e")];
    QList<double> out; // the output pulse made positive
    for (double v : c2)
        out << -v;
    const double period = span * design.value("T"), first = triggerDelay(design, span), ek = design.value("Ek");
    const double before = 0.01 * period;
    const double rest = valueAt(time, out, first - before);

    QList<double> durations, amplitudes, rises, falls, recoveries;
    double vce1 = 0;
    int fired = 0;
    // uк1 before each trigger, from the supply (p-n-p form: −Ек is the rail).
    double restUk1 = std::fabs(valueAt(time, c1, first - before) + ek);
    for (int k = 0; k < kTriggers; ++k) {
        const double t0 = first + k * period, t1 = std::min(t0 + period - before, time.last());
        // The window opens a little before the trigger, so that it holds the pulse's first edge.
        const qsizetype from = std::lower_bound(time.begin(), time.end(), t0 - before / 2) - time.begin();
        const qsizetype to = std::lower_bound(time.begin(), time.end(), t1) - time.begin();
        if (to <= from + 2)
            break;
        if (t1 < time.last())
            restUk1 = std::max(restUk1, std::fabs(valueAt(time, c1, t1) + ek));
        const double top = *std::max_element(out.begin() + from, out.begin() + to);
        if (!(top - rest >= 0.1 * ek))
            continue;
        const QList<double> t(time.begin() + from, time.begin() + to), v(out.begin() + from, out.begin() + to);
        // The top: the level in the middle of the expected pulse, clear of the edges' spikes.
        const double level = valueAt(time, out, t0 + design.value("ti") / 2);
        const Pulses p = pulses(t, v, t.first(), rest, level > rest + 0.1 * ek ? level : top);
        if (p.rises.isEmpty())
            continue;
        const auto fall = std::upper_bound(p.falls.begin(), p.falls.end(), p.rises.first());
        if (fall == p.falls.end())
            continue;
        ++fired;
        const double start = p.rises.first(), end = *fall, middle = (start + end) / 2;
        durations << end - start;
        amplitudes << valueAt(time, out, middle) - rest;
        if (k == 0)
            vce1 = valueAt(time, c1, middle) - valueAt(time, e, middle);
        if (p.riseTime > 0)
            rises << p.riseTime;
        if (p.fallTime > 0)
            falls << p.fallTime;
        // Recovery: uк1 from the end of the pulse to where it comes within
        // e^−4 of its rest level, interpolated between the time points.
        const double settled = valueAt(time, c1, t1), from1 = valueAt(time, c1, end);
        const double band = std::exp(-4.0) * std::fabs(from1 - settled);
        if (band > 0) {
            const qsizetype endIndex = std::lower_bound(time.begin(), time.end(), end) - time.begin();
            const bool falling = from1 > settled;
            const QList<double> in = crossings(time, c1, falling ? settled + band : settled - band, !falling, endIndex);
            if (!in.isEmpty() && in.first() < t1)
                recoveries << in.first() - end;
        }
    }
    auto mean = [](const QList<double> &l) {
        double sum = 0;
        for (double x : l)
            sum += x;
        return sum / double(l.size());
    };
    const double vce2 = valueAt(time, c2, first - before) - valueAt(time, e, first - before);
    const bool saturated = std::fabs(vce2) < kSaturated && (fired == 0 || std::fabs(vce1) < kSaturated);
    m.values.insert(QStringLiteral("sat"), saturated ? 1 : 0);
    m.values.insert(QStringLiteral("sat_uce"), std::max(std::fabs(vce2), fired ? std::fabs(vce1) : 0.0));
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
    m.values.insert(QStringLiteral("rec"), fired > 0 && recoveries.size() == fired ? 1 : 0);
    m.values.insert(QStringLiteral("cutoff"), restUk1 < kCutOff * ek ? 1 : 0);

    QStringList faults;
    if (fired < kTriggers)
        faults << QStringLiteral("%1 %2 %3 из %4")
                      .arg(russian::plural(fired, u"сработал", u"сработали", u"сработало"))
                      .arg(fired)
                      .arg(russian::plural(fired, u"запуск", u"запуска", u"запусков"))
                      .arg(kTriggers);
    else if (!agree)
        faults << QStringLiteral("длительности импульсов расходятся больше чем на 1 %");
    // The voltages with their true signs: an n-p-n run is measured mirrored.
    const double sign = design.npn ? -1 : 1;
    if (!saturated)
        faults << QStringLiteral("транзисторы не насыщаются: Uкэ2 = %1 В в исходном состоянии, Uкэ1 = %2 В в импульсе")
                      .arg(shortNumber(sign * vce2, sep, 3), fired ? shortNumber(sign * vce1, sep, 3) : QStringLiteral("—"));
    if (!faults.isEmpty())
        m.failure = QStringLiteral("Схема работает не так, как рассчитана: %1.").arg(faults.join(QStringLiteral("; ")));
    return m;
}

} // namespace

Measurement measure(const Circuit &circuit, const Design &design, const Waves &run, QChar separator, double span)
{
    // The measures work in the p-n-p form the tables draw: an n-p-n run is mirrored back.
    const Waves waves = design.npn ? mirrored(run) : run;
    Measurement m;
    switch (circuit.kind) {
    case Kind::Astable:
        m = measureAstable(design, waves, separator, span);
        break;
    case Kind::Monostable:
        m = measureMonostable(circuit, design, waves, separator, span);
        break;
    }
    measureLimits(circuit, design, waves, m, span);
    return m;
}

SpanCheck checkSpan(const Circuit &circuit, const Design &design, const Waves &run, double span)
{
    const Waves w = design.npn ? mirrored(run) : run;
    const double ek = design.value("Ek"), period = span * design.value("T");
    if (w.time.size() < 2)
        return {SpanCheck::Dead, span};
    const auto longer = [span](double factor) { return SpanCheck{SpanCheck::Extend, std::min(factor * span, kMaxSpan)}; };
    if (circuit.kind == Kind::Astable) {
        const Pulses out = pulses(w.time, w.values[0], period);
        // No swing after the first period: a circuit slow to start can look
        // so over a short run, so it is called dead only over a longer one.
        if (!(out.high - out.low >= 0.1 * ek))
            return span < kDeadSpan ? longer(kDeadSpan / span) : SpanCheck{SpanCheck::Dead, span};
        if (out.rises.size() >= kRises || span >= kMaxSpan)
            return {SpanCheck::Measure, span};
        // A single rise: the period is longer than the measured stretch can
        // hold twice; the next run holds twice as long a one.
        return longer(out.rises.size() == 1 ? 2 : 4);
    }
    const QList<double> &time = w.time, &c1 = w.values[column(circuit, "c1")], &c2 = w.values[column(circuit, "c2")];
    const double first = triggerDelay(design, span), before = 0.01 * period;
    const double rest = -valueAt(time, c2, first - before), rest1 = valueAt(time, c1, first - before);
    bool started = false, complete = true;
    for (int k = 0; k < kTriggers; ++k) {
        const double t0 = first + k * period, t1 = std::min(t0 + period - before, time.last());
        const qsizetype from = std::lower_bound(time.begin(), time.end(), t0 - before / 2) - time.begin();
        const qsizetype to = std::lower_bound(time.begin(), time.end(), t1) - time.begin();
        if (to <= from + 2)
            break;
        double top = rest, away1 = 0; // the output pulse made positive; how far uк1 went from its rest
        for (qsizetype i = from; i < to; ++i) {
            top = std::max(top, -c2[i]);
            away1 = std::max(away1, std::fabs(c1[i] - rest1));
        }
        if (!(top - rest >= 0.1 * ek))
            continue;
        started = true;
        // By the window's end the output is back at rest and uк1 within 1 % of its swing from its rest level.
        const bool ended = std::fabs(-valueAt(time, c2, t1) - rest) <= 0.1 * (top - rest);
        const bool recovered = std::fabs(valueAt(time, c1, t1) - rest1) <= 0.01 * away1;
        complete = complete && ended && recovered;
    }
    if (!started)
        return {SpanCheck::Dead, span};
    if (complete || span >= kMaxSpan)
        return {SpanCheck::Measure, span};
    return longer(3);
}

QList<TableRow> tabulate(const Circuit &circuit, const Design &design, const Measurement &m, QChar separator)
{
    QList<TableRow> rows;
    for (const Judgement &j : judge(circuit, design, m, separator))
        rows << TableRow{j.key, j.what, j.against, j.value, j.ratio, kindText(j.kind), j.why, j.verdict == Verdict::Fail};
    return rows;
}

} // namespace korvant::sim

namespace korvant::sim {

namespace {

// The measures above written for ngspice's own script language, so that an
// exported deck prints the figures of the table by itself. Every step follows
// the C++ above: the same levels, the same crossings (linear between the time
// points, on the same pairs of points), the same means; what is a loop over a
// list there is a loop over "the next crossing after this one" here, each a
// whole-vector expression. Names start with "kv_", clear of ngspice's
// constants (c, e, pi, ...); times that depend on the design are written in.
class Script {
public:
    Script(const Design &design, double span) : design_(design), span_(span) {}

    void line(const QString &text) { lines_ << QString(indent_ * 2, u' ') + text; }
    void let(const QString &name, const QString &expression) { line(QStringLiteral("let %1 = %2").arg(name, expression)); }
    void open(const QString &statement)
    {
        line(statement);
        ++indent_;
    }
    void orElse()
    {
        --indent_;
        line(QStringLiteral("else"));
        ++indent_;
    }
    void close()
    {
        --indent_;
        line(QStringLiteral("end"));
    }
    QString number(double v) const { return spiceNumber(v); }
    const Design &design() const { return design_; }
    double span() const { return span_; }
    QString text() const { return lines_.join(u'\n') + u'\n'; }

    // A signal's values on each pair of neighbouring time points: NAME_a, NAME_b.
    void pairs(const QString &name, const QString &vector)
    {
        let(name + QStringLiteral("_a"), QStringLiteral("%1[0,kv_n-2]").arg(vector));
        let(name + QStringLiteral("_b"), QStringLiteral("%1[1,kv_n-1]").arg(vector));
    }

    // The crossings of `level` by signal `s` (its pairs) on the pairs `mask`
    // marks: SET_on is 1 on a pair that crosses, SET_t the time it crosses there.
    void crossings(const QString &set, const QString &s, const QString &level, bool rising, const QString &mask)
    {
        let(set + QStringLiteral("_on"), rising ? QStringLiteral("%1 * (%2_a lt %3) * (%2_b ge %3)").arg(mask, s, level)
                                                : QStringLiteral("%1 * (%2_a gt %3) * (%2_b le %3)").arg(mask, s, level));
        let(set + QStringLiteral("_t"), QStringLiteral("kv_ta + (%2 - %1_a) / (%3_on * (%1_b - %1_a) + 1 - %3_on) * "
                                                      "(kv_tb - kv_ta)")
                                            .arg(s, level, set));
    }

    // OUT: the first (or last) crossing of `set` whose time is `compare`
    // (gt, ge, le) `x`; OUT_n how many such there are.
    void pick(const QString &out, const QString &set, const QString &compare, const QString &x, bool first)
    {
        let(QStringLiteral("kv_w"), QStringLiteral("%1_on * (%1_t %2 %3)").arg(set, compare, x));
        let(out + QStringLiteral("_n"), QStringLiteral("mean(kv_w) * length(kv_w)"));
        let(out, first ? QStringLiteral("vecmin(%1_t * kv_w + kv_big * (1 - kv_w))").arg(set)
                       : QStringLiteral("vecmax(%1_t * kv_w - kv_big * (1 - kv_w))").arg(set));
    }

    // Signal `s` (its pairs) at time `x`, interpolated: OUT.
    void at(const QString &out, const QString &s, const QString &x)
    {
        let(QStringLiteral("kv_w"), QStringLiteral("(kv_ta lt %1) * (kv_tb ge %1)").arg(x));
        let(out, QStringLiteral("mean(kv_w * (%1_a + (%1_b - %1_a) * (%2 - kv_ta) / (kv_tb - kv_ta))) * length(kv_w)")
                     .arg(s, x));
    }

    // OUT_sum and OUT_n: the complete edges at the crossings of `mid`, each
    // from the last crossing of `before` at or before it to the first of
    // `after` at or after it.
    void edges(const QString &out, const QString &before, const QString &mid, const QString &after)
    {
        let(out + QStringLiteral("_sum"), QStringLiteral("0"));
        let(out + QStringLiteral("_n"), QStringLiteral("0"));
        pick(QStringLiteral("kv_m"), mid, QStringLiteral("gt"), QStringLiteral("-kv_big"), true);
        open(QStringLiteral("while kv_m_n gt 0.5"));
        pick(QStringLiteral("kv_eb"), before, QStringLiteral("le"), QStringLiteral("kv_m"), false);
        pick(QStringLiteral("kv_ea"), after, QStringLiteral("ge"), QStringLiteral("kv_m"), true);
        open(QStringLiteral("if (kv_eb_n gt 0.5) * (kv_ea_n gt 0.5)"));
        let(out + QStringLiteral("_sum"), QStringLiteral("%1_sum + kv_ea - kv_eb").arg(out));
        let(out + QStringLiteral("_n"), QStringLiteral("%1_n + 1").arg(out));
        close();
        pick(QStringLiteral("kv_m"), mid, QStringLiteral("gt"), QStringLiteral("kv_m"), true);
        close();
    }

    // The levels and crossings of signal `s` between `low` and `high` (vector
    // names) on the pairs `mask` marks: SET50r/SET50f at the middle, and the
    // 10 % and 90 % crossings both ways.
    void levels(const QString &set, const QString &s, const QString &low, const QString &high, const QString &mask)
    {
        for (int part : {10, 50, 90}) {
            const QString level = QStringLiteral("%1%2").arg(set).arg(part);
            let(level, QStringLiteral("%1 + 0.%2 * (%3 - %1)").arg(low).arg(part / 10).arg(high));
            crossings(level + u'r', s, level, true, mask);
            crossings(level + u'f', s, level, false, mask);
        }
    }

    // Prints "KEY = VALUE" from OUT_sum / OUT_n, or that it was not measured.
    void report(const QString &key, const QString &sum, const QString &count)
    {
        open(QStringLiteral("if (%1) gt 0.5").arg(count));
        let(QStringLiteral("kv_value"), QStringLiteral("%1 / (%2)").arg(sum, count));
        line(QStringLiteral("echo \"%1 = $&kv_value\"").arg(key));
        orElse();
        line(QStringLiteral("echo \"%1: not measured\"").arg(key));
        close();
    }

private:
    const Design &design_;
    double span_;
    QStringList lines_;
    int indent_ = 0;
};

void astableScript(Script &s, const Circuit &c)
{
    const Design &d = s.design();
    s.line(QStringLiteral("* From the end of the first period on, uк1 between its lowest and highest values."));
    s.let(QStringLiteral("kv_from"), s.number(s.span() * d.value("T")));
    s.let(QStringLiteral("kv_in"), QStringLiteral("time ge kv_from"));
    s.let(QStringLiteral("kv_pm"), QStringLiteral("kv_tb ge kv_from"));
    for (int i : {0, 1}) {
        const QString name = QStringLiteral("kv_s%1").arg(i + 1);
        const QString vector = QStringLiteral("kv_v_%1").arg(QString::fromLatin1(c.traces[size_t(i)].node));
        s.pairs(name, vector);
        s.let(name + QStringLiteral("lo"), QStringLiteral("vecmin(%1 * kv_in + kv_big * (1 - kv_in))").arg(vector));
        s.let(name + QStringLiteral("hi"), QStringLiteral("vecmax(%1 * kv_in - kv_big * (1 - kv_in))").arg(vector));
        s.levels(name + u'l', name, name + QStringLiteral("lo"), name + QStringLiteral("hi"), QStringLiteral("kv_pm"));
    }
    s.let(QStringLiteral("kv_swing"), QStringLiteral("kv_s1hi - kv_s1lo"));
    s.pick(QStringLiteral("kv_first"), QStringLiteral("kv_s1l50r"), QStringLiteral("gt"), QStringLiteral("-kv_big"), true);
    s.pick(QStringLiteral("kv_last"), QStringLiteral("kv_s1l50r"), QStringLiteral("gt"), QStringLiteral("-kv_big"), false);
    s.open(QStringLiteral("if (kv_swing ge %1) * (kv_first_n gt %2)").arg(s.number(0.1 * d.value("Ek"))).arg(kRises - 0.5));

    s.line(QStringLiteral("* Each pulse: from a rise of the middle level to the next fall, if that comes before the next rise."));
    s.let(QStringLiteral("kv_ti_sum"), QStringLiteral("0"));
    s.let(QStringLiteral("kv_ti_n"), QStringLiteral("0"));
    s.let(QStringLiteral("kv_r"), QStringLiteral("kv_first"));
    s.let(QStringLiteral("kv_r_n"), QStringLiteral("1"));
    s.open(QStringLiteral("while kv_r_n gt 0.5"));
    s.pick(QStringLiteral("kv_next"), QStringLiteral("kv_s1l50r"), QStringLiteral("gt"), QStringLiteral("kv_r"), true);
    s.pick(QStringLiteral("kv_f"), QStringLiteral("kv_s1l50f"), QStringLiteral("gt"), QStringLiteral("kv_r"), true);
    s.open(QStringLiteral("if (kv_f_n gt 0.5) * ((kv_next_n lt 0.5) + (kv_f le kv_next))"));
    s.let(QStringLiteral("kv_ti_sum"), QStringLiteral("kv_ti_sum + kv_f - kv_r"));
    s.let(QStringLiteral("kv_ti_n"), QStringLiteral("kv_ti_n + 1"));
    s.close();
    s.let(QStringLiteral("kv_r"), QStringLiteral("kv_next"));
    s.let(QStringLiteral("kv_r_n"), QStringLiteral("kv_next_n"));
    s.close();

    s.line(QStringLiteral("* Edges, 10 to 90 %: the rise and fall of uк1, the fall of uк2."));
    s.edges(QStringLiteral("kv_tf"), QStringLiteral("kv_s1l10r"), QStringLiteral("kv_s1l50r"), QStringLiteral("kv_s1l90r"));
    s.edges(QStringLiteral("kv_tc1"), QStringLiteral("kv_s1l90f"), QStringLiteral("kv_s1l50f"), QStringLiteral("kv_s1l10f"));
    s.edges(QStringLiteral("kv_tc2"), QStringLiteral("kv_s2l90f"), QStringLiteral("kv_s2l50f"), QStringLiteral("kv_s2l10f"));

    s.let(QStringLiteral("kv_T"), QStringLiteral("kv_last - kv_first"));
    s.report(QStringLiteral("ti"), QStringLiteral("kv_ti_sum"), QStringLiteral("kv_ti_n"));
    s.report(QStringLiteral("T"), QStringLiteral("kv_T"), QStringLiteral("kv_first_n - 1"));
    s.report(QStringLiteral("U"), QStringLiteral("kv_swing"), QStringLiteral("1"));
    s.report(QStringLiteral("tf"), QStringLiteral("kv_tf_sum"), QStringLiteral("kv_tf_n"));
    s.report(QStringLiteral("tc1"), QStringLiteral("kv_tc1_sum"), QStringLiteral("kv_tc1_n"));
    s.report(QStringLiteral("tc2"), QStringLiteral("kv_tc2_sum"), QStringLiteral("kv_tc2_n"));
    s.orElse(); // ngspice's scripts have no "else if"
    s.open(QStringLiteral("if kv_swing ge %1").arg(s.number(0.1 * d.value("Ek"))));
    s.line(QStringLiteral("echo \"The circuit oscillates too slowly: fewer than two pulses after the first period.\""));
    s.orElse();
    s.line(QStringLiteral("echo \"The circuit does not oscillate: uk1 does not switch after the first period.\""));
    s.close();
    s.close();
}

void monostableScript(Script &s)
{
    const Design &d = s.design();
    const double period = s.span() * d.value("T"), first = triggerDelay(d, s.span()), ek = d.value("Ek");
    const double before = 0.01 * period;
    const auto node = [](const char *name) { return QStringLiteral("kv_v_%1").arg(QString::fromLatin1(name)); };
    s.line(QStringLiteral("* The output pulse made positive, uк1 for the recovery."));
    s.let(QStringLiteral("kv_out"), QStringLiteral("-%1").arg(node("c2")));
    s.pairs(QStringLiteral("kv_o"), QStringLiteral("kv_out"));
    s.pairs(QStringLiteral("kv_k1"), node("c1"));
    s.at(QStringLiteral("kv_rest"), QStringLiteral("kv_o"), s.number(first - before));
    s.let(QStringLiteral("kv_last"), QStringLiteral("time[kv_n-1]"));
    for (const char *sum : {"kv_ti", "kv_U", "kv_tf", "kv_tc", "kv_tv"}) {
        s.let(QString::fromLatin1(sum) + QStringLiteral("_sum"), QStringLiteral("0"));
        s.let(QString::fromLatin1(sum) + QStringLiteral("_n"), QStringLiteral("0"));
    }
    s.let(QStringLiteral("kv_go"), QStringLiteral("1"));
    for (int k = 0; k < kTriggers; ++k) {
        const double t0 = first + k * period;
        s.line(QStringLiteral("* Trigger %1 at %2 s: the pulse it gives, timed from the middle level.").arg(k + 1).arg(s.number(t0)));
        s.let(QStringLiteral("kv_t1"), s.number(t0 + period - before));
        s.open(QStringLiteral("if kv_t1 gt kv_last"));
        s.let(QStringLiteral("kv_t1"), QStringLiteral("kv_last"));
        s.close();
        s.let(QStringLiteral("kv_in"), QStringLiteral("(time ge %1) * (time lt kv_t1)").arg(s.number(t0 - before / 2)));
        s.let(QStringLiteral("kv_pm"), QStringLiteral("(kv_ta ge %1) * (kv_tb lt kv_t1)").arg(s.number(t0 - before / 2)));
        s.open(QStringLiteral("if mean(kv_in) * length(kv_in) le 2.5"));
        s.let(QStringLiteral("kv_go"), QStringLiteral("0"));
        s.close();
        s.open(QStringLiteral("if kv_go gt 0.5"));
        s.let(QStringLiteral("kv_top"), QStringLiteral("vecmax(kv_out * kv_in - kv_big * (1 - kv_in))"));
        s.open(QStringLiteral("if kv_top - kv_rest ge %1").arg(s.number(0.1 * ek)));
        s.at(QStringLiteral("kv_level"), QStringLiteral("kv_o"), s.number(t0 + d.value("ti") / 2));
        s.let(QStringLiteral("kv_hi"), QStringLiteral("kv_top"));
        s.open(QStringLiteral("if kv_level gt kv_rest + %1").arg(s.number(0.1 * ek)));
        s.let(QStringLiteral("kv_hi"), QStringLiteral("kv_level"));
        s.close();
        s.levels(QStringLiteral("kv_p"), QStringLiteral("kv_o"), QStringLiteral("kv_rest"), QStringLiteral("kv_hi"),
                 QStringLiteral("kv_pm * (kv_hi gt kv_rest)"));
        s.pick(QStringLiteral("kv_start"), QStringLiteral("kv_p50r"), QStringLiteral("gt"), QStringLiteral("-kv_big"), true);
        s.pick(QStringLiteral("kv_end"), QStringLiteral("kv_p50f"), QStringLiteral("gt"), QStringLiteral("kv_start"), true);
        s.open(QStringLiteral("if (kv_start_n gt 0.5) * (kv_end_n gt 0.5)"));
        s.let(QStringLiteral("kv_ti_sum"), QStringLiteral("kv_ti_sum + kv_end - kv_start"));
        s.let(QStringLiteral("kv_ti_n"), QStringLiteral("kv_ti_n + 1"));
        s.at(QStringLiteral("kv_mid"), QStringLiteral("kv_o"), QStringLiteral("(kv_start + kv_end) / 2"));
        s.let(QStringLiteral("kv_U_sum"), QStringLiteral("kv_U_sum + kv_mid - kv_rest"));
        s.let(QStringLiteral("kv_U_n"), QStringLiteral("kv_U_n + 1"));
        s.edges(QStringLiteral("kv_e"), QStringLiteral("kv_p10r"), QStringLiteral("kv_p50r"), QStringLiteral("kv_p90r"));
        s.open(QStringLiteral("if kv_e_n gt 0.5"));
        s.let(QStringLiteral("kv_tf_sum"), QStringLiteral("kv_tf_sum + kv_e_sum / kv_e_n"));
        s.let(QStringLiteral("kv_tf_n"), QStringLiteral("kv_tf_n + 1"));
        s.close();
        s.edges(QStringLiteral("kv_e"), QStringLiteral("kv_p90f"), QStringLiteral("kv_p50f"), QStringLiteral("kv_p10f"));
        s.open(QStringLiteral("if kv_e_n gt 0.5"));
        s.let(QStringLiteral("kv_tc_sum"), QStringLiteral("kv_tc_sum + kv_e_sum / kv_e_n"));
        s.let(QStringLiteral("kv_tc_n"), QStringLiteral("kv_tc_n + 1"));
        s.close();
        s.line(QStringLiteral("* Recovery: uк1 from the end of the pulse to within e^-4 of its level at the window's end."));
        s.at(QStringLiteral("kv_settled"), QStringLiteral("kv_k1"), QStringLiteral("kv_t1"));
        s.at(QStringLiteral("kv_from1"), QStringLiteral("kv_k1"), QStringLiteral("kv_end"));
        s.let(QStringLiteral("kv_band"), QStringLiteral("exp(-4) * abs(kv_from1 - kv_settled)"));
        s.let(QStringLiteral("kv_rm"), QStringLiteral("kv_tb ge kv_end"));
        s.open(QStringLiteral("if kv_from1 gt kv_settled"));
        s.let(QStringLiteral("kv_band"), QStringLiteral("kv_settled + kv_band"));
        s.crossings(QStringLiteral("kv_rec"), QStringLiteral("kv_k1"), QStringLiteral("kv_band"), false, QStringLiteral("kv_rm"));
        s.orElse();
        s.let(QStringLiteral("kv_band"), QStringLiteral("kv_settled - kv_band"));
        s.crossings(QStringLiteral("kv_rec"), QStringLiteral("kv_k1"), QStringLiteral("kv_band"), true, QStringLiteral("kv_rm"));
        s.close();
        s.pick(QStringLiteral("kv_back"), QStringLiteral("kv_rec"), QStringLiteral("gt"), QStringLiteral("-kv_big"), true);
        s.open(QStringLiteral("if (kv_from1 ne kv_settled) * (kv_back_n gt 0.5) * (kv_back lt kv_t1)"));
        s.let(QStringLiteral("kv_tv_sum"), QStringLiteral("kv_tv_sum + kv_back - kv_end"));
        s.let(QStringLiteral("kv_tv_n"), QStringLiteral("kv_tv_n + 1"));
        s.close();
        s.close(); // a pulse
        s.close(); // a rise above the rest level
        s.close(); // the window holds time points
    }
    s.report(QStringLiteral("ti"), QStringLiteral("kv_ti_sum"), QStringLiteral("kv_ti_n"));
    s.report(QStringLiteral("U"), QStringLiteral("kv_U_sum"), QStringLiteral("kv_U_n"));
    s.report(QStringLiteral("tv"), QStringLiteral("kv_tv_sum"), QStringLiteral("kv_tv_n"));
    s.report(QStringLiteral("tf"), QStringLiteral("kv_tf_sum"), QStringLiteral("kv_tf_n"));
    s.report(QStringLiteral("tc"), QStringLiteral("kv_tc_sum"), QStringLiteral("kv_tc_n"));
}

} // namespace

QString measureControl(const Circuit &circuit, const Design &design, double span)
{
    Script s(design, span);
    s.line(QStringLiteral(".control"));
    s.line(QStringLiteral("run"));
    s.line(QStringLiteral("* The figures of Korvant's simulation table, measured on this run as the program measures"));
    s.line(QStringLiteral("* them; seconds and volts."));
    s.let(QStringLiteral("kv_n"), QStringLiteral("length(time)"));
    s.let(QStringLiteral("kv_ta"), QStringLiteral("time[0,kv_n-2]"));
    s.let(QStringLiteral("kv_tb"), QStringLiteral("time[1,kv_n-1]"));
    s.let(QStringLiteral("kv_big"), QStringLiteral("1e30"));
    // The nodes as the measures take them: in the p-n-p form (an n-p-n deck's negated).
    for (const Trace &t : circuit.traces)
        s.let(QStringLiteral("kv_v_%1").arg(QString::fromLatin1(t.node)),
              QStringLiteral("%1v(%2)").arg(design.npn ? QStringLiteral("-") : QString(), QString::fromLatin1(t.node)));
    if (circuit.kind == Kind::Astable)
        astableScript(s, circuit);
    else
        monostableScript(s);
    s.line(limitScript(circuit, design, span).trimmed());
    s.line(QStringLiteral("quit"));
    s.line(QStringLiteral(".endc"));
    return s.text();
}

QString exportedDeck(const Circuit &circuit, const Design &design, const Deck &deck)
{
    QString text = withControl(deck.netlist, limitSaves(circuit, design) + measureControl(circuit, design, deck.span));
    const qsizetype title = text.indexOf(u'\n') + 1;
    return text.insert(title, QStringLiteral("* Written by Korvant. \"ngspice -b FILE\" runs it and prints the figures of "
                                             "the simulation window's table\n* (seconds, volts); the circuit above "
                                             "the .control block is plain SPICE.\n"));
}

} // namespace korvant::sim
