#include "core/designfile.h"

#include "core/eseries.h"
#include "core/sim/circuit.h"
#include "core/sim/parts.h"

#include "core/files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace korvant::designfile {

namespace {

const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
const QString kWindowKey = QStringLiteral("window");
const QString kInputsKey = QStringLiteral("inputs");
const QString kResultsKey = QStringLiteral("results");
const QString kStoredKey = QStringLiteral("stored");
const QString kDecimalKey = QStringLiteral("separator"); // sorts after "format", which files start with
const QString kRunsKey = QStringLiteral("steps");
// The chosen catalogue transistor: optional in any version, written only when
// a part is chosen, so that files without one stay as they were.
const QString kTransistorKey = QStringLiteral("transistor");
// The base diode: likewise optional in any version, written only when on.
const QString kBaseDiodeKey = QStringLiteral("baseDiode");
const QString kChoicesKey = QStringLiteral("parts");
const QString kSimulationKey = QStringLiteral("simulation");
const QString kSpreadKey = QStringLiteral("spread");


// Reads the object `key` of `root`: every name of `names` must be there and
// no other; `check` reads one value and returns an error or an empty string.
template <class Check>
QString readMembers(const QJsonObject &root, const QString &key, const QStringList &names, const QString &what,
                    Check check)
{
    const QJsonValue v = root.value(key);
    if (!v.isObject())
        return QStringLiteral("поле %1 должно быть объектом").arg(quotedFromFile(key));
    const QJsonObject object = v.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!names.contains(it.key()))
            return QStringLiteral("неизвестное имя %1 %2").arg(what, quotedFromFile(it.key()));
    for (const QString &name : names) {
        const auto it = object.find(name);
        if (it == object.end())
            return QStringLiteral("нет имени %1 %2").arg(what, quotedFromFile(name));
        if (QString error = check(name, it.value()); !error.isEmpty())
            return error;
    }
    return {};
}

// An object with exactly the members `names`.
QString exactMembers(const QJsonValue &v, const QStringList &names, const QString &what)
{
    if (!v.isObject())
        return QStringLiteral("%1: ожидался объект").arg(what);
    const QJsonObject object = v.toObject();
    for (const QString &key : object.keys())
        if (!names.contains(key))
            return QStringLiteral("%1: неизвестное поле %2").arg(what, quotedFromFile(key));
    for (const QString &name : names)
        if (!object.contains(name))
            return QStringLiteral("%1: нет поля %2").arg(what, quotedFromFile(name));
    return {};
}

