// The parts list of each worked example (its design file read without a
// window): designators as the pictures name them, standard values, the notes
// that say how far each lies from the computed value, ratings; the user's own
// values, other series, the ratings from a simulation's voltages, the texts.
#include "core/csv.h"
#include "core/sim/parts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

using namespace korvant;
using namespace korvant::sim;
using namespace korvant::sim::parts;

namespace {

struct Example {
    QString form;
    QJsonObject inputs, stored;
    Sources sources;
    Design design;
};

Example load(const char *file)
{
    QFile f(QStringLiteral(KORVANT_DESIGNS "/%1.korvant").arg(QLatin1StringView(file)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    Example e;
    e.form = root.value(u"window").toString();
    e.inputs = root.value(u"inputs").toObject();
    e.stored = root.value(u"stored").toObject();
    return e;
}

// The sources of an example; its design as the simulation reads it.
void prepare(Example &e)
{
    e.sources.separator = u',';
    e.sources.stored = [stored = e.stored](const char *name) -> std::optional<double> {
        const QJsonValue v = stored.value(QLatin1StringView(name));
        if (v.isUndefined())
            return std::nullopt;
        return v.toString().toDouble();
    };
    e.sources.text = [inputs = e.inputs](const char *box) { return inputs.value(QLatin1StringView(box)).toString(); };
    e.sources.caption = [](const char *box) { return QString::fromLatin1(box); };
    const Extraction x = extract(*circuitFor(e.form), e.sources);
    ASSERT_TRUE(x.design) << x.problem.toStdString();
    e.design = *x.design;
}

std::string rowText(const Part &p)
{
    return (p.designators() + u'|' + p.name + u'|' + QString::number(p.count()) + u'|' + p.note).toStdString();
}

List listOf(Example &e, const Settings &settings = {}, const Stresses &stresses = {})
{
    return build(*circuitFor(e.form), e.design, e.sources, settings, stresses);
}

struct Case {
    const char *file;
    std::vector<std::string> rows;
};

class WorkedExample : public ::testing::TestWithParam<Case> {};

TEST_P(WorkedExample, PartList)
{
    Example e = load(GetParam().file);
    prepare(e);
    const List list = listOf(e);
    std::vector<std::string> rows;
    for (const Part &p : list.parts)
        rows.push_back(rowText(p));
    EXPECT_EQ(rows, GetParam().rows);
}

// Designators as the pictures name them (two alike numbered as in the
// netlist), one row per part (R'к and R''к of 500 Ом are one), in the order
// capacitors, resistors, semiconductors. The astable's С1 and С2 (no «Примем»
// row) and the middle of Ср get the nearest standard value; chosen values stay
// as typed, with a note when they lie off the series. Unsimulated, every rating
// is for the whole supply, and the note says so.
INSTANTIATE_TEST_SUITE_P(PartList, WorkedExample, ::testing::Values(
    Case{"astable",
         {
             "С1|Конденсатор 560 пФ ±10 % 16 В|1|рассчитано 595 пФ, −5,9 %; до 12 В при Ек",
             "С2|Конденсатор 2,2 нФ ±10 % 16 В|1|рассчитано 2,38 нФ, −7,6 %; до 12 В при Ек",
             "Rб1, Rб2|Резистор 24 кОм ±5 % 0,125 Вт|2|рассчитано 25 кОм, −4,0 %; до 6 мВт при Ек",
             "Rк1, Rк2|Резистор 1 кОм ±5 % 0,5 Вт|2|до 144 мВт при Ек",
             "Т1, Т2|Транзистор p-n-p (h21э 50, fгр 10 МГц, Iкбо 1 мкА)|2|",
         }},
    Case{"bias_astable",
         {
             "С1|Конденсатор 4,7 нФ ±10 % 16 В|1|рассчитано 4,55 нФ, +3,3 %; до 12 В при Ек",
             "С2|Конденсатор 9,1 нФ ±10 % 16 В|1|не из ряда E12; до 12 В при Ек",
             "Rб1, Rб2|Резистор 20 кОм ±5 % 0,125 Вт|2|до 7,2 мВт при Ек",
             "R'к1, R'к2, R''к1, R''к2|Резистор 500 Ом ±5 % 1 Вт|4|не из ряда E24; до 288 мВт при Ек",
             "Т1, Т2|Транзистор p-n-p (h21э 40, fгр 10 МГц, Iкбо 1 мкА (по умолчанию))|2|",
         }},
    Case{"monostable",
         {
             "С|Конденсатор 3,3 нФ ±10 % 16 В|1|рассчитано 3,46 нФ, −4,5 %; до 15 В при Ек",
             "Ср|Конденсатор 15 нФ ±10 % 16 В|1|рассчитано 12,25…14,71 нФ, +2,0 % от края; до 15 В при Ек",
             "R|Резистор 13 кОм ±5 % 0,125 Вт|1|до 17,3 мВт при Ек",
             "R1|Резистор 330 Ом ±5 % 2 Вт|1|рассчитано 326 Ом, +1,1 %; до 682 мВт при Ек",
             "R2|Резистор 12 кОм ±5 % 0,125 Вт|1|рассчитано 12,1 кОм, −0,5 %; до 18,8 мВт при Ек",
             "R3|Резистор 51 кОм ±5 % 0,125 Вт|1|до 4,41 мВт при Ек",
             "Rб2|Резистор 47 кОм ±5 % 0,125 Вт|1|рассчитано 46,2 кОм, +1,8 %; до 4,79 мВт при Ек",
             "Rк1|Резистор 2,5 кОм ±5 % 0,25 Вт|1|не из ряда E24; до 90 мВт при Ек",
             "Rк2|Резистор 1 кОм ±5 % 0,5 Вт|1|до 225 мВт при Ек",
             "Д|Диод (модель IS=1n RS=10 CJO=2p)|1|",
             "Т1, Т2|Транзистор p-n-p (h21э 60, fгр 5 МГц, Iкбо 5 мкА)|2|",
         }},
    Case{"follower_monostable",
         {
             "С|Конденсатор 4,7 нФ ±10 % 16 В|1|рассчитано 4,93 нФ, −4,7 %; до 15 В при Ек",
             "Ср|Конденсатор 18 нФ ±10 % 16 В|1|до 15 В при Ек",
             "R1|Резистор 24 Ом ±5 %, мощность более 2 Вт|1|рассчитано 24,5 Ом, −1,9 %; до 9,38 Вт при Ек",
             "R2|Резистор 1,8 кОм ±5 % 0,25 Вт|1|рассчитано 1,71 кОм, +5,4 %; до 125 мВт при Ек",
             "R3|Резистор 5,6 кОм ±5 % 0,125 Вт|1|до 40,2 мВт при Ек",
             "Rб2|Резистор 3,3 кОм ±5 % 0,25 Вт|1|рассчитано 3,46 кОм, −4,7 %; до 68,2 мВт при Ек",
             "Rк1|Резистор 200 Ом ±5 %, мощность более 2 Вт|1|до 1,13 Вт при Ек",
             "Rк2|Резистор 75 Ом ±5 %, мощность более 2 Вт|1|до 3 Вт при Ек",
             "Rэ|Резистор 100 Ом ±5 %, мощность более 2 Вт|1|предложено: ближайшее из ряда к √(Rб2·Rк1/(h21э + 1)) = 104 Ом, но не менее рассчитанного; до 2,25 Вт при Ек",
             "Т1, Т2, Т3|Транзистор p-n-p (h21э 60, fгр 100 МГц, Iкбо 1 мкА)|3|",
         }}));

TEST(PartList, OwnValuesSeriesAndTheDesignSimulated)
{
    Example e = load("astable");
    prepare(e);
    Settings settings;
    settings.resistors = eseries::Series::E6;
    settings.capacitors = eseries::Series::E24;
    settings.values.insert(QStringLiteral("Rb"), 27e3);
    settings.transistor = QStringLiteral("КТ361Б");
    const List list = listOf(e, settings);

    const Part *rb = find(list, u"rб2");
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->own);
    EXPECT_EQ(rowText(*rb), "Rб1, Rб2|Резистор 27 кОм ±20 % 0,125 Вт|2|рассчитано 25 кОм, +8,0 %; не из ряда E6; выбрано в перечне; "
                            "до 5,33 мВт при Ек");
    // E24 has 620 pF for С1: 4,2 % above the computed 595 pF.
    EXPECT_EQ(rowText(*find(list, u"С1")), "С1|Конденсатор 620 пФ ±5 % 16 В|1|рассчитано 595 пФ, +4,2 %; до 12 В при Ек");
    EXPECT_EQ(rowText(*find(list, u"Т2")), "Т1, Т2|Транзистор КТ361Б (h21э 50, fгр 10 МГц, Iкбо 1 мкА)|2|");
    EXPECT_EQ(find(list, u"Rн"), nullptr); // the load is not soldered in
    EXPECT_EQ(find(list, u"Т3"), nullptr);

    // The simulated design takes the list's values; the others stay.
    const Design d = withPartValues(e.design, list);
    EXPECT_EQ(d.value("Rb"), 27e3);
    EXPECT_DOUBLE_EQ(d.value("C1"), 620e-12);
    EXPECT_EQ(d.value("Rk"), e.design.value("Rk"));
    EXPECT_EQ(d.value("Ek"), e.design.value("Ek"));
    EXPECT_EQ(d.value("h21e"), e.design.value("h21e"));
}

// Step 10 gives the follower's Rэ only as a lower bound (4,46 Ом here): the
// list proposes a value by its rule, says so, and takes the user's own instead.
TEST(PartList, ProposedValueForABound)
{
    Example e = load("follower_monostable_small_re");
    prepare(e);
    const List proposed = listOf(e);
    const Part *re = find(proposed, u"Rэ");
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(computedText(re->computed, Type::Resistor, u','), QStringLiteral("не менее 4,463 Ом"));
    EXPECT_EQ(rowText(*re), "Rэ|Резистор 360 Ом ±5 % 2 Вт|1|предложено: ближайшее из ряда к √(Rб2·Rк1/(h21э + 1)) = "
                            "350,2 Ом, но не менее рассчитанного; до 625 мВт при Ек");
    EXPECT_EQ(withPartValues(e.design, listOf(e)).value("Re"), 360);

    Settings own;
    own.values.insert(QStringLiteral("Re"), 4.3);
    const List list = listOf(e, own);
    EXPECT_EQ(rowText(*find(list, u"Rэ")), "Rэ|Резистор 4,3 Ом ±5 %, мощность более 2 Вт|1|меньше рассчитанного наименьшего "
                                           "4,463 Ом; выбрано в перечне; до 52,3 Вт при Ек");
    EXPECT_EQ(withPartValues(e.design, list).value("Re"), 4.3);
}

// Ratings from the largest voltages of a simulation: the written nodes and the
// rails; elements with a node not written keep the supply's estimate.
TEST(PartList, RatingsFromASimulation)
{
    Example e = load("monostable");
    prepare(e);
    const Circuit &circuit = *circuitFor(e.form);
    const QStringList vectors = {QStringLiteral("v(c1)"), QStringLiteral("v(c2)"), QStringLiteral("v(b2)"),
                                 QStringLiteral("v(e)")};
    // Ек = 15 V.
    const QList<QList<double>> columns = {{-15, -1, -15}, {-1, -14.6, -1}, {0.5, -20, 0.5}, {1, 0.2, 1}};
    const Stresses stresses{largestVoltages(circuit, e.design, vectors, columns), {}};
    EXPECT_DOUBLE_EQ(stresses.peak.value(QStringLiteral("RK2")), 14); // vee to c2: 15 − 1
    EXPECT_DOUBLE_EQ(stresses.peak.value(QStringLiteral("R1")), 1);   // e to the common rail
    EXPECT_DOUBLE_EQ(stresses.peak.value(QStringLiteral("C")), 19);   // c1 to b2: −1 against −20
    EXPECT_FALSE(stresses.peak.contains(QStringLiteral("R")));        // nin is not written
    EXPECT_FALSE(stresses.peak.contains(QStringLiteral("CP")));

    const List list = listOf(e, {}, stresses);
    EXPECT_TRUE(list.simulated);
    // R1 = 330 Ω at 1 V: 3 mW, doubled under 0,125 W (the supply alone gave 2 W).
    EXPECT_EQ(find(list, u"R1")->rating, 0.125);
    // С at 19 V needs 25 V; Ср keeps the supply's 16 V.
    EXPECT_EQ(find(list, u"С")->rating, 25);
    EXPECT_EQ(find(list, u"Ср")->rating, 16);
}

// An n-p-n design's run has the supply at +Ек and every node mirrored: its
// parts are rated exactly as its p-n-p twin's.
TEST(PartList, AnNpnDesignIsRatedAsItsPnpTwin)
{
    Example e = load("monostable");
    prepare(e);
    const Circuit &circuit = *circuitFor(e.form);
    const QStringList vectors = {QStringLiteral("v(c1)"), QStringLiteral("v(c2)"), QStringLiteral("v(b2)"),
                                 QStringLiteral("v(e)")};
    const QList<QList<double>> columns = {{-15, -1, -15}, {-1, -14.6, -1}, {0.5, -20, 0.5}, {1, 0.2, 1}};
    QList<QList<double>> mirrored = columns;
    for (QList<double> &column : mirrored)
        for (double &v : column)
            v = -v;
    Design npn = e.design;
    npn.npn = true;
    const Stresses pnpStresses{largestVoltages(circuit, e.design, vectors, columns), {}};
    EXPECT_EQ(largestVoltages(circuit, npn, vectors, mirrored), pnpStresses.peak);
    EXPECT_DOUBLE_EQ(pnpStresses.peak.value(QStringLiteral("RK2")), 14);
    EXPECT_DOUBLE_EQ(pnpStresses.peak.value(QStringLiteral("RB2")), 15.5); // vee to b2: −15 against 0,5
    const List a = listOf(e, {}, pnpStresses), b = listOf(e, {}, {largestVoltages(circuit, npn, vectors, mirrored), {}});
    ASSERT_EQ(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < a.parts.size(); ++i)
        EXPECT_EQ(a.parts[i].rating, b.parts[i].rating) << a.parts[i].refs.join(u',').toStdString();
}

// The rms voltage is taken over the whole periods that fit in the run's second
// half, ending with the run: a start-up surge before it counts for the largest
// voltage only.
TEST(PartList, RmsOverWholePeriodsOfTheSettledRun)
{
    Example e = load("monostable"); // Ек = 15 V; RK2 from vee to c2
    prepare(e);
    const Circuit &circuit = *circuitFor(e.form);
    const QStringList vectors = {QStringLiteral("v(c2)")};
    // c2 at −1 V (14 V across RK2) in the first half of each 1 s period, at −15 V (0 V) in the second; a +20 V
    // surge at the start. Edges 1 µs long.
    QList<double> time, c2;
    for (int k = 0; k < 4; ++k)
        for (const auto &[t, v] : {std::pair{0.0, -1.0}, {0.5, -1.0}, {0.500001, -15.0}, {1 - 1e-6, -15.0}}) {
            time << k + t;
            c2 << (k == 0 && t == 0 ? 20.0 : v);
        }
    time << 4;
    c2 << -1;
    const struct {
        double period;
        double rms;
    } cases[] = {
        {1, 14 / std::sqrt(2.0)},    // two whole periods, [2, 4]
        {0.75, 14 / std::sqrt(3.0)}, // two of 0,75 s, [2,5, 4]: on for 0,5 s of 1,5 s
        {0, 14 / std::sqrt(2.0)},    // no period: the second half
        {3, 14 / std::sqrt(2.0)},    // a period longer than the half: the half
    };
    for (const auto &c : cases) {
        const QMap<QString, double> rms = rmsVoltages(circuit, e.design, vectors, time, {c2}, c.period);
        EXPECT_NEAR(rms.value(QStringLiteral("RK2")), c.rms, 1e-3 * c.rms) << c.period;
        EXPECT_FALSE(rms.contains(QStringLiteral("RK1"))) << "c1 is not written";
    }
    EXPECT_DOUBLE_EQ(largestVoltages(circuit, e.design, vectors, {c2}).value(QStringLiteral("RK2")), 35);
}

// A resistor is rated for its mean dissipation, a capacitor for its largest
// voltage; the note says how each was found. A file that kept no rms rates a
// resistor by its largest voltage, as before.
TEST(PartList, RatingsFromTheMeanDissipation)
{
    Example e = load("monostable"); // R1 = 330 Ω, С; Ек = 15 V
    prepare(e);
    const struct {
        const char *what;
        Stresses stresses;
        const char16_t *ref;
        double rating;
        const char *note;
    } cases[] = {
        // 3,63 V rms: 39,9 mW, doubled under 0,125 W, though its peaks reach 10,8 V.
        {"rms and peak", {.peak = {{"R1", 10.8}}, .rms = {{"R1", 3.63}}}, u"R1", 0.125,
         "рассчитано 326 Ом, +1,1 %; в среднем 39,9 мВт (моделирование)"},
        // 10,8 V across 330 Ω: 353 mW, doubled under 1 W.
        {"peak only", {.peak = {{"R1", 10.8}}, .rms = {}}, u"R1", 1,
         "рассчитано 326 Ом, +1,1 %; до 353 мВт при 10,8 В (моделирование)"},
        {"not seen", {.peak = {{"C", 1}}, .rms = {}}, u"R1", 2, "рассчитано 326 Ом, +1,1 %; до 682 мВт при Ек"},
        {"a capacitor by its peak", {.peak = {{"C", 19}}, .rms = {{"C", 5}}}, u"С", 25,
         "рассчитано 3,46 нФ, −4,5 %; до 19 В (моделирование)"},
    };
    for (const auto &c : cases) {
        const List list = listOf(e, {}, c.stresses);
        const Part *part = find(list, c.ref);
        ASSERT_NE(part, nullptr) << c.what;
        EXPECT_EQ(part->rating, c.rating) << c.what;
        EXPECT_EQ(part->note.toStdString(), c.note) << c.what;
    }
}

// The same part under several designators is one row, whatever quantities it
// stands for: what differs stays in the note, by designator, and a value set
// for the row is set for all of them.
TEST(PartList, EqualPartsShareARow)
{
    Example e = load("astable");
    prepare(e);
    Settings settings;
    settings.values.insert(QStringLiteral("C1"), 2.2e-9);
    const List list = listOf(e, settings);
    const Part *c = find(list, u"С2");
    ASSERT_NE(c, nullptr);
    // С1 the user's own value, С2 the standard one: alike in value, still apart.
    EXPECT_NE(find(list, u"С1"), c);

    settings.values.insert(QStringLiteral("C2"), 2.2e-9);
    const List own = listOf(e, settings);
    const Part *both = find(own, u"С1");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(rowText(*both), "С1, С2|Конденсатор 2,2 нФ ±10 % 16 В|2|С1: рассчитано 595 пФ, +269,6 %; выбрано в перечне; "
                              "С2: рассчитано 2,38 нФ, −7,6 %; выбрано в перечне; до 12 В при Ек");
    EXPECT_EQ(both->quantities, (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
    EXPECT_EQ(both->computed.bound, Bound::None);
    const Design d = withPartValues(e.design, own);
    EXPECT_EQ(d.value("C1"), 2.2e-9);
    EXPECT_EQ(d.value("C2"), 2.2e-9);
}

// A row of several elements is rated for the most stressed of them, whichever
// the netlist names first; an element that sees 0 V is rated for that, not
// for the supply (a voltage not written is the only case for the supply).
TEST(PartList, RatingsOfRowsWithUnequalMembers)
{
    Example e = load("astable"); // Ек = 12 V, Rк = 1 kΩ
    prepare(e);
    const struct {
        const char *what;
        Stresses stresses;
        const char16_t *ref;
        double rating;
    } cases[] = {
        // 12 V across 1 kΩ is 144 mW, doubled under 0,5 W; 3 V alone would take 0,125 W.
        {"the first member the more stressed", {.peak = {{"RK1", 12}, {"RK2", 3}}, .rms = {}}, u"Rк2", 0.5},
        {"the second member the more stressed", {.peak = {{"RK1", 3}, {"RK2", 12}}, .rms = {}}, u"Rк1", 0.5},
        {"both at 0 V", {.peak = {{"RK1", 0}, {"RK2", 0}}, .rms = {}}, u"Rк1", 0.125}, // the supply gives 0,5 W
        {"one at 0 V, one not written", {.peak = {{"RK1", 0}}, .rms = {}}, u"Rк1", 0.125},
        {"a capacitor at 0 V", {.peak = {{"C1", 0}}, .rms = {}}, u"С1", 6.3},           // the supply gives 16 V
        {"a capacitor just above 0 V", {.peak = {{"C1", 1e-3}}, .rms = {}}, u"С1", 6.3},
        {"a capacitor not written", {.peak = {{"C2", 0}}, .rms = {}}, u"С1", 16},
    };
    for (const auto &c : cases) {
        const List list = listOf(e, {}, c.stresses);
        const Part *part = find(list, c.ref);
        ASSERT_NE(part, nullptr) << c.what;
        EXPECT_EQ(part->rating, c.rating) << c.what;
    }
}

// The values offered at each «Примем» box: around what the step above
// computed, with the deviation, what the range or the bound allows first;
// typed in the box's unit.
TEST(PartList, OffersAtTheChoiceBoxes)
{
    const auto labels = [](const char *file, const char *box, eseries::Series series) {
        Example e = load(file);
        prepare(e);
        std::vector<std::string> out;
        for (const Offer &o : offers(*circuitFor(e.form), e.sources))
            if (qstrcmp(o.box, box) == 0)
                for (const Entry &entry : entries(o, series, u','))
                    out.push_back((entry.label + u'|' + entry.text).toStdString());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(labels("astable", "Edit16", eseries::Series::E24),
              (V{"20 кОм  −20,0 %|20000", "22 кОм  −12,0 %|22000", "24 кОм  −4,0 %|24000", "27 кОм  +8,0 %|27000",
                 "30 кОм  +20,0 %|30000"}));
    EXPECT_EQ(labels("astable", "Edit15", eseries::Series::E6),
              (V{"1,5 кОм  в диапазоне, +20,0 %|1500", "1 кОм  в диапазоне, −20,0 %|1000",
                 "2,2 кОм  вне диапазона, +76,0 %|2200", "680 Ом  вне диапазона, −45,6 %|680"}));
    EXPECT_EQ(labels("monostable", "Edit18", eseries::Series::E12),
              (V{"2,2 нФ  −36,3 %|2,2", "2,7 нФ  −21,9 %|2,7", "3,3 нФ  −4,5 %|3,3", "3,9 нФ  +12,9 %|3,9",
                 "4,7 нФ  +36,0 %|4,7"}));
    EXPECT_EQ(labels("monostable", "Edit15", eseries::Series::E12),
              (V{"68 кОм  −1,8 %|68000", "56 кОм  −19,1 %|56000", "47 кОм  −32,1 %|47000", "39 кОм  −43,7 %|39000",
                 "33 кОм  −52,3 %|33000", "82 кОм  больше допустимого|82000", "100 кОм  больше допустимого|100000"}));
    // At every box of every example, in every series: nothing past the bound
    // or the range before something within it.
    for (const char *file : {"astable", "bias_astable", "monostable", "follower_monostable", "follower_monostable_small_re"}) {
        Example e = load(file);
        prepare(e);
        for (const Offer &o : offers(*circuitFor(e.form), e.sources))
            for (eseries::Series series : eseries::kAll) {
                bool past = false;
                for (const Entry &entry : entries(o, series, u',')) {
                    const bool marked = entry.label.contains(u"вне диапазона") || entry.label.contains(u"допустимого");
                    EXPECT_FALSE(past && !marked) << file << " " << o.box << " " << entry.label.toStdString();
                    past = past || marked;
                }
            }
    }
    // The step above not run: nothing to offer.
    Sources none;
    none.stored = [](const char *) { return std::optional<double>(); };
    const QList<Offer> notRun = offers(*circuitFor(u"Form5"), none);
    EXPECT_EQ(notRun.size(), 8); // Rк2, Rк1, R1, R3, R2, Rб2, С, R
    for (const Offer &o : notRun)
        EXPECT_TRUE(entries(o, eseries::Series::E24, u',').isEmpty()) << o.box;
}

// What a bound or range allows is offered before anything past it, nearest
// the middle of a range or the bound itself first; what lies past is marked.
TEST(PartList, OffersInsideTheBoundFirst)
{
    using V = std::vector<std::string>;
    const struct {
        const char *what;
        Computed computed;
        eseries::Series series;
        V labels;
    } cases[] = {
        {"a range",
         {Bound::Range, 1000, 1500},
         eseries::Series::E24,
         {"1,3 кОм  в диапазоне, +4,0 %", "1,2 кОм  в диапазоне, −4,0 %", "1,1 кОм  в диапазоне, −12,0 %",
          "1,5 кОм  в диапазоне, +20,0 %", "1 кОм  в диапазоне, −20,0 %", "1,6 кОм  вне диапазона, +28,0 %",
          "910 Ом  вне диапазона, −27,2 %"}},
        {"a range no standard value falls in",
         {Bound::Range, 1010, 1090},
         eseries::Series::E6,
         {"1 кОм  вне диапазона, −4,8 %", "1,5 кОм  вне диапазона, +42,9 %"}},
        {"not less than",
         {Bound::AtLeast, 19, 0},
         eseries::Series::E24,
         {"20 Ом  +5,3 %", "22 Ом  +15,8 %", "24 Ом  +26,3 %", "27 Ом  +42,1 %", "30 Ом  +57,9 %",
          "18 Ом  меньше допустимого", "16 Ом  меньше допустимого"}},
        {"not more than",
         {Bound::AtMost, 69e3, 0},
         eseries::Series::E12,
         {"68 кОм  −1,4 %", "56 кОм  −18,8 %", "47 кОм  −31,9 %", "39 кОм  −43,5 %", "33 кОм  −52,2 %",
          "82 кОм  больше допустимого", "100 кОм  больше допустимого"}},
        {"a bound on a standard value", {Bound::AtMost, 1000, 0}, eseries::Series::E6,
         {"1 кОм  +0,0 %", "680 Ом  −32,0 %", "470 Ом  −53,0 %", "330 Ом  −67,0 %", "220 Ом  −78,0 %",
          "1,5 кОм  больше допустимого", "2,2 кОм  больше допустимого"}},
    };
    for (const auto &c : cases) {
        V labels;
        for (const Entry &e : entries(Offer{"Edit1", Type::Resistor, 1, c.computed}, c.series, u','))
            labels.push_back(e.label.toStdString());
        EXPECT_EQ(labels, c.labels) << c.what;
    }
}

// A value of any magnitude shows as a text the list reads back near it: from
// the smallest subnormal up, either side of every unit's bound.
TEST(PartList, ValuesOfEveryMagnitudeReadBack)
{
    std::vector<double> values = {std::numeric_limits<double>::denorm_min(), 1e-320, 1e-310, DBL_MIN,
                                  std::nextafter(DBL_MAX, 0.0) / 1.001};
    for (int e = -323; e <= 307; ++e)
        for (double f : {1.0, 0.99996, 0.9995, 0.9994, 1.0004, 4.7})
            values.push_back(std::pow(10.0, e) * f);
    for (const Type type : {Type::Resistor, Type::Capacitor}) {
        for (const double v : values) {
            const QString text = valueText(v, type, u',');
            const std::optional<double> back = parseValue(text, type, u',');
            ASSERT_TRUE(back) << v << " shown as " << text.toStdString();
            EXPECT_LE(std::fabs(*back - v), 5.0001e-4 * v + 2 * std::numeric_limits<double>::denorm_min())
                << v << " shown as " << text.toStdString();
        }
    }
}

// Which parts take their value from which quantity: resistors and capacitors
// soldered in, not the supply, the load, the trigger's source or a figure.
TEST(PartList, QuantitiesOfParts)
{
    const struct {
        const char *form, *quantity;
        std::optional<Type> type;
    } cases[] = {
        {"Form2", "Rb", Type::Resistor}, {"Form2", "C1", Type::Capacitor}, {"Form2", "Ek", std::nullopt},
        {"Form2", "Rn", std::nullopt},   {"Form2", "T", std::nullopt},     {"Form2", "h21e", std::nullopt},
        {"Form2", "", std::nullopt},     {"Form2", "R1", std::nullopt},    {"Form5", "Cp", Type::Capacitor},
        {"Form5", "R1", Type::Resistor}, {"Form5", "Ri", std::nullopt},    {"Form6", "Re", Type::Resistor},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typeOfQuantity(*circuitFor(QString::fromLatin1(c.form)), QString::fromLatin1(c.quantity)), c.type)
            << c.form << ' ' << c.quantity;
}

// A CSV text cell: quoted on a comma, a quote, LF or CR; a formula's first
// character made text by an apostrophe.
TEST(Csv, TextCells)
{
    const std::pair<const char *, const char *> cells[] = {
        {"", ""},
        {"Rб1, Rб2", "\"Rб1, Rб2\""},
        {"a \"b\"", "\"a \"\"b\"\"\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"=1+2", "'=1+2"},
        {"+7", "'+7"},
        {"-5 Ом", "'-5 Ом"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"−5,9 %", "\"−5,9 %\""}, // the minus sign is no formula
        {"a=b-c", "a=b-c"},
    };
    for (const auto &[cell, written] : cells)
        EXPECT_EQ(csvText(QString::fromUtf8(cell)).toStdString(), written) << cell;
}

TEST(PartList, Texts)
{
    struct Value {
        const char *text;
        Type type;
        double value; // 0: refused
    };
    const Value values[] = {
        {"27 кОм", Type::Resistor, 27e3},   {"27к", Type::Resistor, 27e3},  {"4,7 К", Type::Resistor, 4.7e3},
        {"510", Type::Resistor, 510},       {"1 МОм", Type::Resistor, 1e6}, {"560 пФ", Type::Capacitor, 560e-12},
        {"3,3", Type::Capacitor, 3.3e-9},   {"0,1мкФ", Type::Capacitor, 1e-7},
        {"27 кОм", Type::Capacitor, 0},     {"560 пФ", Type::Resistor, 0},  {"0", Type::Resistor, 0},
        {"-5 Ом", Type::Resistor, 0},       {"", Type::Resistor, 0},        {"27 к Ом", Type::Resistor, 0},
        {"abc", Type::Resistor, 0},         {"1e400", Type::Resistor, 0},
        // Units as SPICE and the markings write them.
        {"620p", Type::Capacitor, 620e-12}, {"2,2 nF", Type::Capacitor, 2.2e-9}, {"0,1uF", Type::Capacitor, 1e-7},
        {"1 µF", Type::Capacitor, 1e-6},    {"4,7k", Type::Resistor, 4.7e3},     {"1M", Type::Resistor, 1e6},
        {"1 meg", Type::Resistor, 1e6},     {"510 Ω", Type::Resistor, 510},      {"24 kΩ", Type::Resistor, 24e3},
        {"620p", Type::Resistor, 0},        {"4,7k", Type::Capacitor, 0},        {"1 pΩ", Type::Capacitor, 0},
        {"1,2,3 Ом", Type::Resistor, 0},
        // Case tells milli from mega: м and m are milli, М and a resistor's M mega, meg mega in any case.
        {"27 мОм", Type::Resistor, 0.027},  {"27 МОм", Type::Resistor, 27e6},    {"27m", Type::Resistor, 0.027},
        {"27M", Type::Resistor, 27e6},      {"27meg", Type::Resistor, 27e6},     {"27 MEG", Type::Resistor, 27e6},
        {"27 мом", Type::Resistor, 0.027},  {"27 МОМ", Type::Resistor, 27e6},    {"4,7 MΩ", Type::Resistor, 4.7e6},
        {"27 kohm", Type::Resistor, 27e3},  {"510R", Type::Resistor, 510},       {"1 GΩ", Type::Resistor, 1e9},
        {"1 mF", Type::Capacitor, 1e-3},    {"2,2 мкФ", Type::Capacitor, 2.2e-6}, {"1 Ф", Type::Capacitor, 1},
        {"10 NF", Type::Capacitor, 1e-8},   {"1M", Type::Capacitor, 0},          {"1 F", Type::Capacitor, 0},
        {"1 MF", Type::Capacitor, 0},       {"1 kR", Type::Resistor, 0},         {"1 МКФ", Type::Capacitor, 0},
        // Markings: the unit's letter for the point.
        {"4k7", Type::Resistor, 4.7e3},     {"2R2", Type::Resistor, 2.2},        {"1M5", Type::Resistor, 1.5e6},
        {"4к7", Type::Resistor, 4.7e3},     {"4n7", Type::Capacitor, 4.7e-9},    {"2p2", Type::Capacitor, 2.2e-12},
        {"4мк7", Type::Capacitor, 4.7e-6},  {"1m5", Type::Resistor, 1.5e-3},     {"4n7", Type::Resistor, 0},
        {"2R2", Type::Capacitor, 0},        {"1M5", Type::Capacitor, 0},         {"4k7k", Type::Resistor, 0},
        {"4kk7", Type::Resistor, 0},        {"-4k7", Type::Resistor, 0},         {"4k", Type::Resistor, 4e3},
        // Far beyond a part's values, still read: `implausible` refuses them.
        {"5e-324", Type::Resistor, 4.9406564584124654e-324}, {"1e-310", Type::Resistor, 1e-310},
        {"2,2250738585072014e-308", Type::Resistor, 2.2250738585072014e-308},
    };
    for (const Value &v : values) {
        const std::optional<double> got = parseValue(QString::fromUtf8(v.text), v.type, u',');
        if (v.value == 0)
            EXPECT_FALSE(got) << v.text;
        else
            EXPECT_DOUBLE_EQ(got.value_or(-1), v.value) << v.text;
    }

    struct Range {
        double value;
        Type type;
        bool plausible;
    };
    const Range ranges[] = {
        {0.1, Type::Resistor, true},       {0.0999, Type::Resistor, false},    {100e6, Type::Resistor, true},
        {100.1e6, Type::Resistor, false},  {0.027, Type::Resistor, false},     {27e6, Type::Resistor, true},
        {1e-12, Type::Capacitor, true},    {0.999e-12, Type::Capacitor, false}, {10, Type::Capacitor, true},
        {10.01, Type::Capacitor, false},   {4.9406564584124654e-324, Type::Resistor, false},
        {1e-310, Type::Capacitor, false},  {DBL_MAX, Type::Resistor, false},   {NAN, Type::Resistor, false},
        {*parseValue(QStringLiteral("0,001 нФ"), Type::Capacitor, u','), Type::Capacitor, true},
        {*parseValue(QStringLiteral("0,1 Ом"), Type::Resistor, u','), Type::Resistor, true},
        {1e3, Type::Diode, false},         {1e3, Type::Transistor, false},
    };
    for (const Range &r : ranges)
        EXPECT_EQ(implausible(r.value, r.type, u',').isEmpty(), r.plausible) << r.value << ' ' << int(r.type);
    EXPECT_EQ(implausible(0.027, Type::Resistor, u','), QStringLiteral("сопротивление резистора должно быть от 0,1 Ом до 100 МОм"));
    EXPECT_EQ(implausible(20, Type::Capacitor, u'.'), QStringLiteral("ёмкость конденсатора должна быть от 1 пФ до 10 Ф"));

    EXPECT_EQ(valueText(5.6e-10, Type::Capacitor, u','), QStringLiteral("560 пФ"));
    EXPECT_EQ(valueText(1e-9, Type::Capacitor, u','), QStringLiteral("1 нФ"));
    EXPECT_EQ(valueText(999.99999, Type::Resistor, u'.'), QStringLiteral("1 кОм"));
    EXPECT_EQ(valueText(2.2e6, Type::Resistor, u','), QStringLiteral("2,2 МОм"));
    // The unit follows the value as shown: rounded up into the next, or not.
    EXPECT_EQ(valueText(999.5, Type::Resistor, u','), QStringLiteral("999,5 Ом"));
    EXPECT_EQ(valueText(999.96e3, Type::Resistor, u','), QStringLiteral("1 МОм"));
    EXPECT_EQ(valueText(999.6e3, Type::Resistor, u',', 3), QStringLiteral("1 МОм"));
    EXPECT_EQ(valueText(0.99996e-9, Type::Capacitor, u','), QStringLiteral("1 нФ"));
    EXPECT_EQ(valueText(2.2e-3, Type::Capacitor, u','), QStringLiteral("2200 мкФ"));
    EXPECT_EQ(valueText(0.99996, Type::Capacitor, u','), QStringLiteral("1 Ф"));
    EXPECT_EQ(valueText(4.9406564584124654e-324, Type::Resistor, u','), QStringLiteral("4,941E-324 Ом"));
    EXPECT_EQ(valueText(DBL_MAX, Type::Resistor, u','), QStringLiteral("1,798E302 МОм"));
    EXPECT_EQ(deviationText(-5.94, u','), QStringLiteral("−5,9 %"));
    EXPECT_EQ(deviationText(8, u'.'), QStringLiteral("+8.0 %"));
    EXPECT_EQ(deviationText(-0.01, u','), QStringLiteral("+0,0 %"));
    EXPECT_EQ(computedText({Bound::AtLeast, 45.43, 0}, Type::Resistor, u','), QStringLiteral("не менее 45,43 Ом"));
    EXPECT_EQ(computedText({Bound::Range, 2000, 3000}, Type::Resistor, u','), QStringLiteral("2…3 кОм"));

    // A field holding the comma is quoted in CSV; the text form is aligned.
    Example e = load("monostable");
    prepare(e);
    const List list = listOf(e);
    QStringList csv = asCsv(list).split(QStringLiteral("\r\n"));
    csv.removeAll(QString());
    ASSERT_EQ(csv.size(), list.parts.size() + 1);
    EXPECT_EQ(csv[0], QStringLiteral("Поз. обозначение,Наименование,Кол.,Примечание"));
    EXPECT_EQ(csv[1], QStringLiteral("С,\"Конденсатор 3,3 нФ ±10 % 16 В\",1,\"рассчитано 3,46 нФ, −4,5 %; до 15 В при Ек\""));
    QStringList text = asText(list).split(u'\n');
    text.removeAll(QString());
    const qsizetype nameColumn = text[0].indexOf(QStringLiteral("Наименование"));
    for (const QString &line : text.mid(1)) {
        const QString name = line.mid(nameColumn);
        EXPECT_TRUE(name.startsWith(QStringLiteral("Конденсатор")) || name.startsWith(QStringLiteral("Резистор")) ||
                    name.startsWith(QStringLiteral("Диод")) || name.startsWith(QStringLiteral("Транзистор")))
            << line.toStdString();
    }
}

} // namespace
