/*
 * Works through the design of a monostable multivibrator as fourteen dependent calculations,
 * driven by constant tables for the form, formulas and symbols. Each step takes numbers from edit
 * boxes or from fields set by earlier steps, stores its results in fields, and writes them to
 * labels. Most computed values are only suggestions: the user types a chosen value into a box
 * below, and a later step reads that instead. The steps therefore have to run in form order, 15 to
 * 18 and then 5 to 14. The arithmetic exists twice, in the handlers and as text in kFormulas, and
 * both must agree.
 */
#include "core/procedures/monostable.h"

namespace korvant {

namespace {

// Result labels of steps 1 to 4 start empty, the later ones with a blank.
const Control kForm5[] = {
    {Kind::Heading, "Label67", 376, 16, 295, 19, "Расчёт ждущего мультивибратора"},
    {Kind::Picture, "Image2", 632, 56, 385, 305, ":/pictures/monostable.jpg"},
    {Kind::Input, "Edit21", 368, 136, 49, 26, "", 24},
    {Kind::Caption, "Label68", 56, 144, 373, 19, "Амплитуда выходных импульсов Uки =            В"},
    {Kind::Input, "Edit22", 376, 168, 49, 26, "", 25},
    {Kind::Caption, "Label69", 56, 176, 402, 19, "Длительность выходного импульса tи =             мкс"},
    {Kind::Input, "Edit23", 408, 200, 49, 26, "", 26},
    {Kind::Caption, "Label70", 56, 208, 434, 19, "Период следования входных импульсов Т =             мкс"},
    {Kind::Input, "Edit24", 512, 232, 49, 26, "", 27},
    {Kind::Caption, "Label71", 56, 240, 518, 19, "Максимальная температура окружающей среды tокр = +            С"},

    {Kind::Button, "Button15", 40, 376, 56, 41, "Шаг 1", 28},
    {Kind::Caption, "Label73", 120, 376, 215, 19, "Скважность импульсов Q ="},
    {Kind::Result, "Label74", 344, 376, 4, 18, ""},
    {Kind::Caption, "Label72", 120, 400, 328, 19, "Граничная частота транзисторов не менее"},
    {Kind::Result, "Label75", 456, 400, 4, 18, ""},

    {Kind::Button, "Button16", 40, 435, 56, 25, "Шаг 2", 29},
    {Kind::Caption, "Label76", 120, 435, 286, 19, "Напряжение источника питания Ек ="},
    {Kind::Result, "Label77", 416, 435, 4, 18, ""},
    {Kind::Input, "Edit25", 160, 467, 49, 26, "", 30},
    {Kind::Caption, "Label78", 56, 475, 168, 19, "Примем Ек =            В"},

    {Kind::Button, "Button17", 40, 501, 56, 28, "Шаг 3", 31},
    {Kind::Caption, "Label79", 120, 509, 562, 19, "Максимально допустимое напряжение коллектор-база Т1 и Т2 не менее"},
    {Kind::Result, "Label80", 696, 509, 4, 18, ""},

    {Kind::Input, "Edit26", 456, 536, 49, 26, "", 33},
    {Kind::Button, "Button18", 40, 544, 56, 48, "Шаг 4", 32},
    {Kind::Caption, "Label81", 120, 544, 568, 19, "Коэффициент насыщения транзисторов =              (в пределах 1,2 - 1,4)"},
    {Kind::Caption, "Label82", 120, 573, 402, 19, "Коэффициент передачи тока h21э Т1 и Т2 не менее"},
    {Kind::Result, "Label83", 536, 573, 4, 18, ""},

    {Kind::Caption, "Label20", 52, 602, 293, 19, "Параметры выбранных транзисторов:"},
    {Kind::Input, "Edit5", 506, 620, 43, 26, "", 0},
    {Kind::Input, "Edit8", 902, 620, 43, 26, "", 2},
    {Kind::Caption, "Label21", 52, 626, 512, 19, "Максимально допустимый импульсный ток коллектора =            А"},
    {Kind::Caption, "Label22", 670, 626, 313, 19, "Обратный ток коллектора =             мкА"},
    {Kind::Input, "Edit9", 506, 644, 43, 26, "", 3},
    {Kind::Input, "Edit10", 842, 644, 43, 26, "", 4},
    {Kind::Caption, "Label23", 52, 650, 438, 19, "Коэффициент передачи тока (минимальное значение) ="},
    {Kind::Caption, "Label24", 670, 650, 254, 19, "Граничная частота =            МГц"},
    {Kind::Input, "Edit11", 506, 668, 43, 26, "", 5},
    {Kind::Caption, "Label25", 52, 674, 513, 19, "Максимальная температура коллекторного перехода = +           С"},

    {Kind::Button, "Button5", 40, 704, 56, 67, "Шаг 5", 1},
    {Kind::Caption, "Label26", 118, 704, 693, 19,
     "Допустимый ток коллектора транзистора Т2 в режиме насыщения при температуре tокр:"},
    {Kind::Caption, "Label27", 118, 728, 57, 19, "Iкнас ="},
    {Kind::Result, "Label28", 180, 728, 4, 18, " "},
    {Kind::Caption, "Label29", 118, 752, 310, 19, "Сопротивление резистора Rк2 не менее"},
    {Kind::Result, "Label30", 436, 752, 4, 18, " "},
    {Kind::Input, "Edit12", 166, 776, 43, 26, "", 6},
    {Kind::Caption, "Label31", 52, 782, 186, 19, "Примем Rк2 =           Ом"},

    {Kind::Button, "Button6", 40, 814, 56, 22, "Шаг 6", 7},
    {Kind::Caption, "Label32", 118, 814, 253, 19, "Сопротивление резистора Rк1 ="},
    {Kind::Result, "Label33", 380, 814, 4, 18, " "},
    {Kind::Input, "Edit13", 166, 838, 43, 26, "", 8},
    {Kind::Caption, "Label35", 52, 844, 186, 19, "Примем Rк1 =           Ом"},

    {Kind::Button, "Button7", 40, 868, 56, 61, "Шаг 7", 9},
    {Kind::Caption, "Label11", 118, 868, 527, 19, "Напряжение на резисторе R1 до подачи входных импульсов U'1 =  "},
    {Kind::Result, "Label36", 642, 868, 4, 18, " "},
    {Kind::Caption, "Label34", 118, 892, 244, 19, "Сопротивление резистора R1 ="},
    {Kind::Result, "Label38", 366, 892, 4, 18, " "},
    {Kind::Caption, "Label39", 118, 916, 318, 19, "Сопротивление резистора R3, не более: "},
    {Kind::Result, "Label40", 436, 916, 4, 18, " "},
    {Kind::Input, "Edit14", 166, 945, 43, 26, "", 10},
    {Kind::Input, "Edit15", 296, 945, 43, 26, "", 11},
    {Kind::Caption, "Label37", 52, 951, 316, 19, "Примем  R1 =           Ом,   R3 =           Ом"},

    {Kind::Button, "Button8", 40, 975, 56, 46, "Шаг 8", 12},
    {Kind::Caption, "Label41", 118, 978, 244, 19, "Сопротивление резистора R2 ="},
    {Kind::Result, "Label42", 366, 978, 4, 18, " "},
    {Kind::Caption, "Label43", 118, 1002, 253, 19, "Сопротивление резистора Rб2 ="},
    {Kind::Result, "Label44", 378, 1002, 4, 18, " "},
    {Kind::Input, "Edit16", 160, 1031, 43, 26, "", 13},
    {Kind::Input, "Edit17", 296, 1031, 43, 26, "", 14},
    {Kind::Caption, "Label45", 52, 1037, 315, 19, "Примем R2 =           Ом,  Rб2 =           Ом"},

    {Kind::Button, "Button9", 40, 1061, 56, 64, "Шаг 9", 15},
    {Kind::Caption, "Label49", 118, 1064, 401, 19, "Обратный ток  коллектора при температуре tmax ="},
    {Kind::Result, "Label50", 526, 1064, 4, 18, " "},
    {Kind::Caption, "Label46", 118, 1085, 579, 19, "Проверка влияния обратного тока коллектора на длительность импульса:"},
    {Kind::Result, "Label48", 706, 1085, 4, 18, " "},
    {Kind::Caption, "Label47", 118, 1106, 432, 19, "Если много меньше единицы - влияние незначительно. "},

    {Kind::Button, "Button10", 40, 1133, 56, 22, "Шаг 10", 16},
    {Kind::Caption, "Label51", 118, 1133, 207, 19, "Ёмкость конденсатора С ="},
    {Kind::Result, "Label52", 328, 1133, 4, 18, " "},
    {Kind::Input, "Edit18", 146, 1162, 43, 26, "", 17},
    {Kind::Caption, "Label53", 52, 1168, 163, 19, "Примем С =          нФ"},

    {Kind::Button, "Button11", 40, 1192, 56, 40, "Шаг 11", 18},
    {Kind::Caption, "Label54", 118, 1192, 384, 19, "Длительность фронта и среза импульса tф = tc ="},
    {Kind::Result, "Label55", 512, 1192, 4, 18, " "},
    {Kind::Caption, "Label56", 118, 1213, 212, 19, "Время восттановления tв ="},
    {Kind::Result, "Label57", 340, 1213, 4, 18, " "},

    {Kind::Button, "Button12", 40, 1237, 56, 22, "Шаг 12", 19},
    {Kind::Caption, "Label58", 118, 1237, 303, 19, "Сопротивление резистора R, не менее:"},
    {Kind::Result, "Label59", 430, 1237, 4, 18, " "},
    {Kind::Input, "Edit19", 146, 1266, 43, 26, "", 20},
    {Kind::Caption, "Label60", 52, 1272, 162, 19, "Примем R =          Ом"},

    {Kind::Input, "Edit20", 410, 1293, 43, 26, "", 22},
    {Kind::Button, "Button13", 40, 1296, 56, 46, "Шаг 13", 21},
    {Kind::Caption, "Label61", 118, 1299, 362, 19, "Сопротивление источника сигнала =           Ом"},
    {Kind::Caption, "Label62", 118, 1323, 221, 19, "Ёмкость конденсатора Ср = "},
    {Kind::Result, "Label63", 340, 1323, 4, 18, " "},

    {Kind::Button, "Button14", 40, 1347, 56, 22, "Шаг 14", 23},
    {Kind::Caption, "Label64", 118, 1347, 595, 19,
     "Условия выбора диода Д: максимально допустимое обратное напряжение >"},
    {Kind::Result, "Label65", 724, 1347, 4, 18, " "},
    // Empty Tahoma 15 label: the lowest control, it ends the scroll range.
    {Kind::Text, "Label66", 440, 1376, 5, 18},
};

} // namespace

// Static, so the layout can be had without creating a procedure; table() in the header returns
// this same span. The span does not own the controls, but the array is a namespace constant and
// lasts for the whole program.
std::span<const Control> MonostableProcedure::controls()
{
    return kForm5;
}

// The list order is the calculation order, which differs from the button numbers: Button15 to
// Button18 come first, then Button5 to Button14. Sorting it by button number would put step 5
// ahead of the steps that supply Uki and Ek.
QList<Procedure::Step> MonostableProcedure::steps()
{
    // Each key must match a button name in kForm5 and the step name used in kFormulas. The lambdas
    // capture the raw this pointer, so the returned list must not be used after this object is
    // destroyed.
    return {
        {"Button15", [this] { Button15Click(); }},
        {"Button16", [this] { Button16Click(); }},
        {"Button17", [this] { Button17Click(); }},
        {"Button18", [this] { Button18Click(); }},
        {"Button5", [this] { Button5Click(); }},
        {"Button6", [this] { Button6Click(); }},
        {"Button7", [this] { Button7Click(); }},
        {"Button8", [this] { Button8Click(); }},
        {"Button9", [this] { Button9Click(); }},
        {"Button10", [this] { Button10Click(); }},
        {"Button11", [this] { Button11Click(); }},
        {"Button12", [this] { Button12Click(); }},
        {"Button13", [this] { Button13Click(); }},
        {"Button14", [this] { Button14Click(); }}
    };
}

// Pairs each field with its name. The same spellings serve as identifiers in the kFormulas
// expressions and as keys in kSymbols, so renaming a value means changing all of these places, and
// a new field needs an entry here too.
QList<StoredRef> MonostableProcedure::storedValues()
{
    // The entries point straight at the members, so they are valid only while this object exists,
    // and writing through one changes what later steps calculate with.
    return {
        {"T", &T}, {"ti", &ti}, {"Q", &Q}, {"f21b_min", &f21b_min}, {"Uki", &Uki}, {"Ek_calc", &Ek_calc},
        {"Ek", &Ek}, {"Ukb_max", &Ukb_max}, {"Kn", &Kn}, {"h21e_min", &h21e_min}, {"tk_max", &tk_max},
        {"tokr", &tokr}, {"Ik_imp_max", &Ik_imp_max}, {"Iknas", &Iknas}, {"Rk2_min", &Rk2_min}, {"Rk2", &Rk2},
        {"Rk1_lo", &Rk1_lo}, {"Rk1_hi", &Rk1_hi}, {"U1", &U1}, {"h21e", &h21e}, {"R1_calc", &R1_calc},
        {"Rk1", &Rk1}, {"R3_max", &R3_max}, {"R1", &R1}, {"R3", &R3}, {"R2_calc", &R2_calc},
        {"Rb2_calc", &Rb2_calc}, {"Rb2", &Rb2}, {"Ikbo", &Ikbo}, {"n_t", &n_t}, {"Ikbo_tmax", &Ikbo_tmax},
        {"X", &X}, {"C_num", &C_num}, {"C_den", &C_den}, {"C_ratio", &C_ratio}, {"C_log", &C_log},
        {"C_rlog", &C_rlog}, {"C_calc", &C_calc}, {"fgr", &fgr}, {"tf", &tf}, {"C", &C}, {"tv", &tv},
        {"R_lo", &R_lo}, {"R_hi", &R_hi}, {"R", &R}, {"Ri", &Ri}, {"Cr_lo", &Cr_lo}, {"Cr_hi", &Cr_hi},
        {"Uobr_max", &Uobr_max}
    };
}

namespace {

// How the stored values are written in the working, in the units the window shows them.
const Symbol kSymbols[] = {
    {"T", "Т", "", "мкс"}, {"ti", "t", "и", "мкс"}, {"Q", "Q"}, {"f21b_min", "f", "h21б", "МГц", 1e-6},
    {"Uki", "U", "ки", "В"}, {"Ek_calc", "Е", "к", "В"}, {"Ek", "Е", "к", "В"}, {"Ukb_max", "U", "кб max", "В"},
    {"Kn", "К", "н"}, {"h21e_min", "h", "21э min"}, {"tk_max", "t", "к max", "°C"}, {"tokr", "t", "окр", "°C"},
    {"Ik_imp_max", "I", "к.и.max", "А"}, {"Iknas", "I", "кнас", "А"}, {"Rk2_min", "R", "к2 min", "Ом"},
    {"Rk2", "R", "к2", "Ом"}, {"Rk1_lo", "R", "к1", "Ом"}, {"Rk1_hi", "R", "к1", "Ом"}, {"U1", "U'", "1", "В"},
    {"h21e", "h", "21э"}, {"R1_calc", "R", "1", "Ом"}, {"Rk1", "R", "к1", "Ом"}, {"R3_max", "R", "3 max", "Ом"},
    {"R1", "R", "1", "Ом"}, {"R3", "R", "3", "Ом"}, {"R2_calc", "R", "2", "Ом"}, {"Rb2_calc", "R", "б2", "Ом"},
    {"Rb2", "R", "б2", "Ом"}, {"Ikbo", "I", "кбо", "мкА"}, {"n_t", "n"}, {"Ikbo_tmax", "I", "кбо max", "мкА"},
    {"X", "Х"}, {"C_num", "a"}, {"C_den", "b"}, {"C_ratio", "x"}, {"C_log", "y"},
    {"C_rlog", "z", "", "Ом"}, {"C_calc", "С", "", "нФ", 1e9}, {"fgr", "f", "гр", "МГц"},
    {"tf", "t", "ф", "мкс", 1e6}, {"C", "С", "", "нФ"}, {"tv", "t", "в", "мкс", 1e6}, {"R_lo", "R", "", "Ом"},
    {"R_hi", "R", "", "Ом"}, {"R", "R", "", "Ом"}, {"Ri", "R", "и", "Ом"}, {"Cr_lo", "С", "р", "нФ", 1e9},
    {"Cr_hi", "С", "р", "нФ", 1e9}, {"Uobr_max", "U", "обр max", "В"},
};

// What each step computes, as the steps below compute it.
const Formula kFormulas[] = {
    {"Button15", "Q", "T / ti", Relation::Equal, "Скважность: во сколько раз период запуска длиннее импульса."},
    {"Button15", "f21b_min", "5 * (Q - 1) / (micro * ti)", Relation::AtLeast,
     "Транзистор должен переключаться много быстрее самого импульса, иначе фронты съедят его длительность."},
    {"Button16", "Ek_calc", "1.5 * Uki", Relation::Equal,
     "Питание берут с запасом над амплитудой: часть его остаётся на транзисторах и на R1."},
    {"Button17", "Ukb_max", "2 * Ek", Relation::AtLeast,
     "На закрытом транзисторе коллектор у +Ек, а база уведена конденсатором почти на −Ек."},
    {"Button18", "h21e_min", "(Q - 1) / 0.23 * Kn", Relation::AtLeast,
     "Ток базы должен держать открытый транзистор в насыщении с запасом Кн.", "h21e"},
    {"Button5", "Iknas", "sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max", Relation::AtMost,
     "Допустимый ток снижают с ростом температуры среды, чтобы коллекторный переход не перегрелся."},
    {"Button5", "Rk2_min", "Uki / Iknas", Relation::AtLeast,
     "Ток насыщения Т2 через Rк2 не должен превышать допустимый.", "Rk2"},
    {"Button6", "Rk1_lo", "2 * Rk2", Relation::From,
     "Rк1 берут в 2–3 раза больше Rк2, чтобы Т1 надёжно насыщался и ждущее состояние было устойчивым.", "Rk1"},
    {"Button6", "Rk1_hi", "3 * Rk2", Relation::To, "", "Rk1"},
    {"Button7", "U1", "0.25 * Ek", Relation::Equal,
     "Напряжение на общем R1 в ждущем состоянии запирает Т1."},
    {"Button7", "R1_calc", "U1 * h21e * Rk2 / ((h21e + Kn) * (Ek - U1))", Relation::Equal,
     "R1 даёт это напряжение от тока насыщенного Т2 и его базы."},
    {"Button7", "R3_max", "(Rk1 - Rk2) * h21e / Kn", Relation::AtMost,
     "Больше R3 — мал ток базы Т1, и он не насытится с запасом Кн.", "R3"},
    {"Button8", "R2_calc", "R1 * R3 * h21e / (h21e * Rk1 - Kn * R3)", Relation::Equal,
     "Делитель R2, R3 держит Т1 закрытым в ждущем состоянии и насыщенным во время импульса."},
    {"Button8", "Rb2_calc", "h21e * Rk2 / Kn", Relation::Equal,
     "Ток базы через Rб2 должен насыщать Т2 с запасом Кн и при наименьшем h21э."},
    {"Button9", "n_t", "(tokr - 20) / 10", Relation::Equal,
     "Обратный ток коллектора удваивается на каждые 10 °C сверх 20 °C."},
    {"Button9", "Ikbo_tmax", "exp(ln(2) * n_t) * Ikbo", Relation::Equal,
     "Обратный ток коллектора при наибольшей температуре среды."},
    {"Button9", "X", "micro * Ikbo_tmax * Rb2 / Ek", Relation::Equal,
     "Падение на Rб2 от обратного тока против Ек: при Х ≪ 1 оно не сдвигает длительность импульса."},
    {"Button10", "C_num", "2 - (1 / (Rk1 + R1) + 1 / (Rk2 + R1)) * R1", Relation::Equal,
     "Числитель под логарифмом: куда и откуда перезаряжается С с учётом R1."},
    {"Button10", "C_den", "1 - R1 / (Rk1 + R1)", Relation::Equal, "Знаменатель под логарифмом."},
    {"Button10", "C_ratio", "C_num / C_den", Relation::Equal, "Во сколько раз спадает напряжение на С за импульс."},
    {"Button10", "C_log", "ln(C_ratio)", Relation::Equal, "Число постоянных времени Rб2 · С в импульсе."},
    {"Button10", "C_rlog", "Rb2 * C_log", Relation::Equal, "Импульс длится tи = С · z."},
    {"Button10", "C_calc", "micro * ti / C_rlog", Relation::Equal,
     "Импульс длится, пока С перезаряжается через Rб2 до порога отпирания Т2."},
    {"Button11", "tf", "3 * 0.16 / (fgr * mega)", Relation::Equal,
     "Фронт задаёт быстродействие транзисторов: чем выше fгр, тем он короче."},
    {"Button11", "tv", "4 * Rk1 * (nano * C)", Relation::Equal,
     "Пока С не дозарядится через Rк1, новый запуск даст укороченный импульс."},
    {"Button12", "R_lo", "5 * Rk1", Relation::From,
     "R цепи запуска много больше Rк1, чтобы она не нагружала коллектор Т1.", "R"},
    {"Button12", "R_hi", "6 * Rk1", Relation::To, "", "R"},
    {"Button13", "Cr_lo", "micro * T / ((R + Ri) * 6)", Relation::From,
     "Ср успевает разрядиться за период запуска, и каждый импульс запуска одинаков."},
    {"Button13", "Cr_hi", "micro * T / ((R + Ri) * 5)", Relation::To},
    {"Button14", "Uobr_max", "2 * Ek", Relation::AtLeast,
     "Диод запуска закрыт напряжением до 2·Ек."},
};

} // namespace

// The expressions are text kept apart from the handlers. Changing a coefficient in a step, such as
// 0.23 in Button18Click, needs the same change in its kFormulas row, or the explained working will
// differ from the result on the form.
std::span<const Formula> MonostableProcedure::formulas() const
{
    return kFormulas;
}

// The scale factors here mirror the conversions made in the handlers: f21b_min is held in Hz and
// scaled by 1e-6 for MHz, while C_calc is held in farads and scaled by 1e9 for nF. Change a
// field's stored unit and both places have to follow.
std::span<const Symbol> MonostableProcedure::symbols() const
{
    return kSymbols;
}

// Step 1: duty ratio and the cut-off frequency the transistors need.
void MonostableProcedure::Button15Click()
{
    // T and ti stay in microseconds as typed. Step 10 uses ti again and step 13 uses T, each
    // applying its own 1e-6 factor, so converting them to seconds here would scale those results
    // twice.
    T = read("Edit23");
    ti = read("Edit22");
    // ti must not be zero, and T should exceed ti: at T = ti the ratio is 1, and both the
    // frequency below and the gain in step 4 come out as zero. With T = 100 and ti = 20, Q is 5.
    Q = T / ti;
    put("Label74", Q);
    // ti is converted to seconds here, so the result is in Hz. For Q = 5 and ti = 20 this is 4 /
    // 0.00002 * 5 = 1000000 Hz, which the next line shows as 1 MHz.
    f21b_min = (Q - 1) / (1e-6L * ti) * 5;
    put("Label75", f21b_min / 1e6L, " МГц");
}

// Step 2: supply voltage the amplitude calls for.
void MonostableProcedure::Button16Click()
{
    // Uki is kept for step 5, which divides it by the saturation current to get the least Rk2.
    Uki = read("Edit21");
    // An amplitude of 10 V suggests a supply of 15 V. This value is only displayed; the
    // calculations use the supply entered for step 3.
    Ek_calc = 1.5L * Uki;
    put("Label77", Ek_calc, " B"); // Latin B
}

// Step 3: collector-base voltage the transistors must withstand.
void MonostableProcedure::Button17Click()
{
    // This is the supply the user settled on, not Ek_calc. Steps 7, 9 and 14 all take Ek from
    // here, so this step has to run before them even though its own result is not used again.
    Ek = read("Edit25");
    Ukb_max = 2 * Ek;
    put("Label80", Ukb_max, " B"); // Latin B
}

// Step 4: current gain needed.
void MonostableProcedure::Button18Click()
{
    Kn = read("Edit26");
    // Needs Q from step 1. With Q = 5 and Kn = 1.25 the result is 4 / 0.23 * 1.25, about 21.7. It
    // is a lower limit for picking a transistor; later steps use the h21e that step 7 reads for
    // the chosen one.
    h21e_min = (Q - 1) / 0.23L * Kn;
    putRounded("Label83", h21e_min);
}

// Step 5: saturation current of T2 and the least Rk2.
void MonostableProcedure::Button5Click()
{
    tk_max = read("Edit11");
    Ik_imp_max = read("Edit5");
    // tokr is also the temperature step 9 uses for the reverse current, and this is the only step
    // that reads it from the form.
    tokr = read("Edit24");
    // Derates the pulse current from its full value at 20 degrees down to zero at tokr = tk_max.
    // With tk_max = 120 and tokr = 56 the factor is sqrt(64 / 100) = 0.8, so 0.1 A becomes 0.08 A.
    // tk_max must be above 20, and tokr below tk_max: a higher tokr makes the value under the root
    // negative, and an equal one makes Iknas zero, which is the divisor below.
    Iknas = sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max;
    put("Label28", Iknas, " А"); // Cyrillic A
    // With Uki = 10 V and Iknas = 0.08 A the limit is 125 Ohm. A smaller resistor would let T2
    // draw more than the derated current.
    Rk2_min = Uki / Iknas;      // the pulse amplitude, not the supply voltage
    put("Label30", Rk2_min, " Ом");
}

// Step 6: range for Rk1.
void MonostableProcedure::Button6Click()
{
    // The chosen Rk2, which should be no less than Rk2_min; nothing here compares the two. Steps
    // 7, 8 and 10 use this stored value.
    Rk2 = read("Edit12");
    // Rk2 = 1000 gives a range of 2000 to 3000 Ohm. Keeping Rk1 above Rk2 matters in step 7, where
    // their difference sets the limit for R3.
    Rk1_lo = 2 * Rk2;
    Rk1_hi = 3 * Rk2;
    putRange("Label33", Rk1_lo, Rk1_hi, " Ом");
}

// Step 7: voltage on R1 at rest, resistance of R1, greatest R3.
void MonostableProcedure::Button7Click()
{
    // A quarter of the supply: 3.75 V at Ek = 15 V. Because U1 is a fixed share of Ek, the ratio
    // U1 / (Ek - U1) in R1_calc is always 1/3 for a nonzero supply.
    U1 = 0.25L * Ek;
    put("Label36", U1, " B"); // Latin B
    // Gain of the chosen transistor, also used by step 8. It is read here rather than in step 5,
    // although its box sits in the same group of transistor parameters.
    h21e = read("Edit9");
    // R1 carries the saturated T2's collector current plus its base current, which is Kn / h21e of
    // it; that is where h21e + Kn comes from. With Rk2 = 1000, h21e = 50 and Kn = 1.25 the result
    // is 1000 / 3 * 50 / 51.25, about 325 Ohm.
    R1_calc = U1 * h21e * Rk2 / ((h21e + Kn) * (Ek - U1));
    put("Label38", R1_calc, " Ом");
    // The Rk1 chosen after step 6. Steps 8, 10, 11 and 12 rely on this stored value, so step 7
    // must run again after the box is changed.
    Rk1 = read("Edit13");
    // Rk1 = 2000 and Rk2 = 1000 give 1000 * 50 / 1.25 = 40000 Ohm. If Rk1 is not greater than Rk2,
    // the limit is zero or negative and no usable R3 exists.
    R3_max = (Rk1 - Rk2) * h21e / Kn;
    put("Label40", R3_max, " Ом");
}

// Step 8: resistances of R2 and Rb2.
void MonostableProcedure::Button8Click()
{
    // The chosen R1 replaces R1_calc from here on and also enters the timing calculation in step
    // 10.
    R1 = read("Edit14");
    R3 = read("Edit15");
    // The divisor must stay positive. An R3 within step 7's limit ensures that, since the divisor
    // is then at least h21e * Rk2. With R1 = 330, R3 = 30000, Rk1 = 2000, h21e = 50 and Kn = 1.25
    // it is 100000 - 37500 = 62500, and R2 comes to 7920 Ohm.
    R2_calc = R1 * R3 * h21e / (h21e * Rk1 - Kn * R3);
    put("Label42", R2_calc, " Ом");
    // The largest base resistor that still saturates T2 with margin Kn: 50 * 1000 / 1.25 = 40000
    // Ohm. A larger gain margin lowers it.
    Rb2_calc = h21e * Rk2 / Kn;
    put("Label44", Rb2_calc, " Ом");
}

// Step 9: reverse current at the highest ambient temperature and its influence.
void MonostableProcedure::Button9Click()
{
    // The chosen Rb2 is stored here, and step 10 needs it for the pulse timing. Skipping this step
    // would therefore leave the capacitor calculation without its resistor, not just omit the
    // leakage check.
    Rb2 = read("Edit17");
    Ikbo = read("Edit8");
    // Number of 10-degree intervals above 20, using tokr from step 5. It need not be whole, and
    // below 20 it is negative, which makes the current smaller than Ikbo.
    n_t = (tokr - 20) / 10;
    // exp(ln(2) * n_t) is 2 to the power n_t. At tokr = 40, n_t is 2 and a current of 1 uA becomes
    // 4 uA.
    Ikbo_tmax = exp(ln(2) * n_t) * Ikbo; // doubles every 10 degrees above 20
    put("Label50", Ikbo_tmax, " мкА");
    // The leakage voltage across Rb2 as a fraction of the supply; 1e-6 turns microamperes into
    // amperes. 4 uA through 40000 Ohm is 0.16 V, which against 15 V gives about 0.011, far below
    // 1. The code shows the number and leaves the judgement to the user.
    X = 1e-6L * Ikbo_tmax * Rb2 / Ek;
    put("Label48", X);
}

// Step 10: timing capacitor, from the chosen resistors.
void MonostableProcedure::Button10Click()
{
    // Reads no boxes: everything comes from fields set in steps 1 and 6 to 9. The intermediate
    // results are stored separately because each one has its own row in kFormulas. With Rk1 =
    // 2000, Rk2 = 1000 and R1 = 330 the numerator is about 1.610.
    C_num = 2 - (1 / (Rk1 + R1) + 1 / (Rk2 + R1)) * R1;
    // Equals Rk1 / (Rk1 + R1), about 0.858 in the same example.
    C_den = 1 - R1 / (Rk1 + R1);
    // For positive resistors the ratio is always above 1, because the numerator exceeds the
    // denominator by Rk2 / (Rk2 + R1). That keeps the logarithm positive, and with it the
    // capacitance. With R1 = 0 the ratio would be exactly 2, giving the familiar ln 2 timing.
    C_ratio = C_num / C_den;
    C_log = ln(C_ratio);
    C_rlog = Rb2 * C_log;
    // Solves ti = C * Rb2 * C_log for C, with ti converted to seconds. Continuing the example, the
    // logarithm is about 0.629, so Rb2 = 40000 and ti = 20 give roughly 7.95e-10 F, shown as 0.795
    // nF.
    C_calc = 1e-6L * ti / C_rlog;
    put("Label52", C_calc * 1e9L, " нФ");
}

// Step 11: edge time and recovery time.
void MonostableProcedure::Button11Click()
{
    fgr = read("Edit10");
    // fgr is held in MHz, unlike f21b_min, so it is converted to Hz here and must not be zero. At
    // 8 MHz the edge lasts 0.16 / 8000000 * 3 = 6e-8 s, shown as 0.06 us.
    tf = 0.16L / (fgr * 1e6L) * 3;
    put("Label55", tf * 1e6L, " мкс");
    // The capacitor the user chose, in nanofarads, whereas C_calc is in farads. Hence the 1e-9 in
    // the next line, which must not be applied to C_calc.
    C = read("Edit18");
    // Four time constants of C charging through Rk1, after which about 98 percent of the charge is
    // restored. Rk1 = 2000 and C = 0.82 nF give 6.56 us.
    tv = 4 * Rk1 * (1e-9L * C);
    put("Label57", tv * 1e6L, " мкс");
}

// Step 12: range for R.
void MonostableProcedure::Button12Click()
{
    // Depends only on the Rk1 stored by step 7. Rk1 = 2000 gives a range of 10000 to 12000 Ohm,
    // from which the user picks the R that step 13 reads.
    R_lo = 5 * Rk1;
    R_hi = 6 * Rk1;
    putRange("Label59", R_lo, R_hi, " Ом");
}

// Step 13: range for the coupling capacitor, from the input period.
void MonostableProcedure::Button13Click()
{
    R = read("Edit19");
    Ri = read("Edit20");
    // Dividing by 5 gives the upper limit and by 6 the lower, so that five to six time constants
    // fit into one input period. With T = 100, R = 11000 and Ri = 1000 the limits are about 1.67
    // and 1.39 nF. R + Ri must not be zero.
    Cr_hi = 1e-6L * T / ((R + Ri) * 5);
    Cr_lo = 1e-6L * T / ((R + Ri) * 6);
    // The fields stay in farads and only the displayed values are scaled to nF; kSymbols applies
    // the same 1e9 factor to them.
    putRange("Label63", Cr_lo * 1e9L, Cr_hi * 1e9L, " нФ");
}

// Step 14: reverse voltage the diode must withstand.
void MonostableProcedure::Button14Click()
{
    // The same expression as Ukb_max in step 3, but stored separately because it is a requirement
    // on the diode and has its own formula and symbol. It needs only Ek from step 3: 15 V gives 30
    // V.
    Uobr_max = 2 * Ek;
    put("Label65", Uobr_max, " B"); // Latin B
}

} // namespace korvant
