/*
 * Rewrites a netlist one line at a time, choosing the edit by the ".ic" prefix or the line's first
 * letter, so lines can be handled in any order. Levels are changed as text through negated(),
 * which keeps digits and scale suffixes as written. Traces take the numeric way back, by a plain
 * change of sign in mirrored().
 */
#include "core/sim/mirror.h"

#include <QRegularExpression>

namespace korvant::sim {

namespace {

// The two levels of "PULSE(V1 V2 TD TR TF PW PER)".
QString mirroredPulse(const QString &value)
{
    static const QRegularExpression pulse(QStringLiteral("PULSE\\(\\s*(\\S+)\\s+(\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pulse.match(value);
    if (!m.hasMatch())
        return value;
    QString out = value;
    // From the second level back, so that the first one's place stays right.
    out.replace(m.capturedStart(2), m.capturedLength(2), negated(m.captured(2)));
    out.replace(m.capturedStart(1), m.capturedLength(1), negated(m.captured(1)));
    return out;
}

} // namespace

QString negated(const QString &number)
{
    if (number.startsWith(u'-'))
        return number.mid(1);
    if (number.startsWith(u'+'))
        return u'-' + number.mid(1);
    // Only digits before the first other character count: "0.05u" is cleared by its 5 and gets a
    // minus, while "0e3" stops at the "e", so the 3 cannot make it look non-zero.
    bool zero = true;
    for (const QChar c : number)
        if (c.isDigit() && c != u'0')
            zero = false;
        else if (!c.isDigit() && c != u'.')
            break; // an exponent or a scale: the digits before it decide
    return zero ? number : u'-' + number;
}

QString mirroredLine(const QString &line)
{
    if (line.isEmpty())
        return line;
    const QChar kind = line.front().toUpper();
    if (line.startsWith(QStringLiteral(".ic"), Qt::CaseInsensitive)) {
        static const QRegularExpression voltage(QStringLiteral("(v\\([^)]*\\)=)(\\S+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype at = 0;
        // Offsets refer to the untouched input, so a value that grows or shrinks, as "-0.3" to
        // "0.3", does not shift later matches.
        for (const QRegularExpressionMatch &m : voltage.globalMatch(line)) {
            out += line.mid(at, m.capturedStart(2) - at) + negated(m.captured(2));
            at = m.capturedEnd(2);
        }
        return out + line.mid(at);
    }
    // Words are counted by single spaces; a double space would give an empty word and shift the
    // indices below.
    QStringList words = line.split(u' ');
    if (kind == u'D' && words.size() >= 4) {
        // The nodes trade places: "D1 a b M" becomes "D1 b a M".
        words[1].swap(words[2]);
        return words.join(u' ');
    }
    if (kind == u'V' && words.size() >= 4) {
        const QString value = words.mid(3).join(u' ');
        if (words[3].compare(QStringLiteral("DC"), Qt::CaseInsensitive) == 0 && words.size() >= 5) {
            words[4] = negated(words[4]);
            return words.join(u' ');
        }
        return words.mid(0, 3).join(u' ') + u' ' + mirroredPulse(value);
    }
    return line;
}

Waves mirrored(const Waves &waves)
{
    Waves out = waves;
    for (QList<double> &vector : out.values)
        for (double &v : vector)
            v = -v;
    return out;
}

} // namespace korvant::sim
