#include "core/procedures/follower_monostable.h"

namespace korvant {

namespace {

const Control kForm6[] = {
    {Kind::Heading, "Label1", 228, 12, 541, 19, "Расчёт ждущего мультивибратора с эмиттерным повторителем"},
    {Kind::Picture, "Image1", 586, 48, 439, 345, ":/pictures/follower_monostable.jpg"},
    {Kind::Input, "Edit1", 346, 122, 43, 26, "", 0},
    {Kind::Caption, "Label2", 32, 128, 373, 19, "Амплитуда выходных импульсов Uки =            В"},
    {Kind::Input, "Edit2", 352, 158, 43, 26, "", 1},
    {Kind::Caption, "Label3", 32, 164, 397, 19, "Длительность выходного импульса tи =            мкс"},
    {Kind::Input, "Edit3", 314, 194, 43, 26, "", 2},
    {Kind::Caption, "Label4", 32, 200, 357, 19, "Период следования импульсов Т =            мкс"},
    {Kind::Input, "Edit4", 486, 230, 43, 26, "", 3},
    {Kind::Caption, "Label5", 32, 236, 513, 19, "Максимальная температура окружающей среды tокр = +           С"},
    {Kind::Button, "Button1", 24, 352, 56, 67, "Шаг 1", 4},
    {Kind::Caption, "Label6", 102, 352, 205, 19, "Скважность импульса Q ="},
    {Kind::Result, "Label7", 312, 352, 4, 18},
    {Kind::Caption, "Label8", 102, 376, 439, 19, "Граничная частота коэфф. передачи тока транзисторов,"},
    {Kind::Caption, "Label9", 102, 400, 76, 19, "не менее:"},
    {Kind::Result, "Label10", 192, 400, 4, 18},
    {Kind::Button, "Button2", 24, 424, 56, 22, "Шаг 2", 5},
    {Kind::Caption, "Label11", 102, 424, 286, 19, "Напряжение источника питания Ек ="},
    {Kind::Result, "Label12", 394, 424, 4, 18},
    {Kind::Input, "Edit5", 144, 448, 43, 26, "", 6},
    {Kind::Caption, "Label13", 36, 454, 168, 19, "Примем Ек =            В"},
    {Kind::Button, "Button3", 24, 478, 56, 22, "Шаг 3", 7},
    {Kind::Caption, "Label14", 102, 478, 609, 19, "Максимально допустимое напряжение коллектор-база транзисторов не менее"},
    {Kind::Result, "Label15", 720, 478, 4, 18},
    {Kind::Input, "Edit6", 440, 502, 43, 26, "", 9},
    {Kind::Button, "Button4", 24, 508, 56, 43, "Шаг 4", 8},
    {Kind::Caption, "Label16", 102, 508, 563, 19, "Коэффициент насыщения транзисторов =            (в пределах 1,2 - 1,4) "},
    {Kind::Caption, "Label17", 102, 532, 466, 19, "Коэффициент передачи тока  h21э транзисторов, не менее:"},
    {Kind::Result, "Label18", 580, 532, 4, 18},
    {Kind::Caption, "Label19", 36, 562, 293, 19, "Параметры выбранных транзисторов:"},
    {Kind::Input, "Edit7", 490, 580, 43, 26, "", 10},
    {Kind::Input, "Edit8", 910, 580, 43, 26, "", 11},
    {Kind::Caption, "Label20", 36, 586, 512, 19, "Максимально допустимый импульсный ток коллектора =            А"},
    {Kind::Caption, "Label21", 678, 586, 308, 19, "Обратный ток коллектора =            мкА"},
    {Kind::Input, "Edit9", 490, 604, 43, 26, "", 12},
    {Kind::Input, "Edit10", 850, 604, 43, 26, "", 13},
    {Kind::Caption, "Label22", 36, 610, 438, 19, "Коэффициент передачи тока (минимальное значение) ="},
    {Kind::Caption, "Label23", 678, 610, 249, 19, "Граничная частота =           МГц"},
    {Kind::Input, "Edit11", 490, 628, 43, 26, "", 14},
    {Kind::Caption, "Label24", 36, 634, 513, 19, "Максимальная температура коллекторного перехода = +           С"},
    {Kind::Button, "Button5", 24, 666, 56, 67, "Шаг 5", 15},
    {Kind::Caption, "Label25", 102, 666, 693, 19, "Допустимый ток коллектора транзистора Т2 в режиме насыщения при температуре tокр:"},
    {Kind::Caption, "Label26", 102, 690, 57, 19, "Iкнас ="},
    {Kind::Result, "Label27", 172, 690, 4, 18},
    {Kind::Caption, "Label28", 102, 714, 310, 19, "Сопротивление резистора Rк2 не менее"},
    {Kind::Result, "Label29", 420, 714, 4, 18},
    {Kind::Input, "Edit12", 158, 738, 43, 26, "", 16},
    {Kind::Caption, "Label30", 36, 744, 196, 19, "Примем Rк2 =            Ом "},
    {Kind::Button, "Button6", 24, 776, 56, 22, "Шаг 6", 17},
    {Kind::Caption, "Label31", 102, 776, 253, 19, "Сопротивление резистора Rк1 ="},
    {Kind::Result, "Label32", 362, 776, 4, 18},
    {Kind::Input, "Edit13", 158, 800, 43, 26, "", 18},
    {Kind::Caption, "Label33", 36, 806, 191, 19, "Примем Rк1 =            Ом"},
    {Kind::Button, "Button7", 24, 830, 56, 59, "Шаг 7", 19},
    {Kind::Caption, "Label34", 102, 830, 522, 19, "Напряжение на резисторе R1 до подачи входных импульсов U'1 = "},
    {Kind::Result, "Label35", 626, 830, 4, 18},
    {Kind::Caption, "Label36", 102, 851, 244, 19, "Сопротивление резистора R1 ="},
    {Kind::Result, "Label37", 358, 851, 4, 18},
    {Kind::Caption, "Label38", 102, 872, 313, 19, "Сопротивление резистора R3, не более:"},
    {Kind::Result, "Label39", 428, 872, 4, 18},
    {Kind::Input, "Edit14", 144, 895, 43, 26, "", 20},
    {Kind::Input, "Edit15", 280, 895, 43, 26, "", 21},
    {Kind::Caption, "Label40", 36, 902, 316, 19, "Примем R1 =           Ом,   R3 =            Ом"},
    {Kind::Button, "Button8", 24, 933, 56, 36, "Шаг 8", 22},
    {Kind::Caption, "Label41", 102, 933, 249, 19, "Сопротивление резистора  R2 ="},
    {Kind::Result, "Label42", 356, 933, 4, 18},
    {Kind::Caption, "Label43", 102, 952, 253, 19, "Сопротивление резистора Rб2 ="},
    {Kind::Result, "Label44", 362, 952, 4, 18},
    {Kind::Input, "Edit16", 144, 975, 43, 26, "", 23},
    {Kind::Input, "Edit17", 294, 975, 43, 26, "", 24},
    {Kind::Caption, "Label45", 36, 982, 330, 19, "Примем R2 =            Ом,    Rб2 =           Ом"},
    {Kind::Button, "Button9", 24, 1013, 56, 59, "Шаг 9", 25},
    {Kind::Caption, "Label46", 102, 1013, 396, 19, "Обратный ток коллектора при температуре tmax ="},
    {Kind::Result, "Label47", 504, 1013, 4, 18},
    {Kind::Caption, "Label48", 102, 1034, 579, 19, "Проверка влияния обратного тока коллектора на длительность импульса:"},
    {Kind::Result, "Label49", 690, 1034, 4, 18},
    {Kind::Caption, "Label50", 102, 1055, 427, 19, "Если много меньше единицы - влияние незначительно."},
    {Kind::Caption, "Label51", 36, 1083, 370, 19, "Транзистор  Т3 выбирается тот же что и Т1, Т2."},
    {Kind::Button, "Button10", 24, 1114, 56, 36, "Шаг 10", 26},
    {Kind::Caption, "Label52", 102, 1114, 545, 19, "Максимально допустимый ток коллектора Т3 при температуре tmax ="},
    {Kind::Result, "Label53", 658, 1114, 4, 18},
    {Kind::Result, "Label55", 350, 1132, 4, 18},
    {Kind::Caption, "Label54", 102, 1133, 242, 19, "Сопротивление резистора Rэ ="},
    {Kind::Button, "Button11", 24, 1156, 56, 22, "Шаг 11", 27},
    {Kind::Caption, "Label56", 102, 1156, 207, 19, "Ёмкость конденсатора С ="},
    {Kind::Result, "Label57", 320, 1156, 4, 18},
    {Kind::Button, "Button12", 24, 1181, 56, 23, "Шаг 12", 28},
    {Kind::Caption, "Label58", 102, 1181, 384, 19, "Длительность фронта и среза импульса tф = tc ="},
    {Kind::Result, "Label59", 498, 1181, 4, 18},
    {Kind::Input, "Edit18", 292, 1202, 43, 26, "", 30},
    {Kind::Caption, "Label62", 36, 1208, 331, 19, "Сопротивление источника Rи =             Ом"},
    {Kind::Button, "Button13", 24, 1231, 56, 23, "Шаг 13", 29},
    {Kind::Caption, "Label60", 102, 1231, 216, 19, "Ёмкость конденсатора Ср ="},
    {Kind::Result, "Label61", 326, 1231, 4, 18},
    {Kind::Spacer, "Label63", 544, 1258, 4, 16},
};

} // namespace

std::span<const Control> FollowerMonostableProcedure::controls()
{
    return kForm6;
}

QList<Procedure::Step> FollowerMonostableProcedure::steps()
{
    return {
        {"Button1", [this] { Button1Click(); }},
        {"Button2", [this] { Button2Click(); }},
        {"Button3", [this] { Button3Click(); }},
        {"Button4", [this] { Button4Click(); }},
        {"Button5", [this] { Button5Click(); }},
        {"Button6", [this] { Button6Click(); }},
        {"Button7", [this] { Button7Click(); }},
        {"Button8", [this] { Button8Click(); }},
        {"Button9", [this] { Button9Click(); }},
        {"Button10", [this] { Button10Click(); }},
        {"Button11", [this] { Button11Click(); }},
        {"Button12", [this] { Button12Click(); }},
        {"Button13", [this] { Button13Click(); }}
    };
}

QList<StoredRef> FollowerMonostableProcedure::storedValues()
{
    return {
        {"T", &T}, {"ti", &ti}, {"Q", &Q}, {"f21b_min", &f21b_min}, {"Uki", &Uki}, {"Ek_calc", &Ek_calc},
        {"Ek", &Ek}, {"Ukb_max", &Ukb_max}, {"Kn", &Kn}, {"h21e_min", &h21e_min}, {"tk_max", &tk_max},
        {"Ik_imp_max", &Ik_imp_max}, {"tokr", &tokr}, {"Iknas", &Iknas}, {"Rk2_min", &Rk2_min}, {"Rk2", &Rk2},
        {"Rk1_lo", &Rk1_lo}, {"Rk1_hi", &Rk1_hi}, {"U1", &U1}, {"h21e", &h21e}, {"R1_calc", &R1_calc},
        {"Rk1", &Rk1}, {"R3_max", &R3_max}, {"R1", &R1}, {"R3", &R3}, {"R2_calc", &R2_calc},
        {"Rb2_calc", &Rb2_calc}, {"Ikbo", &Ikbo}, {"n_t", &n_t}, {"Ikbo_tmax", &Ikbo_tmax}, {"Rb2", &Rb2},
        {"X", &X}, {"Ik3_max", &Ik3_max}, {"Re", &Re}, {"C_num", &C_num}, {"C_den", &C_den}, {"C_ratio", &C_ratio},
        {"C_calc", &C_calc}, {"fgr", &fgr}, {"tf_lo", &tf_lo}, {"tf_hi", &tf_hi}, {"Ri", &Ri}, {"Cr_lo", &Cr_lo},
        {"Cr_hi", &Cr_hi}
    };
}

namespace {

// How the stored values are written in the working, in the units the window shows them.
const Symbol kSymbols[] = {
    {"T", "Т", "", "мкс"}, {"ti", "t", "и", "мкс"}, {"Q", "Q"}, {"f21b_min", "f", "h21б", "МГц", 1e-6},
    {"Uki", "U", "ки", "В"}, {"Ek_calc", "Е", "к", "В"}, {"Ek", "Е", "к", "В"}, {"Ukb_max", "U", "кб max", "В"},
    {"Kn", "К", "н"}, {"h21e_min", "h", "21э min"}, {"tk_max", "t", "к max", "°C"},
    {"Ik_imp_max", "I", "к.и.max", "А"}, {"tokr", "t", "окр", "°C"}, {"Iknas", "I", "кнас", "А"},
    {"Rk2_min", "R", "к2 min", "Ом"}, {"Rk2", "R", "к2", "Ом"}, {"Rk1_lo", "R", "к1", "Ом"},
    {"Rk1_hi", "R", "к1", "Ом"}, {"U1", "U'", "1", "В"}, {"h21e", "h", "21э"}, {"R1_calc", "R", "1", "Ом"},
    {"Rk1", "R", "к1", "Ом"}, {"R3_max", "R", "3 max", "Ом"}, {"R1", "R", "1", "Ом"}, {"R3", "R", "3", "Ом"},
    {"R2_calc", "R", "2", "Ом"}, {"Rb2_calc", "R", "б2", "Ом"}, {"Ikbo", "I", "кбо", "мкА"}, {"n_t", "n"},
    {"Ikbo_tmax", "I", "кбо max", "мкА"}, {"Rb2", "R", "б2", "Ом"}, {"X", "Х"}, {"Ik3_max", "I", "к3 max", "А"},
    {"Re", "R", "э", "Ом"}, {"C_num", "a"}, {"C_den", "b"}, {"C_ratio", "x"}, {"C_calc", "С", "", "нФ", 1e9},
    {"fgr", "f", "гр", "МГц"}, {"tf_lo", "t", "ф", "мкс", 1e6}, {"tf_hi", "t", "ф", "мкс", 1e6},
    {"Ri", "R", "и", "Ом"}, {"Cr_lo", "С", "р", "нФ", 1e9}, {"Cr_hi", "С", "р", "нФ", 1e9},
};

// What each step computes, as the steps below compute it.
const Formula kFormulas[] = {
    {"Button1", "Q", "T / ti", Relation::Equal, "Скважность: во сколько раз период запуска длиннее импульса."},
    {"Button1", "f21b_min", "5 * (Q - 1) / (micro * ti)", Relation::AtLeast,
     "Транзистор должен переключаться много быстрее самого импульса, иначе фронты съедят его длительность."},
    {"Button2", "Ek_calc", "1.5 * Uki", Relation::Equal,
     "Питание берут с запасом над амплитудой: часть его остаётся на транзисторах и на R1."},
    {"Button3", "Ukb_max", "2 * Ek", Relation::AtLeast,
     "На закрытом транзисторе коллектор у +Ек, а база уведена конденсатором почти на −Ек."},
    {"Button4", "h21e_min", "(Q - 1) / 0.23 * Kn", Relation::AtLeast,
     "Ток базы должен держать открытый транзистор в насыщении с запасом Кн.", "h21e"},
    {"Button5", "Iknas", "sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max", Relation::AtMost,
     "Допустимый ток снижают с ростом температуры среды, чтобы коллекторный переход не перегрелся."},
    {"Button5", "Rk2_min", "Uki / Iknas", Relation::AtLeast,
     "Ток насыщения Т2 через Rк2 не должен превышать допустимый.", "Rk2"},
    {"Button6", "Rk1_lo", "2 * Rk2", Relation::From,
     "Rк1 берут в 2–3 раза больше Rк2, чтобы Т1 надёжно насыщался и ждущее состояние было устойчивым.", "Rk1"},
    {"Button6", "Rk1_hi", "3 * Rk2", Relation::To, "", "Rk1"},
    {"Button7", "U1", "0.25 * Ek", Relation::Equal, "Напряжение на общем R1 в ждущем состоянии запирает Т1."},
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
    {"Button10", "Ik3_max", "sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max", Relation::AtMost,
     "Допустимый ток повторителя Т3 при наибольшей температуре среды."},
    {"Button10", "Re", "(h21e * Ek - Ik3_max * Rk1) / ((h21e + 1) * Ik3_max)", Relation::Equal,
     "Меньше Rэ — ток Т3 превысит допустимый."},
    {"Button11", "C_num", "2 - R1 * (1 / (Rk1 + R1) + 1 / (Rk2 + R1))", Relation::Equal,
     "Числитель под логарифмом: куда и откуда перезаряжается С с учётом R1."},
    {"Button11", "C_den", "1 - R1 / (Rk1 + R1)", Relation::Equal, "Знаменатель под логарифмом."},
    {"Button11", "C_ratio", "C_num / C_den", Relation::Equal, "Во сколько раз спадает напряжение на С за импульс."},
    {"Button11", "C_calc", "micro * ti / (ln(C_ratio) * Rb2)", Relation::Equal,
     "Импульс длится, пока С перезаряжается через Rб2 до порога отпирания Т2."},
    {"Button12", "tf_lo", "3.5 * 0.16 / (fgr * mega)", Relation::From,
     "Фронт и срез задаёт быстродействие транзисторов: чем выше fгр, тем они короче."},
    {"Button12", "tf_hi", "4 * 0.16 / (fgr * mega)", Relation::To},
    {"Button13", "Cr_lo", "micro * T / ((Ri + R1) * 6)", Relation::From,
     "Ср успевает разрядиться за период запуска, и каждый импульс запуска одинаков."},
    {"Button13", "Cr_hi", "micro * T / ((Ri + R1) * 5)", Relation::To},
};

} // namespace

std::span<const Formula> FollowerMonostableProcedure::formulas() const
{
    return kFormulas;
}

std::span<const Symbol> FollowerMonostableProcedure::symbols() const
{
    return kSymbols;
}

// Step 1: duty ratio and the cut-off frequency the transistors need.
void FollowerMonostableProcedure::Button1Click()
{
    T = read("Edit3");
    ti = read("Edit2");
    Q = T / ti;
    put("Label7", Q);
    f21b_min = ((Q - 1) / (ti * 1e-6L)) * 5;
    put("Label10", f21b_min / 1e6L, " МГц");
}

// Step 2: supply voltage.
void FollowerMonostableProcedure::Button2Click()
{
    Uki = read("Edit1");
    Ek_calc = 1.5L * Uki;
    put("Label12", Ek_calc, " B"); // Latin B
}

// Step 3: collector-base voltage the transistors must withstand.
void FollowerMonostableProcedure::Button3Click()
{
    Ek = read("Edit5");
    Ukb_max = 2 * Ek;
    put("Label15", Ukb_max, " B"); // Latin B
}

// Step 4: current gain needed.
void FollowerMonostableProcedure::Button4Click()
{
    Kn = read("Edit6");
    h21e_min = ((Q - 1) / 0.23L) * Kn;
    putRounded("Label18", h21e_min);
}

// Step 5: saturation current of T2 at the ambient temperature, smallest Rk2.
void FollowerMonostableProcedure::Button5Click()
{
    tk_max = read("Edit11");
    Ik_imp_max = read("Edit7");
    tokr = read("Edit4");
    Iknas = sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max;
    put("Label27", Iknas, " А"); // Cyrillic A
    Rk2_min = Uki / Iknas;
    put("Label29", Rk2_min, " Ом");
}

// Step 6: range for Rk1.
void FollowerMonostableProcedure::Button6Click()
{
    Rk2 = read("Edit12");
    Rk1_lo = 2 * Rk2;
    Rk1_hi = 3 * Rk2;
    putRange("Label32", Rk1_lo, Rk1_hi, " Ом");
}

// Step 7: voltage on R1 at rest, R1 and the largest R3.
void FollowerMonostableProcedure::Button7Click()
{
    U1 = 0.25L * Ek;
    put("Label35", U1, " B"); // Latin B
    h21e = read("Edit9");
    R1_calc = (U1 * h21e * Rk2) / ((h21e + Kn) * (Ek - U1));
    put("Label37", R1_calc, " Ом");
    Rk1 = read("Edit13");
    R3_max = ((Rk1 - Rk2) * h21e) / Kn;
    put("Label39", R3_max, " Ом");
}

// Step 8: R2 and Rb2.
void FollowerMonostableProcedure::Button8Click()
{
    R1 = read("Edit14");
    R3 = read("Edit15");
    R2_calc = (R1 * R3 * h21e) / (h21e * Rk1 - Kn * R3);
    put("Label42", R2_calc, " Ом");
    Rb2_calc = (h21e * Rk2) / Kn;
    put("Label44", Rb2_calc, " Ом");
}

// Step 9: reverse collector current at the ambient temperature and its effect
// on the pulse duration.
void FollowerMonostableProcedure::Button9Click()
{
    Ikbo = read("Edit8");
    n_t = (tokr - 20) / 10;
    Ikbo_tmax = exp(ln(2) * n_t) * Ikbo;
    put("Label47", Ikbo_tmax, " мкА");
    Rb2 = read("Edit17");
    X = (1e-6L * Ikbo_tmax * Rb2) / Ek;
    put("Label49", X);
}

// Step 10: current limit of T3 and its emitter resistor.
void FollowerMonostableProcedure::Button10Click()
{
    Ik3_max = sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max;
    put("Label53", Ik3_max, " А"); // Cyrillic A
    Re = (h21e * Ek - Ik3_max * Rk1) / ((h21e + 1) * Ik3_max);
    put("Label55", Re, " Ом");
}

// Step 11: timing capacitor.
void FollowerMonostableProcedure::Button11Click()
{
    C_num = 2 - R1 * (1 / (Rk1 + R1) + 1 / (Rk2 + R1));
    C_den = 1 - R1 / (Rk1 + R1);
    C_ratio = C_num / C_den;
    C_calc = (ti * 1e-6L) / (ln(C_ratio) * Rb2);
    put("Label57", C_calc * 1e9L, " нФ");
}

// Step 12: rise and fall times.
void FollowerMonostableProcedure::Button12Click()
{
    fgr = read("Edit10");
    tf_lo = (0.16L / (fgr * 1e6L)) * 3.5L;
    tf_hi = (0.16L / (fgr * 1e6L)) * 4;
    putRange("Label59", tf_lo * 1e6L, tf_hi * 1e6L, " мкс");
}

// Step 13: input coupling capacitor.
void FollowerMonostableProcedure::Button13Click()
{
    Ri = read("Edit18");
    Cr_hi = (T * 1e-6L) / ((Ri + R1) * 5);
    Cr_lo = (T * 1e-6L) / ((Ri + R1) * 6);
    putRange("Label61", Cr_lo * 1e9L, Cr_hi * 1e9L, " нФ");
}

} // namespace korvant
