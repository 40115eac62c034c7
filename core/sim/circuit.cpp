#include "core/sim/circuit.h"

#include "core/numbers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace korvant::sim {

namespace {

constexpr double us = 1e-6, nF = 1e-9, uA = 1e-6, MHz = 1e6;

// The astable multivibrator: two cross-coupled p-n-p transistors, the supply
// negative on the top rail, the load on the collector of T1 (the output uк1).
const Quantity kAstableValues[] = {
    {"Ek", "Ек", From::Stored, "Ek", 1, 2},
    {"Rk", "Rк", From::Stored, "Rk", 1, 5},
    {"Rb", "Rб", From::Stored, "Rb", 1, 6},
    {"C1", "С1", From::Stored, "C1_calc", 1, 7},
    {"C2", "С2", From::Stored, "C2_calc", 1, 7},
    {"Rn", "Rн", From::Stored, "Rn", 1, 4},
    {"ti1", "tи1", From::Stored, "ti1", us, 1},
    {"T", "Т", From::Stored, "T", us, 1},
    {"Uk1i", "Uк1и", From::Stored, "Uk1i", 1, 1},
    {"tf", "tф", From::Stored, "tf", 1, 8, false},
    {"ts1", "tc1", From::Stored, "ts1", 1, 8, false},
    {"ts2", "tc2", From::Stored, "ts2", 1, 8, false},
    {"h21e", "h21э", From::Box, "Edit12"},
    {"Ikbo", "Iкбо", From::Box, "Edit11", uA},
    {"fgr", "fгр", From::Box, "Edit13", MHz},
    {"tokr", "tокр", From::Box, "Edit7", 1, 0, false},
};

const Element kAstableElements[] = {
    {"VEK", "vee 0", "DC {-Ek}"},
    {"RK1", "vee c1", "{Rk}"},
    {"RK2", "vee c2", "{Rk}"},
    {"RB1", "vee b2", "{Rb}"},
    {"RB2", "vee b1", "{Rb}"},
    {"C1", "c1 b2", "{C1}"},
    {"C2", "c2 b1", "{C2}"},
    {"RN", "c1 0", "{Rn}"},
    {"Q1", "c1 b1 0", "QP"},
    {"Q2", "c2 b2 0", "QP"},
};

// The controlled-bias astable: each collector load split into R'к (at the
// collector) and R''к (at the supply); Rб fed from the junction of the other side.
const Quantity kBiasAstableValues[] = {
    {"Ek", "Ек", From::Stored, "Ek", 1, 2},
    {"Rkp", "R'к", From::Stored, "Rk_p", 1, 6},
    {"Rkpp", "R''к", From::Stored, "Rk_pp", 1, 6},
    {"Rb", "Rб", From::Stored, "Rb", 1, 7},
    {"C1", "С1", From::Stored, "C1", nF, 9},
    {"C2", "С2", From::Stored, "C2", nF, 9},
    {"Rn", "Rн", From::Stored, "Rn", 1, 4},
    {"ti1", "tи1", From::Stored, "ti1", us, 1},
    {"T", "Т", From::Stored, "T", us, 1},
    {"Uk1i", "Uк1и", From::Stored, "Uk1i", 1, 1},
    {"tf", "tф", From::Stored, "tf", 1, 9, false},
    {"ts1", "tc1", From::Stored, "ts1", 1, 9, false},
    {"ts2", "tc2", From::Stored, "ts2", 1, 9, false},
    {"h21e", "h21э", From::Box, "Edit10"},
    // No step reads this window's reverse-current box: an empty one takes 1 µA.
    {"Ikbo", "Iкбо", From::Box, "Edit9", uA, 0, true, 1},
    {"fgr", "fгр", From::Box, "Edit11", MHz},
    {"tokr", "tокр", From::Box, "Edit5", 1, 0, false},
};

const Element kBiasAstableElements[] = {
    {"VEK", "vee 0", "DC {-Ek}"},
    {"RKPP1", "vee j1", "{Rkpp}"},
    {"RKP1", "j1 c1", "{Rkp}"},
    {"RKPP2", "vee j2", "{Rkpp}"},
    {"RKP2", "j2 c2", "{Rkp}"},
    {"RB1", "j1 b2", "{Rb}"},
    {"RB2", "j2 b1", "{Rb}"},
    {"C1", "c1 b2", "{C1}"},
    {"C2", "c2 b1", "{C2}"},
    {"RN", "c1 0", "{Rn}"},
    {"Q1", "c1 b1 0", "QP"},
    {"Q2", "c2 b2 0", "QP"},
};

// T1 starts saturated and T2 cut off by the charge of C1: the operating point
// with both saturated is a stable latch from which nothing would oscillate.
// The base of T2 starts at Ек, or where its junction breaks down (the deck's Ub2).
const char kAstableStart[] = ".ic v(c1)=0 v(b1)=-0.3 v(c2)={-Ek} v(b2)={Ub2}";

const Trace kAstableTraces[] = {{"c1", "uк1"}, {"c2", "uк2"}, {"b1", "uб1"}, {"b2", "uб2"}};

// The amplitude is required "не менее": the procedure takes it as Ек less a
// saturation voltage it neglects, and the model's saturation voltage and the
// load's share take a few tenths of a volt more. A margin of 2 % of the
// required figure (0,16…0,2 В at 8…10 В) covers that and is less than a
// following stage notices; a swing short by more is marked.
constexpr double kAmplitudeMargin = 0.02;

// Times are required within their tolerances; the handbook's edges are
// estimates, shown beside the simulated figure.
const Row kAstableRows[] = {
    {"ti", "Длительность импульса tи1", "ti1", " мкс", 1e6, Judge::Within, 0.15, Check::Requirement,
     "uк1 от подъёма до спада на среднем уровне"},
    {"T", "Период Т", "T", " мкс", 1e6, Judge::Within, 0.10, Check::Requirement,
     "между подъёмами uк1 после первого периода"},
    {"U", "Амплитуда Uк1и", "Uk1i", " В", 1, Judge::Amplitude, kAmplitudeMargin, Check::Requirement, "размах uк1"},
    {"tf", "Фронт tф", "tf", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк1 от 10 до 90 %"},
    {"tc1", "Срез tc1", "ts1", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк1 от 90 до 10 %"},
    {"tc2", "Срез tc2", "ts2", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк2 от 90 до 10 %"},
    {"osc", "Схема генерирует", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "после первого периода не меньше двух импульсов uк1"},
    {"sat", "Т1 и Т2 насыщаются", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "Uкэ открытого транзистора в середине его открытого состояния меньше 0,5 В"},
};

// The monostable: T1 cut off and T2 saturated at rest, one emitter resistor R1;
// a trigger pulse through Ср, R and the diode Д; the output uк2. The trigger
// source (internal resistance Rи) repeats at the required period.
const Quantity kMonostableValues[] = {
    {"Ek", "Ек", From::Stored, "Ek", 1, 3},
    {"Rk2", "Rк2", From::Stored, "Rk2", 1, 6},
    {"Rk1", "Rк1", From::Stored, "Rk1", 1, 7},
    {"R1", "R1", From::Stored, "R1", 1, 8},
    {"R3", "R3", From::Stored, "R3", 1, 8},
    {"R2", "R2", From::Chosen, "Edit16", 1, 8, true, 0, "R2_calc"},
    {"Rb2", "Rб2", From::Stored, "Rb2", 1, 9},
    {"C", "С", From::Stored, "C", nF, 11},
    {"R", "R", From::Stored, "R", 1, 13},
    {"Ri", "Rи", From::Stored, "Ri", 1, 13},
    {"Cp", "Ср", From::Middle, "Cr_lo", 1, 13, true, 0, "Cr_hi"},
    {"ti", "tи", From::Stored, "ti", us, 1},
    {"T", "Т", From::Stored, "T", us, 1},
    {"Uki", "Uки", From::Stored, "Uki", 1, 2},
    {"tv", "tв", From::Stored, "tv", 1, 11, false},
    {"tf", "tф", From::Stored, "tf", 1, 11, false},
    {"h21e", "h21э", From::Box, "Edit9"},
    {"Ikbo", "Iкбо", From::Box, "Edit8", uA},
    {"fgr", "fгр", From::Box, "Edit10", MHz},
    {"tokr", "tокр", From::Box, "Edit24", 1, 0, false},
};

const Element kMonostableElements[] = {
    {"VEK", "vee 0", "DC {-Ek}"},
    {"VTR", "gen 0", "PULSE(0 5 {Td} 10n 10n 2u {Tr})"},
    {"RI", "gen in", "{Ri}"},
    {"CP", "in nin", "{Cp}"},
    {"R", "nin vee", "{R}"},
    {"D1", "nin c1", "DD"},
    {"RK1", "vee c1", "{Rk1}"},
    {"R3", "vee b1", "{R3}"},
    {"R2", "b1 0", "{R2}"},
    {"C", "c1 b2", "{C}"},
    {"RB2", "vee b2", "{Rb2}"},
    {"RK2", "vee c2", "{Rk2}"},
    {"R1", "e 0", "{R1}"},
    {"Q1", "c1 b1 e", "QP"},
    {"Q2", "c2 b2 e", "QP"},
};

const Trace kMonostableTraces[] = {{"in", "uвх"}, {"c1", "uк1"}, {"c2", "uк2"}, {"b2", "uб2"}};

// The follower monostable: T3 between the collector of T1 and С; the trigger
// pulse into the base of T1 through Ср.
const Quantity kFollowerValues[] = {
    {"Ek", "Ек", From::Stored, "Ek", 1, 3},
    {"Rk2", "Rк2", From::Stored, "Rk2", 1, 6},
    {"Rk1", "Rк1", From::Stored, "Rk1", 1, 7},
    {"R1", "R1", From::Stored, "R1", 1, 8},
    {"R3", "R3", From::Stored, "R3", 1, 8},
    {"R2", "R2", From::Chosen, "Edit16", 1, 8, true, 0, "R2_calc"},
    {"Rb2", "Rб2", From::Stored, "Rb2", 1, 9},
    {"Re", "Rэ", From::Stored, "Re", 1, 10},
    {"C", "С", From::Stored, "C_calc", 1, 11},
    {"Ri", "Rи", From::Stored, "Ri", 1, 13},
    {"Cp", "Ср", From::Middle, "Cr_lo", 1, 13, true, 0, "Cr_hi"},
    {"ti", "tи", From::Stored, "ti", us, 1},
    {"T", "Т", From::Stored, "T", us, 1},
    {"Uki", "Uки", From::Stored, "Uki", 1, 2},
    {"tf", "tф", From::Middle, "tf_lo", 1, 12, false, 0, "tf_hi"},
    {"h21e", "h21э", From::Box, "Edit9"},
    {"Ikbo", "Iкбо", From::Box, "Edit8", uA},
    {"fgr", "fгр", From::Box, "Edit10", MHz},
    {"tokr", "tокр", From::Box, "Edit4", 1, 0, false},
};

const Element kFollowerElements[] = {
    {"VEK", "vee 0", "DC {-Ek}"},
    {"VTR", "gen 0", "PULSE(0 -3 {Td} 10n 10n 0.5u {Tr})"},
    {"RI", "gen in", "{Ri}"},
    {"CP", "in b1", "{Cp}"},
    {"R3", "vee b1", "{R3}"},
    {"R2", "b1 0", "{R2}"},
    {"RK1", "vee c1", "{Rk1}"},
    {"Q3", "vee c1 e3", "QP"},
    {"RE", "e3 0", "{Re}"},
    {"C", "e3 b2", "{C}"},
    {"RB2", "vee b2", "{Rb2}"},
    {"RK2", "vee c2", "{Rk2}"},
    {"R1", "e 0", "{R1}"},
    {"Q1", "c1 b1 e", "QP"},
    {"Q2", "c2 b2 e", "QP"},
};

const Trace kFollowerTraces[] = {{"in", "uвх"}, {"c1", "uк1"}, {"c2", "uк2"}, {"b2", "uб2"}, {"e3", "uэ3"}};

// The monostables' edges are estimates: the trailing edge holds a recovery tail.
const Row kMonostableRows[] = {
    {"ti", "Длительность импульса tи", "ti", " мкс", 1e6, Judge::Within, 0.05, Check::Requirement,
     "uк2 на среднем уровне, среднее по запускам"},
    {"U", "Амплитуда Uки", "Uki", " В", 1, Judge::Amplitude, kAmplitudeMargin, Check::Requirement,
     "uк2 в середине импульса от уровня покоя"},
    {"tv", "Время восстановления tв", "tv", " мкс", 1e6, Judge::Within, 0.15, Check::Requirement,
     "uк1 от конца импульса до e⁻⁴ от уровня покоя"},
    {"tf", "Фронт tф", "tf", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк2 от 10 до 90 %"},
    {"tc", "Срез tc", "tf", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк2 от 90 до 10 %"},
    {"fired", "Все запуски сработали, импульсы равны", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "каждый запуск даёт импульс, длительности расходятся не больше чем на 1 %"},
    {"rec", "Схема восстанавливается до следующего запуска", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "uк1 после каждого импульса возвращается к уровню покоя"},
    {"sat", "Т1 и Т2 насыщаются", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "Uкэ2 в покое и Uкэ1 в импульсе меньше 0,5 В"},
    {"cutoff", "Т1 закрыт в исходном состоянии", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "перед каждым запуском uк1 отличается от −Ек меньше чем на 10 %"},
};

const Row kFollowerRows[] = {
    {"ti", "Длительность импульса tи", "ti", " мкс", 1e6, Judge::Within, 0.10, Check::Requirement,
     "uк2 на среднем уровне, среднее по запускам"},
    {"U", "Амплитуда Uки", "Uki", " В", 1, Judge::Amplitude, kAmplitudeMargin, Check::Requirement,
     "uк2 в середине импульса от уровня покоя"},
    {"tv", "Время восстановления tв", nullptr, " мкс", 1e6, Judge::Shown, 0, Check::Estimate,
     "uк1 от конца импульса до e⁻⁴ от уровня покоя"},
    {"tf", "Фронт tф", "tf", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк2 от 10 до 90 %"},
    {"tc", "Срез tc", "tf", " мкс", 1e6, Judge::Shown, 0, Check::Estimate, "uк2 от 90 до 10 %"},
    {"fired", "Все запуски сработали, импульсы равны", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "каждый запуск даёт импульс, длительности расходятся не больше чем на 1 %"},
    {"rec", "Схема восстанавливается до следующего запуска", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "uк1 после каждого импульса возвращается к уровню покоя"},
    {"sat", "Т1 и Т2 насыщаются", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "Uкэ2 в покое и Uкэ1 в импульсе меньше 0,5 В"},
    {"cutoff", "Т1 закрыт в исходном состоянии", nullptr, "", 1, Judge::Yes, 0, Check::State,
     "перед каждым запуском uк1 отличается от −Ек меньше чем на 10 %"},
};

// The transistors' limits, the largest figure of any transistor of the
// circuit against the chosen part's rating. The pulse current is held to the
// pulse maximum (the steady one where the part gives no other); the current
// sustained over half a period to the steady maximum.
const Row kLimitRows[] = {
    {"ube", "Обратное напряжение база — эмиттер Uэб", limit::kUeb, " В", 1, Judge::AtMost, 0, Check::Limit,
     "наибольшее за прогон", nullptr, "пробой эмиттерного перехода"},
    {"ubc", "Обратное напряжение коллектор — база Uкб", limit::kUkb, " В", 1, Judge::AtMost, 0, Check::Limit,
     "наибольшее за прогон", nullptr, "пробой коллекторного перехода"},
    {"uce", "Напряжение коллектор — эмиттер Uкэ", limit::kUke, " В", 1, Judge::AtMost, 0, Check::Limit,
     "наибольшее за прогон", nullptr, "пробой коллектора"},
    {"ic", "Ток коллектора Iк, пиковый", limit::kIkPulse, " мА", 1e3, Judge::AtMost, 0, Check::Limit,
     "наибольший мгновенный", limit::kIk, "перегрузка по току"},
    {"ic_avg", "Ток коллектора Iк, средний за полпериода", limit::kIk, " мА", 1e3, Judge::AtMost, 0, Check::Limit,
     "наибольшее среднее за Т/2", nullptr, "длительный ток выше допустимого"},
};

// The base diode's reverse voltage: the capacitor drives the diode's far end
// where it used to drive the base.
const Row kBaseDiodeRow = {"ud", "Обратное напряжение диода в цепи базы Uобр", limit::kUd, " В", 1, Judge::AtMost, 0,
                           Check::Limit, "наибольшее за прогон", nullptr, "пробой диода"};

// The bases a timing capacitor drives: both in the astables (С1 and С2), T2's
// in the monostables (С from uк1, or from the follower's emitter); T1's base
// sits on its divider and the trigger, T3's follows uк1.
const char *const kBothBases[] = {"Q1", "Q2"};
const char *const kSecondBase[] = {"Q2"};

// Rэ, step 10's lower bound for T3's current, is proposed between the two
// resistances it must stand clear of: Rк1/(h21э + 1), the source impedance
// T3 follows (its base current through Rк1 takes that much off the rest level
// of uэ3, and Rэ's current off what T3 has for recharging С), and Rб2, with
// which Rэ times the pulse while T3 is cut off. Their geometric mean puts Rэ
// equally far from both, so each takes the same small part of the pulse.
double followerRe(const Design &d)
{
    return std::sqrt(d.value("Rb2") * d.value("Rk1") / (d.value("h21e") + 1));
}

const Proposal kFollowerProposals[] = {
    {"Re", followerRe, "√(Rб2·Rк1/(h21э + 1))"},
};

const char kDiode[] = ".model DD D(IS=1n RS=10 CJO=2p)";
const char *const kCommonEmitter[] = {"e"};

const Circuit kCircuits[] = {
    {"Form2", "astable", "astable multivibrator", Kind::Astable, kAstableValues, kAstableElements, kAstableStart,
     kAstableTraces, kAstableRows, kLimitRows, "", {}, {}, kBothBases},
    {"Form4", "bias_astable", "astable multivibrator with controlled bias", Kind::Astable, kBiasAstableValues,
     kBiasAstableElements, kAstableStart, kAstableTraces, kAstableRows, kLimitRows, "", {}, {}, kBothBases},
    {"Form5", "monostable", "monostable multivibrator", Kind::Monostable, kMonostableValues, kMonostableElements, "",
     kMonostableTraces, kMonostableRows, kLimitRows, kDiode, kCommonEmitter, {}, kSecondBase},
    {"Form6", "follower_monostable", "monostable multivibrator with an emitter follower", Kind::Monostable, kFollowerValues,
     kFollowerElements, "", kFollowerTraces, kFollowerRows, kLimitRows, "", kCommonEmitter, kFollowerProposals,
     kSecondBase},
};

// "a, b и c"
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" и ") + items.last();
}

// The caption of a box up to its "=": "Граничная частота".
QString boxName(const QString &caption)
{
    const qsizetype eq = caption.indexOf(u'=');
    return QStringLiteral("«%1»").arg((eq < 0 ? caption : caption.left(eq)).simplified());
}

} // namespace

const Circuit *circuitFor(QStringView form)
{
    for (const Circuit &c : kCircuits)
        if (form == QLatin1StringView(c.form))
            return &c;
    return nullptr;
}

double proposedValue(double bound, double target, eseries::Series series)
{
    const double value = eseries::nearest(std::max(bound, target), series).value_or(0);
    if (value >= bound)
        return value;
    for (double v : eseries::around(bound, series))
        if (v >= bound)
            return v;
    return value; // not reached: the values around the bound hold one above it
}

const Row &baseDiodeRow()
{
    return kBaseDiodeRow;
}

bool hasBaseDiode(const Circuit &circuit, const Design &design, QStringView name)
{
    if (!design.baseDiode)
        return false;
    return std::any_of(circuit.diodeBases.begin(), circuit.diodeBases.end(),
                       [name](const char *q) { return name == QLatin1StringView(q); });
}

QString junctionNode(const QString &base)
{
    return base + u'j';
}

const Proposal *proposalFor(const Circuit &circuit, QStringView name)
{
    for (const Proposal &p : circuit.proposals)
        if (name == QLatin1StringView(p.quantity))
            return &p;
    return nullptr;
}

QByteArray designKey(const Design &design)
{
    QByteArray key = design.form.toUtf8() + '\n' + design.part.toUtf8() + '\n' +
                     (design.model ? design.model->line().toUtf8() : QByteArray()) + '\n' +
                     (design.npn ? "npn" : "pnp") + '\n' + design.valueMode.toUtf8() + '\n';
    // A design without the diode keeps the key it had before the option existed.
    if (design.baseDiode)
        key += "base diode " + design.baseDiode->name.toUtf8() + ' ' + design.baseDiode->model.line().toUtf8() + '\n';
    for (auto it = design.values.cbegin(); it != design.values.cend(); ++it)
        key += it.key().toUtf8() + '=' + QByteArray::number(it.value(), 'g', 17) + '\n';
    return key;
}

Extraction extract(const Circuit &circuit, const Sources &sources)
{
    Design design;
    design.form = QString::fromLatin1(circuit.form);
    QSet<int> steps;
    QStringList empty, invalid, nonPositive, negativeStored;

    auto storedValue = [&](const char *name) { return sources.stored(name).value_or(0.0); };
    auto takeStored = [&](const Quantity &q, double v) {
        if (v == 0) {
            if (q.needed)
                steps.insert(q.step);
        } else if (!(v > 0) || !std::isfinite(v)) {
            if (q.needed)
                negativeStored << QStringLiteral("%1 (шаг %2)").arg(QString::fromUtf8(q.label)).arg(q.step);
        } else {
            design.values.insert(QString::fromLatin1(q.name), v * q.scale);
        }
    };

    for (const Quantity &q : circuit.quantities) {
        switch (q.from) {
        case From::Stored:
            takeStored(q, storedValue(q.source));
            break;
        case From::Middle: {
            const double lo = storedValue(q.source), hi = storedValue(q.upper);
            takeStored(q, lo == 0 || hi == 0 ? 0.0 : (lo + hi) / 2);
            break;
        }
        case From::Chosen:
            if (sources.text(q.source).trimmed().isEmpty()) {
                takeStored(q, storedValue(q.upper));
                break;
            }
            [[fallthrough]];
        case From::Box: {
            const QString text = sources.text(q.source).trimmed();
            const QString name = boxName(sources.caption(q.source));
            if (text.isEmpty()) {
                if (q.fallback > 0) {
                    design.values.insert(QString::fromLatin1(q.name), q.fallback * q.scale);
                    design.notes << QStringLiteral("%1 = %2 (по умолчанию)")
                                        .arg(QString::fromUtf8(q.label), formatNumber(q.fallback, sources.separator));
                } else if (q.needed) {
                    empty << name;
                }
                break;
            }
            double v = 0;
            try {
                v = toDouble(parseNumber(text, sources.separator));
            } catch (const CalcError &) {
                if (q.needed)
                    invalid << QStringLiteral("%1 не число: «%2»").arg(name, text);
                break;
            }
            if (q.needed && !(v > 0))
                nonPositive << name;
            else
                design.values.insert(QString::fromLatin1(q.name), v * q.scale);
            break;
        }
        }
    }

    QStringList parts;
    if (!steps.isEmpty()) {
        QList<int> sorted(steps.begin(), steps.end());
        std::sort(sorted.begin(), sorted.end());
        QStringList numbers;
        for (int s : sorted)
            numbers << QString::number(s);
        parts << (sorted.size() == 1 ? QStringLiteral("Выполните шаг %1.") : QStringLiteral("Выполните шаги %1."))
                     .arg(listed(numbers));
    }
    if (!empty.isEmpty())
        parts << (empty.size() == 1 ? QStringLiteral("Заполните поле %1.") : QStringLiteral("Заполните поля %1."))
                     .arg(listed(empty));
    for (const QString &s : invalid)
        parts << QStringLiteral("В поле %1.").arg(s);
    if (!nonPositive.isEmpty())
        parts << (nonPositive.size() == 1 ? QStringLiteral("Значение в поле %1 должно быть больше нуля.")
                                          : QStringLiteral("Значения в полях %1 должны быть больше нуля."))
                     .arg(listed(nonPositive));
    if (!negativeStored.isEmpty())
        parts << QStringLiteral("Для моделирования нужны положительные значения: %1; исправьте их и выполните эти "
                                "шаги снова.")
                     .arg(listed(negativeStored));
    // The pulse is tи1 of an astable, tи of a monostable.
    const bool astable = circuit.kind == Kind::Astable;
    if (parts.isEmpty() && !(design.value("T") > design.value(astable ? "ti1" : "ti")))
        parts << QStringLiteral("Период Т должен быть больше длительности импульса %1: исправьте их и выполните шаг "
                                "1 снова.")
                     .arg(astable ? QStringLiteral("tи1") : QStringLiteral("tи"));
    if (!parts.isEmpty())
        return {std::nullopt, QStringLiteral("Схему пока нельзя моделировать. ") + parts.join(u' ')};

    for (const Proposal &p : circuit.proposals) {
        const QString name = QString::fromLatin1(p.quantity);
        design.values.insert(name, proposedValue(design.values.value(name), p.target(design), sources.resistors));
    }

    return {design, QString()};
}

} // namespace korvant::sim
