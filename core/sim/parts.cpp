#include "core/sim/parts.h"

#include "core/csv.h"
#include "core/numbers.h"
#include "core/report.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvant::sim::parts {

namespace {

// The values a «Примем» box holds, and what the step above it computed, in
// the stored values' names (all in ohms or farads). The others are the
// procedure's own: the value the design takes is the computed one.
struct Choice {
    const char *form;
    const char *quantity;
    const char *box;       // the «Примем» box
    Bound bound;
    const char *lo;
    const char *hi = nullptr;
};

// R2 of the monostables is chosen when its box is filled (no step reads it):
// its entry gives the box, not whether the value is chosen.
const Choice kChoices[] = {
    {"Form2", "Rk", "Edit15", Bound::Range, "Rk_lo", "Rk_hi"},
    {"Form2", "Rb", "Edit16", Bound::Exact, "Rb_calc"},
    {"Form4", "Rkp", "Edit15", Bound::Exact, "Rk_p_calc"},
    {"Form4", "Rkpp", "Edit16", Bound::Exact, "Rk_pp_calc"},
    {"Form4", "Rb", "Edit17", Bound::Exact, "Rb_calc"},
    {"Form4", "C1", "Edit18", Bound::Exact, "C1_calc"},
    {"Form4", "C2", "Edit19", Bound::Exact, "C2_calc"},
    {"Form5", "Rk2", "Edit12", Bound::AtLeast, "Rk2_min"},
    {"Form5", "Rk1", "Edit13", Bound::Range, "Rk1_lo", "Rk1_hi"},
    {"Form5", "R1", "Edit14", Bound::Exact, "R1_calc"},
    {"Form5", "R3", "Edit15", Bound::AtMost, "R3_max"},
    {"Form5", "R2", "Edit16", Bound::Exact, "R2_calc"},
    {"Form5", "Rb2", "Edit17", Bound::Exact, "Rb2_calc"},
    {"Form5", "C", "Edit18", Bound::Exact, "C_calc"},
    {"Form5", "R", "Edit19", Bound::Range, "R_lo", "R_hi"},
    {"Form6", "Rk2", "Edit12", Bound::AtLeast, "Rk2_min"},
    {"Form6", "Rk1", "Edit13", Bound::Range, "Rk1_lo", "Rk1_hi"},
    {"Form6", "R1", "Edit14", Bound::Exact, "R1_calc"},
    {"Form6", "R3", "Edit15", Bound::AtMost, "R3_max"},
    {"Form6", "R2", "Edit16", Bound::Exact, "R2_calc"},
    {"Form6", "Rb2", "Edit17", Bound::Exact, "Rb2_calc"},
};

// Elements that are not soldered in: the supply, the trigger source and its
// internal resistance, the load.
bool offBoard(const Element &e)
{
    const QLatin1StringView name(e.name);
    return name.startsWith(u'V') || name == QLatin1StringView("RI") || name == QLatin1StringView("RN");
}

Type typeOf(const Element &e)
{
    switch (e.name[0]) {
    case 'C': return Type::Capacitor;
    case 'Q': return Type::Transistor;
    case 'D': return Type::Diode;
    default: return Type::Resistor;
    }
}

// The quantity an element takes its value from: "{Rk}" gives "Rk".
QString quantityOf(const Element &e)
{
    static const QRegularExpression field(QStringLiteral("^\\{(\\w+)\\}$"));
    const QRegularExpressionMatch m = field.match(QLatin1StringView(e.value));
    return m.hasMatch() ? m.captured(1) : QString();
}

const Quantity *quantityNamed(const Circuit &circuit, const QString &name)
{
    for (const Quantity &q : circuit.quantities)
        if (name == QLatin1StringView(q.name))
            return &q;
    return nullptr;
}

// The digits that end a SPICE name: "RK1" gives "1".
QString trailingDigits(const char *name)
{
    const QString s = QString::fromLatin1(name);
    qsizetype i = s.size();
    while (i > 0 && s[i - 1].isDigit())
        --i;
    return s.mid(i);
}

// The number of elements that take their value from each quantity.
QHash<QString, int> uses(const Circuit &circuit)
{
    QHash<QString, int> n;
    for (const Element &e : circuit.elements)
        if (!offBoard(e))
            ++n[quantityOf(e)];
    return n;
}

// The designator of an element as the window's picture names it: the symbol
// of its value ("Rб", "С1"), numbered by the SPICE name where the picture shows
// two alike; transistors Т1, Т2, Т3; the diode Д.
QString designator(const Circuit &circuit, const Element &e, const QHash<QString, int> &count)
{
    switch (typeOf(e)) {
    case Type::Transistor: return QStringLiteral("Т") + trailingDigits(e.name);
    case Type::Diode: return QStringLiteral("Д");
    default: break;
    }
    const QString quantity = quantityOf(e);
    const Quantity *q = quantityNamed(circuit, quantity);
    QString symbol = q ? QString::fromUtf8(q->label) : QString::fromLatin1(e.name);
    if (count.value(quantity) > 1)
        symbol += trailingDigits(e.name);
    return symbol;
}

double stored(const Sources &sources, const char *name)
{
    return name ? sources.stored(name).value_or(0.0) : 0.0;
}

// What the procedure computed for a quantity, and whether the design's value
// is a choice the user typed.
Computed computedFor(const Circuit &circuit, const Quantity &q, const Design &design, const Sources &sources,
                     bool *chosen)
{
    *chosen = false;
    if (proposalFor(circuit, QString::fromLatin1(q.name))) // the step gives only the bound
        return {Bound::AtLeast, stored(sources, q.source) * q.scale, 0};
    for (const Choice &c : kChoices)
        if (q.from != From::Chosen && qstrcmp(c.form, circuit.form) == 0 && qstrcmp(c.quantity, q.name) == 0) {
            *chosen = true;
            return {c.bound, stored(sources, c.lo), stored(sources, c.hi)};
        }
    switch (q.from) {
    case From::Middle: return {Bound::Range, stored(sources, q.source) * q.scale, stored(sources, q.upper) * q.scale};
    case From::Chosen:
        *chosen = !sources.text(q.source).trimmed().isEmpty();
        return {Bound::Exact, stored(sources, q.upper) * q.scale, 0};
    default: return {Bound::Exact, design.value(q.name), 0};
    }
}

// The standard value for a value the procedure uses without a «Примем» box:
// for a range, the one inside it nearest to its middle where there is one;
// otherwise the nearest.
double standardFor(const Computed &computed, double value, eseries::Series series)
{
    if (computed.bound == Bound::Range) {
        std::optional<double> best;
        for (double v : eseries::around(value, series, 3))
            if (v >= computed.lo && v <= computed.hi &&
                (!best || std::fabs(std::log(v / value)) < std::fabs(std::log(*best / value))))
                best = v;
        if (best)
            return *best;
    }
    return eseries::nearest(value, series).value_or(0);
}

QString percentText(double percent, QChar separator)
{
    return formatNumber(percent, separator);
}

struct Prefix {
    double factor;
    const char *text;
};

// The units a value is shown in, the largest first.
std::span<const Prefix> unitsOf(Type type)
{
    static const Prefix ohms[] = {{1e6, " МОм"}, {1e3, " кОм"}, {1, " Ом"}};
    static const Prefix farads[] = {{1, " Ф"}, {1e-6, " мкФ"}, {1e-9, " нФ"}, {1e-12, " пФ"}};
    if (type == Type::Capacitor)
        return farads;
    return ohms;
}

// The unit of a value as shown with `digits` digits: 999,96 Ом shows as 1 кОм.
const Prefix &unitFor(double value, Type type, int digits = 4)
{
    const long double shown = std::fabs(roundSignificant(value, digits));
    const std::span<const Prefix> units = unitsOf(type);
    for (const Prefix &p : units)
        if (shown >= p.factor)
            return p;
    return units.back();
}

// What a unit's prefix multiplies by. Case counts where it tells two
// prefixes apart (м milli, М mega), not where it does not (к, К).
struct UnitPrefix {
    const char16_t *text;
    double factor;
    bool anyCase;
};

std::span<const UnitPrefix> prefixesOf(Type type)
{
    // A resistor's Latin M is mega, as the markings write it; SPICE's "meg" is mega in any case.
    static const UnitPrefix ohms[] = {
        {u"", 1, false},     {u"к", 1e3, true},   {u"k", 1e3, true},   {u"М", 1e6, false}, {u"M", 1e6, false},
        {u"meg", 1e6, true}, {u"м", 1e-3, false}, {u"m", 1e-3, false}, {u"Г", 1e9, false}, {u"G", 1e9, false}};
    // A capacitor's Latin M is not read: milli in SPICE, the tolerance letter in a marking.
    static const UnitPrefix farads[] = {
        {u"", 1, false},      {u"п", 1e-12, true}, {u"p", 1e-12, true}, {u"н", 1e-9, true},  {u"n", 1e-9, true},
        {u"мк", 1e-6, false}, {u"u", 1e-6, true},  {u"µ", 1e-6, false}, {u"μ", 1e-6, false}, {u"м", 1e-3, false},
        {u"m", 1e-3, false}};
    if (type == Type::Capacitor)
        return farads;
    return ohms;
}

std::optional<double> prefixFactor(QStringView prefix, Type type)
{
    for (const UnitPrefix &p : prefixesOf(type))
        if (prefix.compare(QStringView(p.text), p.anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return p.factor;
    return std::nullopt;
}

// The names of the unit, in any case, after a prefix or alone: the markings'
// R only alone ("510R"), a Latin F only after a prefix (SPICE reads a lone F
// as femto); the empty name leaves the prefix alone ("27к", "620p").
struct UnitName {
    const char16_t *text;
    enum { Any, Alone, Prefixed } use;
};

std::span<const UnitName> namesOf(Type type)
{
    static const UnitName ohms[] = {{u"ом", UnitName::Any}, {u"ohm", UnitName::Any}, {u"ω", UnitName::Any},
                                    {u"r", UnitName::Alone}, {u"", UnitName::Any}};
    static const UnitName farads[] = {{u"ф", UnitName::Any}, {u"f", UnitName::Prefixed}, {u"", UnitName::Any}};
    if (type == Type::Capacitor)
        return farads;
    return ohms;
}

// The factor of a unit typed after a number, in ohms or farads.
std::optional<double> unitFactor(QStringView unit, Type type)
{
    if (unit.isEmpty()) // a plain number is in the «Примем» boxes' unit
        return type == Type::Capacitor ? 1e-9 : 1.0;
    for (const UnitName &name : namesOf(type)) {
        const QStringView text(name.text);
        if (!unit.endsWith(text, Qt::CaseInsensitive))
            continue;
        const QStringView prefix = unit.chopped(text.size());
        if ((name.use == UnitName::Alone && !prefix.isEmpty()) || (name.use == UnitName::Prefixed && prefix.isEmpty()))
            continue;
        if (const std::optional<double> factor = prefixFactor(prefix, type))
            return factor;
    }
    return std::nullopt;
}

QString ratingText(const Part &part, QChar separator)
{
    if (!part.rating)
        return QString();
    return formatNumber(*part.rating, separator) + (part.type == Type::Resistor ? QStringLiteral(" Вт") : QStringLiteral(" В"));
}

// "h21э 60, fгр 5 МГц, Iкбо 5 мкА", the boxes' texts as typed.
QString transistorData(const Circuit &circuit, const Design &design, const Sources &sources)
{
    QStringList data;
    for (const char *name : {"h21e", "fgr", "Ikbo"}) {
        const Quantity *q = quantityNamed(circuit, QString::fromLatin1(name));
        if (!q)
            continue;
        const QString text = sources.text(q->source).trimmed();
        const QString unit = qstrcmp(name, "fgr") == 0 ? QStringLiteral(" МГц")
                             : qstrcmp(name, "Ikbo") == 0 ? QStringLiteral(" мкА") : QString();
        if (!text.isEmpty())
            data << QStringLiteral("%1 %2%3").arg(QString::fromUtf8(q->label), text, unit);
        else if (design.has(name)) // a box left empty takes the simulation's default
            data << QStringLiteral("%1 %2%3 (по умолчанию)")
                        .arg(QString::fromUtf8(q->label), shortNumber(design.value(name) / q->scale, sources.separator), unit);
    }
    return data.join(QStringLiteral(", "));
}

// A model's figure with SPICE's scale, as people write it: 1n, 2p, 10.
QString scaled(double v)
{
    static const std::pair<double, const char *> scales[] = {{1e12, "t"}, {1e9, "g"}, {1e6, "meg"}, {1e3, "k"},
                                                             {1, ""},     {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"},
                                                             {1e-12, "p"}, {1e-15, "f"}};
    for (const auto &[scale, suffix] : scales)
        if (std::fabs(v) >= scale)
            return QString::number(v / scale, 'g', 6) + QLatin1StringView(suffix);
    return QString::number(v, 'g', 6);
}

// The diode's model as the simulation takes it: "IS=1n RS=10 CJO=2p".
QString diodeModel(const Circuit &circuit)
{
    const ModelRead read = parseModel(QString::fromLatin1(circuit.models));
    QStringList shown;
    if (read.card)
        for (const auto &[name, v] : read.card->parameters)
            shown << QStringLiteral("%1=%2").arg(name, scaled(v));
    return shown.join(u' ');
}

// The largest voltage an element may see by the design alone: the supply.
double supplyVoltage(const Design &design)
{
    return design.value("Ek");
}

// "40,2 мВт", "1,35 Вт".
QString powerText(double watts, QChar separator)
{
    return watts < 1 ? shortNumber(watts * 1e3, separator, 3) + QStringLiteral(" мВт")
                     : shortNumber(watts, separator, 3) + QStringLiteral(" Вт");
}

// Rates a resistor or capacitor row for element `e` unless the row already
// bears more: a resistor by its mean dissipation in the simulation (by its
// largest voltage from a file that kept no rms), a capacitor by its largest
// voltage; an element the simulation did not see, by the whole supply, unless
// the simulation saw another of its row.
void rate(Part &part, const Element &e, const Design &design, const Stresses &stresses, QChar sep)
{
    const QString name = QString::fromLatin1(e.name);
    const bool resistor = part.type == Type::Resistor;
    const QString simulated = QStringLiteral(" (моделирование)");
    double load = 0;
    QString how;
    if (resistor && stresses.rms.contains(name)) {
        load = std::pow(stresses.rms.value(name), 2) / part.value;
        how = QStringLiteral("в среднем %1").arg(powerText(load, sep)) + simulated;
    } else if (stresses.peak.contains(name)) {
        const double volts = stresses.peak.value(name);
        load = resistor ? volts * volts / part.value : volts;
        how = resistor ? QStringLiteral("до %1 при %2 В").arg(powerText(load, sep), shortNumber(volts, sep, 3)) + simulated
                       : QStringLiteral("до %1 В").arg(shortNumber(volts, sep, 3)) + simulated;
    } else {
        const double volts = supplyVoltage(design);
        load = resistor ? volts * volts / part.value : volts;
        how = resistor ? QStringLiteral("до %1 при Ек").arg(powerText(load, sep))
                       : QStringLiteral("до %1 В при Ек").arg(shortNumber(volts, sep, 3));
    }
    // What the simulation saw wins over the supply's estimate; the most stressed element of a row rates it.
    const bool seen = how.endsWith(simulated), rowSeen = part.loadNote.endsWith(simulated);
    if (!part.loadNote.isEmpty() && (seen == rowSeen ? load <= part.load : rowSeen))
        return;
    part.load = load;
    part.loadNote = how;
    part.rating = resistor ? eseries::powerRating(load) : eseries::voltageRating(load);
}

// "Резистор 24 кОм ±5 % 0,125 Вт", and the note with how the rating was found.
void name(Part &part, QChar sep)
{
    const bool resistor = part.type == Type::Resistor;
    part.name = QStringLiteral("%1 %2 ±%3 %")
                    .arg(resistor ? QStringLiteral("Резистор") : QStringLiteral("Конденсатор"),
                         valueText(part.value, part.type, sep), percentText(part.tolerance, sep));
    if (part.rating)
        part.name += u' ' + ratingText(part, sep);
    else
        part.name += resistor ? QStringLiteral(", мощность более 2 Вт") : QStringLiteral(", напряжение более 100 В");
}

// Rows of resistors or capacitors that are the same part (kind, value,
// tolerance, rating; own values or not alike) become one row, rated for the
// most stressed. Where their notes differ (what was computed), each stays,
// named by its designators.
void mergeAlike(QList<Part> &parts)
{
    const auto alike = [](const Part &a, const Part &b) {
        return (a.type == Type::Resistor || a.type == Type::Capacitor) && a.type == b.type && a.name == b.name &&
               a.own == b.own;
    };
    const auto sameComputed = [](const Computed &a, const Computed &b) {
        return a.bound == b.bound && a.lo == b.lo && a.hi == b.hi;
    };
    QList<Part> merged;
    QList<QList<Part>> members; // of each merged row, as built
    for (const Part &part : parts) {
        const auto at = std::find_if(merged.begin(), merged.end(), [&](const Part &m) { return alike(m, part); });
        if (at == merged.end()) {
            merged << part;
            members << QList<Part>{part};
            continue;
        }
        Part &into = *at;
        members[at - merged.begin()] << part;
        if (!sameComputed(into.computed, part.computed))
            into.computed = {};
        into.chosen = into.chosen && part.chosen;
        into.refs << part.refs;
        into.quantities << part.quantities;
        if (part.load > into.load) {
            into.load = part.load;
            into.loadNote = part.loadNote;
        }
    }
    for (qsizetype i = 0; i < merged.size(); ++i) {
        Part &part = merged[i];
        const QList<Part> &own = members[i];
        if (std::any_of(own.begin(), own.end(), [&](const Part &m) { return m.note != own.first().note; })) {
            QStringList notes; // the members' notes where they differ, each named
            for (const Part &m : own)
                if (!m.note.isEmpty())
                    notes << m.designators() + QStringLiteral(": ") + m.note;
            part.note = notes.join(QStringLiteral("; "));
        }
        if (!part.loadNote.isEmpty())
            part.note += (part.note.isEmpty() ? QString() : QStringLiteral("; ")) + part.loadNote;
    }
    parts = merged;
}

const QStringList &headings()
{
    static const QStringList h = {QStringLiteral("Поз. обозначение"), QStringLiteral("Наименование"),
                                  QStringLiteral("Кол."), QStringLiteral("Примечание")};
    return h;
}

QStringList rowOf(const Part &part)
{
    return {part.designators(), part.name, QString::number(part.count()), part.note};
}

} // namespace

QString valueText(double value, Type type, QChar separator, int digits)
{
    const Prefix &unit = unitFor(value, type, digits);
    return shortNumber(value / unit.factor, separator, digits) + QString::fromUtf8(unit.text);
}

QString computedText(const Computed &computed, Type type, QChar separator)
{
    switch (computed.bound) {
    case Bound::None: return QString();
    case Bound::Exact: return valueText(computed.lo, type, separator);
    case Bound::AtLeast: return QStringLiteral("не менее ") + valueText(computed.lo, type, separator);
    case Bound::AtMost: return QStringLiteral("не более ") + valueText(computed.lo, type, separator);
    case Bound::Range: break;
    }
    const Prefix &unit = unitFor(computed.hi, type);
    return shortNumber(computed.lo / unit.factor, separator) + QStringLiteral("…") +
           shortNumber(computed.hi / unit.factor, separator) + QString::fromUtf8(unit.text);
}

QString deviationText(double percent, QChar separator)
{
    const double rounded = std::round(percent * 10) / 10;
    QString digits = formatNumber(std::fabs(rounded), separator);
    if (!digits.contains(separator))
        digits += separator + QStringLiteral("0");
    return (rounded < 0 ? QStringLiteral("−") : QStringLiteral("+")) + digits + QStringLiteral(" %");
}

std::optional<double> parseValue(const QString &text, Type type, QChar separator)
{
    // A number and a unit ("620p", "4,7 кОм", "1 meg"), or a marking with the
    // unit's letter for the point ("4k7", "2R2", "4n7").
    static const QRegularExpression plain(QStringLiteral("^\\s*([-+0-9.,]+(?:[eE][-+]?[0-9]+)?)\\s*([^\\s0-9.,]*)\\s*$"));
    static const QRegularExpression marking(QStringLiteral("^\\s*([0-9]+)([^\\s0-9.,+-]+)([0-9]+)\\s*$"));
    QString number;
    std::optional<double> factor;
    if (const QRegularExpressionMatch m = plain.match(text); m.hasMatch()) {
        number = m.captured(1);
        factor = unitFactor(m.captured(2), type);
    } else if (const QRegularExpressionMatch m = marking.match(text); m.hasMatch()) {
        number = m.captured(1) + separator + m.captured(3);
        const QString letter = m.captured(2);
        factor = type == Type::Resistor && letter.compare(QStringView(u"r"), Qt::CaseInsensitive) == 0 ? 1.0
                                                                                            : prefixFactor(letter, type);
    }
    if (!factor)
        return std::nullopt;
    double value = 0;
    try {
        value = toDouble(parseNumber(number, separator)) * *factor;
    } catch (const CalcError &) {
        return std::nullopt;
    }
    if (!(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString implausible(double value, Type type, QChar separator)
{
    for (const Plausible &p : kPlausible) {
        if (p.type != type)
            continue;
        if (p.hi == 0)
            return QStringLiteral("номинал полупроводникового прибора не задаётся");
        // A hair of slack at the ends, for a value typed in another unit ("0,001 нФ").
        if (value >= p.lo * (1 - 1e-9) && value <= p.hi * (1 + 1e-9))
            return {};
        return (type == Type::Resistor ? QStringLiteral("сопротивление резистора должно быть от %1 до %2")
                                       : QStringLiteral("ёмкость конденсатора должна быть от %1 до %2"))
            .arg(valueText(p.lo, type, separator), valueText(p.hi, type, separator));
    }
    return {};
}

std::optional<Type> typeOfQuantity(const Circuit &circuit, QStringView quantity)
{
    for (const Element &e : circuit.elements) {
        const Type type = typeOf(e);
        if (!offBoard(e) && (type == Type::Resistor || type == Type::Capacitor) && !quantity.isEmpty() &&
            quantityOf(e) == quantity)
            return type;
    }
    return std::nullopt;
}

List build(const Circuit &circuit, const Design &design, const Sources &sources, const Settings &settings,
           const Stresses &stresses)
{
    List list;
    list.simulated = !stresses.isEmpty();
    const QChar sep = sources.separator;
    const QHash<QString, int> count = uses(circuit);
    QHash<QString, qsizetype> rowOfGroup; // one row per quantity (resistors, capacitors) or per model

    for (const Element &e : circuit.elements) {
        if (offBoard(e))
            continue;
        const Type type = typeOf(e);
        const QString group = type == Type::Resistor || type == Type::Capacitor ? quantityOf(e)
                                                                                 : QString::fromLatin1(e.value);
        const QString ref = designator(circuit, e, count);
        if (const auto it = rowOfGroup.constFind(group); it != rowOfGroup.constEnd()) {
            Part &part = list.parts[*it];
            part.refs << ref;
            if (type == Type::Resistor || type == Type::Capacitor)
                rate(part, e, design, stresses, sep); // the most stressed element rates the row
            continue;
        }
        rowOfGroup.insert(group, list.parts.size());
        Part part;
        part.refs << ref;
        part.type = type;
        if (type == Type::Transistor) {
            const QString data = transistorData(circuit, design, sources);
            part.name = settings.transistor.isEmpty()
                            ? QStringLiteral("Транзистор p-n-p (%1)").arg(data)
                            : QStringLiteral("Транзистор %1 (%2)").arg(settings.transistor, data);
            list.parts << part;
            continue;
        }
        if (type == Type::Diode) {
            part.name = QStringLiteral("Диод (модель %1)").arg(diodeModel(circuit));
            list.parts << part;
            continue;
        }

        part.quantities << group;
        const Quantity *q = quantityNamed(circuit, group);
        const eseries::Series series = type == Type::Resistor ? settings.resistors : settings.capacitors;
        part.tolerance = eseries::tolerance(series);
        if (q)
            part.computed = computedFor(circuit, *q, design, sources, &part.chosen);
        const double target = part.computed.target();
        const Proposal *proposal = proposalFor(circuit, group);
        if (const auto own = settings.values.constFind(group); own != settings.values.constEnd()) {
            part.own = true;
            part.value = *own;
        } else if (part.chosen || proposal) { // a proposal is a standard value already
            part.value = design.value(group.toLatin1().constData());
        } else {
            part.value = standardFor(part.computed, design.value(group.toLatin1().constData()), series);
        }

        rate(part, e, design, stresses, sep);

        QStringList note;
        if (proposal && !part.own)
            note << QStringLiteral("предложено: ближайшее из ряда к %1 = %2, но не менее рассчитанного")
                        .arg(QString::fromUtf8(proposal->rule), valueText(proposal->target(design), type, sep));
        const std::optional<double> standard = eseries::nearest(part.value, series);
        const bool inSeries = standard && std::fabs(*standard / part.value - 1) < 1e-9;
        switch (part.computed.bound) {
        case Bound::Exact:
            if (target > 0 && std::fabs(eseries::deviation(part.value, target)) >= 0.05)
                note << QStringLiteral("рассчитано %1, %2")
                            .arg(valueText(target, type, sep, 3), deviationText(eseries::deviation(part.value, target), sep));
            break;
        case Bound::Range:
            // Within the range is as computed; outside, how far from its nearer end.
            if (part.value < part.computed.lo || part.value > part.computed.hi) {
                const double end = part.value < part.computed.lo ? part.computed.lo : part.computed.hi;
                note << QStringLiteral("рассчитано %1, %2 от края")
                            .arg(computedText(part.computed, type, sep), deviationText(eseries::deviation(part.value, end), sep));
            }
            break;
        case Bound::AtLeast:
            if (part.value < part.computed.lo)
                note << QStringLiteral("меньше рассчитанного наименьшего %1").arg(valueText(part.computed.lo, type, sep));
            break;
        case Bound::AtMost:
            if (part.value > part.computed.lo)
                note << QStringLiteral("больше рассчитанного наибольшего %1").arg(valueText(part.computed.lo, type, sep));
            break;
        case Bound::None: break;
        }
        if (!inSeries)
            note << QStringLiteral("не из ряда %1").arg(eseries::name(series));
        if (part.own)
            note << QStringLiteral("выбрано в перечне");
        part.note = note.join(QStringLiteral("; "));
        list.parts << part;
    }
    // The base diodes, VD1, VD2 … in the order of their transistors.
    if (design.baseDiode) {
        Part part;
        part.type = Type::Diode;
        QStringList bases;
        for (const char *q : circuit.diodeBases) {
            part.refs << QStringLiteral("VD%1").arg(part.refs.size() + 1);
            bases << QStringLiteral("Т") + trailingDigits(q);
        }
        part.name = QStringLiteral("Диод %1").arg(design.baseDiode->name);
        part.note = QStringLiteral("последовательно с базой %1").arg(bases.join(QStringLiteral(", ")));
        if (design.has(limit::kUd))
            part.note += QStringLiteral("; Uобр max %1 В").arg(shortNumber(design.value(limit::kUd), sep));
        if (!part.refs.isEmpty())
            list.parts << part;
    }
    // Named once every element of a row is rated; rows alike in everything merged.
    for (Part &part : list.parts)
        if (part.type == Type::Resistor || part.type == Type::Capacitor)
            name(part, sep);
    mergeAlike(list.parts);
    // In the usual order of a parts list: capacitors, resistors, then the
    // semiconductors; by designator within each.
    // A prime sorts after the letters: R'к1, R'к2, then R''к1.
    const auto primeLast = [](QString ref) { return ref.replace(u'\'', QChar(0xFFFF)); };
    const auto before = [&](const QString &a, const QString &b) { return primeLast(a) < primeLast(b); };
    for (Part &part : list.parts)
        std::sort(part.refs.begin(), part.refs.end(), before);
    std::stable_sort(list.parts.begin(), list.parts.end(), [&](const Part &a, const Part &b) {
        if (a.type != b.type)
            return int(a.type) < int(b.type);
        return before(a.refs.constFirst(), b.refs.constFirst());
    });
    return list;
}

QList<Offer> offers(const Circuit &circuit, const Sources &sources)
{
    QList<Offer> all;
    for (const Choice &c : kChoices) {
        if (qstrcmp(c.form, circuit.form) != 0)
            continue;
        const Quantity *q = quantityNamed(circuit, QString::fromLatin1(c.quantity));
        if (!q)
            continue;
        Offer offer;
        offer.box = c.box;
        offer.type = c.quantity[0] == 'C' ? Type::Capacitor : Type::Resistor;
        offer.unit = q->scale;
        const double lo = stored(sources, c.lo), hi = stored(sources, c.hi);
        // A step not run yet stores nothing: there is nothing to offer.
        if (lo > 0 && std::isfinite(lo) && (!c.hi || (hi >= lo && std::isfinite(hi))))
            offer.computed = {c.bound, lo, hi};
        all << offer;
    }
    return all;
}

QList<Entry> entries(const Offer &offer, eseries::Series series, QChar separator)
{
    QList<Entry> list;
    const Computed &c = offer.computed;
    if (c.bound == Bound::None)
        return list;
    const double target = c.target();
    const auto add = [&](double v, const QString &note) {
        list << Entry{v, valueText(v, offer.type, separator) + QStringLiteral("  ") + note,
                      formatNumber(v / offer.unit, separator)};
    };
    const auto off = [&](double v) { return deviationText(eseries::deviation(v, target), separator); };
    if (c.bound == Bound::Exact) {
        for (double v : eseries::around(target, series, 2))
            add(v, off(v));
        return list;
    }
    // What the bound or the range allows comes first, nearest first; then the
    // nearest values past it, marked, for a user who wants to go over.
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    const double lo = c.bound == Bound::AtMost ? 0 : c.lo;
    const double hi = c.bound == Bound::Range ? c.hi : c.bound == Bound::AtMost ? c.lo : kOpen;
    for (double v : eseries::nearestWithin(target, lo, hi, series, 5))
        add(v, c.bound == Bound::Range ? QStringLiteral("в диапазоне, ") + off(v) : off(v));
    QList<double> outside;
    const auto past = [&outside](std::optional<double> v) {
        if (v)
            outside << *v;
        return v.value_or(0);
    };
    if (c.bound == Bound::Range) {
        past(eseries::below(lo, series));
        past(eseries::above(hi, series));
        if (outside.size() == 2 && target / outside[0] > outside[1] / target)
            std::swap(outside[0], outside[1]);
    } else if (c.bound == Bound::AtLeast) {
        past(eseries::below(past(eseries::below(lo, series)), series));
    } else {
        past(eseries::above(past(eseries::above(hi, series)), series));
    }
    for (double v : outside)
        add(v, c.bound == Bound::Range     ? QStringLiteral("вне диапазона, ") + off(v)
               : c.bound == Bound::AtLeast ? QStringLiteral("меньше допустимого")
                                           : QStringLiteral("больше допустимого"));
    return list;
}

Design withPartValues(const Design &design, const List &list)
{
    Design d = design;
    for (const Part &part : list.parts)
        for (const QString &quantity : part.quantities)
            if (part.value > 0)
                d.values.insert(quantity, part.value);
    return d;
}

const Part *find(const List &list, QStringView ref)
{
    for (const Part &part : list.parts)
        for (const QString &r : part.refs)
            if (r.compare(ref, Qt::CaseInsensitive) == 0)
                return &part;
    return nullptr;
}

QList<QStringList> rows(const List &list)
{
    QList<QStringList> all = {headings()};
    for (const Part &part : list.parts)
        all << rowOf(part);
    return all;
}

QString asText(const List &list)
{
    const QList<QStringList> rows = parts::rows(list);
    return report::toColumns({QString(), rows.first(), rows.mid(1)});
}

QString asCsv(const List &list)
{
    const QList<QStringList> rows = parts::rows(list);
    QString text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList fields;
        for (qsizetype c = 0; c < rows[r].size(); ++c) // the count is a number, the rest text
            fields << (r > 0 && c == 2 ? rows[r][c] : csvText(rows[r][c]));
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return text;
}

namespace {

// The voltage across each two-terminal element whose both nodes are known: the
// rails are fixed, the other nodes written as `v(node)`.
struct Across {
    QString name;
    const QList<double> *a = nullptr, *b = nullptr; // a node's column; null for a rail
    double fixedA = 0, fixedB = 0;
    double at(qsizetype k) const { return (a ? (*a)[k] : fixedA) - (b ? (*b)[k] : fixedB); }
};

QList<Across> acrossElements(const Circuit &circuit, const Design &design, const QStringList &vectors,
                             const QList<QList<double>> &columns, qsizetype samples)
{
    const double ek = design.value("Ek");
    // A node: its column, or its fixed voltage; false when neither is known.
    const auto node = [&](const QString &name, const QList<double> *&column, double &fixed) {
        if (name == u"0")
            return true;
        if (name == u"vee") { // the traces are as run: an n-p-n design's supply is positive
            fixed = design.npn ? ek : -ek;
            return true;
        }
        const qsizetype i = vectors.indexOf(QStringLiteral("v(%1)").arg(name));
        if (i < 0 || i >= columns.size() || columns[i].isEmpty() || columns[i].size() != samples)
            return false;
        column = &columns[i];
        return true;
    };
    QList<Across> out;
    for (const Element &e : circuit.elements) {
        const QStringList nodes = QString::fromLatin1(e.nodes).split(u' ');
        if (offBoard(e) || nodes.size() != 2)
            continue;
        Across across{QString::fromLatin1(e.name)};
        if (node(nodes[0], across.a, across.fixedA) && node(nodes[1], across.b, across.fixedB))
            out << across;
    }
    return out;
}

} // namespace

QMap<QString, double> largestVoltages(const Circuit &circuit, const Design &design, const QStringList &vectors,
                                      const QList<QList<double>> &columns)
{
    const qsizetype samples = columns.isEmpty() ? 0 : columns.first().size();
    QMap<QString, double> out;
    for (const Across &across : acrossElements(circuit, design, vectors, columns, samples)) {
        double largest = 0;
        for (qsizetype k = 0; k < std::max<qsizetype>(samples, 1); ++k)
            largest = std::max(largest, std::fabs(samples ? across.at(k) : across.fixedA - across.fixedB));
        out.insert(across.name, largest);
    }
    return out;
}

QMap<QString, double> rmsVoltages(const Circuit &circuit, const Design &design, const QStringList &vectors,
                                  const QList<double> &time, const QList<QList<double>> &columns, double period)
{
    QMap<QString, double> out;
    if (time.size() < 2)
        return out;
    const double end = time.last(), half = (end - time.first()) / 2;
    const double periods = period > 0 && std::isfinite(period) ? std::floor(half / period) : 0;
    const double from = periods >= 1 ? end - periods * period : end - half;
    for (const Across &across : acrossElements(circuit, design, vectors, columns, time.size())) {
        // The trapezoid rule over the samples from `from` on.
        double sum = 0, span = 0;
        for (qsizetype k = 1; k < time.size(); ++k) {
            if (time[k] <= from)
                continue;
            const double t0 = std::max(time[k - 1], from), dt = time[k] - t0;
            const double v0 = across.at(k - 1), v1 = across.at(k);
            sum += (v0 * v0 + v1 * v1) / 2 * dt;
            span += dt;
        }
        if (span > 0)
            out.insert(across.name, std::sqrt(sum / span));
    }
    return out;
}

} // namespace korvant::sim::parts
