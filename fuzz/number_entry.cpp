// Number entry under arbitrary texts: it never crashes, accepts exactly the
// texts that a plain automaton for the entry grammar accepts, and reads the
// value strtold reads from the same text in the C locale.
//
// Input: the first byte picks the form of the rest. ',' or '.': the rest is
// Latin-1 text and that byte is the decimal separator. Any other byte: the
// rest is UTF-16LE (lone surrogates included), the separator being '.' when
// the byte is odd and ',' when it is even.
#include "core/numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

using korvant::CalcError;

namespace {

[[noreturn]] void fail(const char *what, const QString &text, QChar sep)
{
    std::fprintf(stderr, "%s: separator '%c', text \"%s\"\n", what, char(sep.unicode()), qPrintable(text));
    std::abort();
}

// blanks* sign? (digits (sep digits*)? | sep digits*) ([eE] sign? digits*)? blanks*
bool inGrammar(const QString &text, QChar sep)
{
    enum State { Lead, Signed, Whole, Fraction, Exponent, ExponentSigned, ExponentDigits, Trail, Reject };
    State s = Lead;
    for (QChar c : text) {
        const bool digit = c.unicode() >= u'0' && c.unicode() <= u'9';
        const bool blank = c == u' ';
        const bool sign = c == u'+' || c == u'-';
        const bool e = c == u'e' || c == u'E';
        switch (s) {
        case Lead: s = blank ? Lead : sign ? Signed : digit ? Whole : c == sep ? Fraction : Reject; break;
        case Signed: s = digit ? Whole : c == sep ? Fraction : Reject; break;
        case Whole: s = digit ? Whole : c == sep ? Fraction : e ? Exponent : blank ? Trail : Reject; break;
        case Fraction: s = digit ? Fraction : e ? Exponent : blank ? Trail : Reject; break;
        case Exponent: s = sign ? ExponentSigned : digit ? ExponentDigits : blank ? Trail : Reject; break;
        case ExponentSigned: s = digit ? ExponentDigits : blank ? Trail : Reject; break;
        case ExponentDigits: s = digit ? ExponentDigits : blank ? Trail : Reject; break;
        case Trail: s = blank ? Trail : Reject; break;
        case Reject: return false;
        }
    }
    return s != Lead && s != Signed && s != Reject;
}

// The value of a text in the grammar: blanks dropped, the separator made a
// point; strtold stops before an exponent mark without digits by itself.
long double reference(const QString &text, QChar sep)
{
    std::string ascii;
    for (QChar c : text)
        if (c != u' ')
            ascii += c == sep ? '.' : char(c.unicode());
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtold_l(ascii.c_str(), nullptr, c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    QString text;
    QChar sep;
    if (data[0] == ',' || data[0] == '.') {
        sep = QChar(data[0]);
        for (std::size_t i = 1; i < size; ++i)
            text += QChar(data[i]);
    } else {
        sep = data[0] & 1 ? u'.' : u',';
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text += QChar(char16_t(data[i] | data[i + 1] << 8));
    }

    const bool valid = inGrammar(text, sep);
    const long double expected = valid ? reference(text, sep) : 0.0L;
    try {
        const long double got = korvant::parseNumber(text, sep).value();
        if (!valid)
            fail("accepted a text outside the grammar", text, sep);
        if (std::isinf(expected))
            fail("accepted a value beyond the extended range", text, sep);
        const bool underflow = std::fabs(expected) < LDBL_MIN && got == 0.0L;
        if (got != expected && !underflow)
            fail("read a value other than strtold's", text, sep);
    } catch (const CalcError &e) {
        if (valid && !std::isinf(expected))
            fail("refused a number", text, sep);
        if (e.kind() != CalcError::Kind::InvalidText || e.message() != CalcError::invalidText(text).message())
            fail("refused with the wrong message", text, sep);
    }
    return 0;
}