// The steps' runs: an array of objects, each step at most once, every name one
// of the window's.
QString readRuns(const QJsonValue &value, const Schema &schema, QList<StepRun> &runs)
{
    if (!value.isArray())
        return QStringLiteral("поле %1 должно быть массивом").arg(quotedFromFile(kRunsKey));
    const auto hasBox = [&](const QString &name) {
        return std::any_of(schema.inputs.begin(), schema.inputs.end(), [&](const Box &b) { return b.name == name; });
    };
    for (const QJsonValue &item : value.toArray()) {
        const QString what = QStringLiteral("запись о шаге");
        if (QString e = exactMembers(item, {"button", "boxes", "used", "stored", "failed"}, what); !e.isEmpty())
            return e;
        const QJsonObject o = item.toObject();
        StepRun run;
        run.button = o.value(QStringLiteral("button")).toString();
        if (!schema.steps.contains(run.button))
            return QStringLiteral("%1: в окне нет шага %2").arg(what, quotedFromFile(run.button));
        if (std::any_of(runs.begin(), runs.end(), [&](const StepRun &r) { return r.button == run.button; }))
            return QStringLiteral("%1 %2 повторяется").arg(what, quotedFromFile(run.button));
        const QString about = QStringLiteral("запись о шаге %1").arg(quotedFromFile(run.button));
        if (!o.value(QStringLiteral("failed")).isBool())
            return QStringLiteral("%1: поле «failed» должно быть true или false").arg(about);
        run.failed = o.value(QStringLiteral("failed")).toBool();
        const QJsonValue boxes = o.value(QStringLiteral("boxes"));
        if (!boxes.isObject())
            return QStringLiteral("%1: поле «boxes» должно быть объектом").arg(about);
        const QJsonObject boxObject = boxes.toObject();
        for (auto it = boxObject.begin(); it != boxObject.end(); ++it) {
            if (!hasBox(it.key()))
                return QStringLiteral("%1: неизвестное поле ввода %2").arg(about, quotedFromFile(it.key()));
            const qsizetype limit = std::find_if(schema.inputs.begin(), schema.inputs.end(),
                                                 [&](const Box &b) { return b.name == it.key(); })->maxLength;
            if (!it.value().isString() || it.value().toString().size() > limit)
                return QStringLiteral("%1: текст поля ввода %2 должен быть строкой не длиннее поля")
                    .arg(about, quotedFromFile(it.key()));
            run.boxes.append({it.key(), it.value().toString()});
        }
        const QJsonValue stored = o.value(QStringLiteral("stored"));
        if (!stored.isArray())
            return QStringLiteral("%1: поле «stored» должно быть массивом").arg(about);
        for (const QJsonValue &name : stored.toArray()) {
            if (!schema.stored.contains(name.toString()) || run.stored.contains(name.toString()))
                return QStringLiteral("%1: в «stored» неизвестное или повторное имя").arg(about);
            run.stored.append(name.toString());
        }
        const QJsonValue used = o.value(QStringLiteral("used"));
        if (!used.isArray())
            return QStringLiteral("%1: поле «used» должно быть массивом").arg(about);
        for (const QJsonValue &u : used.toArray()) {
            const QString usedWhat = QStringLiteral("%1: взятое значение").arg(about);
            if (QString e = exactMembers(u, {"name", "value", "from", "choice"}, usedWhat); !e.isEmpty())
                return e;
            const QJsonObject uo = u.toObject();
            UsedValue v;
            v.name = uo.value(QStringLiteral("name")).toString();
            const QJsonValue number = uo.value(QStringLiteral("value"));
            const std::optional<double> parsed = number.isString() ? parseDouble(number.toString()) : std::nullopt;
            v.from = uo.value(QStringLiteral("from")).toString();
            v.choice = uo.value(QStringLiteral("choice")).toString();
            const bool known = schema.stored.contains(v.name) && uo.value(QStringLiteral("from")).isString()
                               && uo.value(QStringLiteral("choice")).isString()
                               && (v.from.isEmpty() || schema.steps.contains(v.from))
                               && (v.choice.isEmpty() || hasBox(v.choice));
            if (!known || !parsed
                || std::any_of(run.used.begin(), run.used.end(), [&](const UsedValue &w) { return w.name == v.name; }))
                return QStringLiteral("%1 %2 неизвестно, повторяется или записано неверно").arg(usedWhat, quotedFromFile(v.name));
            v.value = *parsed;
            run.used.append(v);
        }
        runs.append(run);
    }
    return {};
}

// The parts list's choices: {"resistors": "E24", "capacitors": "E12",
// "values": {"Rb": "27000"}, "computed": true}, each member optional ("computed"
// from version 5 on); a series by its name, a
// value of a quantity a resistor or capacitor of the window's circuit takes,
// within what such a part can have (messages show numbers with `separator`).
QString readChoices(const QJsonValue &value, const QString &window, QChar separator, bool mayCompute, PartChoices &parts)
{
    if (!value.isObject())
        return QStringLiteral("поле %1 должно быть объектом").arg(quotedFromFile(kChoicesKey));
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == u"resistors" || key == u"capacitors") {
            if (!it.value().isString() || !eseries::fromName(it.value().toString()))
                return QStringLiteral("ряд номиналов %1 неизвестен").arg(quotedFromFile(it.value().toString()));
            (key == u"resistors" ? parts.resistors : parts.capacitors) = eseries::name(*eseries::fromName(it.value().toString()));
        } else if (key == u"computed" && mayCompute) {
            if (it.value() != QJsonValue(true)) // written only when chosen
                return QStringLiteral("поле %1 в %2 может быть только true").arg(quotedFromFile(key), quotedFromFile(kChoicesKey));
            parts.computed = true;
        } else if (key == u"values") {
            if (!it.value().isObject())
                return QStringLiteral("поле %1 в %2 должно быть объектом").arg(quotedFromFile(key), quotedFromFile(kChoicesKey));
            const sim::Circuit *circuit = sim::circuitFor(window);
            const QJsonObject values = it.value().toObject();
            for (auto v = values.begin(); v != values.end(); ++v) {
                // Only the value of a part: not the supply, a time or a figure of the transistors.
                const std::optional<sim::parts::Type> type = circuit ? sim::parts::typeOfQuantity(*circuit, v.key())
                                                                     : std::nullopt;
                if (!type)
                    return QStringLiteral("в перечне элементов нет величины %1").arg(quotedFromFile(v.key()));
                const std::optional<double> d = v.value().isString() ? parseDouble(v.value().toString()) : std::nullopt;
                if (!d || !(*d > 0))
                    return QStringLiteral("номинал %1 должен быть строкой с положительным числом").arg(quotedFromFile(v.key()));
                if (const QString problem = sim::parts::implausible(*d, *type, separator); !problem.isEmpty())
                    return QStringLiteral("номинал %1 (%2) невозможен: %3")
                        .arg(quotedFromFile(v.key()), sim::parts::valueText(*d, *type, separator), problem);
                parts.values.append({v.key(), *d});
            }
        } else {
            return QStringLiteral("неизвестное имя в поле %1: %2").arg(quotedFromFile(kChoicesKey), quotedFromFile(key));
        }
    }
    return {};
}


