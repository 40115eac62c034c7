// Design files without windows: bit-exact stored values, the checks of the
// reader, and atomic saving.
#include "designfile/designfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace korvant::designfile;

namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

const Schema kSchemas[] = {
    {QStringLiteral("Form2"), {{QStringLiteral("Edit1"), 10}, {QStringLiteral("Edit2"), 10}},
     {QStringLiteral("Label10")}, {QStringLiteral("T"), QStringLiteral("Q")}},
    {QStringLiteral("Form5"), {{QStringLiteral("Edit21"), 32767}}, {}, {QStringLiteral("Ek")}},
};

Design sample()
{
    return {QStringLiteral("Form2"),
            {{QStringLiteral("Edit1"), QStringLiteral(" 1,5e3 ")}, {QStringLiteral("Edit2"), QString()}},
            {{QStringLiteral("Label10"), QStringLiteral("0,866025403784439 A")}},
            {{QStringLiteral("T"), -0.0}, {QStringLiteral("Q"), 0.1 + 0.2}}};
}

// A valid file of Form2 with one part replaced.
QByteArray sampleWith(const QString &from, const QString &to)
{
    QString text = QString::fromUtf8(toJson(sample()).bytes);
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    return text.replace(from, to).toUtf8();
}

} // namespace

// Every finite double comes back with the same bits, from its shortest decimal.
TEST(DesignFileDouble, RoundTripsBitExact)
{
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, DBL_MAX, -DBL_MAX, DBL_MIN,
                             std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                             std::nextafter(DBL_MIN, 0.0), 5.952380952380953e-10, 123456789012345678.0,
                             std::nextafter(1.0, 2.0), 9007199254740993.0, 1e23, 2e+06};
    for (double v : values) {
        const auto text = formatDouble(v);
        ASSERT_TRUE(text.has_value());
        const auto back = parseDouble(*text);
        ASSERT_TRUE(back.has_value()) << text->toStdString();
        EXPECT_EQ(bits(*back), bits(v)) << text->toStdString();
    }
    EXPECT_EQ(*formatDouble(-0.0), QStringLiteral("-0"));
    EXPECT_EQ(*formatDouble(std::numeric_limits<double>::denorm_min()), QStringLiteral("5e-324"));
    EXPECT_EQ(*formatDouble(0.1 + 0.2), QStringLiteral("0.30000000000000004")); // 17 digits needed
    EXPECT_EQ(*formatDouble(DBL_MAX), QStringLiteral("1.7976931348623157e+308"));
}

TEST(DesignFileDouble, RefusesWhatIsNotAFiniteDecimal)
{
    for (const char *text : {"", "inf", "-inf", "nan", "infinity", "1e400", "-1e400", "1e-400", " 1", "1 ", "+1",
                             "0x1p3", "1,5", "1e", "--1", "1.2.3", "١"})
        EXPECT_FALSE(parseDouble(QString::fromUtf8(text)).has_value()) << text;
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(formatDouble(v).has_value());
        Design d = sample();
        d.stored[1].second = v;
        EXPECT_EQ(toJson(d).error, QStringLiteral("сохранённое значение «Q» не конечное число"));
    }
}

// Writing what was read gives the same bytes; reading gives the design in its window's order.
TEST(DesignFile, ReadsBackWhatItWrote)
{
    const Written first = toJson(sample());
    ASSERT_TRUE(first.error.isEmpty());
    const Read read = fromJson(first.bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, sample());
    EXPECT_EQ(bits(read.design->stored[0].second), bits(-0.0));
    EXPECT_EQ(toJson(*read.design).bytes, first.bytes);
    EXPECT_TRUE(first.bytes.startsWith("{\n    \"format\": \"korvant-design\",\n")); // what the MIME magic looks for
}

// Any text a box may hold comes back as it was: quotes, backslashes, control
// characters, NUL, a lone surrogate.
TEST(DesignFile, KeepsEveryTextExactly)
{
    Design d = sample();
    const char16_t odd[] = {u'"', u'\\', u'\n', u'\t', 0, 0xD800, u'я', 0xDFFF, u'\u2028'};
    d.inputs[0].second = QString::fromUtf16(odd, std::size(odd));
    d.results[0].second = QStringLiteral("\x01\x1f}{][");
    const Read read = fromJson(toJson(d).bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, d);
}

