#include "scenario/script.h"

namespace korvant::scenario {

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }
} // namespace

Line splitLine(const QString &line)
{
    Line out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isBlank(line[i]))
        ++i;
    if (i == n || line[i] == u'#')
        return out;
    while (i < n) {
        Word word;
        if (line[i] == u'"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line[i];
                if (c == u'\\' && i + 1 < n && (line[i + 1] == u'"' || line[i + 1] == u'\\')) {
                    word.text += line[i + 1];
                    i += 2;
                } else if (c == u'"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word.text += c;
                    ++i;
                }
            }
            if (!closed) {
                out.error = QStringLiteral("missing closing quote");
                return out;
            }
            if (i < n && !isBlank(line[i])) {
                out.error = QStringLiteral("a blank must follow a quoted text");
                return out;
            }
        } else {
            while (i < n && !isBlank(line[i])) {
                if (line[i] == u'"') {
                    out.error = QStringLiteral("a quote inside a word");
                    return out;
                }
                word.text += line[i++];
            }
        }
        out.words << word;
        while (i < n && isBlank(line[i]))
            ++i;
    }
    return out;
}

QString quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

} // namespace korvant::scenario
