// Design files without windows: bit-exact stored values, the checks of the
// reader, and atomic saving.
#include "core/designfile.h"
#include "core/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <bit>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvant::designfile;
using korvant::StepRun;

namespace {

// Equality on doubles treats -0.0 and 0.0 as the same and NaN as different from itself, so
// exactness is judged on the 64-bit pattern.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// What the reader accepts: for each window its name, its boxes with the longest text each may
// hold, its results, its stored values and its step buttons. The tests lean on these limits: an
// 11-character text is refused for Edit2 because its limit is 10. T stands before Q, against the
// alphabet, so a reader that handed back sorted JSON keys would not reproduce sample().
const Schema kSchemas[] = {
    {QStringLiteral("Form2"), {{QStringLiteral("Edit1"), 10}, {QStringLiteral("Edit2"), 10}},
     {QStringLiteral("Label10")}, {QStringLiteral("T"), QStringLiteral("Q")},
     {QStringLiteral("Button1"), QStringLiteral("Button2")}},
    {QStringLiteral("Form5"), {{QStringLiteral("Edit21"), 32767}}, {}, {QStringLiteral("Ek")}, {QStringLiteral("Button15")}},
};

// The design nearly every test starts from. It holds no part choices and no kept results, so it is
// written as a version 3 file, and the replacements that look for "version": 3 depend on that. Its
// texts are matched literally by the tables below, so changing one here means changing the
// replacements too.
Design sample()
{
    // The runs are listed in another order than the schema's buttons, Button2 before Button1, so
    // the file must keep the order of the runs themselves. Button1 took the value 300 that Button2
    // had left in T, with Edit2 as the choice, and the last member says whether the step failed.
    const QList<StepRun> runs{
        {QStringLiteral("Button2"), {}, {}, {QStringLiteral("T")}, true},
        {QStringLiteral("Button1"),
         {{QStringLiteral("Edit1"), QStringLiteral(" 1,5e3 ")}},
         {{QStringLiteral("T"), 300.0, QStringLiteral("Button2"), QStringLiteral("Edit2")}},
         {QStringLiteral("Q")},
         false},
    };
    // The two stored values are hard cases for text: -0.0 loses its sign if written as a plain 0,
    // and 0.1 + 0.2 needs 17 digits. The box Edit2 is a null QString, which compares equal to the
    // empty text read back from the file.
    return {QStringLiteral("Form2"),
            {{QStringLiteral("Edit1"), QStringLiteral(" 1,5e3 ")}, {QStringLiteral("Edit2"), QString()}},
            {{QStringLiteral("Label10"), QStringLiteral("0,866025403784439 A")}},
            {{QStringLiteral("T"), -0.0}, {QStringLiteral("Q"), 0.1 + 0.2}},
            u',',
            runs,
            {}, std::nullopt, std::nullopt, std::nullopt};
}

// The sample file with its steps' runs replaced by `runs`.
QByteArray sampleWithRuns(const QJsonValue &runs)
{
    // Goes through the JSON tree, not through text, so `runs` may be of any JSON type, such as the
    // number 5 where an array belongs, while the rest of the file stays valid.
    QJsonObject root = QJsonDocument::fromJson(toJson(sample()).bytes).object();
    root.insert(QStringLiteral("steps"), runs);
    return QJsonDocument(root).toJson();
}

// One run of the sample's Button1 with one member replaced.
QJsonObject runWith(const QString &key, const QJsonValue &value)
{
    // Index 1 is Button1, because the file keeps the order of the runs in sample(). Reordering
    // them there would change which run this returns.
    QJsonObject run = QJsonDocument::fromJson(toJson(sample()).bytes).object().value(QStringLiteral("steps"))[1].toObject();
    // An undefined value means that the member is to be absent, which is how a case asks for a run
    // without "failed".
    if (value.isUndefined())
        run.remove(key);
    else
        run.insert(key, value);
    return run;
}

// One value taken by the sample's Button1 with one member replaced.
QJsonObject usedWith(const QString &key, const QJsonValue &value)
{
    // All four members are present, so a case that replaces one of them meets the check of its
    // value and not the check for an absent field.
    QJsonObject used{{"name", "T"}, {"value", "300"}, {"from", "Button2"}, {"choice", ""}};
    // Inserting under a key that exists overwrites it, so the entry still has one member of that
    // name.
    used.insert(key, value);
    return runWith(QStringLiteral("used"), QJsonArray{used});
}

// A valid file of Form2 with one part replaced.
QByteArray sampleWith(const QString &from, const QString &to)
{
    // QString::replace changes every occurrence, not just the first. Replacing "Edit2" changes
    // both the box among the inputs and the choice in Button1's run; the expected message then
    // names the input box, so the inputs are checked before the runs.
    QString text = QString::fromUtf8(toJson(sample()).bytes);
    // If the text looked for were absent, the file would stay valid and the case would test
    // nothing. This points at the replacement itself when the sample or the layout of the file
    // changes.
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    return text.replace(from, to).toUtf8();
}

} // namespace

// Every finite double comes back with the same bits, from its shortest decimal.
TEST(DesignFileDouble, RoundTripsBitExact)
{
    // The edges of the format: both zeros, the largest and the smallest values, the largest
    // subnormal just below DBL_MIN, and the neighbour of 1.0. 9007199254740993 is 2^53 + 1, which
    // no double holds, so the literal is already rounded to ...992; 1e23 lies exactly halfway
    // between two doubles, so the parser's rounding decides the last bit.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, DBL_MAX, -DBL_MAX, DBL_MIN,
                             std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                             std::nextafter(DBL_MIN, 0.0), 5.952380952380953e-10, 123456789012345678.0,
                             std::nextafter(1.0, 2.0), 9007199254740993.0, 1e23, 2e+06};
    for (double v : values) {
        const auto text = formatDouble(v);
        // Fatal, because the optional is dereferenced on the next line; the same holds for the
        // parsed value below.
        ASSERT_TRUE(text.has_value());
        const auto back = parseDouble(*text);
        ASSERT_TRUE(back.has_value()) << text->toStdString();
        // Compared as bits, since -0.0 read back as 0.0 would pass a comparison of doubles.
        EXPECT_EQ(bits(*back), bits(v)) << text->toStdString();
    }
    // The sign of zero must be in the text itself, otherwise reading could not restore it.
    EXPECT_EQ(*formatDouble(-0.0), QStringLiteral("-0"));
    // The smallest subnormal is about 4.94e-324, but one digit is enough to single it out among
    // its neighbours, so the shortest text is 5e-324.
    EXPECT_EQ(*formatDouble(std::numeric_limits<double>::denorm_min()), QStringLiteral("5e-324"));
    EXPECT_EQ(*formatDouble(0.1 + 0.2), QStringLiteral("0.30000000000000004")); // 17 digits needed
    EXPECT_EQ(*formatDouble(DBL_MAX), QStringLiteral("1.7976931348623157e+308"));
}

TEST(DesignFileDouble, RefusesWhatIsNotAFiniteDecimal)
{
    // The parser is stricter than the usual ones: no spaces, no leading plus, no hexadecimal, no
    // digits outside ASCII, and no comma, whatever separator the design uses. Overflow (1e400)
    // does not become infinity, and underflow (1e-400) does not quietly become zero; both are
    // refused.
    for (const char *text : {"", "inf", "-inf", "nan", "infinity", "1e400", "-1e400", "1e-400", " 1", "1 ", "+1",
                             "0x1p3", "1,5", "1e", "--1", "1.2.3", "١"})
        EXPECT_FALSE(parseDouble(QString::fromUtf8(text)).has_value()) << text;
    // The writer has the same limit as the parser, so it cannot produce a number that reading
    // would refuse.
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(formatDouble(v).has_value());
        // The same value inside a design: toJson reports it through its error instead of writing
        // the file.
        Design d = sample();
        // Index 1 is Q, the name expected in the message.
        d.stored[1].second = v;
        EXPECT_EQ(toJson(d).error, QStringLiteral("сохранённое значение «Q» не конечное число"));
    }
}