// A kept result's members, each read by its own rule; an empty string, or why
// the result cannot be taken.
QString keptString(const QJsonObject &o, const QString &key, qsizetype limit, QString &text)
{
    const QJsonValue v = o.value(key);
    if (!v.isString() || v.toString().size() > limit)
        return QStringLiteral("поле %1 должно быть строкой не длиннее %2 знаков").arg(quotedFromFile(key)).arg(limit);
    text = v.toString();
    return {};
}

QString keptKey(const QJsonObject &o, QByteArray &key)
{
    QString text;
    if (QString e = keptString(o, QStringLiteral("design"), kMaxKeyLength, text); !e.isEmpty() || text.isEmpty())
        return QStringLiteral("нет ключа схемы, к которой они относятся");
    key = text.toUtf8();
    return {};
}

QString keptTime(const QJsonObject &o, QDateTime &made)
{
    // As written: UTC to the second, so that it writes back the same.
    const QJsonValue v = o.value(QStringLiteral("made"));
    const QDateTime t = v.isString() ? QDateTime::fromString(v.toString(), Qt::ISODate) : QDateTime();
    if (!t.isValid() || t.timeSpec() != Qt::UTC || t.toString(Qt::ISODate) != v.toString())
        return QStringLiteral("время «made» должно быть записано как 2026-01-31T12:00:00Z");
    made = t;
    return {};
}

QString keptLines(const QJsonObject &o, QStringList &lines)
{
    const QJsonValue v = o.value(QStringLiteral("lines"));
    if (!v.isArray() || v.toArray().isEmpty() || v.toArray().size() > kMaxKeptLines)
        return QStringLiteral("поле «lines» должно быть массивом из 1…%1 строк").arg(kMaxKeptLines);
    for (const QJsonValue &line : v.toArray()) {
        if (!line.isString() || line.toString().size() > kMaxKeptLineLength)
            return QStringLiteral("строка в «lines» должна быть строкой не длиннее %1 знаков").arg(kMaxKeptLineLength);
        lines << line.toString();
    }
    return {};
}

// A picture: base64 of a QPicture's data (which starts with "QPIC"), or empty for none.
QString keptPicture(const QJsonObject &o, const QString &key, QByteArray &picture)
{
    const QJsonValue v = o.value(key);
    const QString text = v.toString();
    const QString broken = QStringLiteral("рисунок %1 повреждён").arg(quotedFromFile(key));
    if (!v.isString() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 127; }))
        return broken;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (!decoded.decoded.isEmpty() && !decoded.decoded.startsWith("QPIC")))
        return broken;
    picture = decoded.decoded;
    return {};
}

// Voltages by element name, each a number as text: the largest or the rms voltages.
QString readVoltages(const QJsonObject &o, const QString &key, QMap<QString, double> &out)
{
    const QJsonValue member = o.value(key);
    if (!member.isObject() || member.toObject().size() > kMaxStresses)
        return QStringLiteral("поле %1 должно быть объектом не больше чем с %2 именами").arg(quotedFromFile(key)).arg(kMaxStresses);
    const QJsonObject voltages = member.toObject();
    for (auto it = voltages.begin(); it != voltages.end(); ++it) {
        const std::optional<double> volts = it.value().isString() ? parseDouble(it.value().toString()) : std::nullopt;
        if (it.key().isEmpty() || it.key().size() > kMaxTransistorLength || !volts || *volts < 0)
            return QStringLiteral("напряжение элемента %1 записано неверно").arg(quotedFromFile(it.key()));
        out.insert(it.key(), *volts);
    }
    return {};
}

