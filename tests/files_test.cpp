// Texts from elsewhere as the program quotes them: another program's words cut
// for a window, long words made breakable, any text made fit for XML.
#include "core/files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

using namespace korvant;

namespace {

std::string show(const QString &s)
{
    return s.toStdString();
}

const QString kSmile = QStringLiteral("\U0001F600"); // a surrogate pair
const QChar kBreak(0x200B);

struct QuoteCase {
    const char *name;
    QString text;
    qsizetype lines;
    QString expected;
};

class QuotedOutputTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedOutputTest, CutsEachLineAndTheirNumber)
{
    const QuoteCase &c = GetParam();
    EXPECT_EQ(show(quotedOutput(c.text, c.lines)), show(c.expected));
}

QString numbered(int from, int to, const char *end)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1StringView(end));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedOutputTest,
    ::testing::Values(
        QuoteCase{"short", QStringLiteral("Error on line 2: bad value"), 10, QStringLiteral("Error on line 2: bad value")},
        QuoteCase{"empty", QString(), 10, QString()},
        // A 2 MB line without a break: its first 200 characters.
        QuoteCase{"two_megabyte_line", QString(2'000'000, u'x'), 10, QString(200, u'x') + u'…'},
        QuoteCase{"exactly_the_width", QString(200, u'x'), 10, QString(200, u'x')},
        QuoteCase{"many_lines", numbered(1, 25, "\n"), 10,
                  numbered(1, 10, "\n") + QStringLiteral("\n… ещё строк: 15")},
        QuoteCase{"many_long_lines", QString(300, u'y') + u'\n' + QString(300, u'z') + u'\n' + QString(300, u'w'), 2,
                  QString(200, u'y') + QStringLiteral("…\n") + QString(200, u'z') + QStringLiteral("…\n… ещё строк: 1")},
        // Characters, not bytes: a Cyrillic letter counts one, whatever UTF-8 makes of it.
        QuoteCase{"cyrillic_at_the_cut", QString(199, u'x') + QStringLiteral("яблоко"), 10,
                  QString(199, u'x') + QStringLiteral("я…")},
        QuoteCase{"cyrillic_line", QString(250, u'ж'), 10, QString(200, u'ж') + u'…'},
        // A surrogate pair is kept whole or left out whole.
        QuoteCase{"pair_across_the_cut", QString(199, u'x') + kSmile + QStringLiteral("tail"), 10,
                  QString(199, u'x') + u'…'},
        QuoteCase{"pair_before_the_cut", QString(198, u'x') + kSmile + QStringLiteral("tail"), 10,
                  QString(198, u'x') + kSmile + u'…'},
        QuoteCase{"carriage_returns_only", numbered(1, 12, "\r"), 10,
                  numbered(1, 10, "\n") + QStringLiteral("\n… ещё строк: 2")},
        QuoteCase{"crlf", QStringLiteral("a\r\nb\r\n"), 10, QStringLiteral("a\nb")},
        QuoteCase{"blank_lines_kept", QStringLiteral("a\n\n\nb\n"), 10, QStringLiteral("a\n\n\nb")}),
    [](const auto &info) { return std::string(info.param.name); });

struct BreakCase {
    const char *name;
    QString text, expected;
};

class BreakableTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakableTest, BreaksLongWordsOnly)
{
    EXPECT_EQ(show(breakable(GetParam().text, 40)), show(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BreakableTest,
    ::testing::Values(
        BreakCase{"words", QStringLiteral("Error on line 2: bad value"), QStringLiteral("Error on line 2: bad value")},
        BreakCase{"long_word", QString(100, u'x'), QString(40, u'x') + kBreak + QString(40, u'x') + kBreak + QString(20, u'x')},
        BreakCase{"blanks_between", QString(39, u'x') + u' ' + QString(39, u'x'), QString(39, u'x') + u' ' + QString(39, u'x')},
        BreakCase{"line_end_between", QString(39, u'x') + u'\n' + QString(39, u'x'), QString(39, u'x') + u'\n' + QString(39, u'x')},
        // A no-break space does not break a line: the word goes on through it.
        BreakCase{"no_break_space", QString(30, u'x') + u'\u00a0' + QString(30, u'x'),
                  QString(30, u'x') + u'\u00a0' + QString(9, u'x') + kBreak + QString(21, u'x')},
        BreakCase{"cyrillic", QString(41, u'ж'), QString(40, u'ж') + kBreak + u'ж'},
        BreakCase{"surrogate_pairs", QString(39, u'x') + kSmile + kSmile, QString(39, u'x') + kSmile + kBreak + kSmile},
        BreakCase{"combining_mark", QString(40, u'x') + QStringLiteral("\u0301y"), QString(40, u'x') + QStringLiteral("\u0301\u200by")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XmlText, EscapesMarkupAndReplacesWhatXmlForbids)
{
    const struct {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("a<b & c>'\""), QStringLiteral("a&lt;b &amp; c&gt;&apos;&quot;")},
        {QStringLiteral("\x01\x1b\x7f"), QStringLiteral("\uFFFD\uFFFD\x7f")},
        {QStringLiteral("\t\n\r"), QStringLiteral("\t\n\r")},
        {QStringLiteral("a\uFFFEb\uFFFFc"), QStringLiteral("a\uFFFDb\uFFFDc")},
        {QString(QChar(0xD800)) + u'x' + QChar(0xDC00), QStringLiteral("\uFFFDx\uFFFD")},
        {QString(QChar(0xDC00)) + QChar(0xD800), QStringLiteral("\uFFFD\uFFFD")},
        {QStringLiteral("Проект ") + kSmile, QStringLiteral("Проект ") + kSmile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(xmlText(c.text)), show(c.expected)) << show(c.text);
}

} // namespace

// Every save and export starts in the design's folder, else in Documents: a
// design not saved yet, or whose folder has gone since.
TEST(ExportFolder, TheDesignsFolderElseDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(korvant::exportFolder(dir.filePath(QStringLiteral("схема.korvant"))), QDir(dir.path()).absolutePath());
    EXPECT_EQ(korvant::exportFolder(QString()), documents);
    EXPECT_EQ(korvant::exportFolder(dir.filePath(QStringLiteral("gone/схема.korvant"))), documents);
}
