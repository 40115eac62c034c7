#include "core/procedure.h"

#include <cstring>

namespace korvant {

Stored *Procedure::storedValue(QStringView name)
{
    for (const StoredRef &s : storedValues())
        if (name == QLatin1StringView(s.name))
            return s.value;
    return nullptr;
}

bool Procedure::run(const char *button)
{
    for (const Step &step : steps()) {
        if (std::strcmp(step.button, button) == 0) {
            step.run();
            return true;
        }
    }
    return false;
}

QString shownNumber(Ext value, const char *suffix, QChar separator)
{
    return formatNumber(value.value(), separator) + QString::fromUtf8(suffix);
}

QString shownRange(Ext lo, Ext hi, const char *suffix, QChar separator)
{
    return formatRange(lo.value(), hi.value(), QString::fromUtf8(suffix), separator);
}

QString shownRounded(Ext value, QChar separator)
{
    return formatNumber(static_cast<long double>(roundToInt(value)), separator);
}

Ext TextIO::read(const char *box)
{
    return parseNumber(boxes_.value(QString::fromLatin1(box)), separator_);
}

void TextIO::put(const char *label, Ext value, const char *suffix)
{
    results_[QString::fromLatin1(label)] = shownNumber(value, suffix, separator_);
}

void TextIO::putRange(const char *label, Ext lo, Ext hi, const char *suffix)
{
    results_[QString::fromLatin1(label)] = shownRange(lo, hi, suffix, separator_);
}

void TextIO::putRounded(const char *label, Ext value)
{
    results_[QString::fromLatin1(label)] = shownRounded(value, separator_);
}

designfile::Schema schemaOf(const QString &window, std::span<const Control> table, Procedure &procedure)
{
    designfile::Schema schema{window, {}, {}, {}};
    for (const Control &c : table) {
        if (c.kind == Kind::Input)
            schema.inputs.append({QString::fromLatin1(c.name), kInputMaxLength});
        else if (c.kind == Kind::Result)
            schema.results.append(QString::fromLatin1(c.name));
    }
    for (const StoredRef &s : procedure.storedValues())
        schema.stored.append(QString::fromLatin1(s.name));
    return schema;
}

} // namespace korvant