QString readSimulation(const QJsonValue &value, kept::Simulation &s)
{
    // Files from before the rms voltages were kept have none.
    QStringList members = {"design", "made", "values", "lines", "diagram", "stresses"};
    if (value.isObject() && value.toObject().contains(QStringLiteral("rms")))
        members << QStringLiteral("rms");
    if (QString e = exactMembers(value, members, QStringLiteral("поле %1").arg(quotedFromFile(kSimulationKey)));
        !e.isEmpty())
        return e;
    const QJsonObject o = value.toObject();
    QString error = keptKey(o, s.design);
    if (error.isEmpty())
        error = keptTime(o, s.made);
    if (error.isEmpty())
        error = keptString(o, QStringLiteral("values"), kMaxKeptLineLength, s.values);
    if (error.isEmpty())
        error = keptLines(o, s.lines);
    if (error.isEmpty())
        error = keptPicture(o, QStringLiteral("diagram"), s.diagram);
    if (!error.isEmpty())
        return error;
    error = readVoltages(o, QStringLiteral("stresses"), s.stresses);
    if (error.isEmpty() && members.contains(QStringLiteral("rms")))
        error = readVoltages(o, QStringLiteral("rms"), s.rms);
    return error;
}

QString readSpread(const QJsonValue &value, kept::Spread &s)
{
    if (QString e = exactMembers(value, {"design", "made", "values", "lines", "picture"},
                                 QStringLiteral("поле %1").arg(quotedFromFile(kSpreadKey)));
        !e.isEmpty())
        return e;
    const QJsonObject o = value.toObject();
    QString error = keptKey(o, s.design);
    if (error.isEmpty())
        error = keptTime(o, s.made);
    if (error.isEmpty())
        error = keptString(o, QStringLiteral("values"), kMaxKeptLineLength, s.values);
    if (error.isEmpty())
        error = keptLines(o, s.lines);
    if (error.isEmpty())
        error = keptPicture(o, QStringLiteral("picture"), s.picture);
    return error;
}

// The time a result was made as the file holds it: UTC to the second.
QString timeText(const QDateTime &made)
{
    QDateTime t = made.toUTC();
    t = t.addMSecs(-t.time().msec());
    return t.toString(Qt::ISODate);
}

} // namespace

bool Design::operator==(const Design &other) const
{
    if (window != other.window || decimal != other.decimal || inputs != other.inputs || results != other.results
        || runs != other.runs || transistor != other.transistor || parts != other.parts
        || simulation != other.simulation || spread != other.spread || baseDiode != other.baseDiode
        || stored.size() != other.stored.size())
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (stored[i].first != other.stored[i].first
            || std::bit_cast<std::uint64_t>(stored[i].second) != std::bit_cast<std::uint64_t>(other.stored[i].second))
            return false;
    return true;
}

std::optional<QString> formatDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return std::nullopt;
    return QString::fromLatin1(buffer, end - buffer);
}

