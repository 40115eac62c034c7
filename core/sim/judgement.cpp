#include "core/sim/judgement.h"

#include "core/numbers.h"
#include "core/russian.h"

#include <cmath>

namespace korvant::sim {

namespace {

// «в 5 раз», «в 2 раза», «в 1,5 раза».
QString times(const QString &shown)
{
    return QStringLiteral("в %1 ").arg(shown) + russian::plural(shown, u"раз", u"раза", u"раз");
}

const QString kNone = QStringLiteral("—");

// How far a ratio is from 1, in per cent: "5,6 %".
QString percentOff(double ratio, QChar sep)
{
    return shortNumber(std::fabs(ratio - 1) * 100, sep, 3) + QStringLiteral(" %");
}

void judgeState(const Measurement &m, QChar sep, Judgement &j)
{
    const auto found = m.values.constFind(j.key);
    const bool yes = found != m.values.constEnd() && *found == 1;
    j.value = found == m.values.constEnd() ? kNone : yes ? QStringLiteral("да") : QStringLiteral("нет");
    j.against = QStringLiteral("да");
    j.verdict = yes ? Verdict::Pass : Verdict::Fail;
    j.why = found == m.values.constEnd() ? QStringLiteral("не измерено")
            : yes                        ? QStringLiteral("выполнено")
                                         : QStringLiteral("не выполнено");
    // How far from saturation: the figure an engineer looks at first.
    if (const auto uce = m.values.constFind(j.key + QStringLiteral("_uce")); !yes && uce != m.values.constEnd())
        j.why = QStringLiteral("Uкэ до %1 В (> 0,5 В)")
                    .arg(shortNumber(*uce, sep, 3));
}

void judgeLimit(const Row &row, const Design &design, const Measurement &m, QChar sep, Judgement &j)
{
    const QString unit = QString::fromUtf8(row.unit);
    const auto found = m.values.constFind(j.key);
    if (const int at = int(m.values.value(j.key + QStringLiteral("_q"))); at > 0)
        j.what += QStringLiteral(" (Т%1)").arg(at);
    // The part's own figure for the row, else the one it stands in for (a
    // pulse current held to the steady maximum).
    const char *name = design.has(row.procedure) ? row.procedure
                       : row.fallback && design.has(row.fallback) ? row.fallback
                                                                  : nullptr;
    if (name) {
        j.against = QStringLiteral("не более ") + shortNumber(design.value(name) * row.scale, sep) + unit;
        if (name == row.fallback)
            j.against += QStringLiteral(" (пост.)");
    } else {
        j.against = kNone;
    }
    j.verdict = Verdict::Info;
    if (found == m.values.constEnd()) {
        j.why = QStringLiteral("не измерено");
    } else if (design.part.isEmpty() && &row != &baseDiodeRow()) {
        j.why = QStringLiteral("предел не известен"); // no part chosen
    } else if (!name) {
        j.why = QStringLiteral("нет предела в данных");
    } else {
        const double ratio = *found / design.value(name);
        j.ratio = shortNumber(ratio, sep, 3);
        j.verdict = ratio > 1 ? Verdict::Fail : Verdict::Pass;
        j.why = ratio > 1 ? QStringLiteral("на %1 выше: %2").arg(percentOff(ratio, sep), QString::fromUtf8(row.exceeded))
                          : QStringLiteral("в пределах");
    }
}

// Requirements and estimates: the simulated figure against the procedure's.
void judgeFigure(const Row &row, const Design &design, const Measurement &m, QChar sep, Judgement &j)
{
    const QString unit = QString::fromUtf8(row.unit);
    const auto found = m.values.constFind(j.key);
    const bool known = row.procedure && design.has(row.procedure);
    const double figure = known ? design.value(row.procedure) : 0;
    const QString text = known ? shortNumber(figure * row.scale, sep) + unit : kNone;
    switch (row.judge) {
    case Judge::Within:
        j.against = known ? QStringLiteral("%1 ±%2 %").arg(text, shortNumber(row.tolerance * 100, sep)) : kNone;
        break;
    case Judge::Amplitude:
        j.against = known ? QStringLiteral("не менее ") + text : kNone;
        break;
    default:
        j.against = known ? QStringLiteral("оценка ") + text : kNone;
        break;
    }
    const bool judged = row.check == Check::Requirement;
    if (found == m.values.constEnd()) {
        j.verdict = judged ? Verdict::Fail : Verdict::Info;
        j.why = QStringLiteral("не измерено");
        return;
    }
    if (!known || !(figure > 0)) {
        j.verdict = Verdict::Info;
        j.why = row.procedure ? QStringLiteral("нет расчётного значения") : QStringLiteral("для сведения");
        return;
    }
    const double ratio = *found / figure;
    j.ratio = shortNumber(ratio, sep, 3);
    if (!judged) {
        j.verdict = Verdict::Info;
        j.why = std::fabs(ratio - 1) < 0.1 ? QStringLiteral("близко к оценке")
                : ratio >= 1               ? times(shortNumber(ratio, sep, 2)) + QStringLiteral(" больше оценки")
                                           : times(shortNumber(1 / ratio, sep, 2)) + QStringLiteral(" меньше оценки");
        return;
    }
    bool holds = false;
    if (row.judge == Judge::Within) {
        holds = std::fabs(ratio - 1) <= row.tolerance;
        j.why = holds ? QStringLiteral("в допуске")
                      : (ratio < 1 ? QStringLiteral("на %1 меньше") : QStringLiteral("на %1 больше")).arg(percentOff(ratio, sep));
    } else {
        holds = ratio >= 1 - row.tolerance;
        const QString margin = shortNumber(row.tolerance * 100, sep);
        j.why = ratio >= 1 ? QStringLiteral("не меньше требуемой")
                : holds    ? QStringLiteral("меньше требуемой на %1, в пределах запаса %2 %").arg(percentOff(ratio, sep), margin)
                           : QStringLiteral("меньше требуемой на %1 (запас %2 %)").arg(percentOff(ratio, sep), margin);
    }
    j.verdict = holds ? Verdict::Pass : Verdict::Fail;
}

} // namespace

QList<Judgement> judge(const Circuit &circuit, const Design &design, const Measurement &m, QChar separator)
{
    QList<Judgement> out;
    const std::span<const Row> diode = design.baseDiode ? std::span<const Row>(&baseDiodeRow(), 1) : std::span<const Row>();
    for (const std::span<const Row> table : {circuit.rows, circuit.limits, diode}) {
        for (const Row &row : table) {
            Judgement j;
            j.key = QString::fromLatin1(row.key);
            j.kind = row.check;
            j.what = QString::fromUtf8(row.label);
            j.how = QString::fromUtf8(row.how);
            j.ratio = kNone;
            const auto found = m.values.constFind(j.key);
            j.value = found == m.values.constEnd()
                          ? kNone
                          : shortNumber(*found * row.scale, separator) + QString::fromUtf8(row.unit);
            if (row.judge == Judge::Yes)
                judgeState(m, separator, j);
            else if (row.judge == Judge::AtMost)
                judgeLimit(row, design, m, separator, j);
            else
                judgeFigure(row, design, m, separator, j);
            out << j;
        }
    }
    return out;
}

QString kindText(Check kind)
{
    switch (kind) {
    case Check::Requirement:
        return QStringLiteral("требование");
    case Check::Limit:
        return QStringLiteral("предел");
    case Check::Estimate:
        return QStringLiteral("оценка");
    case Check::State:
        break;
    }
    return QStringLiteral("состояние");
}

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return QStringLiteral("выполнено");
    case Verdict::Fail:
        return QStringLiteral("нарушено");
    case Verdict::Info:
        break;
    }
    return QStringLiteral("для сведения");
}

