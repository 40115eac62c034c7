// Reading acceptance scripts: one command per line, words separated by blanks,
// texts in double quotes with \" and \\ as the only escapes.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvant::scenario {

struct Word {
    QString text;
    bool quoted = false;
};

struct Line {
    QList<Word> words; // empty for blank and comment lines
    QString error;     // set when the line cannot be read
};

Line splitLine(const QString &line);

// A text as the driver prints it: quoted, with " and \ escaped.
QString quote(const QString &text);

} // namespace korvant::scenario