std::optional<double> parseDouble(QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char buffer[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E';
        if (!allowed) // no blanks, no letters of "inf" or "nan", no hex
            return std::nullopt;
        buffer[i] = char(c);
    }
    double value = 0;
    const char *end = buffer + text.size();
    const auto [stop, ec] = std::from_chars(buffer, end, value);
    if (ec != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Written toJson(const Design &design)
{
    QJsonObject inputs, results, stored;
    for (const auto &[name, text] : design.inputs)
        inputs.insert(name, text);
    for (const auto &[name, text] : design.results)
        results.insert(name, text);
    for (const auto &[name, value] : design.stored) {
        const std::optional<QString> text = formatDouble(value);
        if (!text)
            return {{}, QStringLiteral("сохранённое значение %1 не конечное число").arg(quotedFromFile(name))};
        stored.insert(name, *text);
    }
    QJsonObject root;
    root.insert(kFormatKey, QString::fromLatin1(kFormat));
    // A design that does not know its separator stays a version 1 file, one
    // without its steps' runs a version 2 file; each later version only when
    // what it adds is there, so that older programs read what they can.
    const bool later = design.simulation || design.spread || (design.parts && design.parts->computed);
    root.insert(kVersionKey, design.decimal.isNull() ? 1 : !design.runs ? 2 : later ? 5 : design.parts ? 4 : 3);
    if (!design.decimal.isNull())
        root.insert(kDecimalKey, QString(design.decimal));
    if (!design.decimal.isNull() && design.runs) {
        QJsonArray runs;
        for (const StepRun &run : *design.runs) {
            QJsonObject boxes;
            for (const auto &[box, text] : run.boxes)
                boxes.insert(box, text);
            QJsonArray used;
            for (const UsedValue &u : run.used) {
                const std::optional<QString> text = formatDouble(u.value);
                if (!text)
                    return {{}, QStringLiteral("значение %1, взятое шагом, не конечное число").arg(quotedFromFile(u.name))};
                used.append(QJsonObject{{QStringLiteral("name"), u.name}, {QStringLiteral("value"), *text},
                                        {QStringLiteral("from"), u.from}, {QStringLiteral("choice"), u.choice}});
            }
            runs.append(QJsonObject{{QStringLiteral("button"), run.button}, {QStringLiteral("boxes"), boxes},
                                    {QStringLiteral("used"), used},
                                    {QStringLiteral("stored"), QJsonArray::fromStringList(run.stored)},
                                    {QStringLiteral("failed"), run.failed}});
        }
        root.insert(kRunsKey, runs);
        if (design.parts) {
            QJsonObject parts, values;
            if (!design.parts->resistors.isEmpty())
                parts.insert(QStringLiteral("resistors"), design.parts->resistors);
            if (!design.parts->capacitors.isEmpty())
                parts.insert(QStringLiteral("capacitors"), design.parts->capacitors);
            for (const auto &[name, value] : design.parts->values) {
                const std::optional<QString> text = formatDouble(value);
                if (!text)
                    return {{}, QStringLiteral("номинал %1 не конечное число").arg(quotedFromFile(name))};
                values.insert(name, *text);
            }
            if (!values.isEmpty())
                parts.insert(QStringLiteral("values"), values);
            if (design.parts->computed)
                parts.insert(QStringLiteral("computed"), true);
            root.insert(kChoicesKey, parts);
        }
        if (design.simulation) {
            const kept::Simulation &k = *design.simulation;
            QJsonObject stresses, rms;
            for (const auto &[from, to] : {std::pair{&k.stresses, &stresses}, std::pair{&k.rms, &rms}})
                for (auto it = from->cbegin(); it != from->cend(); ++it) {
                    const std::optional<QString> text = formatDouble(it.value());
                    if (!text)
                        return {{}, QStringLiteral("напряжение элемента %1 не конечное число").arg(quotedFromFile(it.key()))};
                    to->insert(it.key(), *text);
                }
            root.insert(kSimulationKey, QJsonObject{{QStringLiteral("design"), QString::fromUtf8(k.design)},
                                                    {QStringLiteral("made"), timeText(k.made)},
                                                    {QStringLiteral("values"), k.values},
                                                    {QStringLiteral("lines"), QJsonArray::fromStringList(k.lines)},
                                                    {QStringLiteral("diagram"), QString::fromLatin1(k.diagram.toBase64())},
                                                    {QStringLiteral("stresses"), stresses},
                                                    {QStringLiteral("rms"), rms}});
        }
        if (design.spread) {
            const kept::Spread &k = *design.spread;
            root.insert(kSpreadKey, QJsonObject{{QStringLiteral("design"), QString::fromUtf8(k.design)},
                                                {QStringLiteral("made"), timeText(k.made)},
                                                {QStringLiteral("values"), k.values},
                                                {QStringLiteral("lines"), QJsonArray::fromStringList(k.lines)},
                                                {QStringLiteral("picture"), QString::fromLatin1(k.picture.toBase64())}});
        }
    }
    if (!design.transistor.isEmpty())
        root.insert(kTransistorKey, design.transistor);
    if (design.baseDiode)
        root.insert(kBaseDiodeKey, true);
    root.insert(kWindowKey, design.window);
    root.insert(kInputsKey, inputs);
    root.insert(kResultsKey, results);
    root.insert(kStoredKey, stored);
    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    if (bytes.size() > kMaxFileSize) // never a file that would not open again
        return {{}, QStringLiteral("проект вместе с результатами больше %1 МиБ").arg(kMaxFileSize >> 20)};
    return {bytes, {}};
}

Read fromJson(const QByteArray &bytes, std::span<const Schema> windows)
{
    const auto refuse = [](const QString &error) { return Read{std::nullopt, error, {}}; };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("это не текст JSON: ошибка около байта %1").arg(parseError.offset));
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(kFormatKey) != QJsonValue(QString::fromLatin1(kFormat)))
        return refuse(QStringLiteral("это не файл проекта Korvant"));

    const QJsonValue version = root.value(kVersionKey);
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1)
        return refuse(QStringLiteral("неверная версия формата"));
    if (version.toDouble() > kVersion)
        return refuse(QStringLiteral("файл записан более новой версией Korvant: версия формата %1, "
                                     "эта программа читает версию %2")
                          .arg(version.toDouble(), 0, 'f', 0)
                          .arg(kVersion));
    // Version 2 adds the decimal separator, version 3 the steps' runs.
    QStringList keys{kFormatKey, kVersionKey, kWindowKey, kInputsKey, kResultsKey, kStoredKey};
    if (version.toDouble() >= 2)
        keys << kDecimalKey;
    if (version.toDouble() >= 3)
        keys << kRunsKey;
    QStringList optional;
    if (version.toDouble() >= 4)
        optional << kChoicesKey;
    if (version.toDouble() >= 5)
        optional << kSimulationKey << kSpreadKey;
    for (const QString &key : root.keys())
        if (!keys.contains(key) && key != kTransistorKey && key != kBaseDiodeKey && !optional.contains(key))
            return refuse(QStringLiteral("неизвестное поле %1").arg(quotedFromFile(key)));
    for (const QString &key : keys)
        if (!root.contains(key))
            return refuse(QStringLiteral("нет поля %1").arg(quotedFromFile(key)));

    const QJsonValue windowName = root.value(kWindowKey);
    if (!windowName.isString())
        return refuse(QStringLiteral("поле %1 должно быть строкой").arg(quotedFromFile(kWindowKey)));
    const Schema *schema = nullptr;
    for (const Schema &s : windows)
        if (s.window == windowName.toString())
            schema = &s;
    if (!schema)
        return refuse(QStringLiteral("в программе нет окна расчёта %1").arg(quotedFromFile(windowName.toString())));

    Design design;
    design.window = schema->window;
    if (keys.contains(kDecimalKey)) {
        const QString decimal = root.value(kDecimalKey).toString();
        const bool separator = decimal.size() == 1 && !decimal[0].isLetterOrNumber() && !decimal[0].isSpace()
                               && decimal[0] != u'+' && decimal[0] != u'-';
        if (!separator)
            return refuse(QStringLiteral("поле %1 должно быть одним знаком — десятичным разделителем").arg(quotedFromFile(kDecimalKey)));
        design.decimal = decimal[0];
    }

    if (root.contains(kTransistorKey)) {
        const QJsonValue name = root.value(kTransistorKey);
        if (!name.isString() || name.toString().trimmed().isEmpty() || name.toString().size() > kMaxTransistorLength)
            return refuse(QStringLiteral("поле %1 должно быть названием транзистора не длиннее %2 знаков")
                              .arg(quotedFromFile(kTransistorKey))
                              .arg(kMaxTransistorLength));
        design.transistor = name.toString();
    }

    if (root.contains(kBaseDiodeKey)) {
        if (!root.value(kBaseDiodeKey).isBool())
            return refuse(QStringLiteral("поле %1 должно быть true или false").arg(quotedFromFile(kBaseDiodeKey)));
        design.baseDiode = root.value(kBaseDiodeKey).toBool();
    }

    QStringList boxNames;
    for (const Box &box : schema->inputs)
        boxNames << box.name;
    QString error = readMembers(root, kInputsKey, boxNames, QStringLiteral("поля ввода"),
                                [&](const QString &name, const QJsonValue &v) -> QString {
        if (!v.isString())
            return QStringLiteral("текст поля ввода %1 должен быть строкой").arg(quotedFromFile(name));
        const QString text = v.toString();
        const qsizetype limit = schema->inputs[boxNames.indexOf(name)].maxLength;
        if (text.size() > limit)
            return QStringLiteral("текст поля ввода %1 длиннее, чем вмещает поле: %2 знаков, можно не больше %3")
                .arg(quotedFromFile(name)).arg(text.size()).arg(limit);
        design.inputs.append({name, text});
        return {};
    });
    if (error.isEmpty())
        error = readMembers(root, kResultsKey, schema->results, QStringLiteral("результата"),
                            [&](const QString &name, const QJsonValue &v) -> QString {
            if (!v.isString())
                return QStringLiteral("текст результата %1 должен быть строкой").arg(quotedFromFile(name));
            const QString text = v.toString();
            if (text.size() > kMaxResultLength)
                return QStringLiteral("текст результата %1 длиннее %2 знаков").arg(quotedFromFile(name)).arg(kMaxResultLength);
            design.results.append({name, text});
            return {};
        });
    if (error.isEmpty())
        error = readMembers(root, kStoredKey, schema->stored, QStringLiteral("сохранённого значения"),
                            [&](const QString &name, const QJsonValue &v) -> QString {
            const std::optional<double> value = v.isString() ? parseDouble(v.toString()) : std::nullopt;
            if (!value)
                return QStringLiteral("сохранённое значение %1 должно быть строкой с конечным числом").arg(quotedFromFile(name));
            design.stored.append({name, *value});
            return {};
        });
    if (error.isEmpty() && keys.contains(kRunsKey)) {
        QList<StepRun> runs;
        error = readRuns(root.value(kRunsKey), *schema, runs);
        design.runs = std::move(runs);
    }
    if (error.isEmpty() && root.contains(kChoicesKey)) {
        PartChoices parts;
        error = readChoices(root.value(kChoicesKey), design.window, design.decimal, version.toDouble() >= 5, parts);
        design.parts = std::move(parts);
    }
    if (!error.isEmpty())
        return refuse(error);
    // Broken results cost only themselves: the design opens without them.
    QStringList dropped;
    if (root.contains(kSimulationKey)) {
        kept::Simulation simulation;
        if (const QString why = readSimulation(root.value(kSimulationKey), simulation); why.isEmpty())
            design.simulation = std::move(simulation);
        else
            dropped << QStringLiteral("результаты моделирования (%1)").arg(why);
    }
    if (root.contains(kSpreadKey)) {
        kept::Spread spread;
        if (const QString why = readSpread(root.value(kSpreadKey), spread); why.isEmpty())
            design.spread = std::move(spread);
        else
            dropped << QStringLiteral("результаты анализа разброса (%1)").arg(why);
    }
    return {std::move(design), {}, dropped};
}

