// Number conventions shared by every calculator window: number entry, result
// display, range display, rounding and checked extended-precision arithmetic.
// Nothing here needs a display, so it is tested on its own.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace korvant {

// A fault that stops a step. `message()` is the text without the final stop;
// errorBoxText() adds it.
class CalcError : public std::runtime_error {
public:
    enum class Kind { InvalidText, DivisionByZero, InvalidOperation, Overflow };

    CalcError(Kind kind, const QString &message);
    Kind kind() const { return kind_; }
    const QString &message() const { return message_; }

    static CalcError invalidText(const QString &text);
    static CalcError divisionByZero();
    static CalcError invalidOperation();
    static CalcError overflow();

private:
    Kind kind_;
    QString message_;
};

// The error box text: the message, plus a full stop when its last character
// sorts after '.'.
QString errorBoxText(const QString &message);

// An extended-precision intermediate value. Every operation checks for the
// three arithmetic faults and throws CalcError, so a formula stops at the
// first fault exactly where it happens.
class Ext {
public:
    constexpr Ext(long double v) : v_(v) {}                   // NOLINT: implicit on purpose
    constexpr Ext(double v) : v_(v) {}                        // NOLINT
    constexpr Ext(int v) : v_(v) {}                           // NOLINT
    constexpr long double value() const { return v_; }

private:
    long double v_;
};

Ext operator+(Ext a, Ext b);
Ext operator-(Ext a, Ext b);
Ext operator*(Ext a, Ext b);
Ext operator/(Ext a, Ext b);
Ext operator-(Ext a);
Ext sqrt(Ext a);
Ext ln(Ext a);
Ext exp(Ext a);

// A stored value: a double that keeps an input or result of a step. It is zero
// until first assigned; an assignment rounds to double and fails with the
// overflow fault (leaving the old value) when the result lies beyond the double range.
class Stored;

// Learns, while a step runs, which stored values it reads and which it assigns.
class StoredWatch {
public:
    virtual ~StoredWatch() = default;
    virtual void reading(const Stored &value) = 0;
    virtual void assigned(const Stored &value) = 0;
};

class Stored {
public:
    Stored() = default;
    Stored(const Stored &) = default;
    Stored &operator=(Ext v);
    Stored &operator=(const Stored &other) { return *this = Ext(other); }
    operator Ext() const                                      // NOLINT
    {
        if (watch_)
            watch_->reading(*this);
        return Ext(v_);
    }
    double value() const { return v_; }
    // Puts back a value kept earlier (a design file), bit for bit.
    void restore(double v) { v_ = v; }

    // The watch told of every read and assignment in this thread; null for none.
    static void setWatch(StoredWatch *watch) { watch_ = watch; }
    static StoredWatch *watch() { return watch_; }

private:
    double v_ = 0.0;
    static inline thread_local StoredWatch *watch_ = nullptr;
};

// Rounds an extended value to double, throwing the overflow fault when it does not fit.
double toDouble(Ext v);

// Number entry: `text` read by the entry grammar with `decimalSeparator`.
// Throws CalcError::invalidText(text) when it is not a number.
Ext parseNumber(const QString &text, QChar decimalSeparator);
// Whether number entry reads `text` as a number.
bool isNumber(const QString &text, QChar decimalSeparator);

// Result display: 15 significant digits, fixed or exponent notation. Any
// value shows: an infinity as "∞" or "-∞", NaN as "не число".
QString formatNumber(long double v, QChar decimalSeparator);

// `v` rounded to `digits` significant digits, in extended precision so that
// the subnormals and the largest doubles round as the others do.
long double roundSignificant(double v, int digits);
// A figure as the simulation window and the parts list show it: `digits`
// significant digits in the result display.
QString shortNumber(double v, QChar decimalSeparator, int digits = 4);

// A round step for a chart's ticks: 1, 2 or 5 times a power of ten, at most
// `most` of them over `span`.
double niceStep(double span, int most);

// Range display: "lo...hi" followed by the unit suffix.
QString formatRange(long double lo, long double hi, const QString &suffix, QChar decimalSeparator);

// Rounding to the nearest integer, ties to even. Values outside the 64-bit
// integer range fail with the invalid-operation fault.
std::int64_t roundToInt(Ext v);

} // namespace korvant