// Writing what was read gives the same bytes; reading gives the design in its window's order.
TEST(DesignFile, ReadsBackWhatItWrote)
{
    // Kept for the last comparison, which writes the design that was read and expects these very
    // bytes.
    const Written first = toJson(sample());
    ASSERT_TRUE(first.error.isEmpty());
    const Read read = fromJson(first.bytes, kSchemas);
    // Fatal, because the lines below dereference the design; the reader's message is printed to
    // say why it refused.
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, sample());
    // Checked apart from the equality above, because 0.0 == -0.0 holds for doubles and a lost sign
    // could slip through.
    EXPECT_EQ(bits(read.design->stored[0].second), bits(-0.0));
    // Writing must not depend on anything that reading loses or reorders: a design opened and
    // saved unchanged gives an identical file.
    EXPECT_EQ(toJson(*read.design).bytes, first.bytes);
    EXPECT_TRUE(first.bytes.startsWith("{\n    \"format\": \"korvant-design\",\n")); // what the MIME magic looks for
}

// Any text a box may hold comes back as it was: quotes, backslashes, control
// characters, NUL, a lone surrogate.
TEST(DesignFile, KeepsEveryTextExactly)
{
    Design d = sample();
    // 0xD800 is followed by a letter and 0xDFFF has no high half before it, so both are unpaired
    // surrogates. UTF-8 cannot encode them, so the file has to carry them in another form, such as
    // JSON escapes. The nine code units fit the limit of 10 for Edit1.
    const char16_t odd[] = {u'"', u'\\', u'\n', u'\t', 0, 0xD800, u'я', 0xDFFF, u'\u2028'};
    // The length is passed because the array holds a zero; without it the conversion would stop
    // there and drop the surrogates.
    d.inputs[0].second = QString::fromUtf16(odd, std::size(odd));
    // Control characters together with brackets that mean something in JSON when they stand
    // outside a string.
    d.results[0].second = QStringLiteral("\x01\x1f}{][");
    const Read read = fromJson(toJson(d).bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, d);
}

// Each fault of a file gives its own message and no design.
TEST(DesignFile, RefusesBrokenFiles)
{
    // Most cases change one thing in a valid file, so the message shows which check answers first.
    // Unknown names are reported before absent ones: renaming "window" to "windo" complains of the
    // unknown field. The version decides which fields are known: "separator" is refused in version
    // 1, "steps" in version 2 and "parts" in version 3, and a version above 5 is refused as newer.
    const struct {
        const char *name;
        // A byte array and not a string, since one case holds the byte 0xFF, which no valid UTF-8
        // contains. That case expects offset 72: 34 bytes for the opening brace and the "format"
        // line, 16 for the "inputs" line, and 22 for the indent, "Edit1" and the text before the
        // bad byte.
        QByteArray bytes;
        // The whole message is compared, so any rewording in the reader must be repeated here. In
        // the case of the very long name the message holds a shortened name with an ellipsis, not
        // all 100000 characters.
        const char *message;
    } cases[] = {
        {"empty", "", "это не текст JSON: ошибка около байта 0"},
        {"not JSON", "Rk = 1000\n", "это не текст JSON: ошибка около байта 1"},
        {"truncated", toJson(sample()).bytes.left(200), "это не текст JSON: ошибка около байта 201"},
        {"bad UTF-8", sampleWith(QStringLiteral("1,5e3"), QStringLiteral("1,5e3")).replace("1,5e3", "1,5\xff"),
         "это не текст JSON: ошибка около байта 72"},
        {"array", "[1, 2]", "это не файл проекта Korvant"},
        {"other format", sampleWith(QStringLiteral("korvant-design"), QStringLiteral("kicad")),
         "это не файл проекта Korvant"},
        {"newer version", sampleWith(QStringLiteral("\"version\": 3"), QStringLiteral("\"version\": 6")),
         "файл записан более новой версией Korvant: версия формата 6, эта программа читает версию 5"},
        {"parts before version 4", sampleWith(QStringLiteral("\"format\""), QStringLiteral("\"parts\": {}, \"format\"")),
         "неизвестное поле «parts»"},
        {"version text", sampleWith(QStringLiteral("\"version\": 3"), QStringLiteral("\"version\": \"3\"")),
         "неверная версия формата"},
        {"version 1.5", sampleWith(QStringLiteral("\"version\": 3"), QStringLiteral("\"version\": 1.5")),
         "неверная версия формата"},
        {"separator in version 1", sampleWith(QStringLiteral("\"version\": 3"), QStringLiteral("\"version\": 1")),
         "неизвестное поле «separator»"},
        {"steps in version 2", sampleWith(QStringLiteral("\"version\": 3"), QStringLiteral("\"version\": 2")),
         "неизвестное поле «steps»"},
        {"steps not an array", sampleWithRuns(5), "поле «steps» должно быть массивом"},
        {"run not an object", sampleWithRuns(QJsonArray{5}), "запись о шаге: ожидался объект"},
        {"run of no step", sampleWithRuns(QJsonArray{runWith("button", "Button9")}),
         "запись о шаге: в окне нет шага «Button9»"},
        {"run twice", sampleWithRuns(QJsonArray{runWith("failed", false), runWith("failed", true)}),
         "запись о шаге «Button1» повторяется"},
        {"run without failed", sampleWithRuns(QJsonArray{runWith("failed", QJsonValue::Undefined)}),
         "запись о шаге: нет поля «failed»"},
        {"run with more", sampleWithRuns(QJsonArray{runWith("colour", 1)}), "запись о шаге: неизвестное поле «colour»"},
        {"failed not yes or no", sampleWithRuns(QJsonArray{runWith("failed", "no")}),
         "запись о шаге «Button1»: поле «failed» должно быть true или false"},
        {"run of an unknown box", sampleWithRuns(QJsonArray{runWith("boxes", QJsonObject{{"Edit7", "1"}})}),
         "запись о шаге «Button1»: неизвестное поле ввода «Edit7»"},
        {"run's box too long", sampleWithRuns(QJsonArray{runWith("boxes", QJsonObject{{"Edit1", "12345678901"}})}),
         "запись о шаге «Button1»: текст поля ввода «Edit1» должен быть строкой не длиннее поля"},
        {"run stored unknown", sampleWithRuns(QJsonArray{runWith("stored", QJsonArray{"Q", "Z"})}),
         "запись о шаге «Button1»: в «stored» неизвестное или повторное имя"},
        {"run stored twice", sampleWithRuns(QJsonArray{runWith("stored", QJsonArray{"Q", "Q"})}),
         "запись о шаге «Button1»: в «stored» неизвестное или повторное имя"},
        {"used unknown", sampleWithRuns(QJsonArray{usedWith("name", "Z")}),
         "запись о шаге «Button1»: взятое значение «Z» неизвестно, повторяется или записано неверно"},
        {"used infinite", sampleWithRuns(QJsonArray{usedWith("value", "inf")}),
         "запись о шаге «Button1»: взятое значение «T» неизвестно, повторяется или записано неверно"},
        {"used from no step", sampleWithRuns(QJsonArray{usedWith("from", "Button7")}),
         "запись о шаге «Button1»: взятое значение «T» неизвестно, повторяется или записано неверно"},
        {"used through no box", sampleWithRuns(QJsonArray{usedWith("choice", "Edit7")}),
         "запись о шаге «Button1»: взятое значение «T» неизвестно, повторяется или записано неверно"},
        {"used without from", sampleWithRuns(QJsonArray{runWith("used", QJsonArray{QJsonObject{{"name", "T"}}})}),
         "запись о шаге «Button1»: взятое значение: нет поля «value»"},
        {"no separator", sampleWith(QStringLiteral("\"separator\": \",\","), QString()), "нет поля «separator»"},
        {"separator a digit", sampleWith(QStringLiteral("\"separator\": \",\""), QStringLiteral("\"separator\": \"5\"")),
         "поле «separator» должно быть одним знаком — десятичным разделителем"},
        {"separator two signs", sampleWith(QStringLiteral("\"separator\": \",\""), QStringLiteral("\"separator\": \",.\"")),
         "поле «separator» должно быть одним знаком — десятичным разделителем"},
        {"separator not text", sampleWith(QStringLiteral("\"separator\": \",\""), QStringLiteral("\"separator\": 44")),
         "поле «separator» должно быть одним знаком — десятичным разделителем"},
        {"very long unknown name",
         sampleWith(QStringLiteral("\"Edit2\""), u'"' + QString(100000, u'<') + u'"'),
         "неизвестное имя поля ввода «<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<…»"},
        {"unknown field", sampleWith(QStringLiteral("\"version\""), QStringLiteral("\"colour\": 1, \"version\"")),
         "неизвестное поле «colour»"},
        {"missing part", sampleWith(QStringLiteral("\"window\""), QStringLiteral("\"windo\"")),
         "неизвестное поле «windo»"},
        {"window not text", sampleWith(QStringLiteral("\"Form2\""), QStringLiteral("2")),
         "поле «window» должно быть строкой"},
        {"no such window", sampleWith(QStringLiteral("\"Form2\""), QStringLiteral("\"Form3\"")),
         "в программе нет окна расчёта «Form3»"},
        {"inputs not object", sampleWith(QStringLiteral("\"inputs\": {"), QStringLiteral("\"inputs\": [], \"x\": {")),
         "неизвестное поле «x»"},
        {"unknown box", sampleWith(QStringLiteral("\"Edit2\""), QStringLiteral("\"Edit3\"")),
         "неизвестное имя поля ввода «Edit3»"},
        {"box missing", sampleWith(QStringLiteral("\"Edit1\": \" 1,5e3 \","), QString()),
         "нет имени поля ввода «Edit1»"},
        {"box not text", sampleWith(QStringLiteral("\"Edit2\": \"\""), QStringLiteral("\"Edit2\": 5")),
         "текст поля ввода «Edit2» должен быть строкой"},
        {"box too long", sampleWith(QStringLiteral("\"Edit2\": \"\""), QStringLiteral("\"Edit2\": \"12345678901\"")),
         "текст поля ввода «Edit2» длиннее, чем вмещает поле: 11 знаков, можно не больше 10"},
        {"result not text", sampleWith(QStringLiteral("\"0,866025403784439 A\""), QStringLiteral("null")),
         "текст результата «Label10» должен быть строкой"},
        {"result too long",
         sampleWith(QStringLiteral("\"0,866025403784439 A\""), u'"' + QString(1001, u'9') + u'"'),
         "текст результата «Label10» длиннее 1000 знаков"},
        {"unknown stored", sampleWith(QStringLiteral("\"Q\":"), QStringLiteral("\"q\":")),
         "неизвестное имя сохранённого значения «q»"},
        {"stored as number", sampleWith(QStringLiteral("\"-0\""), QStringLiteral("-0")),
         "сохранённое значение «T» должно быть строкой с конечным числом"},
        {"stored infinite", sampleWith(QStringLiteral("\"-0\""), QStringLiteral("\"inf\"")),
         "сохранённое значение «T» должно быть строкой с конечным числом"},
        {"stored beyond double", sampleWith(QStringLiteral("\"-0\""), QStringLiteral("\"1e309\"")),
         "сохранённое значение «T» должно быть строкой с конечным числом"},
        {"stored not a number", sampleWith(QStringLiteral("\"-0\""), QStringLiteral("\"x\"")),
         "сохранённое значение «T» должно быть строкой с конечным числом"},
    };
    for (const auto &c : cases) {
        const Read read = fromJson(c.bytes, kSchemas);
        // Both halves matter: a refused file must give no design at all, not a partly filled one
        // next to an error.
        EXPECT_FALSE(read.design.has_value()) << c.name;
        // Compared as std::string, which gtest prints as text when the two differ.
        EXPECT_EQ(read.error.toStdString(), c.message) << c.name;
    }
}