const char *kindKey(Check kind)
{
    switch (kind) {
    case Check::Requirement:
        return "requirement";
    case Check::Limit:
        return "limit";
    case Check::Estimate:
        return "estimate";
    case Check::State:
        break;
    }
    return "state";
}

const char *verdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return "PASS";
    case Verdict::Fail:
        return "FAIL";
    case Verdict::Info:
        break;
    }
    return "INFO";
}

report::Table judgementTable(const QList<Judgement> &judgements)
{
    report::Table table{{},
                        {QStringLiteral("Величина"), QStringLiteral("Требуется"), QStringLiteral("Получено"),
                         QStringLiteral("Отношение"), QStringLiteral("Итог")},
                        {}};
    const auto shown = [](const QString &text) { return text == kNone ? QString() : text; };
    for (const Judgement &j : judgements) {
        const QString verdict = verdictText(j.verdict);
        table.rows << QStringList{j.what, shown(j.against), j.value, shown(j.ratio),
                                  j.why.isEmpty() || j.why == verdict ? verdict : verdict + QStringLiteral(": ") + j.why};
    }
    return table;
}

QString failures(const QList<Judgement> &judgements)
{
    QStringList out;
    for (const Judgement &j : judgements)
        if (j.verdict == Verdict::Fail)
            out << (j.kind == Check::State ? QStringLiteral("%1 — нет (требуется: %2)").arg(j.what, j.how)
                                           : QStringLiteral("%1 — %2 (%3)").arg(j.what, j.why, j.against));
    return out.join(QStringLiteral("; "));
}

} // namespace korvant::sim
