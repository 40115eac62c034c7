// The report of a calculator window: a document built from the window's own
// description (its control table) and the texts its controls hold, the same
// for every window, and its plain text. Printing and PDF: ui/reportprint.h.
#pragma once

#include "core/controls.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace korvant::report {

// A piece of a line; results are bold.
struct Run {
    QString text;
    bool bold = false;
};
using Line = QList<Run>;

// The requirements, or one step with its results and the values chosen after it.
struct Section {
    QString heading;
    QList<Line> lines;
    QStringList working = {}; // how the step got its results, a line of text each (core/working.h); the plain text only
};

// A table: its caption (empty: none), its heading row and its rows.
struct Table {
    QString caption;
    QStringList heading;
    QList<QStringList> rows;
    bool operator==(const Table &other) const = default;
};

// What a simulation or an analysis keeps for the report (core/keptresults.h)
// is lines of text: sentences, and tables. A table is kept as a line that
// starts with a tab and holds its caption, its heading row, then its rows,
// their cells separated by tabs; a line without a tab ends it. Results kept
// before tables were are sentences only, and read as such.
QStringList toLines(const Table &table);
struct Kept {
    QStringList lines; // the sentences, in order
    QList<Table> tables;
};
Kept fromLines(const QStringList &lines);

// A table as aligned columns, its caption above it, one line per row.
QString toColumns(const Table &table);

struct Report {
    QString title;
    QString date;
    QString picture; // the circuit picture's path, as the control table names it
    QStringList notice; // shown above everything else: out-of-date results, one line each; empty for none
    QString file;       // the design file's name; empty: not saved
    QStringList simulation; // the last simulation: its verdict, with the temperature and the values; empty: not simulated
    Table simulationTable;  // and its table: no rows for none
    QList<QStringList> parts; // the parts list, its heading row first; empty: none yet
    QString partsText;  // the same as aligned columns, for the plain text
    QList<Section> sections;
    // After the steps: the last simulation's timing diagram, the last spread
    // analysis. Each with its lines, its tables and a vector picture (a
    // QPicture's data; empty: none), which the plain text leaves out.
    struct Figure {
        QString heading;
        QStringList lines;
        QByteArray picture;
        QList<Table> tables;
    };
    QList<Figure> figures;
};

// Walks a control table: the heading becomes the title; every caption becomes
// a line, its blank runs filled with the texts of the boxes set in them and its
// results after it in bold; lines with only empty results are left out. Step
// buttons (the buttons left of every caption) start sections; the lines above
// the first one are the requirements. In a section that shows no result at all
// only the lines with typed boxes remain; elsewhere an empty box shows as "____". `textOf` gives a caption's, box's or
// result's current text.
Report build(std::span<const Control> table, const std::function<QString(const Control &)> &textOf,
             const QString &picture, QDate date);

// The notice of a report whose steps are out of date, from their causes in words.
QStringList outOfDateNotice(const QStringList &steps);

// The size a picture drawn for the page takes at most, in the document's
// units (1/96 inch): the width of an A4 page's text, half its height. A text
// drawn in it is at least kSmallestText pixels high (7,5 pt on paper).
inline constexpr double kPictureWidth = 600, kPictureHeight = 470;
inline constexpr int kSmallestText = 10;

// The report as plain text, one line per line, sections set off by blank lines.
QString toPlainText(const Report &report);

} // namespace korvant::report
