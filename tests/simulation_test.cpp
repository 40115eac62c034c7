// The simulation's parts that need no display and no simulator: designs read
// from a window's values, netlists, the trace reader, the measures, and how a
// run sizes its deck and keeps ngspice's output.
#include "core/diodes.h"
#include "core/sim/circuit.h"
#include "core/sim/deck.h"
#include "core/sim/judgement.h"
#include "core/sim/limits.h"
#include "core/sim/measure.h"
#include "core/sim/mirror.h"
#include "core/sim/part.h"
#include "core/sim/runner.h"
#include "core/sim/waves.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

using namespace korvant::sim;

namespace {

// A calculator window's state: stored values and box texts.
struct Window {
    QHash<QString, double> stored;
    QHash<QString, QString> boxes;

    Extraction extract(const char *form) const
    {
        Sources s;
        s.stored = [this](const char *name) { return std::optional<double>(stored.value(QString::fromLatin1(name))); };
        s.text = [this](const char *box) { return boxes.value(QString::fromLatin1(box)); };
        s.caption = [](const char *box) {
            static const QHash<QString, QString> captions{
                {"Edit9", "Обратный ток коллектора =            мкА"},
                {"Edit11", "Обратный ток коллектора =            мкА"},
                {"Edit10", "Коэффициент передачи тока (минимальное значение) ="},
                {"Edit12", "Коэффициент передачи тока (минимальное значение) ="},
                {"Edit13", "Граничная частота =            МГц"},
            };
            return captions.value(QString::fromLatin1(box), QString::fromLatin1(box));
        };
        return korvant::sim::extract(*circuitFor(QString::fromLatin1(form)), s);
    }
};

// The astable worked example as its eight steps leave it.
Window astableExample()
{
    return {{{"Ek", 12}, {"Rk", 1000}, {"Rb", 24000}, {"C1_calc", 5.95238095238095e-10}, {"C2_calc", 2.38095238095238e-09},
             {"Rn", 10000}, {"ti1", 10}, {"T", 50}, {"Uk1i", 10}, {"tf", 3.2e-8}, {"ts1", 1.36904761904762e-06},
             {"ts2", 5.47619047619048e-06}},
            {{"Edit12", "50"}, {"Edit11", "1"}, {"Edit13", "10"}, {"Edit7", "40"}}};
}

// The controlled-bias astable worked example; its reverse-current box is empty.
Window biasAstableExample()
{
    return {{{"Ek", 12}, {"Rk_p", 500}, {"Rk_pp", 500}, {"Rb", 20000}, {"C1", 4.7}, {"C2", 9.1}, {"Rn", 10000},
             {"ti1", 100}, {"T", 300}, {"Uk1i", 10}, {"tf", 3.2e-8}, {"ts1", 1.081e-05}, {"ts2", 2.093e-05}},
            {{"Edit10", "40"}, {"Edit9", ""}, {"Edit11", "10"}, {"Edit5", "40"}}};
}

// The monostable worked example as its fourteen steps leave it; R2 not typed.
Window monostableExample()
{
    return {{{"Ek", 15}, {"Rk2", 1000}, {"Rk1", 2500}, {"R1", 330}, {"R3", 51000}, {"R2_calc", 12064.5161290323},
             {"Rb2", 47000}, {"C", 3.3}, {"R", 13000}, {"Ri", 600}, {"Cr_lo", 1.22549019607843e-08},
             {"Cr_hi", 1.47058823529412e-08}, {"ti", 100}, {"T", 1000}, {"Uki", 10}, {"tv", 3.3e-05}, {"tf", 9.6e-08}},
            {{"Edit9", "60"}, {"Edit8", "5"}, {"Edit10", "5"}, {"Edit16", ""}, {"Edit24", "50"}}};
}

// The emitter-follower monostable worked example.
Window followerExample()
{
    return {{{"Ek", 15}, {"Rk2", 75}, {"Rk1", 200}, {"R1", 24}, {"R3", 5600}, {"R2_calc", 1708.47457627119},
             {"Rb2", 3300}, {"Re", 97.2535458167741}, {"C_calc", 4.93240436031704e-09}, {"Ri", 1000},
             {"Cr_lo", 1.62760416666667e-08}, {"Cr_hi", 1.953125e-08}, {"ti", 10}, {"T", 100}, {"Uki", 10},
             {"tf_lo", 5.6e-09}, {"tf_hi", 6.4e-09}},
            {{"Edit9", "60"}, {"Edit8", "1"}, {"Edit10", "100"}, {"Edit16", ""}, {"Edit4", "50"}}};
}

QStringList elementLines(const QString &netlist)
{
    QStringList out;
    for (const QString &line : netlist.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u'.') && !line.startsWith(u'*'))
            out << line;
    out.sort();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

struct NetlistCase {
    const char *name;
    Window window;
    const char *form;
    QStringList elements;
    QStringList lines; // other lines the netlist must hold
};

class NetlistTest : public ::testing::TestWithParam<NetlistCase> {};

TEST_P(NetlistTest, HoldsTheCircuitWithTheDesignValues)
{
    // Numbers in a netlist never pass through the user's locale.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const NetlistCase &c = GetParam();
    const Extraction e = c.window.extract(c.form);
    ASSERT_TRUE(e.design) << e.problem.toStdString();
    const Deck deck = buildDeck(*circuitFor(QString::fromLatin1(c.form)), *e.design, 20);
    EXPECT_EQ(elementLines(deck.netlist), sorted(c.elements)) << deck.netlist.toStdString();
    const QStringList lines = deck.netlist.split(u'\n');
    for (const QString &line : c.lines) {
        if (!line.startsWith(QStringLiteral("wrdata"))) {
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << deck.netlist.toStdString();
        }
    }
    EXPECT_FALSE(deck.netlist.contains(QRegularExpression(QStringLiteral("\\d,\\d"))));
    EXPECT_TRUE(deck.netlist.endsWith(QStringLiteral(".end\n")));
    // The run adds the writing of the four traces and a quit, before ".end".
    const QString run = runnable(deck);
    EXPECT_TRUE(run.endsWith(QStringLiteral("\nquit\n.endc\n.end\n")));
    for (const QString &line : c.lines) {
        if (line.startsWith(QStringLiteral("wrdata"))) {
            EXPECT_TRUE(run.split(u'\n').contains(line)) << run.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, NetlistTest,
    ::testing::Values(
        NetlistCase{"astable", astableExample(), "Form2",
                    {"VEK vee 0 DC -12", "RK1 vee c1 1000", "RK2 vee c2 1000", "RB1 vee b2 24000", "RB2 vee b1 24000",
                     "C1 c1 b2 5.95238095238e-10", "C2 c2 b1 2.38095238095e-09", "RN c1 0 10000", "Q1 c1 b1 0 QP",
                     "Q2 c2 b2 0 QP"},
                    {".options method=gear reltol=0.0001 tnom=20", ".temp 20", ".ic v(c1)=0 v(b1)=-0.3 v(c2)=-12 v(b2)=12",
                     ".tran 5e-07 0.00015 0 5e-07 uic", "wrdata traces.txt v(c1) v(c2) v(b1) v(b2) @q1[ic] @q2[ic]"}},
        NetlistCase{"bias_astable", biasAstableExample(), "Form4",
                    {"VEK vee 0 DC -12", "RKPP1 vee j1 500", "RKP1 j1 c1 500", "RKPP2 vee j2 500", "RKP2 j2 c2 500",
                     "RB1 j1 b2 20000", "RB2 j2 b1 20000", "C1 c1 b2 4.7e-09", "C2 c2 b1 9.1e-09", "RN c1 0 10000",
                     "Q1 c1 b1 0 QP", "Q2 c2 b2 0 QP"},
                    {".tran 5e-06 0.0009 0 5e-06 uic"}},
        NetlistCase{"monostable", monostableExample(), "Form5",
                    {"VEK vee 0 DC -15", "VTR gen 0 PULSE(0 5 0.0002 10n 10n 2u 0.001)", "RI gen in 600",
                     "CP in nin 1.34803921569e-08", "R nin vee 13000", "D1 nin c1 DD", "RK1 vee c1 2500",
                     "R3 vee b1 51000", "R2 b1 0 12064.516129", "C c1 b2 3.3e-09", "RB2 vee b2 47000",
                     "RK2 vee c2 1000", "R1 e 0 330", "Q1 c1 b1 e QP", "Q2 c2 b2 e QP"},
                    {".model DD D(IS=1e-09 RS=10 CJO=2e-12)", ".tran 5e-06 0.0022 0 5e-06",
                     "wrdata traces.txt v(in) v(c1) v(c2) v(b2) v(e) @q1[ic] v(b1) @q2[ic]"}},
        NetlistCase{"follower_monostable", followerExample(), "Form6",
                    {"VEK vee 0 DC -15", "VTR gen 0 PULSE(0 -3 2e-05 10n 10n 0.5u 0.0001)", "RI gen in 1000",
                     "CP in b1 1.79036458333e-08", "R3 vee b1 5600", "R2 b1 0 1708.47457627", "RK1 vee c1 200",
                     "Q3 vee c1 e3 QP", "RE e3 0 100", "C e3 b2 4.93240436032e-09", "RB2 vee b2 3300",
                     "RK2 vee c2 75", "R1 e 0 24", "Q1 c1 b1 e QP", "Q2 c2 b2 e QP"},
                    {".tran 5e-07 0.00022 0 5e-07", "wrdata traces.txt v(in) v(c1) v(c2) v(b2) v(e3) v(e) @q3[ic] v(vee) @q1[ic] v(b1) @q2[ic]"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Netlist, TemperatureLine)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    EXPECT_EQ(e.design->value("tokr"), 40);
    EXPECT_TRUE(buildDeck(*circuitFor(u"Form2"), *e.design, 40).netlist.contains(QStringLiteral("\n.temp 40\n")));
}

// The largest step is 5 % of the shortest interval to be timed; a long span
// over a short interval gets a coarser one, for about kStepTarget steps, but
// never coarser than 10 % of that interval; an interval shorter than ten
// times the transistors' BF·TF (0,79 µs for the astable's, 1,9 µs for the
// monostable's) gets a fifth of both.
struct StepCase {
    const char *name;
    const char *form;
    double T, pulse; // µs: the astable's tи1, the monostable's tи
    double step;     // expected, seconds
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, LargestStepFollowsTheShortestIntervalAndTheSpan)
{
    const StepCase &c = GetParam();
    const bool astable = QLatin1StringView(c.form) == u"Form2";
    Window w = astable ? astableExample() : monostableExample();
    w.stored["T"] = c.T;
    w.stored[astable ? "ti1" : "ti"] = c.pulse;
    const Extraction e = w.extract(c.form);
    ASSERT_TRUE(e.design) << e.problem.toStdString();
    const Deck deck = buildDeck(*circuitFor(QString::fromLatin1(c.form)), *e.design, 20);
    EXPECT_NEAR(deck.step / c.step, 1, 1e-9);
    EXPECT_TRUE(deck.netlist.contains(QStringLiteral(".tran %1 %2 0 %1").arg(spiceNumber(deck.step), spiceNumber(deck.stop))))
        << deck.netlist.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Spans, StepTest,
    ::testing::Values(StepCase{"astable_worked_example", "Form2", 50, 10, 0.5e-6},
                      StepCase{"astable_short_pause", "Form2", 50, 42, 0.4e-6},
                      StepCase{"astable_quick_pause", "Form2", 50, 45, 0.05e-6},
                      StepCase{"astable_1_Hz", "Form2", 1e6, 5e5, 25e-3},
                      StepCase{"astable_ratio_5000", "Form2", 50000, 10, kPeriods * 50000e-6 / kStepTarget},
                      StepCase{"astable_ratio_10000", "Form2", 1e5, 10, 1e-6},
                      StepCase{"monostable_worked_example", "Form5", 1000, 100, 5e-6},
                      StepCase{"monostable_ratio_10000", "Form5", 1e6, 100, 10e-6},
                      StepCase{"monostable_quick_ratio_100000", "Form5", 1e6, 10, 0.2e-6}),
    [](const auto &info) { return std::string(info.param.name); });

// The limits' vectors follow the traces and the nodes measured: each
// transistor's collector current and its terminals not written already.
TEST(Netlist, RunKeepsOnlyTheWrittenVectorsAndWritesThemWithSixteenDigits)
{
    const Extraction e = followerExample().extract("Form6");
    ASSERT_TRUE(e.design);
    const Deck deck = buildDeck(*circuitFor(u"Form6"), *e.design, 20);
    EXPECT_EQ(deck.control.toStdString(), ".control\nset wr_singlescale\nset wr_vecnames\nset numdgt=15\n"
                                          "save v(in) v(c1) v(c2) v(b2) v(e3) v(e) @q3[ic] v(vee) @q1[ic] v(b1) @q2[ic]\nrun\n"
                                          "wrdata traces.txt v(in) v(c1) v(c2) v(b2) v(e3) v(e) @q3[ic] v(vee) @q1[ic] v(b1) "
                                          "@q2[ic]\nquit\n.endc\n");
}

struct ProblemCase {
    const char *name;
    const char *form;
    std::function<void(Window &)> change;
    const char *message; // empty: the design is complete
};

class ExtractionTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ExtractionTest, SaysWhatIsMissing)
{
    const ProblemCase &c = GetParam();
    Window w = QLatin1StringView(c.form) == u"Form2" ? astableExample() : biasAstableExample();
    c.change(w);
    const Extraction e = w.extract(c.form);
    EXPECT_EQ(e.problem.toStdString(), c.message);
    EXPECT_EQ(bool(e.design), *c.message == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, ExtractionTest,
    ::testing::Values(
        ProblemCase{"fresh_window", "Form2", [](Window &w) { w = {}; },
                    "Схему пока нельзя моделировать. Выполните шаги 1, 2, 4, 5, 6 и 7. Заполните поля «Коэффициент "
                    "передачи тока (минимальное значение)», «Обратный ток коллектора» и «Граничная частота»."},
        ProblemCase{"step_7_not_run", "Form2", [](Window &w) { w.stored["C1_calc"] = w.stored["C2_calc"] = 0; },
                    "Схему пока нельзя моделировать. Выполните шаг 7."},
        ProblemCase{"edge_estimates_not_needed", "Form2", [](Window &w) { w.stored["tf"] = w.stored["ts1"] = 0; }, ""},
        ProblemCase{"temperature_not_needed", "Form2", [](Window &w) { w.boxes["Edit7"] = "жарко"; }, ""},
        ProblemCase{"not_a_number", "Form2", [](Window &w) { w.boxes["Edit13"] = "10 МГц"; },
                    "Схему пока нельзя моделировать. В поле «Граничная частота» не число: «10 МГц»."},
        ProblemCase{"zero_gain", "Form2", [](Window &w) { w.boxes["Edit12"] = "0"; },
                    "Схему пока нельзя моделировать. Значение в поле «Коэффициент передачи тока (минимальное "
                    "значение)» должно быть больше нуля."},
        ProblemCase{"negative_resistance", "Form2", [](Window &w) { w.stored["Rk"] = -1000; },
                    "Схему пока нельзя моделировать. Для моделирования нужны положительные значения: Rк (шаг 5); "
                    "исправьте их и выполните эти шаги снова."},
        ProblemCase{"pulse_longer_than_period", "Form2", [](Window &w) { w.stored["ti1"] = 50; },
                    "Схему пока нельзя моделировать. Период Т должен быть больше длительности импульса tи1: исправьте "
                    "их и выполните шаг 1 снова."},
        ProblemCase{"chosen_capacitors_missing", "Form4", [](Window &w) { w.stored["C1"] = 0; },
                    "Схему пока нельзя моделировать. Выполните шаг 9."},
        ProblemCase{"reverse_current_typed", "Form4", [](Window &w) { w.boxes["Edit9"] = "-1"; },
                    "Схему пока нельзя моделировать. Значение в поле «Обратный ток коллектора» должно быть больше "
                    "нуля."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Extraction, ChosenValueWithoutAStepTakesTheBoxElseTheComputedOne)
{
    Window w = monostableExample();
    ASSERT_TRUE(w.extract("Form5").design);
    EXPECT_DOUBLE_EQ(w.extract("Form5").design->value("R2"), 12064.5161290323);
    w.boxes["Edit16"] = "12000";
    EXPECT_DOUBLE_EQ(w.extract("Form5").design->value("R2"), 12000);
    EXPECT_DOUBLE_EQ(w.extract("Form5").design->value("Cp"), (1.22549019607843e-08 + 1.47058823529412e-08) / 2);
    w.boxes["Edit16"] = "12 кОм";
    EXPECT_EQ(w.extract("Form5").problem.toStdString(), "Схему пока нельзя моделировать. В поле «Edit16» не число: «12 кОм».");
    w.boxes["Edit16"] = "";
    w.stored["R2_calc"] = 0;
    EXPECT_EQ(w.extract("Form5").problem.toStdString(), "Схему пока нельзя моделировать. Выполните шаг 8.");
}

TEST(Extraction, EmptyReverseCurrentBoxTakesTheDefault)
{
    const Extraction e = biasAstableExample().extract("Form4");
    ASSERT_TRUE(e.design);
    EXPECT_DOUBLE_EQ(e.design->value("Ikbo"), 1e-6);
    EXPECT_EQ(e.design->notes, QStringList{QStringLiteral("Iкбо = 1 (по умолчанию)")});
    EXPECT_TRUE(describeModel(*e.design, u',').contains(QStringLiteral("Взято по умолчанию: Iкбо = 1 (по умолчанию).")));
}

// The typed figures make their model by the catalogue's rule: germanium unless
// a silicon part without a model of its own is chosen.
TEST(Model, TypedFiguresTakeTheCatalogueRule)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    model::Figures f;
    f.bf = e.design->value("h21e");
    f.ft = e.design->value("fgr");
    f.ikbo = e.design->value("Ikbo");
    const ModelCard expected = model::derive(QStringLiteral("QP"), f);
    EXPECT_EQ(modelLine(*e.design), expected.line());
    EXPECT_TRUE(buildDeck(*circuitFor(u"Form2"), *e.design, 20).netlist.split(u'\n').contains(expected.line()));
    EXPECT_EQ(expected.value(u"BF"), 50);
    EXPECT_EQ(expected.value(u"EG"), 0.67);
    // The typed Iкбо with the emitter open: ISC and IS's own share.
    EXPECT_NEAR(*expected.value(u"ISC") + *expected.value(u"IS") * (1.0 / 51 + 1), e.design->value("Ikbo"), 1e-9);
    const QString words = describeModel(*e.design, u',');
    EXPECT_TRUE(words.contains(QStringLiteral("Uбэ = 0,25 В при 1 мА"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("вдвое на каждые 10 °C"))) << words.toStdString();

    Design silicon = *e.design;
    silicon.values.insert(QStringLiteral("EG"), model::egSilicon);
    EXPECT_EQ(fittedModel(silicon).value(u"IS"), QString::number(model::saturationCurrent(true), 'g', 4).toDouble());
    EXPECT_TRUE(describeModel(silicon, u',').contains(QStringLiteral("Uбэ = 0,65 В при 1 мА")));
}

// --- The trace reader -------------------------------------------------------

const QStringList kVectors{QStringLiteral("v(c1)"), QStringLiteral("v(c2)")};

TEST(Waves, ReadsWhatWrdataWrites)
{
    const QByteArray text = " time            v(c1)           v(c2)          \n"
                            " 1.00000000e-09 -9.26702764e-02 -1.20200280e+01 \n"
                            " 2.00000000e-09 -8.67771713e-02 -1.20200774e+01 \n"
                            " 4.00000000e-09  1.5e+00 3 \n";
    QString error;
    const auto w = parseWaves(text, kVectors, &error);
    ASSERT_TRUE(w) << error.toStdString();
    EXPECT_EQ(w->time, (QList<double>{1e-9, 2e-9, 4e-9}));
    EXPECT_EQ(w->values[0], (QList<double>{-9.26702764e-02, -8.67771713e-02, 1.5}));
    EXPECT_EQ(w->values[1], (QList<double>{-1.20200280e+01, -1.20200774e+01, 3}));
}

struct BadWaves {
    const char *name;
    QByteArray text;
    const char *error;
};

class BadWavesTest : public ::testing::TestWithParam<BadWaves> {};

TEST_P(BadWavesTest, IsRefusedWithItsReason)
{
    QString error;
    EXPECT_FALSE(parseWaves(GetParam().text, kVectors, &error));
    EXPECT_EQ(error.toStdString(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadWavesTest,
    ::testing::Values(BadWaves{"empty", "", "файл пуст"},
                      BadWaves{"header_only", "time v(c1) v(c2)\n", "меньше двух строк данных"},
                      BadWaves{"one_row", "time v(c1) v(c2)\n1 2 3\n", "меньше двух строк данных"},
                      BadWaves{"other_vectors", "time v(c1) v(b1)\n1 2 3\n2 3 4\n", "неожиданный заголовок: time v(c1) v(b1)"},
                      BadWaves{"no_header", "1 2 3\n2 3 4\n", "неожиданный заголовок: 1 2 3"},
                      BadWaves{"short_row", "time v(c1) v(c2)\n1 2 3\n2 3\n", "строка 3: 2 числа вместо 3"},
                      BadWaves{"long_row", "time v(c1) v(c2)\n1 2 3 4\n", "строка 2: 4 числа вместо 3"},
                      BadWaves{"comma", "time v(c1) v(c2)\n1 2,5 3\n2 3 4\n", "строка 2: не число «2,5»"},
                      BadWaves{"nan", "time v(c1) v(c2)\n1 nan 3\n2 3 4\n", "строка 2: не число «nan»"},
                      BadWaves{"infinite", "time v(c1) v(c2)\n1 1e999 3\n2 3 4\n", "строка 2: не число «1e999»"},
                      BadWaves{"time_standing", "time v(c1) v(c2)\n1 2 3\n1 3 4\n", "строка 3: время не растёт"},
                      BadWaves{"time_falling", "time v(c1) v(c2)\n2 2 3\n1 3 4\n", "строка 3: время не растёт"},
                      BadWaves{"truncated_number", "time v(c1) v(c2)\n1 2 3\n2 3 4e\n", "строка 3: не число «4e»"},
                      BadWaves{"blank_first_line", "\ntime v(c1) v(c2)\n", "пустая строка 1"}),
    [](const auto &info) { return std::string(info.param.name); });

// What ngspice's "write" makes under "set filetype=binary", with the header
// lines given (each ended by a newline) and the points as doubles in this
// machine's order.
QByteArray rawFile(const QList<QList<double>> &points,
                   const QByteArray &header = "Title: * Korvant: 25 runs\nDate: Tue Dec 15 21:01:11  2026\n"
                                              "Plotname: Transient Analysis\nFlags: real\nNo. Variables: 3\n"
                                              "No. Points: 3\n",
                   const QByteArray &variables = "Variables:\n\t0\ttime\ttime\n\t1\tv(c1)\tvoltage\n\t2\tV(C2)\tvoltage\n"
                                                 "Binary:\n")
{
    QByteArray out = header + variables;
    for (const QList<double> &point : points)
        for (double v : point)
            out.append(reinterpret_cast<const char *>(&v), sizeof v);
    return out;
}

const QList<QList<double>> kPoints{{0, -0.1, -12}, {1e-9, 0.1 + 0.2, std::nextafter(-12.0, 0.0)}, {3e-9, 5e-324, 1e300}};

TEST(RawFile, ReadsEveryDoubleAsWritten)
{
    // Values 15 digits cannot tell from their neighbours come back bit for bit.
    QString error;
    const auto w = parseRawFile(rawFile(kPoints), kVectors, &error);
    ASSERT_TRUE(w) << error.toStdString();
    EXPECT_EQ(w->time, (QList<double>{0, 1e-9, 3e-9}));
    EXPECT_EQ(w->values[0], (QList<double>{-0.1, 0.1 + 0.2, 5e-324}));
    EXPECT_EQ(w->values[1], (QList<double>{-12, std::nextafter(-12.0, 0.0), 1e300}));
    // Header lines it does not need (a longer ngspice's "Command:", "Option:") and more fields after a variable's type.
    const QByteArray more = rawFile(kPoints, "Title: x\nCommand: version 39\nFlags: real\nNo. Variables: 3\nNo. Points: 3\n",
                                    "Variables:\n\t0\ttime\ttime\n\t1\tv(c1)\tvoltage grid=3\n\t2\tv(c2)\tvoltage\nBinary:\n");
    const auto m = parseRawFile(more, kVectors, &error);
    ASSERT_TRUE(m) << error.toStdString();
    EXPECT_EQ(m->values, w->values);
}

struct BadRaw {
    const char *name;
    QByteArray bytes;
    const char *error;
};

class BadRawTest : public ::testing::TestWithParam<BadRaw> {};

TEST_P(BadRawTest, IsRefusedWithItsReason)
{
    QString error;
    EXPECT_FALSE(parseRawFile(GetParam().bytes, kVectors, &error));
    EXPECT_EQ(error.toStdString(), GetParam().error);
}

QByteArray withHeader(const char *counts)
{
    return rawFile(kPoints, QByteArray("Title: t\n") + counts);
}

const QByteArray kRaw = rawFile(kPoints);
const QByteArray kVariables = "Variables:\n\t0\ttime\ttime\n\t1\tv(c1)\tvoltage\n\t2\tv(c2)\tvoltage\nBinary:\n";

INSTANTIATE_TEST_SUITE_P(
    Faults, BadRawTest,
    ::testing::Values(
        BadRaw{"empty", "", "нет строки «Variables:»"},
        BadRaw{"text_traces", " time v(c1) v(c2)\n 0 1 2\n 1 2 3\n", "строка 1: не «имя: значение»"},
        BadRaw{"ascii_raw", QByteArray(kRaw).replace("Binary:", "Values:"), "после переменных нет строки «Binary:»"},
        BadRaw{"complex", QByteArray(kRaw).replace("Flags: real", "Flags: complex"),
               "строка 4: «Flags: complex» вместо «Flags: real»"},
        BadRaw{"unpadded", QByteArray(kRaw).replace("Flags: real", "Flags: real unpadded"),
               "строка 4: «Flags: real unpadded» вместо «Flags: real»"},
        BadRaw{"no_flags", withHeader("No. Variables: 3\nNo. Points: 3\n"),
               "в заголовке нет «Flags: real», «No. Variables:» или «No. Points:»"},
        BadRaw{"no_points", withHeader("Flags: real\nNo. Variables: 3\n"),
               "в заголовке нет «Flags: real», «No. Variables:» или «No. Points:»"},
        BadRaw{"points_twice", withHeader("Flags: real\nNo. Variables: 3\nNo. Points: 3\nNo. Points: 3\n"),
               "строка 5: «No. Points: 3»"},
        BadRaw{"points_not_a_number", withHeader("Flags: real\nNo. Variables: 3\nNo. Points: 3x\n"),
               "строка 4: «No. Points: 3x»"},
        BadRaw{"points_negative", withHeader("Flags: real\nNo. Variables: 3\nNo. Points: -3\n"),
               "строка 4: «No. Points: -3»"},
        BadRaw{"points_overflow", withHeader("Flags: real\nNo. Variables: 3\nNo. Points: 99999999999999999999\n"),
               "строка 4: «No. Points: 99999999999999999999»"},
        // Announced beyond the reader's limit: refused before anything is made for them.
        BadRaw{"points_huge", withHeader("Flags: real\nNo. Variables: 3\nNo. Points: 4611686018427387904\n"),
               "больше 2000000 точек"},
        BadRaw{"one_point", rawFile({{0, 1, 2}}, "Flags: real\nNo. Variables: 3\nNo. Points: 1\n"), "меньше двух точек"},
        BadRaw{"other_count", withHeader("Flags: real\nNo. Variables: 4\nNo. Points: 3\n"), "4 переменные вместо 3"},
        BadRaw{"other_vector", QByteArray(kRaw).replace("v(c1)", "v(b1)"),
               "строка 9: «1 v(b1) voltage» вместо переменной 1 v(c1)"},
        BadRaw{"other_order", QByteArray(kRaw).replace("\t1\tv(c1)", "\t2\tv(c1)"),
               "строка 9: «2 v(c1) voltage» вместо переменной 1 v(c1)"},
        BadRaw{"no_type", QByteArray(kRaw).replace("\t0\ttime\ttime", "\t0\ttime"),
               "строка 8: «0 time» вместо переменной 0 time"},
        BadRaw{"header_cut", QByteArray("Flags: real\nNo. Variables: 3\nNo. Points: 3\nVariables:\n\t0\ttime\ttime\n"),
               "заголовок оборван"},
        BadRaw{"points_missing", kRaw.chopped(1), "71 байт данных вместо 72 (3 точки по 3 числа)"},
        BadRaw{"bytes_after", kRaw + '\n', "73 байта данных вместо 72 (3 точки по 3 числа)"},
        BadRaw{"more_announced", withHeader("Flags: real\nNo. Variables: 3\nNo. Points: 4\n"),
               "72 байта данных вместо 96 (4 точки по 3 числа)"},
        BadRaw{"nan", rawFile({{0, 1, 2}, {1, std::nan(""), 2}, {2, 1, 2}}), "точка 2: переменная 1 не число"},
        BadRaw{"infinite_time", rawFile({{0, 1, 2}, {1, 1, 2}, {INFINITY, 1, 2}}), "точка 3: переменная 0 не число"},
        BadRaw{"time_standing", rawFile({{0, 1, 2}, {1, 1, 2}, {1, 1, 2}}), "точка 3: время не растёт"},
        BadRaw{"time_falling", rawFile({{0, 1, 2}, {-1, 1, 2}, {2, 1, 2}}), "точка 2: время не растёт"},
        // A header without its end: the reader gives up within its first 64 KiB.
        BadRaw{"endless_header", "Title: " + QByteArray(100'000, 'x') + "\nVariables:\n", "нет строки «Variables:»"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Measures ---------------------------------------------------------------

// A trapezoid pulse train: low 0, high 5, period 10, 3 high at the middle
// level, edges 0.5 long (10–90 %: 0.4), first rise starting at 1.
QList<double> trapezoid(const QList<double> &time, double edge = 0.5)
{
    QList<double> v;
    for (double t : time) {
        const double p = std::fmod(t - 1 + 10, 10);
        double x = 0;
        if (p < edge)
            x = p / edge;
        else if (p < 3)
            x = 1;
        else if (p < 3 + edge)
            x = 1 - (p - 3) / edge;
        v << 5 * x;
    }
    return v;
}

TEST(Pulses, LevelsCrossingsAndEdges)
{
    QList<double> time;
    for (int i = 0; i <= 6000; ++i)
        time << i * 0.01;
    const Pulses p = pulses(time, trapezoid(time), 5);
    EXPECT_DOUBLE_EQ(p.high, 5);
    EXPECT_DOUBLE_EQ(p.low, 0);
    ASSERT_EQ(p.rises.size(), 5);
    EXPECT_NEAR(p.rises[0], 11.25, 1e-9);
    EXPECT_NEAR(p.falls[0], 14.25, 1e-9);
    EXPECT_NEAR(p.riseTime, 0.4, 1e-9);
    EXPECT_NEAR(p.fallTime, 0.4, 1e-9);
}

TEST(Pulses, FlatTraceHasNone)
{
    const QList<double> time{0, 1, 2, 3}, v{-12, -12, -12, -12};
    const Pulses p = pulses(time, v, 0);
    EXPECT_TRUE(p.rises.isEmpty());
    EXPECT_EQ(p.riseTime, 0);
}

// --- the points a plot draws -------------------------------------------------

// `n` points over 0..1 s at uneven times: a square wave with a spike up and one
// down, each a single point, narrower than any pixel column.
std::pair<QList<double>, QList<double>> spikyTrace(qsizetype n)
{
    QList<double> time, v;
    for (qsizetype k = 0; k < n; ++k) {
        time << (double(k) + 0.3 * std::sin(double(k))) / double(n);
        v << ((k / 97) % 2 ? 5.0 : -1.0);
    }
    v[n / 3] = 12;
    v[2 * n / 3] = -7;
    return {time, v};
}

struct ShownCase {
    const char *name;
    qsizetype points;
    double from, to;
    qsizetype columns;
};

class ShownPointsTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownPointsTest, KeepEachColumnsExtremesAndBothEnds)
{
    const ShownCase &c = GetParam();
    const auto [time, v] = spikyTrace(c.points);
    const QList<qsizetype> shown = shownPoints(time, v, c.from, c.to, c.columns);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.size(), 4 * c.columns + 2);
    EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()) == shown.end()) << "in time order";
    // The line runs on to either edge: from the last point at or before the
    // span to the first at or after it (or the trace's own ends).
    const qsizetype first = shown.first(), last = shown.last();
    EXPECT_TRUE(first == 0 || (time[first] <= c.from && time[first + 1] > c.from));
    EXPECT_TRUE(last == c.points - 1 || (time[last] >= c.to && time[last - 1] < c.to));
    // In every pixel column the same first and last point, and the same lowest
    // and highest value, as the whole trace: the line leaves no pixel out.
    struct Column {
        qsizetype first, last;
        double low, high;
        bool operator==(const Column &) const = default;
    };
    const auto columns = [&](auto indices) {
        std::map<qint64, Column> m;
        for (const qsizetype k : indices) {
            const auto column = qint64(std::floor((time[k] - c.from) * double(c.columns) / (c.to - c.from)));
            if (column < 0 || column >= c.columns)
                continue;
            const auto [at, fresh] = m.try_emplace(column, Column{k, k, v[k], v[k]});
            at->second = {at->second.first, k, std::min(at->second.low, v[k]), std::max(at->second.high, v[k])};
        }
        return m;
    };
    QList<qsizetype> all(c.points);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_TRUE(columns(shown) == columns(all));
    // No more points in the span than columns: every one of them is drawn.
    if (last - first + 1 <= c.columns) {
        QList<qsizetype> every(last - first + 1);
        std::iota(every.begin(), every.end(), first);
        EXPECT_EQ(shown, every);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ShownPointsTest,
    ::testing::Values(ShownCase{"whole_run", 200'000, 0, 1, 800}, ShownCase{"a_quarter", 200'000, 0.25, 0.5, 300},
                      ShownCase{"zoomed_in", 200'000, 0.3, 0.3004, 640}, ShownCase{"short_trace", 50, 0, 1, 400},
                      ShownCase{"one_column", 1000, 0, 1, 1}, ShownCase{"beyond_the_run", 1000, -0.5, 1.5, 100}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShownPoints, NothingToDraw)
{
    const auto [time, v] = spikyTrace(100);
    EXPECT_TRUE(shownPoints({}, {}, 0, 1, 100).isEmpty());
    EXPECT_TRUE(shownPoints(time, v, 0.5, 0.5, 100).isEmpty());
    EXPECT_TRUE(shownPoints(time, v, 0.6, 0.5, 100).isEmpty());
    EXPECT_TRUE(shownPoints(time, v, 0, 1, 0).isEmpty());
}

TEST(Measure, AstableTimingAmplitudeAndEdges)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    Waves w;
    for (int i = 0; i <= 30000; ++i)
        w.time << i * 1e-8; // 300 µs
    // uк1: the trapezoid in microseconds, from −10 V to 0 V; uк2 with slower edges.
    QList<double> us;
    for (double t : w.time)
        us << t * 1e6;
    QList<double> c1 = trapezoid(us), c2 = trapezoid(us, 1.0);
    for (double &x : c1)
        x = x * 2 - 10; // −10 .. 0 V
    w.values = {c1, c2, c1, c2};
    const Measurement m = measure(*circuitFor(u"Form2"), *e.design, w, u',');
    EXPECT_TRUE(m.failure.isEmpty()) << m.failure.toStdString();
    EXPECT_NEAR(m.values["T"], 10e-6, 1e-12);
    EXPECT_NEAR(m.values["ti"], 3e-6, 1e-12);
    EXPECT_NEAR(m.values["U"], 10, 1e-12);
    EXPECT_NEAR(m.values["tf"], 0.4e-6, 1e-12);
    EXPECT_NEAR(m.values["tc1"], 0.4e-6, 1e-12);
    EXPECT_NEAR(m.values["tc2"], 0.8e-6, 1e-12);
}

TEST(Measure, AstableThatDoesNotOscillate)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    Waves w;
    w.time = {0, 1e-4, 2e-4, 3e-4};
    w.values = {{-0.1, -0.1, -0.1, -0.1}, {-12, -12, -12, -12}, {-0.3, -0.3, -0.3, -0.3}, {0, 0, 0, 0}};
    const Measurement m = measure(*circuitFor(u"Form2"), *e.design, w, u',');
    EXPECT_TRUE(m.failure.startsWith(QStringLiteral("Схема не генерирует"))) << m.failure.toStdString();
    // Requirements unmeasured and states not met fail; estimates and limits
    // without a part are for information.
    for (const Judgement &j : judge(*circuitFor(u"Form2"), *e.design, m)) {
        const bool judged = j.kind == Check::Requirement || j.kind == Check::State;
        EXPECT_EQ(j.verdict, judged ? Verdict::Fail : Verdict::Info) << j.key.toStdString();
        EXPECT_EQ(j.value, j.key == u"osc" ? QStringLiteral("нет") : QStringLiteral("—")) << j.key.toStdString();
    }
}

// A monostable's traces: trigger k at 0,2·T + k·T gives an output pulse of
// `widths[k]` (0: none) on uк2, from −4 V at rest to −15 V; uк1 recovers after it.
Waves monostableWaves(const QList<double> &widths, double vce2 = -0.15, double recovery = 8e-6)
{
    Waves w;
    const double T = 1e-3;
    QList<double> in, c1, c2, b2, e;
    for (int i = 0; i <= 200 + 1000 * widths.size(); ++i) {
        const double t = i * 1e-6;
        double out = -4, uk1 = -15;
        for (int k = 0; k < widths.size(); ++k) {
            const double t0 = 0.2 * T + k * T;
            if (widths[k] > 0 && t >= t0 && t < t0 + widths[k])
                out = -15, uk1 = -3.9;
            else if (widths[k] > 0 && t >= t0 + widths[k] && t < t0 + T)
                uk1 = -15 + 11.1 * std::exp(-(t - t0 - widths[k]) / recovery);
        }
        w.time << t;
        in << 0;
        c1 << uk1;
        c2 << (out == -4 ? -3.75 + vce2 : out);
        b2 << -4;
        e << -3.75;
    }
    w.values = {in, c1, c2, b2, e};
    return w;
}

struct MonostableCase {
    const char *name;
    QList<double> widths;
    double vce2;
    bool fired, saturated;
    const char *failure;
};

class MonostableTest : public ::testing::TestWithParam<MonostableCase> {};

TEST_P(MonostableTest, FiresOnEveryTriggerWithEqualPulses)
{
    const MonostableCase &c = GetParam();
    const Extraction e = monostableExample().extract("Form5");
    ASSERT_TRUE(e.design);
    const Measurement m = measure(*circuitFor(u"Form5"), *e.design, monostableWaves(c.widths, c.vce2), u',');
    EXPECT_EQ(m.values.value("fired"), c.fired ? 1 : 0);
    EXPECT_EQ(m.values.value("sat"), c.saturated ? 1 : 0);
    EXPECT_EQ(m.failure.toStdString(), c.failure);
    if (c.fired) {
        EXPECT_NEAR(m.values["ti"], std::accumulate(c.widths.begin(), c.widths.end(), 0.0) / double(c.widths.size()), 1.5e-6);
        EXPECT_NEAR(m.values["U"], 11.25 + c.vce2, 0.01);
        EXPECT_NEAR(m.values["tv"], 32e-6, 1.5e-6); // 4 time constants of 8 µs
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, MonostableTest,
    ::testing::Values(MonostableCase{"both_fire", {95e-6, 95e-6}, -0.15, true, true, ""},
                      MonostableCase{"second_misses", {95e-6, 0}, -0.15, false, true,
                                     "Схема работает не так, как рассчитана: сработал 1 запуск из 2."},
                      MonostableCase{"first_misses", {0, 95e-6}, -0.15, false, true,
                                     "Схема работает не так, как рассчитана: сработал 1 запуск из 2."},
                      MonostableCase{"pulses_differ", {95e-6, 90e-6}, -0.15, false, true,
                                     "Схема работает не так, как рассчитана: длительности импульсов расходятся больше "
                                     "чем на 1 %."},
                      MonostableCase{"not_saturated", {95e-6, 95e-6}, -1.2, true, false,
                                     "Схема работает не так, как рассчитана: транзисторы не насыщаются: Uкэ2 = -1,2 В "
                                     "в исходном состоянии, Uкэ1 = -0,15 В в импульсе."},
                      // The edges: pulses of 400 µs (the samples 1 µs apart) 4 µs apart agree,
                      // 5 µs apart do not; Uкэ exactly 0,5 V is not saturated.
                      MonostableCase{"pulses_just_within_1_percent", {400.5e-6, 404.5e-6}, -0.15, true, true, ""},
                      MonostableCase{"pulses_just_over_1_percent", {400.5e-6, 405.5e-6}, -0.15, false, true,
                                     "Схема работает не так, как рассчитана: длительности импульсов расходятся больше "
                                     "чем на 1 %."},
                      MonostableCase{"saturated_just_below_the_limit", {95e-6, 95e-6}, -0.49, true, true, ""},
                      MonostableCase{"not_saturated_at_the_limit", {95e-6, 95e-6}, -0.5, true, false,
                                     "Схема работает не так, как рассчитана: транзисторы не насыщаются: Uкэ2 = -0,5 В "
                                     "в исходном состоянии, Uкэ1 = -0,15 В в импульсе."}),
    [](const auto &info) { return std::string(info.param.name); });

// An astable's uк1 over `span` times the usual run of the worked example (T =
// 50 µs): a square wave of `period` µs swinging `swing` V below 0, its rises
// at the middle of each period; a period of 0 switches once, at 40 µs, and stays.
Waves astableWaves(double period, double swing, double span)
{
    Waves w;
    QList<double> c1;
    for (qsizetype i = 0; i <= qsizetype(500 * kPeriods * span); ++i) {
        const double t = double(i) / 10;
        const bool high = period > 0 ? std::fmod(t, period) >= period / 2 : t >= 40;
        w.time << t * 1e-6;
        c1 << (high ? 0 : -swing);
    }
    w.values = {c1, c1, c1, c1};
    return w;
}

struct SpanCase {
    const char *name;
    bool astable;
    double period, swing; // an astable's trace (astableWaves)
    QList<double> widths; // a monostable's pulses (monostableWaves)
    double recovery;
    double span;
    bool npn;
    SpanCheck::Next next;
    double nextSpan;
};

class SpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanTest, ExtendsARunTooShortForTheCircuitOnly)
{
    const SpanCase &c = GetParam();
    const Extraction e = c.astable ? astableExample().extract("Form2") : monostableExample().extract("Form5");
    ASSERT_TRUE(e.design);
    Design design = *e.design;
    Waves w = c.astable ? astableWaves(c.period, c.swing, c.span) : monostableWaves(c.widths, -0.15, c.recovery);
    if (c.npn) { // the same circuit as an n-p-n run writes it
        design.npn = true;
        for (QList<double> &v : w.values)
            for (double &x : v)
                x = -x;
    }
    const SpanCheck check = checkSpan(*circuitFor(c.astable ? u"Form2" : u"Form5"), design, w, c.span);
    EXPECT_EQ(check.next, c.next);
    EXPECT_NEAR(check.span, c.nextSpan, 0.01); // the period as the sampled edges give it
}

constexpr auto Measure = SpanCheck::Measure, Extend = SpanCheck::Extend, Dead = SpanCheck::Dead;

INSTANTIATE_TEST_SUITE_P(
    Runs, SpanTest,
    ::testing::Values(
        // Astables: two rises after the first period are enough; one, and the
        // next run is twice as long.
        SpanCase{"astable_as_designed", true, 50, 10, {}, 0, 1, false, Measure, 1},
        SpanCase{"astable_a_little_slow", true, 90, 10, {}, 0, 1, false, Extend, 2},
        SpanCase{"astable_two_and_a_half_times_slower", true, 125, 10, {}, 0, 1, false, Extend, 2},
        SpanCase{"astable_slower_still_npn", true, 125, 10, {}, 0, 1, true, Extend, 2},
        SpanCase{"astable_extended_enough", true, 125, 10, {}, 0, 2.5, false, Measure, 2.5},
        SpanCase{"astable_up_to_the_cap", true, 2000, 10, {}, 0, 12, false, Extend, kMaxSpan},
        SpanCase{"astable_at_the_cap", true, 4000, 10, {}, 0, kMaxSpan, false, Measure, kMaxSpan},
        // No swing of a tenth of Ек (12 V) after the first period: dead over a
        // run twice as long, which a shorter one is run again as.
        SpanCase{"astable_small_swing", true, 50, 1.1, {}, 0, 1, false, Extend, 2},
        SpanCase{"astable_small_swing_twice_as_long", true, 50, 1.1, {}, 0, 2, false, Dead, 2},
        SpanCase{"astable_switches_once_and_stays", true, 0, 10, {}, 0, 2, false, Dead, 2},
        // Monostables (T = 1 ms): each pulse must end and uк1 settle before the next trigger.
        SpanCase{"monostable_as_designed", false, 0, 0, {95e-6, 95e-6}, 8e-6, 1, false, Measure, 1},
        SpanCase{"monostable_one_misses", false, 0, 0, {95e-6, 0}, 8e-6, 1, false, Measure, 1},
        SpanCase{"monostable_pulse_longer_than_the_period", false, 0, 0, {1.5e-3, 0}, 8e-6, 1, false, Extend, 3},
        SpanCase{"monostable_slow_recovery", false, 0, 0, {95e-6, 95e-6}, 300e-6, 1, false, Extend, 3},
        SpanCase{"monostable_slow_recovery_npn", false, 0, 0, {95e-6, 95e-6}, 300e-6, 1, true, Extend, 3},
        SpanCase{"monostable_recovers_within_the_period", false, 0, 0, {95e-6, 95e-6}, 150e-6, 1, false, Measure, 1},
        SpanCase{"monostable_no_trigger_fires", false, 0, 0, {0, 0}, 8e-6, 1, false, Dead, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A run twice as long measures the same circuit over the times it stretches:
// the slow astable's periods after its first, not "does not oscillate".
TEST(Measure, SlowAstableOverALongerRun)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    const Circuit &circuit = *circuitFor(u"Form2");
    const Measurement shortRun = measure(circuit, *e.design, astableWaves(125, 10, 1), u',');
    EXPECT_TRUE(shortRun.failure.startsWith(QStringLiteral("Схема генерирует слишком медленно"))) << shortRun.failure.toStdString();
    const Measurement longRun = measure(circuit, *e.design, astableWaves(125, 10, 2.5), u',', 2.5);
    EXPECT_TRUE(longRun.failure.isEmpty()) << longRun.failure.toStdString();
    EXPECT_NEAR(longRun.values["T"], 125e-6, 1e-7); // within a sample
    EXPECT_NEAR(longRun.values["ti"], 62.5e-6, 1e-7);
    // The netlist stretches with the run; the exported measures and limits start after the first period of that run.
    const Deck deck = buildDeck(circuit, *e.design, 20, 2.5);
    EXPECT_TRUE(deck.netlist.contains(QStringLiteral(".tran 5e-07 0.000375 0 5e-07 uic"))) << deck.netlist.toStdString();
    const QString exported = exportedDeck(circuit, *e.design, deck);
    EXPECT_TRUE(exported.contains(QStringLiteral("let kv_from = 0.000125\n")));
    EXPECT_TRUE(exported.contains(QStringLiteral("let kv_lim = time ge 0.000125\n")));
}

// Rэ of the follower is step 10's lower bound: the design takes the standard
// value nearest the rule's target, never below the bound.
struct ProposalCase {
    const char *name;
    double bound, target;
    korvant::eseries::Series series;
    double value;
};

class ProposalTest : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ProposalTest, NearestStandardValueNotBelowTheBound)
{
    const ProposalCase &c = GetParam();
    EXPECT_DOUBLE_EQ(proposedValue(c.bound, c.target, c.series), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ProposalTest,
    ::testing::Values(ProposalCase{"target_well_above_the_bound", 4.463, 350.5, korvant::eseries::Series::E24, 360},
                      ProposalCase{"same_in_a_coarser_series", 4.463, 350.5, korvant::eseries::Series::E6, 330},
                      ProposalCase{"worked_example", 97.25, 104.0, korvant::eseries::Series::E24, 100},
                      ProposalCase{"nearest_to_the_target_is_below_the_bound", 103, 104, korvant::eseries::Series::E24, 110},
                      ProposalCase{"target_below_the_bound", 103, 20, korvant::eseries::Series::E24, 110},
                      ProposalCase{"bound_a_standard_value", 100, 20, korvant::eseries::Series::E24, 100}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Extraction, FollowerTakesTheProposedRe)
{
    // A follower whose step 10 gives Rэ at least 4,46 Ом: T3's base current
    // through Rк1 = 680 Ом would take most of Ек off uэ3 at that value.
    Window w = followerExample();
    w.stored["Rk1"] = 680;
    w.stored["Rb2"] = 11000;
    w.stored["Re"] = 4.46305441101523;
    const Extraction e = w.extract("Form6");
    ASSERT_TRUE(e.design) << e.problem.toStdString();
    EXPECT_EQ(e.design->value("Re"), 360); // √(11 кОм·680 Ом/61) = 350 Ом in E24
    // The series of the parts list moves it, and the design's key with it.
    Sources e6;
    e6.stored = [&w](const char *name) { return std::optional<double>(w.stored.value(QString::fromLatin1(name))); };
    e6.text = [&w](const char *box) { return w.boxes.value(QString::fromLatin1(box)); };
    e6.caption = [](const char *box) { return QString::fromLatin1(box); };
    e6.resistors = korvant::eseries::Series::E6;
    const Extraction coarse = korvant::sim::extract(*circuitFor(u"Form6"), e6);
    ASSERT_TRUE(coarse.design);
    EXPECT_EQ(coarse.design->value("Re"), 330);
    EXPECT_NE(designKey(*coarse.design), designKey(*e.design));
    // The other circuits propose nothing: a value of theirs is the step's.
    for (const char *form : {"Form2", "Form4", "Form5"})
        EXPECT_TRUE(circuitFor(QString::fromLatin1(form))->proposals.empty()) << form;
}

// The astable worked example's rows: tи1 10 мкс ±15 %, Т 50 мкс ±10 %, Uк1и
// не менее 10 В with a 2 % margin, the edges estimates (tф 0,032 мкс).
struct JudgeCase {
    const char *name;
    const char *key;
    double simulated;
    Verdict verdict;
    const char *ratio;
    const char *against;
    const char *why;
};

class JudgeTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeTest, JudgesEachRowByItsKindAndSaysWhy)
{
    const JudgeCase &c = GetParam();
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    Measurement m;
    m.values.insert(QString::fromLatin1(c.key), c.simulated);
    const QList<Judgement> rows = judge(*circuitFor(u"Form2"), *e.design, m);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Judgement &j) { return j.key == QLatin1StringView(c.key); });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->verdict, c.verdict);
    EXPECT_EQ(row->ratio.toStdString(), c.ratio);
    EXPECT_EQ(row->against.toStdString(), c.against);
    EXPECT_EQ(row->why.toStdString(), c.why);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JudgeTest,
    ::testing::Values(JudgeCase{"duration_inside", "ti", 8.6e-6, Verdict::Pass, "0,86", "10 мкс ±15 %", "в допуске"},
                      JudgeCase{"duration_outside", "ti", 8.4e-6, Verdict::Fail, "0,84", "10 мкс ±15 %", "на 16 % меньше"},
                      JudgeCase{"period_inside", "T", 54.9e-6, Verdict::Pass, "1,1", "50 мкс ±10 %", "в допуске"},
                      // Just outside: the words carry the digit the rounded ratio hides.
                      JudgeCase{"period_outside", "T", 55.1e-6, Verdict::Fail, "1,1", "50 мкс ±10 %", "на 10,2 % больше"},
                      // A swing a fifth of a per cent short is within the margin.
                      JudgeCase{"amplitude_within_margin", "U", 9.98, Verdict::Pass, "0,998", "не менее 10 В",
                                "меньше требуемой на 0,2 %, в пределах запаса 2 %"},
                      JudgeCase{"amplitude_at_margin", "U", 9.8, Verdict::Pass, "0,98", "не менее 10 В",
                                "меньше требуемой на 2 %, в пределах запаса 2 %"},
                      JudgeCase{"amplitude_below_margin", "U", 9.7, Verdict::Fail, "0,97", "не менее 10 В",
                                "меньше требуемой на 3 % (запас 2 %)"},
                      JudgeCase{"amplitude_above", "U", 11.9, Verdict::Pass, "1,19", "не менее 10 В", "не меньше требуемой"},
                      // Estimates are shown, however far off.
                      JudgeCase{"edge_far_above_estimate", "tf", 0.157e-6, Verdict::Info, "4,91", "оценка 0,032 мкс",
                                "в 4,9 раза больше оценки"},
                      JudgeCase{"edge_below_estimate", "tf", 0.01e-6, Verdict::Info, "0,313", "оценка 0,032 мкс",
                                "в 3,2 раза меньше оценки"},
                      // The noun agrees with the ratio.
                      JudgeCase{"edge_five_times_estimate", "tf", 0.16e-6, Verdict::Info, "5", "оценка 0,032 мкс",
                                "в 5 раз больше оценки"},
                      JudgeCase{"edge_half_the_estimate", "tf", 0.016e-6, Verdict::Info, "0,5", "оценка 0,032 мкс",
                                "в 2 раза меньше оценки"},
                      JudgeCase{"edge_near_estimate", "tf", 0.0335e-6, Verdict::Info, "1,05", "оценка 0,032 мкс",
                                "близко к оценке"},
                      JudgeCase{"oscillates", "osc", 1, Verdict::Pass, "—", "да", "выполнено"},
                      JudgeCase{"not_saturated", "sat", 0, Verdict::Fail, "—", "да", "не выполнено"}),
    [](const auto &info) { return std::string(info.param.name); });

// A transistor out of saturation: the row says how far, from the largest
// Uкэ measured while it should be saturated.
TEST(JudgeState, NotSaturatedSaysHowFar)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    Measurement m;
    m.values.insert(QStringLiteral("sat"), 0);
    m.values.insert(QStringLiteral("sat_uce"), 2.2249);
    const QList<Judgement> rows = judge(*circuitFor(u"Form2"), *e.design, m);
    const auto row = std::find_if(rows.begin(), rows.end(), [](const Judgement &j) { return j.key == u"sat"; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->verdict, Verdict::Fail);
    EXPECT_EQ(row->why, QStringLiteral("Uкэ до 2,22 В (> 0,5 В)"));
}

QHash<QString, Judgement> judgedRows(const Circuit &circuit, const Design &design, const Measurement &m)
{
    QHash<QString, Judgement> rows;
    for (const Judgement &j : judge(circuit, design, m))
        rows.insert(j.key, j);
    return rows;
}

TEST(Table, ShowsTheProcedureAndSimulatedFigures)
{
    Window w = astableExample();
    w.stored["ts2"] = 0; // step 8 not run: no estimate
    const Extraction e = w.extract("Form2");
    ASSERT_TRUE(e.design);
    Measurement m;
    m.values = {{"ti", 9.3776e-6}, {"T", 47.39e-6}, {"U", 10.88}, {"tf", 1.364e-8}, {"tc1", 1.247e-6}, {"tc2", 4.947e-6}};
    const QList<Judgement> rows = judge(*circuitFor(u"Form2"), *e.design, m);
    QStringList keys;
    for (const Judgement &j : rows)
        keys << j.key;
    EXPECT_EQ(keys, QStringList({"ti", "T", "U", "tf", "tc1", "tc2", "osc", "sat", "ube", "ubc", "uce", "ic", "ic_avg"}));
    EXPECT_EQ(rows[0].what, QStringLiteral("Длительность импульса tи1"));
    EXPECT_EQ(rows[0].kind, Check::Requirement);
    EXPECT_EQ(rows[0].value, QStringLiteral("9,378 мкс"));
    EXPECT_EQ(rows[0].ratio, QStringLiteral("0,938"));
    EXPECT_EQ(rows[3].kind, Check::Estimate);
    EXPECT_EQ(rows[5].against, QStringLiteral("—"));
    EXPECT_EQ(rows[5].ratio, QStringLiteral("—"));
    EXPECT_EQ(rows[5].verdict, Verdict::Info);
    EXPECT_EQ(rows[5].why, QStringLiteral("нет расчётного значения"));
    EXPECT_EQ(rows[8].kind, Check::Limit);
    // The verdict names the failing rows only: the states were not measured here.
    EXPECT_EQ(failures(rows), QStringLiteral("Схема генерирует — нет (требуется: после первого периода не меньше двух "
                                             "импульсов uк1); Т1 и Т2 насыщаются — нет (требуется: Uкэ открытого "
                                             "транзистора в середине его открытого состояния меньше 0,5 В)"));
    // The report's table: a row held to nothing leaves what it is held to and the ratio blank.
    const korvant::report::Table report = judgementTable(rows);
    EXPECT_EQ(report.heading, QStringList({"Величина", "Требуется", "Получено", "Отношение", "Итог"}));
    ASSERT_EQ(report.rows.size(), rows.size());
    EXPECT_EQ(report.rows[1], QStringList({"Период Т", "50 мкс ±10 %", "47,39 мкс", "0,948", "выполнено: в допуске"}));
    EXPECT_EQ(report.rows[5], QStringList({rows[5].what, "", rows[5].value, "", "для сведения: нет расчётного значения"}));
    EXPECT_EQ(report.rows[6], QStringList({"Схема генерирует", "да", "—", "", "нарушено: не измерено"}));
    // The older shape the spread analysis reads marks the same rows.
    const QList<TableRow> table = tabulate(*circuitFor(u"Form2"), *e.design, m, u',');
    ASSERT_EQ(table.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(table[i].outside, rows[i].verdict == Verdict::Fail) << rows[i].key.toStdString();
}

// The monostable's states read as done or not; its edges are estimates.
TEST(Table, ChecksAndFiguresForComparison)
{
    const Extraction e = monostableExample().extract("Form5");
    ASSERT_TRUE(e.design);
    Measurement m;
    m.values = {{"ti", 94e-6}, {"U", 11}, {"tv", 33e-6}, {"tf", 0.2e-6}, {"fired", 1}, {"sat", 0}, {"rec", 1}, {"cutoff", 0}};
    QHash<QString, Judgement> rows = judgedRows(*circuitFor(u"Form5"), *e.design, m);
    EXPECT_EQ(rows["fired"].kind, Check::State);
    EXPECT_EQ(rows["fired"].why, QStringLiteral("выполнено"));
    EXPECT_EQ(rows["fired"].verdict, Verdict::Pass);
    EXPECT_EQ(rows["sat"].why, QStringLiteral("не выполнено"));
    EXPECT_EQ(rows["sat"].verdict, Verdict::Fail);
    EXPECT_EQ(rows["cutoff"].verdict, Verdict::Fail);
    EXPECT_EQ(rows["rec"].verdict, Verdict::Pass);
    EXPECT_EQ(rows["tf"].kind, Check::Estimate);
    EXPECT_EQ(rows["tf"].verdict, Verdict::Info);
    EXPECT_EQ(rows["tc"].why, QStringLiteral("не измерено")); // not measured, and not judged
    EXPECT_EQ(rows["tc"].verdict, Verdict::Info);
    EXPECT_EQ(rows["ti"].against, QStringLiteral("100 мкс ±5 %"));
    EXPECT_EQ(rows["ti"].why, QStringLiteral("на 6 % меньше"));
    EXPECT_EQ(rows["ti"].verdict, Verdict::Fail);
}

// The monostable's T1 counts as cut off at rest while uк1 stays within 10 % of
// Ек from the supply before every trigger; the circuit recovers when uк1
// settles after every pulse.
TEST(Measure, MonostableCutOffAtRestAndRecovery)
{
    const Extraction e = monostableExample().extract("Form5"); // Ек = 15 V
    ASSERT_TRUE(e.design);
    const struct {
        double lift; // uк1 at rest above −Ек
        bool cutOff;
    } cases[] = {{0, true}, {1.4, true}, {1.6, false}};
    for (const auto &c : cases) {
        Waves w = monostableWaves({95e-6, 95e-6});
        for (double &v : w.values[1])
            v += c.lift;
        const Measurement m = measure(*circuitFor(u"Form5"), *e.design, w, u',');
        EXPECT_EQ(m.values.value("cutoff"), c.cutOff ? 1 : 0) << c.lift;
        EXPECT_EQ(m.values.value("rec"), 1) << c.lift;
    }
    // uк1 held where the second pulse left it: nothing settles.
    Waves stuck = monostableWaves({95e-6, 95e-6});
    for (qsizetype i = 0; i < stuck.time.size(); ++i)
        if (stuck.time[i] > 1.2e-3)
            stuck.values[1][i] = -3.9;
    EXPECT_EQ(measure(*circuitFor(u"Form5"), *e.design, stuck, u',').values.value("rec"), 0);
}

// An astable's transistors count as saturated while the collector of the one
// that is on stays within 0,5 V of its emitter in the middle of its on time.
TEST(Measure, AstableSaturation)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    for (const double on : {0.0, -0.45, -0.55}) {
        Waves w;
        QList<double> c1, c2;
        for (int i = 0; i <= 3000; ++i) {
            const double t = i * 1e-7, phase = std::fmod(t, 50e-6);
            w.time << t;
            const bool first = phase < 10e-6; // T1 off for tи1
            c1 << (first ? -12 : on);
            c2 << (first ? on : -12);
        }
        w.values = {c1, c2, c1, c2};
        const Measurement m = measure(*circuitFor(u"Form2"), *e.design, w, u',');
        EXPECT_EQ(m.values.value("osc"), 1) << on;
        EXPECT_EQ(m.values.value("sat"), on > -0.5 ? 1 : 0) << on;
    }
}

// The sustained current is the largest mean over half a period: 22 мА for
// 80 % of each period holds a 20 мА part (МП42Б) over its steady maximum,
// while the peak stays within its pulse maximum of 150 мА.
TEST(Limits, SustainedCurrentAgainstTheSteadyMaximum)
{
    const Circuit &circuit = *circuitFor(u"Form2");
    const Extraction e = astableExample().extract("Form2"); // T = 50 µs
    ASSERT_TRUE(e.design);
    Design part = *e.design;
    ASSERT_EQ(usePart(part, *chosenPart(QStringLiteral("МП42Б"))), QString());
    for (const double share : {0.8, 0.4}) {
        Waves w;
        QList<double> c1, c2, b, i1, i2;
        for (int k = 0; k <= 3000; ++k) {
            const double t = k * 1e-7;
            const bool on = std::fmod(t, 50e-6) < share * 50e-6;
            w.time << t;
            c1 << (on ? -0.1 : -9);
            c2 << (on ? -9 : -0.1);
            b << -0.2;
            i1 << (on ? -0.022 : 0);
            i2 << (on ? 0 : -0.005);
        }
        w.values = {c1, c2, b, b, i1, i2};
        Measurement m;
        measureLimits(circuit, part, w, m);
        const QHash<QString, Judgement> rows = judgedRows(circuit, part, m);
        EXPECT_EQ(rows["ic"].verdict, Verdict::Pass) << share;
        EXPECT_EQ(rows["ic"].value, QStringLiteral("22 мА")) << share;
        if (share > 0.5) {
            EXPECT_NEAR(m.values["ic_avg"], 0.022, 1e-9);
            EXPECT_EQ(rows["ic_avg"].verdict, Verdict::Fail);
            EXPECT_EQ(rows["ic_avg"].what, QStringLiteral("Ток коллектора Iк, средний за полпериода (Т1)"));
        } else {
            // 22 мА for 20 µs of any 25: 17,6 мА.
            EXPECT_NEAR(m.values["ic_avg"], 0.0176, 2e-4);
            EXPECT_EQ(rows["ic_avg"].verdict, Verdict::Pass);
        }
    }
}

// A slow astable's run, extended 2,5 times (its period 125 µs against the
// required 50): its limits are taken after the first simulated period, where
// its timing is, and the sustained current over half of that period.
// Until 125 µs it starts up (a base 11 V in reverse, 40 мА at its end); then T1
// carries 22 мА for 50 µs of each 125. Measured from the required T, the
// start-up would count, and any 25 µs window of the on time would read 22 мА
// over МП42Б's steady 20 мА.
TEST(Limits, ASlowAstableIsMeasuredAfterItsStartUp)
{
    const Circuit &circuit = *circuitFor(u"Form2");
    const Extraction e = astableExample().extract("Form2"); // T = 50 µs
    ASSERT_TRUE(e.design);
    Design part = *e.design;
    ASSERT_EQ(usePart(part, *chosenPart(QStringLiteral("МП42Б"))), QString());
    const double span = 2.5, period = 125e-6;
    Waves w;
    QList<double> c1, c2, b1, b2, i1, i2;
    for (int k = 0; k <= 7500; ++k) {
        const double t = k * 1e-7;
        const bool startUp = t < period, on = std::fmod(t, period) < 50e-6;
        w.time << t;
        c1 << (on ? -0.1 : -9);
        c2 << (on ? -9 : -0.1);
        b1 << (on ? -0.2 : startUp ? 11 : 9);
        b2 << (on ? 9 : -0.2);
        i1 << (on ? -0.022 : startUp && t > 100e-6 ? -0.04 : 0);
        i2 << (on ? 0 : -0.005);
    }
    w.values = {c1, c2, b1, b2, i1, i2};
    const Measurement m = measure(circuit, part, w, u',', span);
    EXPECT_EQ(m.values.value("osc"), 1);
    EXPECT_NEAR(m.values.value("T"), period, 1e-7);
    EXPECT_EQ(m.values.value("ube"), 9);
    EXPECT_NEAR(m.values.value("ic"), 0.022, 1e-12);
    // 22 мА for 50 µs of the 62,5 µs window: 17,6 мА.
    EXPECT_NEAR(m.values.value("ic_avg"), 0.0176, 2e-4);
    EXPECT_EQ(judgedRows(circuit, part, m)["ic_avg"].verdict, Verdict::Pass);
}

// An n-p-n design simulates the mirrored circuit: its run, mirrored back, is
// judged exactly as its p-n-p twin's, every limit and state alike.
// The same with the base diode, whose reverse voltage is judged alike.
class TwinTest : public ::testing::TestWithParam<std::tuple<const char *, bool>> {};

TEST_P(TwinTest, AnNpnDesignIsJudgedAsItsPnpTwin)
{
    const auto [name, diode] = GetParam();
    const QString form = QString::fromLatin1(name);
    const Circuit &circuit = *circuitFor(form);
    const Window window = form == u"Form2"   ? astableExample()
                          : form == u"Form4" ? biasAstableExample()
                          : form == u"Form5" ? monostableExample()
                                             : followerExample();
    const Extraction e = window.extract(name);
    ASSERT_TRUE(e.design);
    Design pnp = *e.design;
    ASSERT_EQ(usePart(pnp, *chosenPart(QStringLiteral("2N3906"))), QString());
    if (diode)
        useBaseDiode(pnp, korvant::diodes::baseDiode());
    Design npn = pnp;
    npn.npn = true;
    // Traces of the p-n-p form, each vector its own wave below the common rail
    // with a swing above it; the n-p-n run is their mirror.
    const Deck deck = buildDeck(circuit, pnp, 20);
    const double period = pnp.value("T"), ek = pnp.value("Ek");
    Waves run;
    for (int k = 0; k <= 2000; ++k)
        run.time << k * deck.stop / 2000;
    for (qsizetype v = 0; v < deck.vectors.size(); ++v) {
        QList<double> values;
        const bool current = deck.vectors[v].startsWith(u'@');
        for (double t : run.time) {
            const double wave = std::sin(2 * M_PI * t / period + double(v)) * ek * 1.2 - ek * 0.4;
            values << (current ? -1e-3 * (2 + std::sin(2 * M_PI * t / period + double(v))) : wave);
        }
        run.values << values;
    }
    const Measurement fromPnp = measure(circuit, pnp, run, u','), fromNpn = measure(circuit, npn, mirrored(run), u',');
    const QList<Judgement> a = judge(circuit, pnp, fromPnp), b = judge(circuit, npn, fromNpn);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::any_of(a.begin(), a.end(), [](const Judgement &j) { return j.key == u"ud"; }), diode);
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].what, b[i].what);
        EXPECT_EQ(a[i].value, b[i].value) << a[i].key.toStdString();
        EXPECT_EQ(a[i].verdict, b[i].verdict) << a[i].key.toStdString();
        if (a[i].kind == Check::Limit) { // measured, so compared on a figure
            EXPECT_NE(a[i].value, QStringLiteral("—")) << a[i].key.toStdString();
        }
    }
    // Some figure is over its limit, so a wrong sign could not pass unseen as "в пределах" on both.
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const Judgement &j) { return j.kind == Check::Limit && j.verdict == Verdict::Fail; }));
}

INSTANTIATE_TEST_SUITE_P(Circuits, TwinTest,
                         ::testing::Combine(::testing::Values("Form2", "Form4", "Form5", "Form6"), ::testing::Bool()));

// With the base diode the reverse Uбэ is the junction's, behind the diode, and
// the diode's reverse voltage is its cathode (the table's base node) above its
// anode (the transistor's own base) in the p-n-p form.
TEST(Limits, BaseDiodeTakesTheReverseVoltage)
{
    const Circuit &circuit = *circuitFor(u"Form2");
    const Extraction e = astableExample().extract("Form2"); // T = 50 µs
    ASSERT_TRUE(e.design);
    Design design = *e.design;
    useBaseDiode(design, korvant::diodes::baseDiode());
    const QStringList vectors = buildDeck(circuit, design, 20).vectors;
    EXPECT_EQ(vectors.mid(4), (QStringList{"@q1[ic]", "v(b1j)", "@q2[ic]", "v(b2j)"}));
    Waves w;
    w.time = {0, 60e-6, 80e-6};
    const QMap<QString, QList<double>> nodes{{"v(c1)", {-9, -0.2, -9}},   {"v(c2)", {-0.2, -9, -0.2}},
                                             {"v(b1)", {-1, 10.5, -1.4}}, {"v(b2)", {11, -1.4, 9.6}},
                                             {"v(b1j)", {-0.7, 0.2, -0.7}}, {"v(b2j)", {0.1, -0.7, 0.3}},
                                             {"@q1[ic]", {0, -0.009, 0}}, {"@q2[ic]", {-0.009, 0, -0.009}}};
    for (const QString &v : vectors)
        w.values << nodes.value(v);
    Measurement m;
    measureLimits(circuit, design, w, m);
    EXPECT_DOUBLE_EQ(m.values["ud"], 10.3); // v(b1) − v(b1j) at 60 µs; t = 0 is left out
    EXPECT_EQ(m.values["ud_q"], 1);
    EXPECT_DOUBLE_EQ(m.values["ube"], 0.3); // the junction of T2, not the 10,5 V before T1's diode
    EXPECT_EQ(m.values["ube_q"], 2);
    const Measurement mirroredBack = measure(circuit, design, w, u',');
    Design npn = design;
    npn.npn = true;
    EXPECT_EQ(measure(circuit, npn, mirrored(w), u',').values["ud"], mirroredBack.values["ud"]);
}

// The base diode sits between the table's base node and the transistor's own
// base, anode at the base in the p-n-p form (the base current leaves it) and
// turned round in the n-p-n one; only the bases a timing capacitor drives get
// one; the junction's breakdown element moves to the transistor's own base,
// and an astable's cut-off base starts at Ек, which the diode now blocks.
struct DiodeDeckCase {
    const char *form;
    bool npn;
    std::vector<const char *> lines;  // each begins a line of the netlist
    std::vector<const char *> absent; // none of these does
};

class DiodeDeckTest : public ::testing::TestWithParam<DiodeDeckCase> {};

TEST_P(DiodeDeckTest, DiodeInSeriesWithEachDrivenBase)
{
    const DiodeDeckCase &c = GetParam();
    const QString form = QString::fromLatin1(c.form);
    const Circuit &circuit = *circuitFor(form);
    const Window window = form == u"Form2"   ? astableExample()
                          : form == u"Form4" ? biasAstableExample()
                          : form == u"Form5" ? monostableExample()
                                             : followerExample();
    const Extraction e = window.extract(c.form);
    ASSERT_TRUE(e.design);
    Design design = *e.design;
    ASSERT_EQ(usePart(design, *chosenPart(c.npn ? QStringLiteral("2N3904") : QStringLiteral("2N3906"))), QString());
    const QString without = buildDeck(circuit, design, 20).netlist;
    EXPECT_FALSE(without.contains(QStringLiteral("D1N4148")));
    useBaseDiode(design, korvant::diodes::baseDiode());
    EXPECT_EQ(design.value(limit::kUd), 75);
    const QStringList lines = buildDeck(circuit, design, 20).netlist.split(u'\n');
    const auto begins = [&lines](const char *start) {
        return std::any_of(lines.begin(), lines.end(), [start](const QString &l) { return l.startsWith(QLatin1StringView(start)); });
    };
    for (const char *line : c.lines)
        EXPECT_TRUE(begins(line)) << line;
    for (const char *line : c.absent)
        EXPECT_FALSE(begins(line)) << line;
    EXPECT_TRUE(begins(".model D1N4148 D(IS="));
    EXPECT_NE(designKey(design), designKey(*e.design));
    useBaseDiode(design, nullptr);
    EXPECT_FALSE(design.has(limit::kUd));
    EXPECT_EQ(buildDeck(circuit, design, 20).netlist, without);
}

INSTANTIATE_TEST_SUITE_P(
    Circuits, DiodeDeckTest,
    ::testing::Values(
        DiodeDeckCase{"Form2", false,
                      {"Q1 c1 b1j 0 ", "Q2 c2 b2j 0 ", "DB1 b1j b1 D1N4148", "DB2 b2j b2 D1N4148",
                       "DBE1 0 b1j DEBO", "DBE2 0 b2j DEBO", ".ic v(c1)=0 v(b1)=-0.3 v(c2)=-12 v(b2)=12"},
                      {"Q1 c1 b1 0 "}},
        DiodeDeckCase{"Form2", true,
                      {"Q1 c1 b1j 0 ", "DB1 b1 b1j D1N4148", "DB2 b2 b2j D1N4148", "DBE2 b2j 0 DEBO",
                       ".ic v(c1)=0 v(b1)=0.3 v(c2)=12 v(b2)=-12"},
                      {"DB1 b1j b1 D1N4148"}},
        DiodeDeckCase{"Form4", false, {"DB1 b1j b1 D1N4148", "DB2 b2j b2 D1N4148", "RB1 j1 b2 "}, {}},
        DiodeDeckCase{"Form5", false,
                      {"Q1 c1 b1 e ", "Q2 c2 b2j e ", "DB2 b2j b2 D1N4148", "DBE1 e b1 DEBO"},
                      {"DB1 b1j b1 D1N4148"}},
        DiodeDeckCase{"Form6", true,
                      {"Q3 vee c1 e3 ", "Q2 c2 b2j e ", "DB2 b2 b2j D1N4148"},
                      {"DB1 b1 b1j D1N4148"}}));

// A chosen part's emitter junction breaks down in the netlist a stated margin
// above its rating, reverse to the junction, in either conduction; a part
// without a rating, or the user's own transistors, get no such element.
TEST(Part, BreakdownAcrossEachEmitterJunction)
{
    const Circuit &circuit = *circuitFor(u"Form6");
    const Extraction e = followerExample().extract("Form6");
    ASSERT_TRUE(e.design);
    Design pnp = *e.design;
    ASSERT_EQ(usePart(pnp, *chosenPart(QStringLiteral("2N3906"))), QString()); // Uэб max 5 V
    const QStringList lines = buildDeck(circuit, pnp, 20).netlist.split(u'\n');
    for (const char *line : {"DBE3 e3 c1 DEBO", "DBE1 e b1 DEBO", "DBE2 e b2 DEBO", ".model DEBO D(IS=1e-25 BV=6.5 IBV=10u RS=10)"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    Design npn = *e.design;
    ASSERT_EQ(usePart(npn, *chosenPart(QStringLiteral("2N3904"))), QString()); // Uэб max 6 V
    const QStringList mirrored = buildDeck(circuit, npn, 20).netlist.split(u'\n');
    for (const char *line : {"DBE3 c1 e3 DEBO", "DBE1 b1 e DEBO", ".model DEBO D(IS=1e-25 BV=7.8 IBV=10u RS=10)"})
        EXPECT_TRUE(mirrored.contains(QString::fromLatin1(line))) << line;
    Design germanium = *e.design;
    ASSERT_EQ(usePart(germanium, *chosenPart(QStringLiteral("МП42Б"))), QString()); // no Uэб max
    EXPECT_FALSE(buildDeck(circuit, germanium, 20).netlist.contains(QStringLiteral("DEBO")));
    EXPECT_FALSE(buildDeck(circuit, *e.design, 20).netlist.contains(QStringLiteral("DEBO")));
}

// --- A run's size and ngspice's output streams ---------------------------------

TEST(Run, StepsAskedByTheDeck)
{
    const struct {
        const char *deck;
        double steps;
    } cases[] = {
        {".tran 1e-07 0.0003 0 1e-07 uic\n", 3000},
        {"* long\nR1 a 0 1\n.tran 0.1u 30m 0 0.1u uic\n.end\n", 300000},
        {".TRAN 1NS 10US\n", 10000},   // no largest step: the step
        {".tran 1u 10u\n", 50},         // ... or a fiftieth of the span
        {".tran 1u 2m 1m 1u\n", 1000}, // from the start time on
        {".tran 1meg 1g 0 1meg\n", 1000},
        {"* .tran 1u 1\n.op\n", 0},
        {".tran\n", 0},
        {".tran 0 1\n", 0},
        {".tran abc 1\n", 0},
        {".tran 1u -1\n", 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(stepsAsked(QString::fromLatin1(c.deck)), c.steps, c.steps * 1e-9) << c.deck;
}

struct StreamCase {
    const char *name;
    double stop;
    QList<QByteArray> errors;   // chunks of standard error
    QList<double> progress;     // reported, one per chunk that reports
    const char *log;
};

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, SplitsProgressFromTheLog)
{
    const StreamCase &c = GetParam();
    Streams streams(c.stop);
    QList<double> progress;
    for (const QByteArray &chunk : c.errors)
        if (const std::optional<double> p = streams.error(chunk))
            progress << *p;
    streams.close();
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(streams.log().toStdString(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, StreamTest,
    ::testing::Values(
        StreamCase{"progress", 4e-5, {"Reference value : 1.00000e-05\rReference value : 2.00000e-05\r"}, {0.5}, ""},
        StreamCase{"split_across_chunks", 4e-5, {"Refer", "ence value : 1e-05", "\rRef", "erence value : 3e-05\r"},
                   {0.25, 0.75}, ""},
        StreamCase{"beyond_the_ends", 1, {"Reference value : 2\r", "Reference value : -1\r"}, {1, 0}, ""},
        StreamCase{"not_numbers", 1, {"Reference value : nan\rReference value : x\rReference value\r"}, {}, ""},
        StreamCase{"no_stop", 0, {"Reference value : 1e-05\r"}, {}, ""},
        StreamCase{"infinite_over_infinite", std::numeric_limits<double>::infinity(), {"Reference value : inf\r"}, {}, ""},
        StreamCase{"other_lines", 1, {"Warning: one\r\n\nReference value : 0.5\rError: two\n  \n"}, {0.5},
                   "Warning: one\nError: two\n"},
        StreamCase{"last_line_without_end", 1, {"Error: cut"}, {}, "Error: cut\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Streams, KeepTheEndOfALongLog)
{
    const qsizetype limit = 1000;
    Streams streams(1, limit);
    for (int i = 0; i < 10000; ++i) {
        const QByteArray line = QByteArray::number(i) + " ngspice says this again\n";
        if (i % 2)
            streams.output(line);
        else
            (void)streams.error(line);
        ASSERT_LE(streams.held(), 2 * limit + Streams::kLineLimit);
    }
    const QString log = streams.log();
    EXPECT_TRUE(log.startsWith(QStringLiteral("… начало журнала отброшено …\n"))) << log.left(100).toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("\n9999 ngspice says this again\n")));
    EXPECT_LE(log.toUtf8().size(), limit + 64);
    // whole lines only, after the first
    EXPECT_TRUE(log.section(u'\n', 1, 1).endsWith(QStringLiteral(" ngspice says this again"))) << log.toStdString();
}

TEST(Streams, KeepALineWithoutEndInPieces)
{
    const qsizetype limit = 10000;
    Streams streams(1, limit);
    const QByteArray chunk(1000, 'x');
    for (int i = 0; i < 10000; ++i) {
        (void)streams.error(chunk);
        ASSERT_LE(streams.held(), 2 * limit + Streams::kLineLimit);
    }
    (void)streams.error("\nError: the end\n");
    streams.close();
    const QStringList lines = streams.log().split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], QString(Streams::kLineLimit, u'x'));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Error: the end"));
}

TEST(Streams, ShortLogIsKeptWhole)
{
    Streams streams(1);
    streams.output("Circuit: * astable\n");
    (void)streams.error("Reference value : 0.5\rWarning: x\n");
    streams.output("ngspice-39 done\n");
    EXPECT_EQ(streams.log(), QStringLiteral("Circuit: * astable\nWarning: x\nngspice-39 done\n"));
}

// An error and the lines that name its cause come on standard error; what
// standard output prints between them does not part them.
TEST(Streams, ErrorKeepsItsCauseWhateverOutputComesBetween)
{
    Streams s(1e-5);
    s.error("Error: no such vector zz\n");
    s.output("\n\nNo. of Data Rows : 59\n");
    s.error("  in term: v(zz)\nReference value : 5e-06\r");
    s.close();
    EXPECT_EQ(errorLines(s.errorStream()).join(u'\n'), QStringLiteral("Error: no such vector zz\nin term: v(zz)"));
    EXPECT_TRUE(s.log().contains(QStringLiteral("No. of Data Rows")));
    EXPECT_FALSE(s.errorStream().contains(QStringLiteral("Reference value")));
}

// --- n-p-n circuits, chosen parts and the transistors' limits ----------------

struct MirrorCase {
    const char *name;
    const char *pnp;
    const char *npn;
};

class MirrorTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorTest, ReversesEveryPolarityAndNothingElse)
{
    EXPECT_EQ(mirroredLine(QString::fromUtf8(GetParam().pnp)).toStdString(), GetParam().npn);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MirrorTest,
    ::testing::Values(MirrorCase{"supply", "VEK vee 0 DC -12", "VEK vee 0 DC 12"},
                      MirrorCase{"positive_trigger", "VTR gen 0 PULSE(0 5 0.0002 10n 10n 2u 0.001)",
                                 "VTR gen 0 PULSE(0 -5 0.0002 10n 10n 2u 0.001)"},
                      MirrorCase{"negative_trigger", "VTR gen 0 PULSE(0 -3 2e-05 10n 10n 0.5u 0.0001)",
                                 "VTR gen 0 PULSE(0 3 2e-05 10n 10n 0.5u 0.0001)"},
                      MirrorCase{"pulse_from_a_level", "VX a 0 PULSE(-1.5 2.5m 0 1n 1n 1u 2u)",
                                 "VX a 0 PULSE(1.5 -2.5m 0 1n 1n 1u 2u)"},
                      MirrorCase{"diode_turned_round", "D1 nin c1 DD", "D1 c1 nin DD"},
                      MirrorCase{"initial_state", ".ic v(c1)=0 v(b1)=-0.3 v(c2)=-12 v(b2)=12",
                                 ".ic v(c1)=0 v(b1)=0.3 v(c2)=12 v(b2)=-12"},
                      MirrorCase{"resistor_kept", "RK1 vee c1 1000", "RK1 vee c1 1000"},
                      MirrorCase{"transistor_kept", "Q1 c1 b1 e MP42", "Q1 c1 b1 e MP42"},
                      MirrorCase{"capacitor_kept", "C1 c1 b2 5.95e-10", "C1 c1 b2 5.95e-10"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Mirror, NegatedNumbersAndTraces)
{
    for (const auto &[in, out] : std::initializer_list<std::pair<const char *, const char *>>{
             {"12", "-12"}, {"-0.3", "0.3"}, {"5u", "-5u"}, {"+2", "-2"}, {"0", "0"}, {"0.0", "0.0"}, {"0e3", "0e3"},
             {"1e-3", "-1e-3"}})
        EXPECT_EQ(negated(QString::fromLatin1(in)).toStdString(), out) << in;
    Waves w;
    w.time = {0, 1};
    w.values = {{-12, 0.5}, {3, -0}};
    const Waves m = mirrored(w);
    EXPECT_EQ(m.time, w.time);
    EXPECT_EQ(m.values[0], (QList<double>{12, -0.5}));
    EXPECT_EQ(m.values[1][0], -3);
}

// --- model lines -------------------------------------------------------------

// A model line read into names and numbers and written anew: only the figures
// as numbers, upper-case names, single blanks.
struct GoodModel {
    const char *name;
    const char *line;
    const char *written;
};

class GoodModelTest : public ::testing::TestWithParam<GoodModel> {};

TEST_P(GoodModelTest, IsWrittenAnewFromItsFigures)
{
    const ModelRead read = parseModel(QString::fromUtf8(GetParam().line));
    ASSERT_TRUE(read.card) << read.error.toStdString();
    EXPECT_EQ(read.card->line().toStdString(), GetParam().written);
    EXPECT_EQ(parseModel(read.card->line()).card->line(), read.card->line());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GoodModelTest,
    ::testing::Values(
        GoodModel{"maker", ".model 2N3906 PNP(IS=1.41f XTI=3 EG=1.11 VAF=18.7 BF=180.7 IKF=80m BR=4.977 MJC=.5776 CJE=8.063p)",
                  ".model 2N3906 PNP(IS=1.41e-15 XTI=3 EG=1.11 VAF=18.7 BF=180.7 IKF=0.08 BR=4.977 MJC=0.5776 "
                  "CJE=8.063e-12)"},
        GoodModel{"exponents", ".model BC547B NPN(IS=2.39E-14 TR=1E-32 IRB=1.00E-06 VAF=1meg XTB=-1.5 NF=+1.008)",
                  ".model BC547B NPN(IS=2.39e-14 TR=1e-32 IRB=1e-06 VAF=1000000 XTB=-1.5 NF=1.008)"},
        GoodModel{"any case, blanks round =", ".MODEL q_1 npn ( is = 1e-14\tbf= 100 )", ".model q_1 NPN(IS=1e-14 BF=100)"},
        GoodModel{"diode", ".model DD D(IS=1n RS=10 CJO=2p)", ".model DD D(IS=1e-09 RS=10 CJO=2e-12)"},
        GoodModel{"points at either end", ".model X PNP(BF=100. VJE=.75 TF=1.e-9)", ".model X PNP(BF=100 VJE=0.75 TF=1e-09)"},
        GoodModel{"no parameters", ".model X PNP()", ".model X PNP()"},
        GoodModel{"edges of the ranges", ".model X PNP(BF=1 CJE=0 FC=0.99 TNOM=-100 PTF=360)",
                  ".model X PNP(BF=1 CJE=0 FC=0.99 TNOM=-100 PTF=360)"}),
    [](const auto &info) {
        std::string n = info.param.name;
        std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return n;
    });

// Anything but names and numbers is refused with a message naming what: the
// shell's and ngspice's own syntax, control words, other lines, figures out
// of range.
struct BadModel {
    const char *name;
    const char *line;
    const char *error;
};

class BadModelTest : public ::testing::TestWithParam<BadModel> {};

TEST_P(BadModelTest, IsRefusedWithWhatIsWrong)
{
    const ModelRead read = parseModel(QString::fromUtf8(GetParam().line));
    EXPECT_FALSE(read.card);
    EXPECT_EQ(read.error.toStdString(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadModelTest,
    ::testing::Values(
        BadModel{"backquotes", ".model X PNP(IS=1f `touch x`)", "«`touch» — не параметр вида ИМЯ=число"},
        BadModel{"backquotes in a figure", ".model X PNP(IS=1f`touch`)", "параметр IS: «1f`touch`» — не число"},
        BadModel{"a variable", ".model X PNP(BF=$bf)", "параметр BF: «$bf» — не число"},
        BadModel{"an expression", ".model X PNP(BF={100*2})", "параметр BF: «{100*2}» — не число"},
        BadModel{"a semicolon", ".model X PNP(BF=100;shell)", "параметр BF: «100;shell» — не число"},
        BadModel{"a command as a parameter", ".model X PNP(BF=100 shell=1)", "неизвестный параметр «shell» модели PNP"},
        BadModel{"a diode's parameter", ".model X PNP(CJO=2p)", "неизвестный параметр «CJO» модели PNP"},
        BadModel{"another line", ".model X PNP(BF=100)\n.control\nshell touch x\n.endc",
                 "модель должна быть одной строкой без управляющих знаков"},
        BadModel{"a carriage return", ".model X PNP(BF=100)\r", "модель должна быть одной строкой без управляющих знаков"},
        BadModel{"text after the line", ".model X PNP(BF=100) quit", "модель должна иметь вид «.model ИМЯ NPN(ПАРАМЕТР=число …)» (или PNP, D)"},
        BadModel{"no parentheses", ".model X PNP BF=100", "модель должна иметь вид «.model ИМЯ NPN(ПАРАМЕТР=число …)» (или PNP, D)"},
        BadModel{"not a model", ".control", "модель должна иметь вид «.model ИМЯ NPN(ПАРАМЕТР=число …)» (или PNP, D)"},
        BadModel{"a name with a quote", ".model X`y` PNP(BF=100)", "имя модели «X`y`»: допустимы только латинские буквы, цифры и «_»"},
        BadModel{"a name with a path", ".model ../x PNP(BF=100)", "имя модели «../x»: допустимы только латинские буквы, цифры и «_»"},
        BadModel{"another kind", ".model X NMOS(VTO=1)", "вид модели «NMOS»: нужен NPN, PNP или D"},
        BadModel{"twice", ".model X PNP(BF=100 bf=200)", "параметр BF указан дважды"},
        BadModel{"no value", ".model X PNP(BF=)", "параметр BF: «» — не число"},
        BadModel{"not a number", ".model X PNP(IS=nan)", "параметр IS: «nan» — не число"},
        BadModel{"infinite", ".model X PNP(IS=1e9999)", "параметр IS: «1e9999» — не число"},
        BadModel{"too large a number", ".model X PNP(VAF=1e308k)", "параметр VAF: «1e308k» — не число"},
        BadModel{"a unit after the scale", ".model X PNP(CJE=8pF)", "параметр CJE: «8pF» — не число"},
        BadModel{"IS of one ampere", ".model X PNP(IS=1)",
                 "параметр IS = 1 вне правдоподобных пределов: нужно больше 0 и меньше 1"},
        BadModel{"IS of nothing", ".model X PNP(IS=0)",
                 "параметр IS = 0 вне правдоподобных пределов: нужно больше 0 и меньше 1"},
        BadModel{"BF below one", ".model X PNP(BF=0.5)",
                 "параметр BF = 0.5 вне правдоподобных пределов: нужно не меньше 1 и не больше 1e+05"},
        BadModel{"a capacitance in farads", ".model X NPN(CJC=1)",
                 "параметр CJC = 1 вне правдоподобных пределов: нужно не меньше 0 и меньше 1e-06"},
        BadModel{"a negative resistance", ".model X D(RS=-10)",
                 "параметр RS = -10 вне правдоподобных пределов: нужно не меньше 0 и не больше 1e+06"}),
    [](const auto &info) {
        std::string n = info.param.name;
        std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return n;
    });

// What the spread analysis does to a part's model: figures changed, and added
// at the end when the line lacks them.
TEST(ModelCard, SetsAndAddsFigures)
{
    ModelCard card = *parseModel(u".model KT361B PNP(IS=10f BF=50 VAF=100 TNOM=20)").card;
    EXPECT_EQ(card.value(u"vaf"), 100);
    EXPECT_EQ(card.value(u"XTI"), std::nullopt);
    card.set(QStringLiteral("BF"), 100);
    card.set(QStringLiteral("xti"), 3);
    EXPECT_EQ(card.line(), QStringLiteral(".model KT361B PNP(IS=1e-14 BF=100 VAF=100 TNOM=20 XTI=3)"));
}

// A chosen part: the deck names its model and uses it for every transistor;
// an n-p-n part mirrors the circuit; a part without a model of its own takes
// the model fitted to the boxes, named after it, with silicon's band gap.
TEST(Part, TheDeckUsesTheChosenModelAndMirrorsAnNpnPart)
{
    const auto shipped = korvant::catalogue::readEmbedded();
    ASSERT_TRUE(shipped.catalogue) << shipped.error.toStdString();
    const Circuit &circuit = *circuitFor(u"Form5");
    const Extraction e = monostableExample().extract("Form5");
    ASSERT_TRUE(e.design);

    Design pnp = *e.design;
    ASSERT_EQ(usePart(pnp, *chosenPart(QStringLiteral("2n3906"))), QString());
    EXPECT_EQ(pnp.part, QStringLiteral("2N3906"));
    EXPECT_FALSE(pnp.npn);
    EXPECT_EQ(pnp.value(limit::kUeb), 5);
    EXPECT_EQ(pnp.value(limit::kIk), 0.2);
    EXPECT_FALSE(pnp.has(limit::kIkPulse)); // its data sheet gives none
    const QString deck = buildDeck(circuit, pnp, 20).netlist;
    EXPECT_TRUE(deck.contains(QStringLiteral("\nQ1 c1 b1 e 2N3906\n"))) << deck.toStdString();
    // The model as read, written anew from its figures: 1.41f is 1.41e-15.
    EXPECT_TRUE(deck.contains(QStringLiteral("\n.model 2N3906 PNP(IS=1.41e-15 XTI=3 EG=1.11 VAF=18.7 BF=180.7 "))) << deck.toStdString();
    // The maker's model names no temperature: it is measured at 27 °C, not at the deck's TNOM.
    EXPECT_TRUE(modelLine(pnp).endsWith(QStringLiteral(" TNOM=27)"))) << modelLine(pnp).toStdString();
    Design ownTnom = pnp;
    ownTnom.model = parseModel(u".model X PNP(IS=1f tnom = 25)").card;
    EXPECT_EQ(modelLine(ownTnom), QStringLiteral(".model X PNP(IS=1e-15 TNOM=25)"));
    EXPECT_FALSE(deck.contains(QStringLiteral(" QP")));
    EXPECT_TRUE(deck.contains(QStringLiteral("\nVEK vee 0 DC -15\n")));

    Design npn = *e.design;
    ASSERT_EQ(usePart(npn, *chosenPart(QStringLiteral("BC547B"))), QString());
    EXPECT_TRUE(npn.npn);
    const QString mirrored = buildDeck(circuit, npn, 20).netlist;
    for (const char *line : {"VEK vee 0 DC 15", "VTR gen 0 PULSE(0 -5 0.0002 10n 10n 2u 0.001)", "D1 c1 nin DD",
                             "Q2 c2 b2 e BC547B"})
        EXPECT_TRUE(mirrored.split(u'\n').contains(QString::fromLatin1(line))) << line << "\n" << mirrored.toStdString();

    Design fitted = *e.design;
    ASSERT_EQ(usePart(fitted, *chosenPart(QStringLiteral("КТ361Б"))), QString()); // no model of its own
    EXPECT_FALSE(fitted.model);
    EXPECT_EQ(fitted.value(limit::kUeb), 4);
    EXPECT_EQ(modelName(fitted), QStringLiteral("KT361B"));
    EXPECT_TRUE(modelLine(fitted).startsWith(QStringLiteral(".model KT361B PNP(IS=")));
    EXPECT_TRUE(modelLine(fitted).contains(QStringLiteral(" EG=1.11 "))) << modelLine(fitted).toStdString();
    EXPECT_TRUE(modelLine(*e.design).startsWith(QStringLiteral(".model QP PNP(")));
    EXPECT_TRUE(modelLine(*e.design).contains(QStringLiteral(" EG=0.67 ")));
    EXPECT_EQ(chosenPart(QStringLiteral("KT999")), nullptr);
}

// The limits are read from each transistor's terminals in the p-n-p form: the
// base above the emitter is reverse, the collector below it is the working
// voltage; the first period of an astable is left out.
TEST(Limits, LargestFiguresOfAnyTransistorAgainstThePart)
{
    const Circuit &circuit = *circuitFor(u"Form2");
    const Extraction e = astableExample().extract("Form2"); // T = 50 µs
    ASSERT_TRUE(e.design);
    EXPECT_EQ(limitVectors(circuit, *e.design), (QStringList{"@q1[ic]", "@q2[ic]"}));
    Waves w;
    w.time = {0, 40e-6, 60e-6, 80e-6};
    //              uк1                  uк2                 uб1                  uб2
    w.values = {{-30, -0.2, -11.5, -0.1}, {-0.1, -30, -0.2, -11.8}, {99, -0.3, 11.2, -0.3}, {0, 10.6, -0.3, 9},
                {0, -0.012, 0, -0.011}, {0, 0, -0.0119, 0}};
    Measurement m;
    measureLimits(circuit, *e.design, w, m);
    EXPECT_EQ(m.values["ube"], 11.2); // t = 0 is left out
    EXPECT_EQ(m.values["ube_q"], 1);
    EXPECT_EQ(m.values["uce"], 11.8);
    EXPECT_EQ(m.values["uce_q"], 2);
    EXPECT_EQ(m.values["ic"], 0.0119);

    EXPECT_EQ(m.values["ubc"], 22.7); // T1 at 60 µs: uб1 11,2 V over uк1 −11,5 V
    EXPECT_EQ(m.values["ubc_q"], 1);

    // Without a part: shown, not judged.
    QHash<QString, Judgement> rows = judgedRows(circuit, *e.design, m);
    EXPECT_EQ(rows["ube"].what, QStringLiteral("Обратное напряжение база — эмиттер Uэб (Т1)"));
    EXPECT_EQ(rows["ube"].against, QStringLiteral("—"));
    EXPECT_EQ(rows["ube"].value, QStringLiteral("11,2 В"));
    EXPECT_EQ(rows["ic"].value, QStringLiteral("11,9 мА"));
    EXPECT_EQ(rows["ube"].kind, Check::Limit);
    EXPECT_EQ(rows["ube"].verdict, Verdict::Info);
    EXPECT_EQ(rows["ube"].why, QStringLiteral("предел не известен"));

    // A silicon part: the reverse voltage breaks its emitter junction down;
    // with no pulse maximum in its data the peak current is held to the steady one.
    Design silicon = *e.design;
    ASSERT_EQ(usePart(silicon, *chosenPart(QStringLiteral("2N3906"))), QString());
    rows = judgedRows(circuit, silicon, m);
    EXPECT_EQ(rows["ube"].against, QStringLiteral("не более 5 В"));
    EXPECT_EQ(rows["ube"].verdict, Verdict::Fail);
    EXPECT_EQ(rows["ube"].ratio, QStringLiteral("2,24"));
    EXPECT_EQ(rows["ube"].why, QStringLiteral("на 124 % выше: пробой эмиттерного перехода"));
    EXPECT_EQ(rows["uce"].verdict, Verdict::Pass);
    EXPECT_EQ(rows["uce"].why, QStringLiteral("в пределах"));
    EXPECT_EQ(rows["ubc"].against, QStringLiteral("не более 40 В"));
    EXPECT_EQ(rows["ic"].against, QStringLiteral("не более 200 мА (пост.)"));

    // МП42: no Uэб max in its data; the pulse current is held to the pulse maximum.
    Design germanium = *e.design;
    ASSERT_EQ(usePart(germanium, *chosenPart(QStringLiteral("мп42"))), QString());
    rows = judgedRows(circuit, germanium, m);
    EXPECT_EQ(rows["ube"].verdict, Verdict::Info);
    EXPECT_EQ(rows["ube"].why, QStringLiteral("нет предела в данных"));
    EXPECT_EQ(rows["uce"].against, QStringLiteral("не более 15 В"));
    EXPECT_EQ(rows["ic"].against, QStringLiteral("не более 150 мА"));
    EXPECT_EQ(rows["ic_avg"].against, QStringLiteral("не более 20 мА"));

    // Traces without the limits' vectors (an older reader's): nothing is added.
    Measurement none;
    w.values.resize(4);
    measureLimits(circuit, *e.design, w, none);
    EXPECT_TRUE(none.values.isEmpty());
    // Columns in their places but left empty (runs that write only what the timing measures read).
    w.values = {w.values[0], w.values[1], {}, {}, {}, {}};
    measureLimits(circuit, *e.design, w, none);
    EXPECT_TRUE(none.values.isEmpty());
}

// A figure exactly at the part's limit is within it; a tenth of a per cent
// above is over, as far below is within. 2N3906: Uэб 5 V, Iк 200 mA.
TEST(Limits, AFigureAtThePartsLimitIsWithin)
{
    const Extraction e = astableExample().extract("Form2");
    ASSERT_TRUE(e.design);
    Design silicon = *e.design;
    ASSERT_EQ(usePart(silicon, *chosenPart(QStringLiteral("2N3906"))), QString());
    const struct {
        const char *key, *limit;
        double factor;
        bool outside;
        const char *judgement;
    } cases[] = {
        {"ube", limit::kUeb, 1, false, "в пределах"},
        {"ube", limit::kUeb, 1.001, true, "на 0,1 % выше: пробой эмиттерного перехода"},
        {"ube", limit::kUeb, 0.999, false, "в пределах"},
        {"uce", limit::kUke, 1, false, "в пределах"},
        {"ubc", limit::kUkb, 1.001, true, "на 0,1 % выше: пробой коллекторного перехода"},
        {"ic", limit::kIk, 1, false, "в пределах"},
        {"ic", limit::kIk, 1.001, true, "на 0,1 % выше: перегрузка по току"},
        {"ic_avg", limit::kIk, 1.001, true, "на 0,1 % выше: длительный ток выше допустимого"},
    };
    for (const auto &c : cases) {
        Measurement m;
        m.values.insert(QString::fromLatin1(c.key), silicon.value(c.limit) * c.factor);
        const Judgement row = judgedRows(*circuitFor(u"Form2"), silicon, m).value(QString::fromLatin1(c.key));
        EXPECT_EQ(row.verdict == Verdict::Fail, c.outside) << c.key << " × " << c.factor;
        EXPECT_EQ(row.why.toStdString(), c.judgement) << c.key << " × " << c.factor;
    }
}

// The exported deck measures the limits as the window does, in the p-n-p form.
TEST(Limits, ExportedDeckSavesTheCurrentsAndPrintsTheFigures)
{
    const Circuit &circuit = *circuitFor(u"Form6");
    Design npn = *followerExample().extract("Form6").design;
    ASSERT_EQ(usePart(npn, *chosenPart(QStringLiteral("2N3904"))), QString());
    const QString control = measureControl(circuit, npn);
    EXPECT_TRUE(control.startsWith(QStringLiteral(".control\nrun\n")));
    const QString exported = exportedDeck(circuit, npn, buildDeck(circuit, npn, 20));
    EXPECT_TRUE(exported.contains(QStringLiteral("\n.save all @q3[ic] v(vee) @q1[ic] v(b1) @q2[ic]\n.control\nrun\n")))
        << exported.toStdString();
    EXPECT_TRUE(control.contains(QStringLiteral("let kv_v_c2 = -v(c2)\n")));
    EXPECT_TRUE(control.contains(QStringLiteral("let kv_x = vecmax(((-v(b1)) - (-v(e))) * kv_lim - kv_big * (1 - kv_lim))")))
        << control.toStdString();
    EXPECT_TRUE(control.contains(QStringLiteral("let kv_x = vecmax(((-v(e)) - (-v(c2))) * kv_lim")));
    for (const char *key : {"ube", "ubc", "uce", "ic", "ic_avg"})
        EXPECT_TRUE(control.contains(QStringLiteral("echo \"%1 = $&kv_%1\"").arg(QString::fromLatin1(key))));
}