// The chosen catalogue transistor comes back as saved; a file without one is
// written as before (older files open, custom data stay custom), and a broken
// name is refused.
TEST(DesignFile, KeepsTheChosenTransistor)
{
    Design d = sample();
    // Cyrillic letters, so the name also has to pass through the file as UTF-8; the next check
    // expects the letters themselves and not escapes.
    d.transistor = QStringLiteral("КТ361Б");
    const QByteArray bytes = toJson(d).bytes;
    EXPECT_TRUE(bytes.contains("\"transistor\": \"КТ361Б\"")) << bytes.toStdString();
    const Read read = fromJson(bytes, kSchemas);
    ASSERT_TRUE(read.design) << read.error.toStdString();
    EXPECT_EQ(read.design->transistor, QStringLiteral("КТ361Б"));
    EXPECT_TRUE(*read.design == d);
    // The name survives a second writing without any change of the bytes around it.
    EXPECT_EQ(toJson(*read.design).bytes, bytes);

    // The member is left out altogether when no transistor is chosen, rather than written as an
    // empty text, which the reader refuses below.
    EXPECT_FALSE(toJson(sample()).bytes.contains("transistor"));
    EXPECT_TRUE(fromJson(toJson(sample()).bytes, kSchemas).design->transistor.isEmpty());
    // Also in a version 1 file, which knows nothing else new.
    QJsonObject old = QJsonDocument::fromJson(toJson(sample()).bytes).object();
    // Version 1 knows neither "steps" nor "separator" and would refuse them as unknown fields, so
    // both have to go before the version is lowered.
    old.remove(QStringLiteral("steps"));
    old.remove(QStringLiteral("separator"));
    old.insert(QStringLiteral("version"), 1);
    old.insert(QStringLiteral("transistor"), QStringLiteral("МП42"));
    EXPECT_EQ(fromJson(QJsonDocument(old).toJson(), kSchemas).design->transistor, QStringLiteral("МП42"));

    // A number, an empty text, a text of spaces alone, and 61 characters, one above the limit of
    // 60. All four get the same message.
    for (const QJsonValue &bad : {QJsonValue(5), QJsonValue(QString()), QJsonValue(QStringLiteral("  ")),
                                  QJsonValue(QString(61, u'К'))}) {
        // Starts from a file that already has a good name, so the insertion replaces it and
        // nothing else differs from a file that opens.
        QJsonObject root = QJsonDocument::fromJson(bytes).object();
        root.insert(QStringLiteral("transistor"), bad);
        EXPECT_EQ(fromJson(QJsonDocument(root).toJson(), kSchemas).error,
                  QStringLiteral("поле «transistor» должно быть названием транзистора не длиннее 60 знаков"));
    }
}

// The base diode is written only when on, so files without it stay as they
// were and older files open with it off; anything but a boolean is refused.
TEST(DesignFile, KeepsTheBaseDiode)
{
    Design d = sample();
    // Set after sample() is copied, so this one member is the sole difference from the sample.
    d.baseDiode = true;
    const QByteArray bytes = toJson(d).bytes;
    EXPECT_TRUE(bytes.contains("\"baseDiode\": true")) << bytes.toStdString();
    const Read read = fromJson(bytes, kSchemas);
    ASSERT_TRUE(read.design) << read.error.toStdString();
    EXPECT_TRUE(read.design->baseDiode);
    EXPECT_TRUE(*read.design == d);
    // Shows that the comparison of designs takes the diode into account; without this the equality
    // above would hold even if the flag were lost.
    EXPECT_FALSE(*read.design == sample());
    EXPECT_EQ(toJson(*read.design).bytes, bytes);

    // An absent member and `false` mean the same, and the writer chooses the absent one.
    EXPECT_FALSE(toJson(sample()).bytes.contains("baseDiode"));
    EXPECT_FALSE(fromJson(toJson(sample()).bytes, kSchemas).design->baseDiode);
    QJsonObject old = QJsonDocument::fromJson(toJson(sample()).bytes).object();
    // As with the transistor, the fields unknown to version 1 are removed first, so that the diode
    // is what gets tested.
    old.remove(QStringLiteral("steps"));
    old.remove(QStringLiteral("separator"));
    old.insert(QStringLiteral("version"), 1);
    old.insert(QStringLiteral("baseDiode"), true);
    EXPECT_TRUE(fromJson(QJsonDocument(old).toJson(), kSchemas).design->baseDiode);

    // No conversion takes place: 1, the text "true" and null are refused, though each could be
    // read as yes or no by a more lenient reader.
    for (const QJsonValue &bad : {QJsonValue(1), QJsonValue(QStringLiteral("true")), QJsonValue(QJsonValue::Null)}) {
        QJsonObject root = QJsonDocument::fromJson(bytes).object();
        root.insert(QStringLiteral("baseDiode"), bad);
        EXPECT_EQ(fromJson(QJsonDocument(root).toJson(), kSchemas).error,
                  QStringLiteral("поле «baseDiode» должно быть true или false"));
    }
}

