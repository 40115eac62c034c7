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

namespace {

// A cell on one line, without the tabs that part them.
QString cellText(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return out;
}

QString rowLine(const QStringList &cells)
{
    QStringList out;
    for (const QString &c : cells)
        out << cellText(c);
    return out.join(u'\t');
}

} // namespace

QStringList toLines(const Table &table)
{
    // The count of rows first: a row may start with an empty cell, and so with a tab.
    QStringList lines{u'\t' + QString::number(table.rows.size()) + u'\t' + cellText(table.caption),
                      rowLine(table.heading)};
    for (const QStringList &row : table.rows)
        lines << rowLine(row);
    return lines;
}

Kept fromLines(const QStringList &lines)
{
    Kept kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith(u'\t')) {
            bool ok = false;
            const qsizetype count = line.section(u'\t', 1, 1).toInt(&ok);
            if (ok && count >= 0 && i + 1 + count < lines.size()) {
                Table table{line.section(u'\t', 2), lines[i + 1].split(u'\t'), {}};
                for (qsizetype r = 0; r < count; ++r)
                    table.rows << lines[i + 2 + r].split(u'\t');
                kept.tables << table;
                i += 1 + count;
                continue;
            }
        }
        kept.lines << line;
    }
    return kept;
}

QString toColumns(const Table &table)
{
    QList<QStringList> rows{table.heading};
    rows += table.rows;
    QList<qsizetype> width;
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (width.size() <= c)
                width << 0;
            width[c] = std::max(width[c], row[c].size());
        }
    QString text = table.caption.isEmpty() ? QString() : table.caption + u'\n';
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(width[c] + 2) : row[c];
        text += line.trimmed() + u'\n';
    }
    return text;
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
        // The working follows the step's last result, before the values chosen after it.
        qsizetype lastResult = -1;
        for (qsizetype i = 0; i < s.lines.size(); ++i)
            if (std::any_of(s.lines[i].begin(), s.lines[i].end(), [](const Run &r) { return r.bold; }))
                lastResult = i;
        const auto working = [&] {
            for (const QString &w : s.working)
                out += w + u'\n';
        };
        for (qsizetype i = 0; i < s.lines.size(); ++i) {
            for (const Run &run : s.lines[i])
                out += run.text;
            out += u'\n';
            if (i == lastResult)
                working();
        }
        if (lastResult < 0)
            working();
    };
    // As on paper: the requirements, the last simulation and the parts list first.
    if (!report.sections.isEmpty())
        section(report.sections.constFirst());
    if (!report.simulation.isEmpty()) {
        out += QStringLiteral("\nМоделирование\n") + report.simulation.join(u'\n') + u'\n';
        if (!report.simulationTable.rows.isEmpty())
            out += toColumns(report.simulationTable);
    }
    if (!report.partsText.isEmpty())
        out += QStringLiteral("\nПеречень элементов\n") + report.partsText;
    for (qsizetype i = 1; i < report.sections.size(); ++i)
        section(report.sections[i]);
    for (const Report::Figure &f : report.figures) {
        if (f.lines.isEmpty() && f.tables.isEmpty())
            continue;
        out += u'\n' + f.heading + u'\n';
        if (!f.lines.isEmpty())
            out += f.lines.join(u'\n') + u'\n';
        for (const Table &t : f.tables)
            out += u'\n' + toColumns(t);
    }
    return out;
}

} // namespace korvant::report