Read readFile(const QString &path, std::span<const Schema> windows)
{
    FileBytes file = readRegularFile(path, kMaxFileSize);
    if (!file.error.isEmpty())
        return {std::nullopt, file.error, {}};
    return fromJson(file.bytes, windows);
}

int convertSeparator(Design &design, QChar to, const std::function<bool(const QString &, QChar)> &isNumber)
{
    const QChar from = design.decimal;
    if (from.isNull() || from == to)
        return 0;
    int changed = 0;
    for (auto &[name, text] : design.inputs) {
        if (text.contains(from) && isNumber(text, from)) {
            text.replace(from, to);
            ++changed;
        }
    }
    if (design.runs) // as the steps read them, so that they still agree with the boxes
        for (StepRun &run : *design.runs)
            for (auto &[name, text] : run.boxes)
                if (text.contains(from) && isNumber(text, from))
                    text.replace(from, to);
    const auto betweenDigits = [&](QString &text) {
        bool any = false;
        for (qsizetype i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == from && text[i - 1].isDigit() && text[i + 1].isDigit()) {
                text[i] = to;
                any = true;
            }
        }
        return int(any);
    };
    for (auto &[name, text] : design.results)
        changed += betweenDigits(text);
    // The kept results' lines read as the results do.
    for (QStringList *lines : {design.simulation ? &design.simulation->lines : nullptr,
                               design.spread ? &design.spread->lines : nullptr})
        if (lines)
            for (QString &line : *lines)
                changed += betweenDigits(line);
    design.decimal = to;
    return changed;
}

QString writeFile(const QString &path, const Design &design)
{
    const Written written = toJson(design);
    if (!written.error.isEmpty())
        return written.error;
    return saveAtomically(path, written.bytes);
}

} // namespace korvant::designfile