// The parts list's choices make a version 4 file and come back as they were;
// a design without them stays version 3; broken choices are refused.
TEST(DesignFile, PartChoices)
{
    Design d = sample();
    // A series for the resistors, none for the second choice, and two values chosen by name. In
    // the file the values are texts in ohms and farads, "27000" and "6.2e-10", and the
    // replacements below look for exactly these.
    d.parts = PartChoices{QStringLiteral("E48"), QString(), {{QStringLiteral("C1"), 6.2e-10}, {QStringLiteral("Rb"), 27e3}}}; // by name, as written
    const Written written = toJson(d);
    ASSERT_TRUE(written.error.isEmpty());
    // The version follows from the content: the same design without choices gives 3, as checked a
    // few lines below.
    EXPECT_TRUE(written.bytes.contains("\"version\": 4"));
    const Read read = fromJson(written.bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, d);
    EXPECT_TRUE(toJson(sample()).bytes.contains("\"version\": 3"));

    const QByteArray good = written.bytes;
    // Works on a copy, because QByteArray::replace changes the array it is called on and each case
    // must start from the same good file.
    const auto with = [&](const char *from, const char *to) { return QByteArray(good).replace(from, to); };
    // A value passes two checks in turn: it must be a text with a positive finite number, then lie
    // within the range of its kind. So "0" and "-1" fail the first, while 5e-324 is positive and
    // fails the second. Messages use readable units: 1.5e8 ohms is shown as 150 MΩ, and 2.225e-308
    // F, multiplied by 1e12, as 2.225E-296 pF. A series that is not a text is reported with an
    // empty name.
    const struct {
        QByteArray bytes;
        const char *message;
    } broken[] = {
        {with("\"E48\"", "\"E7\""), "ряд номиналов «E7» неизвестен"},
        {with("\"E48\"", "48"), "ряд номиналов «» неизвестен"},
        {with("\"Rb\":", "\"Rx\":"), "в перечне элементов нет величины «Rx»"},
        // Only a part's value: not a stored value, the load, a transistor's figure or a box.
        {with("\"Rb\":", "\"Ek\":"), "в перечне элементов нет величины «Ek»"},
        {with("\"Rb\":", "\"Rn\":"), "в перечне элементов нет величины «Rn»"},
        {with("\"Rb\":", "\"h21e\":"), "в перечне элементов нет величины «h21e»"},
        {with("\"Rb\":", "\"Edit16\":"), "в перечне элементов нет величины «Edit16»"},
        {with("\"Rb\":", "\"\":"), "в перечне элементов нет величины «»"},
        {with("\"27000\"", "\"-1\""), "номинал «Rb» должен быть строкой с положительным числом"},
        // Within what a part of its kind can have.
        {with("\"27000\"", "\"0.05\""),
         "номинал «Rb» (0,05 Ом) невозможен: сопротивление резистора должно быть от 0,1 Ом до 100 МОм"},
        {with("\"27000\"", "\"5e-324\""),
         "номинал «Rb» (4,941E-324 Ом) невозможен: сопротивление резистора должно быть от 0,1 Ом до 100 МОм"},
        {with("\"27000\"", "\"1.5e8\""),
         "номинал «Rb» (150 МОм) невозможен: сопротивление резистора должно быть от 0,1 Ом до 100 МОм"},
        {with("\"6.2e-10\"", "\"2.2250738585072014e-308\""),
         "номинал «C1» (2,225E-296 пФ) невозможен: ёмкость конденсатора должна быть от 1 пФ до 10 Ф"},
        {with("\"6.2e-10\"", "\"11\""), "номинал «C1» (11 Ф) невозможен: ёмкость конденсатора должна быть от 1 пФ до 10 Ф"},
        {with("\"values\": {", "\"values\": 5, \"w\": {"), "поле «values» в «parts» должно быть объектом"},
        {with("\"27000\"", "\"0\""), "номинал «Rb» должен быть строкой с положительным числом"},
        {with("\"27000\"", "\"-0\""), "номинал «Rb» должен быть строкой с положительным числом"},
        {with("\"27000\"", "\"inf\""), "номинал «Rb» должен быть строкой с положительным числом"},
        {with("\"27000\"", "27000"), "номинал «Rb» должен быть строкой с положительным числом"},
        {with("\"resistors\"", "\"inductors\""), "неизвестное имя в поле «parts»: «inductors»"},
    };
    for (const auto &b : broken) {
        const Read r = fromJson(b.bytes, kSchemas);
        EXPECT_FALSE(r.design.has_value()) << b.message;
        // The message also serves as the name of the case, since this table has no separate one.
        EXPECT_EQ(r.error.toStdString(), b.message);
    }
    // The ends of each range are values a part can have.
    for (const auto &[from, to] : {std::pair{"\"27000\"", "\"0.1\""}, std::pair{"\"27000\"", "\"1e8\""},
                                   std::pair{"\"6.2e-10\"", "\"1e-12\""}, std::pair{"\"6.2e-10\"", "\"10\""}}) {
        // The limits are inclusive: 0.1 and 1e8 ohms for a resistor, 1e-12 F (1 pF) and 10 F for a
        // capacitor. A strict comparison in the reader would fail here.
        const Read r = fromJson(with(from, to), kSchemas);
        EXPECT_TRUE(r.design.has_value()) << to << ": " << r.error.toStdString();
    }
}

namespace {

// The sample with a last simulation and a last spread analysis kept.
Design sampleWithResults()
{
    // Built on sample(), so a test that loses both results can compare what is left with sample()
    // itself.
    Design d = sample();
    // In order: the key of the design the results belong to, the time in UTC, the values used, the
    // lines of text, the drawing, the largest voltages and the rms voltages. The drawing contains
    // a zero byte, so its length is given: 8 bytes in the first literal and 7 in the second make
    // 15. The literals stay apart because the d of "drawing" is a hexadecimal digit and would join
    // the escape before it.
    d.simulation = korvant::kept::Simulation{
        "Form2\n\n\npnp\nстандартные (E24, E12)\nC1=6.2000000000000003e-10\n",
        QDateTime(QDate(2026, 12, 18), QTime(2, 30, 5), Qt::UTC),
        QStringLiteral("свои значения: С1; остальные стандартные (E24, E12)"),
        {QStringLiteral("Соответствует расчёту. Температура 20 °C."), QStringLiteral("tи1: по расчёту 10 мкс, моделирование 9,9 мкс")},
        QByteArray("QPIC\x00\x0b\xff\x7f" "drawing", 15),
        {{QStringLiteral("C1"), 9.25}, {QStringLiteral("R1"), 0.1 + 0.2}},
        {{QStringLiteral("R1"), 0.7}}};
    // Its picture is empty, which is valid: a spread analysis may be kept with its text alone.
    d.spread = korvant::kept::Spread{"Form2\nother\n", QDateTime(QDate(2026, 12, 18), QTime(2, 41), Qt::UTC),
                                     QStringLiteral("рассчитанные"),
                                     {QStringLiteral("Монте-Карло, зерно 7: 20 прогонов.")}, QByteArray()};
    return d;
}

} // namespace

