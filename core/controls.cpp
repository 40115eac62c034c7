#include "core/controls.h"

#include <algorithm>
#include <cstdlib>

namespace korvant {

QList<BlankRun> blankRuns(const QString &text)
{
    constexpr int kFieldBlanks = 5;
    QList<BlankRun> runs;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u' ') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] == u' ')
            ++end;
        if (i > 0 && end < text.size() && end - i >= kFieldBlanks)
            runs.append({i, end});
        i = end;
    }
    return runs;
}

namespace {

// A caption's words up to the value they name, without the "=", ":" or "+"
// that lead to it and without doubled blanks.
QString nameWords(const QString &text)
{
    QString words = text.simplified();
    while (!words.isEmpty() && QStringView(u" =:+").contains(words.back()))
        words.chop(1);
    return words;
}

} // namespace

QString accessibleName(std::span<const Control> table, const Control &c)
{
    const Control *cap = captionOf(table, c);
    if (!cap)
        return {};
    const QString text = QString::fromUtf8(cap->text);
    const QList<BlankRun> runs = blankRuns(text);
    if (c.kind != Kind::Input || runs.isEmpty())
        return nameWords(text);
    // The run the box lies over: nearest to it, with letters of equal width.
    const auto place = [&](const BlankRun &r) {
        return cap->x + (r.begin + r.end) * cap->w / std::max<qsizetype>(2 * text.size(), 1);
    };
    const int middle = c.x + c.w / 2;
    qsizetype k = 0;
    for (qsizetype i = 1; i < runs.size(); ++i)
        if (std::abs(place(runs[i]) - middle) < std::abs(place(runs[k]) - middle))
            k = i;
    // The words before the run name the value, those after it give its unit.
    // Where a sentence holds several boxes, "..., Ом, R3 = ____ Ом": a box's
    // words start after the unit of the box before it, its unit ends at a comma.
    const qsizetype from = k > 0 ? runs[k - 1].end : 0;
    QString before = text.mid(from, runs[k].begin - from);
    if (k > 0)
        before = before.mid(before.indexOf(u',') + 1);
    const qsizetype to = k + 1 < runs.size() ? runs[k + 1].begin : text.size();
    QString after = text.mid(runs[k].end, to - runs[k].end);
    if (k + 1 < runs.size() && after.contains(u','))
        after.truncate(after.indexOf(u','));
    after = after.simplified();
    const QString name = nameWords(before);
    if (after.isEmpty())
        return name;
    return name + (after.startsWith(u'(') ? QStringLiteral(" ") : QStringLiteral(", ")) + after;
}

const Control *captionOf(std::span<const Control> table, const Control &c)
{
    const Control *best = nullptr;
    for (const Control &other : table) {
        if (other.kind != Kind::Caption || other.x > c.x)
            continue;
        const int middle = c.y + c.h / 2;
        const bool sameRow = other.y <= middle && middle < other.y + other.h;
        if (sameRow && (!best || other.x > best->x))
            best = &other;
    }
    return best;
}

} // namespace korvant
