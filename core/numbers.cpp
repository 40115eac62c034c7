#include "core/numbers.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace korvant {

CalcError::CalcError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message)
{
}

CalcError CalcError::invalidText(const QString &text)
{
    return CalcError(Kind::InvalidText, QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

CalcError CalcError::divisionByZero()
{
    return CalcError(Kind::DivisionByZero, QStringLiteral("Floating point division by zero"));
}

CalcError CalcError::invalidOperation()
{
    return CalcError(Kind::InvalidOperation, QStringLiteral("Invalid floating point operation"));
}

CalcError CalcError::overflow()
{
    return CalcError(Kind::Overflow, QStringLiteral("Floating point overflow"));
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

// --- checked arithmetic -----------------------------------------------------

namespace {

// Operands are always finite (a fault stops the formula before an infinity or
// NaN can exist), so a non-finite result tells which fault happened.
Ext checked(long double r)
{
    if (std::isnan(r))
        throw CalcError::invalidOperation();
    if (std::isinf(r))
        throw CalcError::overflow();
    return Ext(r);
}

} // namespace

Ext operator+(Ext a, Ext b) { return checked(a.value() + b.value()); }
Ext operator-(Ext a, Ext b) { return checked(a.value() - b.value()); }
Ext operator*(Ext a, Ext b) { return checked(a.value() * b.value()); }
Ext operator-(Ext a) { return Ext(-a.value()); }

Ext operator/(Ext a, Ext b)
{
    if (b.value() == 0.0L) {
        if (a.value() == 0.0L)
            throw CalcError::invalidOperation();
        throw CalcError::divisionByZero();
    }
    return checked(a.value() / b.value());
}

Ext sqrt(Ext a)
{
    if (a.value() < 0.0L)
        throw CalcError::invalidOperation();
    return Ext(std::sqrt(a.value()));
}

Ext ln(Ext a)
{
    if (a.value() < 0.0L)
        throw CalcError::invalidOperation();
    if (a.value() == 0.0L)
        throw CalcError::divisionByZero();
    return Ext(std::log(a.value()));
}

Ext exp(Ext a)
{
    return checked(std::exp(a.value()));
}

double toDouble(Ext v)
{
    const double d = static_cast<double>(v.value());
    if (std::isinf(d))
        throw CalcError::overflow();
    return d;
}

Stored &Stored::operator=(Ext v)
{
    v_ = toDouble(v);
    if (watch_)
        watch_->assigned(*this);
    return *this;
}

// --- number entry -----------------------------------------------------------

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

} // namespace

bool isNumber(const QString &text, QChar sep)
{
    try {
        parseNumber(text, sep);
        return true;
    } catch (const CalcError &) {
        return false;
    }
}

Ext parseNumber(const QString &text, QChar sep)
{
    // The grammar is checked by hand; strtold only converts the normalised
    // ASCII form, so nothing beyond the grammar ("inf", hex, tabs) gets in.
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::string ascii;
    while (i < n && text[i] == u' ')
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ascii += char(text[i++].unicode());
    bool mantissa = false;
    std::string intDigits;
    while (i < n && isDigit(text[i])) {
        intDigits += char(text[i++].unicode());
        mantissa = true;
    }
    std::string fracDigits;
    if (i < n && text[i] == sep) {
        ++i;
        mantissa = true;
        while (i < n && isDigit(text[i]))
            fracDigits += char(text[i++].unicode());
    }
    if (!mantissa)
        throw CalcError::invalidText(text);
    ascii += intDigits.empty() ? std::string("0") : intDigits;
    if (!fracDigits.empty())
        ascii += '.' + fracDigits;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        std::string exponent;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            exponent += char(text[i++].unicode());
        std::string expDigits;
        while (i < n && isDigit(text[i]))
            expDigits += char(text[i++].unicode());
        if (!expDigits.empty())
            ascii += 'e' + exponent + expDigits;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        throw CalcError::invalidText(text);

    errno = 0;
    const long double v = strtold_l(ascii.c_str(), nullptr, cLocale());
    if (std::isinf(v))
        throw CalcError::invalidText(text);
    if (errno == ERANGE && std::fabs(v) < LDBL_MIN)
        return Ext(0.0L); // below the extended range
    return Ext(v);
}

// --- result display ---------------------------------------------------------

QString formatNumber(long double v, QChar sep)
{
    if (v == 0.0L)
        return QStringLiteral("0");
    if (std::isnan(v))
        return QStringLiteral("не число");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    // glibc prints the exact binary value rounded to nearest, ties to even.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", v);
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p) // the point is the C library's locale's own
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int e = std::atoi(p + 1) + 1; // value = 0.d1d2... x 10^e
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int nd = int(digits.size());

    QString out;
    if (negative)
        out += u'-';
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out += u'0';
            out += sep;
            out += QString(-e, u'0');
            out += QString::fromLatin1(digits.data(), nd);
        } else {
            const int intCount = std::min(e, nd);
            out += QString::fromLatin1(digits.data(), intCount);
            if (e > nd)
                out += QString(e - nd, u'0');
            if (nd > e) {
                out += sep;
                out += QString::fromLatin1(digits.data() + e, nd - e);
            }
        }
    } else {
        out += QChar(digits[0]);
        if (nd > 1) {
            out += sep;
            out += QString::fromLatin1(digits.data() + 1, nd - 1);
        }
        out += u'E';
        out += QString::number(e - 1);
    }
    return out;
}

long double roundSignificant(double v, int digits)
{
    if (v == 0 || !std::isfinite(v))
        return v;
    const int shift = digits - 1 - int(std::floor(std::log10(std::fabs(v))));
    // In double where the scale and the result stay in its range; else in
    // extended precision, whose range holds every scale a double needs.
    const double scale = std::pow(10.0, shift);
    if (std::isfinite(scale) && scale > 0) {
        const double r = std::round(v * scale) / scale;
        if (std::isfinite(r) && r != 0)
            return r;
    }
    const long double wide = std::pow(10.0L, shift);
    return std::round(v * wide) / wide;
}

QString shortNumber(double v, QChar sep, int digits)
{
    return formatNumber(roundSignificant(v, digits), sep);
}

QString formatRange(long double lo, long double hi, const QString &suffix, QChar sep)
{
    return formatNumber(lo, sep) + QStringLiteral("...") + formatNumber(hi, sep) + suffix;
}

// --- rounding ---------------------------------------------------------------

std::int64_t roundToInt(Ext v)
{
    const long double r = std::nearbyint(v.value()); // default mode: ties to even
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    if (!(r >= -limit && r < limit))
        throw CalcError::invalidOperation();
    return static_cast<std::int64_t>(r);
}

double niceStep(double span, int most)
{
    const double raw = span / std::max(most, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw * (1 - 1e-9))
            return m * power;
    return 10 * power;
}

} // namespace korvant
