#include "core/designfile.h"

#include "core/files.h"

#include <QJsonDocument>
#include <QJsonObject>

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

// Names in messages come from the file: a very long one is cut, so that the
// message stays a message.
QString quoted(const QString &name)
{
    constexpr qsizetype kShown = 60;
    if (name.size() <= kShown)
        return u'«' + name + u'»';
    const qsizetype cut = name[kShown - 1].isHighSurrogate() ? kShown - 1 : kShown;
    return u'«' + name.left(cut) + QStringLiteral("…»");
}

// Reads the object `key` of `root`: every name of `names` must be there and
// no other; `check` reads one value and returns an error or an empty string.
template <class Check>
QString readMembers(const QJsonObject &root, const QString &key, const QStringList &names, const QString &what,
                    Check check)
{
    const QJsonValue v = root.value(key);
    if (!v.isObject())
        return QStringLiteral("поле %1 должно быть объектом").arg(quoted(key));
    const QJsonObject object = v.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!names.contains(it.key()))
            return QStringLiteral("неизвестное имя %1 %2").arg(what, quoted(it.key()));
    for (const QString &name : names) {
        const auto it = object.find(name);
        if (it == object.end())
            return QStringLiteral("нет имени %1 %2").arg(what, quoted(name));
        if (QString error = check(name, it.value()); !error.isEmpty())
            return error;
    }
    return {};
}

} // namespace

bool Design::operator==(const Design &other) const
{
    if (window != other.window || decimal != other.decimal || inputs != other.inputs || results != other.results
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
            return {{}, QStringLiteral("сохранённое значение %1 не конечное число").arg(quoted(name))};
        stored.insert(name, *text);
    }
    QJsonObject root;
    root.insert(kFormatKey, QString::fromLatin1(kFormat));
    // A design that does not know its separator stays a version 1 file.
    root.insert(kVersionKey, design.decimal.isNull() ? 1 : kVersion);
    if (!design.decimal.isNull())
        root.insert(kDecimalKey, QString(design.decimal));
    root.insert(kWindowKey, design.window);
    root.insert(kInputsKey, inputs);
    root.insert(kResultsKey, results);
    root.insert(kStoredKey, stored);
    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    return {bytes, {}};
}

Read fromJson(const QByteArray &bytes, std::span<const Schema> windows)
{
    const auto refuse = [](const QString &error) { return Read{std::nullopt, error}; };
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
    // Version 2 adds the decimal separator.
    QStringList keys{kFormatKey, kVersionKey, kWindowKey, kInputsKey, kResultsKey, kStoredKey};
    if (version.toDouble() >= 2)
        keys << kDecimalKey;
    for (const QString &key : root.keys())
        if (!keys.contains(key))
            return refuse(QStringLiteral("неизвестное поле %1").arg(quoted(key)));
    for (const QString &key : keys)
        if (!root.contains(key))
            return refuse(QStringLiteral("нет поля %1").arg(quoted(key)));

    const QJsonValue windowName = root.value(kWindowKey);
    if (!windowName.isString())
        return refuse(QStringLiteral("поле %1 должно быть строкой").arg(quoted(kWindowKey)));
    const Schema *schema = nullptr;
    for (const Schema &s : windows)
        if (s.window == windowName.toString())
            schema = &s;
    if (!schema)
        return refuse(QStringLiteral("в программе нет окна расчёта %1").arg(quoted(windowName.toString())));

    Design design;
    design.window = schema->window;
    if (keys.contains(kDecimalKey)) {
        const QString decimal = root.value(kDecimalKey).toString();
        const bool separator = decimal.size() == 1 && !decimal[0].isLetterOrNumber() && !decimal[0].isSpace()
                               && decimal[0] != u'+' && decimal[0] != u'-';
        if (!separator)
            return refuse(QStringLiteral("поле %1 должно быть одним знаком — десятичным разделителем").arg(quoted(kDecimalKey)));
        design.decimal = decimal[0];
    }

    QStringList boxNames;
    for (const Box &box : schema->inputs)
        boxNames << box.name;
    QString error = readMembers(root, kInputsKey, boxNames, QStringLiteral("поля ввода"),
                                [&](const QString &name, const QJsonValue &v) -> QString {
        if (!v.isString())
            return QStringLiteral("текст поля ввода %1 должен быть строкой").arg(quoted(name));
        const QString text = v.toString();
        const qsizetype limit = schema->inputs[boxNames.indexOf(name)].maxLength;
        if (text.size() > limit)
            return QStringLiteral("текст поля ввода %1 длиннее, чем вмещает поле: %2 знаков, можно не больше %3")
                .arg(quoted(name)).arg(text.size()).arg(limit);
        design.inputs.append({name, text});
        return {};
    });
    if (error.isEmpty())
        error = readMembers(root, kResultsKey, schema->results, QStringLiteral("результата"),
                            [&](const QString &name, const QJsonValue &v) -> QString {
            if (!v.isString())
                return QStringLiteral("текст результата %1 должен быть строкой").arg(quoted(name));
            const QString text = v.toString();
            if (text.size() > kMaxResultLength)
                return QStringLiteral("текст результата %1 длиннее %2 знаков").arg(quoted(name)).arg(kMaxResultLength);
            design.results.append({name, text});
            return {};
        });
    if (error.isEmpty())
        error = readMembers(root, kStoredKey, schema->stored, QStringLiteral("сохранённого значения"),
                            [&](const QString &name, const QJsonValue &v) -> QString {
            const std::optional<double> value = v.isString() ? parseDouble(v.toString()) : std::nullopt;
            if (!value)
                return QStringLiteral("сохранённое значение %1 должно быть строкой с конечным числом").arg(quoted(name));
            design.stored.append({name, *value});
            return {};
        });
    if (!error.isEmpty())
        return refuse(error);
    return {std::move(design), {}};
}

Read readFile(const QString &path, std::span<const Schema> windows)
{
    FileBytes file = readRegularFile(path, kMaxFileSize);
    if (!file.error.isEmpty())
        return {std::nullopt, file.error};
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
    for (auto &[name, text] : design.results) {
        bool any = false;
        for (qsizetype i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == from && text[i - 1].isDigit() && text[i + 1].isDigit()) {
                text[i] = to;
                any = true;
            }
        }
        changed += any;
    }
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