// Each fault of a file gives its own message and no design.
TEST(DesignFile, RefusesBrokenFiles)
{
    const struct {
        const char *name;
        QByteArray bytes;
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
        {"newer version", sampleWith(QStringLiteral("\"version\": 1"), QStringLiteral("\"version\": 2")),
         "файл записан более новой версией Korvant: версия формата 2, эта программа читает версию 1"},
        {"version text", sampleWith(QStringLiteral("\"version\": 1"), QStringLiteral("\"version\": \"1\"")),
         "неверная версия формата"},
        {"version 1.5", sampleWith(QStringLiteral("\"version\": 1"), QStringLiteral("\"version\": 1.5")),
         "неверная версия формата"},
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
        EXPECT_FALSE(read.design.has_value()) << c.name;
        EXPECT_EQ(read.error.toStdString(), c.message) << c.name;
    }
}

// A design of another calculator is read against that calculator's names.
TEST(DesignFile, ReadsAnyKnownWindow)
{
    const Design other{QStringLiteral("Form5"), {{QStringLiteral("Edit21"), QString(32767, u'7')}}, {},
                       {{QStringLiteral("Ek"), 12.0}}};
    const Read read = fromJson(toJson(other).bytes, kSchemas);
    ASSERT_TRUE(read.design.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.design, other);
}

class DesignFileOnDisk : public ::testing::Test {
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The folder holds exactly these names (no temporary file left behind).
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    QTemporaryDir dir;
};

TEST_F(DesignFileOnDisk, SavesAndReads)
{
    ASSERT_EQ(writeFile(path("a.korvant"), sample()), QString());
    const Read read = readFile(path("a.korvant"), kSchemas);
    ASSERT_TRUE(read.design.has_value());
    EXPECT_EQ(*read.design, sample());
    EXPECT_EQ(contents(path("a.korvant")), toJson(sample()).bytes);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.korvant")});
}

TEST_F(DesignFileOnDisk, RefusesWhatCannotBeRead)
{
    EXPECT_EQ(readFile(path("missing.korvant"), kSchemas).error, QStringLiteral("файл не найден"));
    EXPECT_EQ(readFile(dir.path(), kSchemas).error, QStringLiteral("это папка, а не файл"));
    // Over 1 MiB, even when valid JSON.
    QByteArray big = toJson(sample()).bytes;
    big.insert(1, QByteArray(kMaxFileSize, ' '));
    put(path("big.korvant"), big);
    EXPECT_EQ(readFile(path("big.korvant"), kSchemas).error, QStringLiteral("файл больше 1 МиБ"));
    // A device that claims no size but never ends.
    EXPECT_EQ(readFile(QStringLiteral("/dev/zero"), kSchemas).error, QStringLiteral("файл больше 1 МиБ"));
    if (geteuid() != 0) { // root reads whatever the permissions say
        put(path("locked.korvant"), toJson(sample()).bytes);
        QFile::setPermissions(path("locked.korvant"), QFileDevice::WriteOwner);
        EXPECT_TRUE(readFile(path("locked.korvant"), kSchemas).error.startsWith(QStringLiteral("файл не читается: ")));
    }
}

// A save that fails leaves the old file as it was and no temporary file.
TEST_F(DesignFileOnDisk, FailedSaveKeepsTheOldFile)
{
    put(path("a.korvant"), "old design");
    put(path("file"), "not a folder");

    EXPECT_EQ(writeFile(path("missing/a.korvant"), sample()),
              QStringLiteral("папки «%1» нет").arg(QDir::toNativeSeparators(path("missing"))));
    EXPECT_EQ(writeFile(path("file/a.korvant"), sample()),
              QStringLiteral("«%1» не папка").arg(QDir::toNativeSeparators(path("file"))));
    EXPECT_EQ(writeFile(dir.path(), sample()), QStringLiteral("это папка, а не файл"));

    // A full disk: the file system takes no more than 100 bytes per file (root too).
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString full = writeFile(path("a.korvant"), sample());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(full.startsWith(QStringLiteral("файл не записан, прежний файл не изменён: "))) << full.toStdString();

    if (geteuid() != 0) { // a read-only folder stops only users other than root
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString readOnly = writeFile(path("a.korvant"), sample());
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(readOnly.startsWith(QStringLiteral("не удаётся создать файл в папке"))) << readOnly.toStdString();
    }
    EXPECT_EQ(contents(path("a.korvant")), QByteArray("old design"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.korvant"), QStringLiteral("file")}));
}
