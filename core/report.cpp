#include "core/report.h"

#include <QLocale>

#include <algorithm>
#include <climits>

namespace korvant::report {

namespace {

// One sentence of the window: a caption with the boxes in it and the results after it.
struct Row {
    const Control *anchor; // the caption, or a box or result that has none
    QList<const Control *> boxes, results;
};

bool isStepButton(const Control &c, int leftmostCaption)
{
    return c.kind == Kind::Button && c.x < leftmostCaption;
}

} // namespace

Report build(std::span<const Control> table, const std::function<QString(const Control &)> &textOf,
             const QString &picture, QDate date)
{
    Report report;
    report.date = QLocale(QLocale::Russian, QLocale::Russia).toString(date, QStringLiteral("d MMMM yyyy 'г.'"));
    report.picture = picture;

    int leftmostCaption = INT_MAX;
    for (const Control &c : table) {
        if (c.kind == Kind::Heading && report.title.isEmpty())
            report.title = textOf(c).simplified();
        if (c.kind == Kind::Caption)
            leftmostCaption = std::min(leftmostCaption, c.x);
    }

    QList<Row> rows;
    const auto rowOf = [&rows](const Control *anchor) -> Row & {
        for (Row &r : rows)
            if (r.anchor == anchor)
                return r;
        return rows.emplace_back(Row{anchor, {}, {}});
    };
    QList<const Control *> steps;
    for (const Control &c : table) {
        if (c.kind == Kind::Caption)
            rowOf(&c);
        else if (c.kind == Kind::Input || c.kind == Kind::Result) {
            const Control *caption = captionOf(table, c);
            Row &row = rowOf(caption ? caption : &c);
            (c.kind == Kind::Input ? row.boxes : row.results).append(&c);
        } else if (isStepButton(c, leftmostCaption))
            steps.append(&c);
    }
    const auto above = [](const Control *a, const Control *b) { return std::pair(a->y, a->x) < std::pair(b->y, b->x); };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) { return above(a.anchor, b.anchor); });
    std::stable_sort(steps.begin(), steps.end(), above);

    struct Draft {
        Section section;
        bool showsResults = false;
        QList<bool> hasTyped; // per line: a box of it holds a text
    };
    QList<Draft> drafts{{{QStringLiteral("Исходные данные"), {}}, false, {}}};
    qsizetype nextStep = 0;
    for (Row &row : rows) {
        while (nextStep < steps.size() && row.anchor->y >= steps[nextStep]->y)
            drafts.append({{textOf(*steps[nextStep++]).simplified(), {}}, false, {}});
        const auto byX = [](const Control *a, const Control *b) { return a->x < b->x; };
        std::stable_sort(row.boxes.begin(), row.boxes.end(), byX);
        std::stable_sort(row.results.begin(), row.results.end(), byX);

        Line line;
        if (row.anchor->kind == Kind::Caption) {
            // The sentence with the boxes' texts in its blanks.
            QString text = textOf(*row.anchor);
            const auto runs = blankRuns(text);
            const auto boxText = [&](qsizetype i) {
                const QString typed = textOf(*row.boxes[i]).simplified();
                return u' ' + (typed.isEmpty() ? QStringLiteral("____") : typed) + u' ';
            };
            for (qsizetype i = std::min(runs.size(), row.boxes.size()); i-- > 0;)
                text.replace(runs[i].begin, runs[i].end - runs[i].begin, boxText(i));
            for (qsizetype i = runs.size(); i < row.boxes.size(); ++i)
                text += boxText(i);
            line.append({text.simplified(), false});
        } else if (!row.boxes.isEmpty()) {
            line.append({textOf(*row.anchor).simplified(), false});
        }
        bool anyResult = false, allEmpty = true;
        for (const Control *r : row.results) {
            anyResult = true;
            const QString shown = textOf(*r).simplified();
            if (shown.isEmpty())
                continue;
            allEmpty = false;
            if (!line.isEmpty())
                line.append({QStringLiteral(" "), false});
            line.append({shown, true});
        }
        if (anyResult && allEmpty)
            continue; // a step not run yet
        if (line.isEmpty() || (line.size() == 1 && line[0].text.isEmpty()))
            continue;
        Draft &d = drafts.last();
        d.section.lines.append(line);
        d.hasTyped.append(std::any_of(row.boxes.begin(), row.boxes.end(),
                                      [&](const Control *box) { return !textOf(*box).trimmed().isEmpty(); }));
        d.showsResults = d.showsResults || anyResult;
    }
    for (Draft &d : drafts) {
        if (!d.showsResults) {
            QList<Line> kept;
            for (qsizetype i = 0; i < d.section.lines.size(); ++i)
                if (d.hasTyped[i])
                    kept.append(d.section.lines[i]);
            d.section.lines = kept;
        }
        if (!d.section.lines.isEmpty())
            report.sections.append(d.section);
    }
    return report;
}

QStringList outOfDateNotice(const QStringList &steps)
{
    if (steps.isEmpty())
        return {};
    return QStringList{QStringLiteral("Внимание: результаты некоторых шагов устарели и не следуют из введённых данных:")}
           + steps;
}

QString toPlainText(const Report &report)
{
    QString out = report.title + u'\n' + report.date + u'\n';
    if (!report.file.isEmpty())
        out += QStringLiteral("Файл проекта: ") + report.file + u'\n';
    if (!report.notice.isEmpty())
        out += u'\n' + report.notice.join(u'\n') + u'\n';
    const auto section = [&out](const Section &s) {
        out += u'\n' + s.heading + u'\n';
        for (const Line &line : s.lines) {
            for (const Run &run : line)
                out += run.text;
            out += u'\n';
        }
    };
    // As on paper: the requirements, the last simulation and the parts list first.
    if (!report.sections.isEmpty())
        section(report.sections.constFirst());
    if (!report.simulation.isEmpty())
        out += QStringLiteral("\nМоделирование\n") + report.simulation.join(u'\n') + u'\n';
    if (!report.partsText.isEmpty())
        out += QStringLiteral("\nПеречень элементов\n") + report.partsText;
    for (qsizetype i = 1; i < report.sections.size(); ++i)
        section(report.sections[i]);
    for (const Report::Figure &f : report.figures)
        if (!f.lines.isEmpty())
            out += u'\n' + f.heading + u'\n' + f.lines.join(u'\n') + u'\n';
    return out;
}

} // namespace korvant::report
