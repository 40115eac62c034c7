// Reading script lines: words, quoted texts and their two escapes.
#include "scenario/script.h"

#include <gtest/gtest.h>

using korvant::scenario::quote;
using korvant::scenario::splitLine;

namespace {

// One row of the splitting table: a script line and either the words it must split into or the
// fact that it must be refused.
struct LineCase {
    const char *name;
    const char *line;
    // Left empty in rows that expect an error, where it is not compared.
    std::vector<std::string> words; // quoted words written with their quotes
    bool error;
};

class SplitLine : public testing::TestWithParam<LineCase> {};

TEST_P(SplitLine, ReadsWordsAndTexts)
{
    const LineCase &c = GetParam();
    const auto line = splitLine(QString::fromUtf8(c.line));
    EXPECT_EQ(!line.error.isEmpty(), c.error) << line.error.toStdString();
    // A refused line is checked for having an error only; neither its message nor any words left
    // in it are compared.
    if (c.error)
        return;
    // Quotes are put back without escaping again, so a quoted word stays distinct from a bare one:
    // the text "\"\\" is read as two characters, a quote and a backslash, and compared as ""\".
    std::vector<std::string> words;
    for (const auto &w : line.words)
        words.push_back(w.quoted ? "\"" + w.text.toStdString() + "\"" : w.text.toStdString());
    EXPECT_EQ(words, c.words);
}

const LineCase kLines[] = {
    {"blank", "   ", {}, false},
    {"comment", "  # set Edit1 \"x", {}, false},
    {"command", "click Button1", {"click", "Button1"}, false},
    {"extra_blanks", "  click   Button1  ", {"click", "Button1"}, false},
    {"text", "set Edit1 \"2,5\"", {"set", "Edit1", "\"2,5\""}, false},
    {"empty_text", "set Edit1 \"\"", {"set", "Edit1", "\"\""}, false},
    {"blanks_tab_cyrillic", "set Edit1 \" a\tб, \"", {"set", "Edit1", "\" a\tб, \""}, false},
    {"escaped_quote_and_backslash", "set Edit1 \"\\\"\\\\\"", {"set", "Edit1", "\"\"\\\""}, false},
    {"other_backslash_stays", "set Edit1 \"\\n\"", {"set", "Edit1", "\"\\n\""}, false},
    {"hash_inside_text", "expect Label1 \"# 1\"", {"expect", "Label1", "\"# 1\""}, false},
    {"missing_quote", "set Edit1 \"10", {}, true},
    {"escaped_final_quote", "set Edit1 \"10\\\"", {}, true},
    {"text_glued_to_word", "set Edit1 \"1\"x", {}, true},
    {"quote_inside_word", "set Edit\"1\"", {}, true},
};

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique
// within the table.
INSTANTIATE_TEST_SUITE_P(Table, SplitLine, testing::ValuesIn(kLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Quote, EscapesQuoteAndBackslashOnly)
{
    // The tab and the Cyrillic letter pass through unchanged.
    EXPECT_EQ(quote(QString::fromUtf8("a\"b\\c\tд")).toStdString(), "\"a\\\"b\\\\c\tд\"");
    // Even a null string gives a pair of quotes, which splitLine reads as an empty text, not as a
    // missing word.
    EXPECT_EQ(quote(QString()).toStdString(), "\"\"");
}

} // namespace
