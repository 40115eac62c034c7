#include "report.h"

#include "../designfile/designfile.h"
#include "../app/fonts.h"

#include <QBuffer>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace korvant::report {

namespace {

// The runs of five or more blanks between letters: the blanks an input box fills.
QList<std::pair<qsizetype, qsizetype>> blankRuns(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() && text[end] == u' ')
            ++end;
        if (end - i >= 5 && i > 0 && end < text.size())
            runs.append({i, end});
        i = end > i ? end : i + 1;
    }
    return runs;
}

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
             const QImage &picture, QDate date)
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
                text.replace(runs[i].first, runs[i].second - runs[i].first, boxText(i));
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

QString toPlainText(const Report &report)
{
    QString out = report.title + u'\n' + report.date + u'\n';
    for (const Section &s : report.sections) {
        out += u'\n' + s.heading + u'\n';
        for (const Line &line : s.lines) {
            for (const Run &run : line)
                out += run.text;
            out += u'\n';
        }
    }
    return out;
}

void print(const Report &report, QPagedPaintDevice *device)
{
    const QString family = referenceSans(15).family();
    const auto font = [&family](qreal points, bool bold) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(points);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        return f;
    };
    const auto spaced = [](qreal above, qreal below) {
        QTextBlockFormat b;
        b.setTopMargin(above);
        b.setBottomMargin(below);
        return b;
    };

    QTextDocument doc;
    QFont base(family);
    base.setPointSizeF(11);
    doc.setDefaultFont(base);
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(spaced(0, 4));
    cursor.insertText(report.title, font(15, true));
    cursor.insertBlock(spaced(0, 12), font(10, false));
    cursor.insertText(report.date);
    if (!report.picture.isNull()) {
        const QUrl name(QStringLiteral("korvant-report:picture"));
        doc.addResource(QTextDocument::ImageResource, name, report.picture);
        QTextBlockFormat centred = spaced(0, 12);
        centred.setAlignment(Qt::AlignHCenter);
        cursor.insertBlock(centred);
        QTextImageFormat image;
        image.setName(name.toString());
        // The picture at its size on a standard screen (a sharper picture is drawn smaller).
        const QSizeF size = QSizeF(report.picture.size()) / report.picture.devicePixelRatio();
        image.setWidth(size.width());
        image.setHeight(size.height());
        cursor.insertImage(image);
    }
    for (const Section &s : report.sections) {
        cursor.insertBlock(spaced(10, 4), font(12, true));
        cursor.insertText(s.heading);
        for (const Line &line : s.lines) {
            cursor.insertBlock(spaced(0, 2), font(11, false));
            for (const Run &run : line)
                cursor.insertText(run.bold ? QString(run.text).replace(u' ', QChar::Nbsp) : run.text,
                                  font(11, run.bold)); // a result and its unit stay on one line
        }
    }
    doc.print(device);
}

QString writePdf(const Report &report, const QString &path)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Korvant"));
        print(report, &writer);
    }
    return designfile::saveAtomically(path, bytes);
}

} // namespace korvant::report