// The last simulation's and spread analysis's results make a version 5 file
// and come back as they were, bit for bit; a design without them is written
// as before, and so is one with only the older choices.
TEST(DesignFile, KeepsTheLastResults)
{
    const Design d = sampleWithResults();
    const Written written = toJson(d);
    ASSERT_TRUE(written.error.isEmpty()) << written.error.toStdString();
    // Kept results raise the version to 5, so a program that reads up to version 4 reports a newer
    // file instead of an unknown field.
    EXPECT_TRUE(written.bytes.contains("\"version\": 5"));
    // The time is written in UTC with a trailing Z and whole seconds, the one form the reader
    // accepts.
    EXPECT_TRUE(written.bytes.contains("\"made\": \"2026-12-18T02:30:05Z\""));
    const Read read = fromJson(written.bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    // A broken result does not make reading fail, so a design that opened is no proof by itself;
    // the list of dropped results must be empty too.
    EXPECT_TRUE(read.dropped.isEmpty());
    EXPECT_EQ(*read.design, d);
    EXPECT_EQ(read.design->simulation->diagram, d.simulation->diagram);
    // A voltage is kept as precisely as a stored value, down to the last bit of 0.1 + 0.2.
    EXPECT_EQ(bits(read.design->simulation->stresses.value(QStringLiteral("R1"))), bits(0.1 + 0.2));
    EXPECT_EQ(toJson(*read.design).bytes, written.bytes);

    // A time with a fraction of a second is kept to the second, so that it reads back as written.
    Design fine = d;
    // 700 ms would round up to the next second; the bytes stay the same because the fraction is
    // cut off.
    fine.simulation->made = fine.simulation->made.addMSecs(700);
    EXPECT_EQ(toJson(fine).bytes, written.bytes);

    // Each result alone, and the computed values chosen, are version 5 too; the older files stay as they were.
    Design one = sample();
    // The spread analysis without a simulation: each result is optional by itself, and either one
    // is enough for version 5.
    one.spread = d.spread;
    EXPECT_TRUE(toJson(one).bytes.contains("\"version\": 5"));
    EXPECT_EQ(*fromJson(toJson(one).bytes, kSchemas).design, one);
    Design computed = sample();
    // Nothing but the last flag is set. The part choices must still count as present and raise the
    // version, although there is no series and no value in them.
    computed.parts = PartChoices{{}, {}, {}, true};
    EXPECT_TRUE(toJson(computed).bytes.contains("\"version\": 5"));
    EXPECT_EQ(*fromJson(toJson(computed).bytes, kSchemas).design, computed);
    EXPECT_TRUE(toJson(sample()).bytes.contains("\"version\": 3"));
    // The name of an absent result does not appear at all, which keeps the file readable for
    // programs that know version 3.
    EXPECT_FALSE(toJson(sample()).bytes.contains("simulation"));

    // What only a version 5 file may hold refuses an older one: it cannot come from the program that wrote it.
    const QByteArray asVersion4 = QByteArray(written.bytes).replace("\"version\": 5", "\"version\": 4");
    // The field is refused by its name before its content matters. This is a fault of the whole
    // file, unlike a broken result in version 5, which is merely dropped.
    EXPECT_EQ(fromJson(asVersion4, kSchemas).error, QStringLiteral("неизвестное поле «simulation»"));
    const QByteArray computedAs4 = toJson(computed).bytes.replace("\"version\": 5", "\"version\": 4");
    // "parts" itself is known to version 4, so here the refusal concerns the single name inside
    // it.
    EXPECT_EQ(fromJson(computedAs4, kSchemas).error, QStringLiteral("неизвестное имя в поле «parts»: «computed»"));
    // The writer leaves the name out when the flag is off, as the version 4 files above show, so
    // `false` is a spelling it does not produce.
    const QByteArray notChosen = toJson(computed).bytes.replace("\"computed\": true", "\"computed\": false");
    EXPECT_EQ(fromJson(notChosen, kSchemas).error, QStringLiteral("поле «computed» в «parts» может быть только true"));

    // Never a file the reader would refuse for its size.
    Design huge = d;
    // Base64 turns 3 bytes into 4 characters, so three quarters of the limit already fill it:
    // 12582912 bytes become 16777216 characters, exactly 16 MiB. The rest of the design then goes
    // over.
    huge.simulation->diagram = "QPIC" + QByteArray(kMaxFileSize * 3 / 4, 'x');
    EXPECT_EQ(toJson(huge).error, QStringLiteral("проект вместе с результатами больше 16 МиБ"));
    // Leaves 12578916 bytes, or 16771888 characters of base64, so 5328 bytes remain for everything
    // else in the file. If the sample design grows beyond that, this number has to grow with it.
    huge.simulation->diagram.chop(4000);
    const Written largest = toJson(huge);
    ASSERT_TRUE(largest.error.isEmpty()) << largest.error.toStdString();
    // A file just under the limit must also pass the reader, so both sides measure the size alike.
    EXPECT_EQ(*fromJson(largest.bytes, kSchemas).design, huge);

    Design infinite = d;
    // One infinite voltage stops the writing of the whole design; the message names the element so
    // that it can be found.
    infinite.simulation->stresses.insert(QStringLiteral("C2"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(toJson(infinite).error, QStringLiteral("напряжение элемента «C2» не конечное число"));
}

// A result that cannot be read costs only itself: the design opens without it,
// the other result stays, and the reason names which and why.
TEST(DesignFile, DropsBrokenResults)
{
    // Held as a JSON tree, from which each case takes its own copy.
    const QJsonObject good = QJsonDocument::fromJson(toJson(sampleWithResults()).bytes).object();
    // Three kinds of change in one result: a null key replaces the result itself, an undefined
    // value removes the member, and any other value sets it.
    const auto with = [&](const char *result, const char *key, const QJsonValue &value) {
        QJsonObject root = good;
        // toObject() returns a copy, so changes to it do not reach the root until it is inserted
        // again below.
        QJsonObject member = root.value(QLatin1StringView(result)).toObject();
        if (key == nullptr)
            root.insert(QLatin1StringView(result), value);
        else if (value.isUndefined())
            member.remove(QLatin1StringView(key));
        else
            member.insert(QLatin1StringView(key), value);
        // Skipped for a null key, where this insertion would put the old member back over the
        // replacement.
        if (key != nullptr)
            root.insert(QLatin1StringView(result), member);
        return QJsonDocument(root).toJson();
    };
    QJsonArray tooMany;
    // The loop runs up to and including the limit, which makes one line too many: 201 where the
    // message allows 200.
    for (qsizetype i = 0; i <= kMaxKeptLines; ++i)
        tooMany.append(QStringLiteral("строка"));
    // Each case breaks one result and leaves the other whole. The limits are tried from just
    // outside: a key, a line and a number of lines, each one above its maximum. Times are refused
    // when they are local, have milliseconds or name a day that does not exist, even where their
    // meaning is clear, because writing them again would give other bytes.
    const struct {
        const char *name;
        QByteArray bytes;
        // Just the reason, without the words about which result it concerns; those are put around
        // it in the loop.
        const char *dropped;
    } cases[] = {
        {"not an object", with("simulation", nullptr, 5), "поле «simulation»: ожидался объект"},
        {"a member missing", with("simulation", "lines", QJsonValue::Undefined), "поле «simulation»: нет поля «lines»"},
        {"a member more", with("simulation", "colour", 1), "поле «simulation»: неизвестное поле «colour»"},
        {"no design key", with("simulation", "design", ""), "нет ключа схемы, к которой они относятся"},
        {"key not text", with("simulation", "design", 5), "нет ключа схемы, к которой они относятся"},
        {"key too long", with("simulation", "design", QString(kMaxKeyLength + 1, u'k')),
         "нет ключа схемы, к которой они относятся"},
        {"time in words", with("simulation", "made", "вчера"), "время «made» должно быть записано как 2026-01-31T12:00:00Z"},
        {"local time", with("simulation", "made", "2026-12-18T05:30:05+03:00"),
         "время «made» должно быть записано как 2026-01-31T12:00:00Z"},
        {"time with milliseconds", with("simulation", "made", "2026-12-18T02:30:05.250Z"),
         "время «made» должно быть записано как 2026-01-31T12:00:00Z"},
        {"no such day", with("simulation", "made", "2026-02-30T02:30:05Z"),
         "время «made» должно быть записано как 2026-01-31T12:00:00Z"},
        {"values not text", with("simulation", "values", QJsonArray{}),
         "поле «values» должно быть строкой не длиннее 4000 знаков"},
        {"no lines", with("simulation", "lines", QJsonArray{}), "поле «lines» должно быть массивом из 1…200 строк"},
        {"too many lines", with("simulation", "lines", tooMany), "поле «lines» должно быть массивом из 1…200 строк"},
        {"a line not text", with("simulation", "lines", QJsonArray{1}),
         "строка в «lines» должна быть строкой не длиннее 4000 знаков"},
        {"a line too long", with("simulation", "lines", QJsonArray{QString(kMaxKeptLineLength + 1, u'ж')}),
         "строка в «lines» должна быть строкой не длиннее 4000 знаков"},
        {"diagram not base64", with("simulation", "diagram", "QPIC!!"), "рисунок «diagram» повреждён"},
        {"diagram not a drawing", with("simulation", "diagram", QString::fromLatin1(QByteArray("GIF89a").toBase64())),
         "рисунок «diagram» повреждён"},
        {"diagram beyond ASCII", with("simulation", "diagram", QStringLiteral("UVBJQ\u0430==")), "рисунок «diagram» повреждён"},
        {"diagram not text", with("simulation", "diagram", QJsonValue::Null), "рисунок «diagram» повреждён"},
        {"stresses not an object", with("simulation", "stresses", QJsonArray{}),
         "поле «stresses» должно быть объектом не больше чем с 200 именами"},
        {"a negative voltage", with("simulation", "stresses", QJsonObject{{"C1", "-1"}}),
         "напряжение элемента «C1» записано неверно"},
        {"an infinite voltage", with("simulation", "stresses", QJsonObject{{"C1", "inf"}}),
         "напряжение элемента «C1» записано неверно"},
        {"a voltage as a number", with("simulation", "stresses", QJsonObject{{"C1", 9.25}}),
         "напряжение элемента «C1» записано неверно"},
        {"a nameless element", with("simulation", "stresses", QJsonObject{{"", "1"}}),
         "напряжение элемента «» записано неверно"},
        {"a negative rms voltage", with("simulation", "rms", QJsonObject{{"R1", "-0.5"}}),
         "напряжение элемента «R1» записано неверно"},
        {"rms not an object", with("simulation", "rms", "1"), "поле «rms» должно быть объектом не больше чем с 200 именами"},
        {"spread picture broken", with("spread", "picture", "%%%"), "рисунок «picture» повреждён"},
        {"spread without a time", with("spread", "made", QJsonValue::Undefined), "поле «spread»: нет поля «made»"},
    };
    for (const auto &c : cases) {
        const Read read = fromJson(c.bytes, kSchemas);
        ASSERT_TRUE(read.design.has_value()) << c.name << ": " << read.error.toStdString();
        // A dropped result is reported in `dropped` and not as an error, so a caller that looks at
        // `error` alone would not learn of it.
        EXPECT_TRUE(read.error.isEmpty()) << c.name;
        // The name of the case tells which result it breaks. A new case for the spread analysis
        // must begin with "spread", and one for the simulation must not.
        const bool spread = QByteArray(c.name).startsWith("spread");
        // If the spread analysis is the broken one, the simulation must be there, and the next
        // line expects the reverse for the spread.
        EXPECT_EQ(read.design->simulation.has_value(), spread) << c.name;
        EXPECT_EQ(read.design->spread.has_value(), !spread) << c.name;
        // Fatal, since the first entry is read below. Exactly one entry also shows that the intact
        // result caused no complaint.
        ASSERT_EQ(read.dropped.size(), 1) << c.name;
        // The full sentence the user gets: the kind of result, then the reason from the table in
        // brackets.
        const std::string said = (spread ? QStringLiteral("результаты анализа разброса (%1)")
                                         : QStringLiteral("результаты моделирования (%1)"))
                                     .arg(QString::fromUtf8(c.dropped))
                                     .toStdString();
        EXPECT_EQ(read.dropped[0].toStdString(), said) << c.name;
        // The rest of the design as written.
        Design rest = sampleWithResults();
        // The expected design loses just the broken result, so the comparison also covers the
        // inputs, the runs and the other result.
        if (spread)
            rest.spread.reset();
        else
            rest.simulation.reset();
        EXPECT_EQ(*read.design, rest) << c.name;
    }
    // A file from before the rms voltages were kept: the largest ones still rate the parts.
    const Read older = fromJson(with("simulation", "rms", QJsonValue::Undefined), kSchemas);
    // "rms" may be absent, while a simulation without "lines" is dropped in the table above. A
    // reader that demanded every member would lose the results in older files.
    ASSERT_TRUE(older.design && older.design->simulation) << older.error.toStdString();
    EXPECT_TRUE(older.dropped.isEmpty());
    // The absent voltages come back as an empty map, not as a copy of the largest ones.
    EXPECT_TRUE(older.design->simulation->rms.isEmpty());
    EXPECT_EQ(older.design->simulation->stresses, sampleWithResults().simulation->stresses);

    // Both broken: both said, the design still opens.
    QJsonObject root = good;
    // Null counts as a broken result and not as an absent one, so it is reported.
    root.insert(QStringLiteral("simulation"), QJsonValue::Null);
    root.insert(QStringLiteral("spread"), QJsonArray{});
    const Read both = fromJson(QJsonDocument(root).toJson(), kSchemas);
    ASSERT_TRUE(both.design.has_value());
    EXPECT_EQ(both.dropped.size(), 2);
    // With both results gone nothing else distinguishes the design from the plain sample.
    EXPECT_EQ(*both.design, sample());
}

// A design of another calculator is read against that calculator's names.
TEST(DesignFile, ReadsAnyKnownWindow)
{
    // The text has 32767 characters, exactly the limit of Edit21, so the limit is inclusive. The
    // list of runs is empty but present, which differs from having none, and the comparison below
    // requires that it comes back the same way.
    const Design other{QStringLiteral("Form5"), {{QStringLiteral("Edit21"), QString(32767, u'7')}}, {},
                       {{QStringLiteral("Ek"), 12.0}}, u'.', QList<StepRun>{}, {}, std::nullopt, std::nullopt, std::nullopt};
    // All schemas are passed each time; the window named in the file selects the one whose names
    // apply.
    const Read read = fromJson(toJson(other).bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, other);
}

// Tests that need real files. gtest makes a new fixture object for each test, so each one gets its
// own empty folder, and names such as a.korvant can be reused without the tests affecting each
// other.
class DesignFileOnDisk : public ::testing::Test {
protected:
    // The names are taken as UTF-8. A name with other bytes cannot go through here, which is why
    // NamesNotInUtf8 builds its paths by hand.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // An unreadable file gives a marker text instead of an empty array, so that a lost file is not
    // mistaken for one emptied by a failed save.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Returns void because the ASSERT macros leave the function with a plain return. A failure
    // here ends this helper and marks the test as failed, but the test itself goes on.
    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The folder holds exactly these names (no temporary file left behind).
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    // Deletes the folder and its contents when the fixture is destroyed, so the folder must be
    // writable again by then.
    QTemporaryDir dir;
};

TEST_F(DesignFileOnDisk, SavesAndReads)
{
    // An empty text means success; any other is the message for the user.
    ASSERT_EQ(writeFile(path("a.korvant"), sample()), QString());
    const Read read = readFile(path("a.korvant"), kSchemas);
    ASSERT_TRUE(read.design.has_value());
    EXPECT_EQ(*read.design, sample());
    // The file holds exactly what toJson returns, with nothing added or converted on the way to
    // the disk.
    EXPECT_EQ(contents(path("a.korvant")), toJson(sample()).bytes);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.korvant")});
}

TEST_F(DesignFileOnDisk, RefusesWhatCannotBeRead)
{
    EXPECT_EQ(readFile(path("missing.korvant"), kSchemas).error, QStringLiteral("файл не найден"));
    EXPECT_EQ(readFile(dir.path(), kSchemas).error, QStringLiteral("это папка, а не файл"));
    // Over 16 MiB, even when valid JSON.
    QByteArray big = toJson(sample()).bytes;
    // The spaces go in after the opening brace, where JSON allows them, so size is the one thing
    // wrong with this file.
    big.insert(1, QByteArray(kMaxFileSize, ' '));
    put(path("big.korvant"), big);
    EXPECT_EQ(readFile(path("big.korvant"), kSchemas).error, QStringLiteral("файл больше 16 МиБ"));
    // Nothing but a regular file is read: a device that never ends, a FIFO
    // that would wait for a writer for ever, or a link to one of them.
    const QString notRegular = QStringLiteral("это не обычный файл, а устройство, канал или сокет");
    // The kind of file must be settled before reading starts; its size is no help, since a device
    // of this sort reports none.
    EXPECT_EQ(readFile(QStringLiteral("/dev/zero"), kSchemas).error, notRegular);
    // The name goes through encodeName because mkfifo takes the bytes of the file system and not a
    // QString.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo.korvant")).constData(), 0600), 0);
    EXPECT_EQ(readFile(path("fifo.korvant"), kSchemas).error, notRegular);
    ASSERT_TRUE(QFile::link(path("fifo.korvant"), path("to-fifo.korvant")));
    EXPECT_EQ(readFile(path("to-fifo.korvant"), kSchemas).error, notRegular);
    // Links that lead nowhere say so.
    ASSERT_TRUE(QFile::link(path("loop-a"), path("loop-b")) && QFile::link(path("loop-b"), path("loop-a")));
    // Told apart from a file that is not there, because such a link exists and can be seen in the
    // folder.
    EXPECT_EQ(readFile(path("loop-a"), kSchemas).error, QStringLiteral("символические ссылки образуют петлю"));
    // The link is made to a name that has never existed; the message speaks of the link's target,
    // not of the link.
    ASSERT_TRUE(QFile::link(path("gone.korvant"), path("dangling.korvant")));
    EXPECT_EQ(readFile(path("dangling.korvant"), kSchemas).error,
              QStringLiteral("символическая ссылка ведёт к файлу, которого нет"));
    if (geteuid() != 0) { // root reads whatever the permissions say
        put(path("locked.korvant"), toJson(sample()).bytes);
        // Leaves the owner the right to write but not to read, so the file is found and is a
        // regular one, yet opening it fails.
        QFile::setPermissions(path("locked.korvant"), QFileDevice::WriteOwner);
        EXPECT_TRUE(readFile(path("locked.korvant"), kSchemas).error.startsWith(QStringLiteral("файл не читается: ")));
    }
}

// Qt shows the bytes of a name that are not UTF-8 as U+FFFD: such a name still
// leads to its file, in any part of the path, unless two entries show alike.
TEST_F(DesignFileOnDisk, NamesNotInUtf8)
{
    // The path of the folder as raw bytes, to which the tests below append names that a QString
    // could not carry unchanged.
    const QByteArray folder = QFile::encodeName(dir.path()), bytes = toJson(sample()).bytes;
    // Writes through the C library, because Qt would encode the name and could not produce a byte
    // such as 0xFF on its own.
    const auto putNative = [&](const QByteArray &name) {
        std::FILE *f = std::fopen((folder + name).constData(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
        // Closing writes out what is still buffered, so a failed write may show up only here.
        ASSERT_EQ(std::fclose(f), 0);
    };
    // The name as the program sees it, for instance from a file dialog: bytes that are not UTF-8
    // have become U+FFFD, and which bytes they were can no longer be told from it.
    const auto shown = [&](const QByteArray &name) { return QFile::decodeName(folder + name); };
    // Set up before the first file is made, so that it also runs when an ASSERT leaves the test
    // early. It is destroyed before the fixture's folder, which can then remove the rest.
    const auto remove = qScopeGuard([&] { // Qt's own removal cannot reach them
        // The files go first, as rmdir removes only an empty folder. The file named with U+FFFD
        // itself is not listed, since its name is valid UTF-8 and Qt can delete it.
        for (const char *name : {"/\xe9t\xe9/\xff\xfe.korvant", "/\xff.korvant", "/\xfe.korvant", "/d/\xff.korvant"})
            ::unlink((folder + name).constData());
        ::rmdir((folder + "/\xe9t\xe9").constData());
    });
    ASSERT_EQ(::mkdir((folder + "/\xe9t\xe9").constData(), 0700), 0); // Latin-1
    // Both the folder and the file have such names, so the search has to match every part of the
    // path and not just the last one.
    putNative("/\xe9t\xe9/\xff\xfe.korvant");
    // This name and the next differ in one byte, yet both are shown as U+FFFD followed by
    // .korvant. That makes the pair ambiguous.
    putNative("/\xff.korvant");
    putNative("/\xfe.korvant");
    ASSERT_EQ(::mkdir((folder + "/d").constData(), 0700), 0);
    putNative("/d/\xef\xbf\xbd.korvant"); // U+FFFD in UTF-8: its own name
    // Written under a plain name first and renamed afterwards, because put() cannot create the
    // final one. Its content "{}" is not a valid design, which shows later which of the two files
    // was opened.
    put(path("d/x.korvant"), "{}");
    ASSERT_EQ(::rename((folder + "/d/x.korvant").constData(), (folder + "/d/\xff.korvant").constData()), 0);

    const Read read = readFile(shown("/\xe9t\xe9/\xff\xfe.korvant"), kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, sample());
    // The real bytes are recovered by comparing how the entries of each folder are shown.
    EXPECT_EQ(korvant::nativeName(shown("/\xe9t\xe9/\xff\xfe.korvant")), folder + "/\xe9t\xe9/\xff\xfe.korvant");
    // Two files fit the shown name, and picking either could open the wrong design, so the reader
    // refuses and asks for a new name.
    EXPECT_EQ(readFile(shown("/\xff.korvant"), kSchemas).error,
              QStringLiteral("имя файла не в кодировке UTF-8, и так же показывается имя другого файла этой папки: "
                             "переименуйте файл"));
    // No entry is shown this way, so the search ends with the ordinary message.
    EXPECT_EQ(readFile(shown("/\xfd-none.korvant"), kSchemas).error, QStringLiteral("файл не найден"));
    // Two entries are shown alike here as well, but one of them really has this name in UTF-8 and
    // wins without a search. Had the neighbour been opened, its "{}" would have given no design.
    EXPECT_TRUE(readFile(shown("/d/\xff.korvant"), kSchemas).design.has_value()); // the name as written first
}

// A save that fails leaves the old file as it was and no temporary file.
TEST_F(DesignFileOnDisk, FailedSaveKeepsTheOldFile)
{
    // Content that no save could produce, so that any change to the file is seen at the end.
    put(path("a.korvant"), "old design");
    // A regular file that is used below as if it were a folder.
    put(path("file"), "not a folder");

    // A folder that does not exist is reported and not created.
    EXPECT_EQ(writeFile(path("missing/a.korvant"), sample()),
              QStringLiteral("папки «%1» нет").arg(QDir::toNativeSeparators(path("missing"))));
    EXPECT_EQ(writeFile(path("file/a.korvant"), sample()),
              QStringLiteral("«%1» не папка").arg(QDir::toNativeSeparators(path("file"))));
    EXPECT_EQ(writeFile(dir.path(), sample()), QStringLiteral("это папка, а не файл"));

    // A full disk: the file system takes no more than 100 bytes per file (root too).
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Writing beyond this limit also raises SIGXFSZ, which ends the process by default. With the
    // signal ignored above, the write fails with an error, as it would on a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered; a process without privileges may raise it again up to the
    // hard one, so it can be restored below.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are stored and checked later: while the limit holds, it applies to every file
    // the process writes, including a log that the test output may be sent to.
    const QString full = writeFile(path("a.korvant"), sample());
    const QString fullNew = writeFile(path("new.korvant"), sample());
    // Restored before any check, so that a failure cannot leave the limit in force for the tests
    // that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // The message says that the old file is unchanged, which the last lines of this test confirm.
    // The text after the colon is not fixed here.
    EXPECT_TRUE(full.startsWith(QStringLiteral("файл не записан, прежний файл не изменён: "))) << full.toStdString();
    EXPECT_TRUE(fullNew.startsWith(QStringLiteral("файл не записан: "))) << fullNew.toStdString(); // there was none

    if (geteuid() != 0) { // a read-only folder stops only users other than root
        // Reading and entering the folder remain possible, so the old file is still found. What
        // fails is creating a new file beside it, which an atomic save needs before it can replace
        // anything.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString readOnly = writeFile(path("a.korvant"), sample());
        // Given back at once, otherwise the temporary folder could not be emptied at the end of
        // the test.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(readOnly.startsWith(QStringLiteral("не удаётся создать файл в папке"))) << readOnly.toStdString();
    }
    // Checked once after all the failures, so it covers each way of failing above.
    EXPECT_EQ(contents(path("a.korvant")), QByteArray("old design"));
    // Neither new.korvant nor a temporary file is left, so a failed save also cleans up what it
    // had begun.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.korvant"), QStringLiteral("file")}));
}

// Only a regular file is replaced; a link to one is followed and stays a link.
TEST_F(DesignFileOnDisk, SavesOnlyOverRegularFiles)
{
    // Renaming a finished file over a FIFO would succeed and destroy it, so the kind of the target
    // has to be checked before anything is written.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("fifo"), path("to-fifo")));
    for (const char *name : {"fifo", "to-fifo"})
        EXPECT_EQ(writeFile(path(name), sample()),
                  QStringLiteral("это не обычный файл, а устройство, канал или сокет; сохранить можно только в обычный файл"))
            << name;
    // The FIFO is still there and has not been turned into a regular file.
    EXPECT_TRUE(QFileInfo(path("fifo")).exists() && !QFileInfo(path("fifo")).isFile());

    put(path("real.korvant"), "old design");
    ASSERT_TRUE(QFile::link(path("real.korvant"), path("link.korvant")));
    // A rename onto the link's own path would replace the link and leave real.korvant with the old
    // text. The link has to be followed first, and the target replaced.
    ASSERT_EQ(writeFile(path("link.korvant"), sample()), QString());
    EXPECT_TRUE(QFileInfo(path("link.korvant")).isSymLink());
    EXPECT_EQ(contents(path("real.korvant")), toJson(sample()).bytes);

    ASSERT_TRUE(QFile::link(path("loop-a"), path("loop-b")) && QFile::link(path("loop-b"), path("loop-a")));
    // There is no target to save to, and the message is the same as when reading.
    EXPECT_EQ(writeFile(path("loop-a"), sample()), QStringLiteral("символические ссылки образуют петлю"));
}

// A design moved between regional settings: numbers typed in boxes and the
// separators inside shown results follow; other texts stay as they were.
TEST(DesignFileSeparator, ConvertsNumbersOnly)
{
    // A stand-in for number entry: digits, one separator, an exponent.
    const auto isNumber = [](const QString &text, QChar sep) {
        // A template and not a finished pattern: %1 is where the separator goes. Digits are
        // optional on both sides of it, so ",5" is accepted.
        static const QRegularExpression re(QStringLiteral("^ *-?[0-9]*(%1[0-9]*)?([eE][-+]?[0-9]+)? *$"));
        // The separator is escaped because a bare point would match any character. The pattern
        // also matches an empty text or a lone separator, so a digit is required in addition.
        return QRegularExpression(re.pattern().arg(QRegularExpression::escape(QString(sep)))).match(text).hasMatch()
               && text.contains(QRegularExpression(QStringLiteral("[0-9]")));
    };
    // A box is converted when its whole text is a number. "1,2,3" has two separators and "abc,d"
    // has letters, so both stay as typed.
    const struct {
        QString typed, moved;
    } boxes[] = {
        {"10,5", "10.5"}, {" 1,5e3 ", " 1.5e3 "}, {",5", ".5"}, {"12", "12"}, {"", ""},
        {"1,2,3", "1,2,3"}, {"abc,d", "abc,d"},
    };
    // In shown results the separator is changed where it stands between digits, which may happen
    // twice in one text, as in the range 11,5...12,25. The comma in a sentence is followed by a
    // space and stays.
    const struct {
        QString shown, moved;
    } results[] = {
        {"0,866025403784439 A", "0.866025403784439 A"}, {"11,5...12,25 В", "11.5...12.25 В"}, {"2 МГц", "2 МГц"},
        {"да, насыщены", "да, насыщены"},
    };
    Design d{QStringLiteral("Form2"), {}, {}, {}, u',', QList<StepRun>{{QStringLiteral("Button1"), {}, {}, {}, false}}, {}, std::nullopt, std::nullopt, std::nullopt};
    for (const auto &b : boxes) {
        d.inputs.append({QStringLiteral("Edit"), b.typed});
        // The boxes recorded with a step must follow the inputs; otherwise the step would seem to
        // have been run with other texts than those now in the boxes.
        d.runs->front().boxes.append({QStringLiteral("Edit"), b.typed}); // as the step read them
    }
    for (const auto &r : results)
        d.results.append({QStringLiteral("Label"), r.shown});
    // The kept results' lines as the results.
    d.simulation = korvant::kept::Simulation{"key", {}, QStringLiteral("стандартные (E24, E12)"),
                                             {QStringLiteral("tи: по расчёту 10,5 мкс, моделирование 9,87 мкс"),
                                              QStringLiteral("значения: С1, С2; E24, E12")}, {}, {}, {}};
    // The spread analysis has its own lines and follows the same rule.
    d.spread = korvant::kept::Spread{"key", {}, {}, {QStringLiteral("Выход годных: 97,5 %")}, {}};
    Design there = d;
    // Counts changed texts, not separators: three boxes, two results, one line of the simulation
    // and one of the spread make 7. The simulation's line counts once though two numbers in it
    // change, and the three boxes changed in the run are not counted.
    EXPECT_EQ(convertSeparator(there, u'.', isNumber), 7);
    EXPECT_EQ(there.simulation->lines,
              QStringList({QStringLiteral("tи: по расчёту 10.5 мкс, моделирование 9.87 мкс"), QStringLiteral("значения: С1, С2; E24, E12")}));
    EXPECT_EQ(there.spread->lines, QStringList{QStringLiteral("Выход годных: 97.5 %")});
    // The design must also record its new separator, since this tells the next conversion what to
    // look for.
    EXPECT_EQ(there.decimal, u'.');
    // The lists are in the order of the table, so the index joins each text to its expected form;
    // the inputs and the run's boxes must agree.
    for (qsizetype i = 0; i < std::ssize(boxes); ++i) {
        EXPECT_EQ(there.inputs[i].second, boxes[i].moved) << i;
        EXPECT_EQ(there.runs->front().boxes[i].second, boxes[i].moved) << i;
    }
    for (qsizetype i = 0; i < std::ssize(results); ++i)
        EXPECT_EQ(there.results[i].second, results[i].moved) << i;

    // And back: the round trip gives the texts typed.
    Design back = there;
    convertSeparator(back, u',', isNumber);
    // Holds for the whole design, including the texts that were left alone: a comma that was not
    // part of a number is not turned into a point on the way there, so it cannot be confused on
    // the way back.
    EXPECT_EQ(back, d);
    // The same separator, or one not known (a version 1 file), changes nothing.
    Design same = d;
    EXPECT_EQ(convertSeparator(same, u',', isNumber), 0);
    Design unknown = d;
    // A null character stands for a separator that is not known. There is then no telling which
    // sign in a text is the decimal one, so nothing may be changed.
    unknown.decimal = QChar();
    EXPECT_EQ(convertSeparator(unknown, u'.', isNumber), 0);
    EXPECT_EQ(unknown.inputs, d.inputs);
}
