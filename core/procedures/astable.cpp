#include "core/procedures/astable.h"

namespace korvant {

namespace {

const Control kForm2[] = {
    {Kind::Heading, "Label1", 332, 20, 395, 19, "Расчёт автоколебательного мультивибратора"},
    {Kind::Picture, "Image1", 664, 58, 401, 295, ":/pictures/astable.jpg"},
    {Kind::Input, "Edit1", 502, 118, 43, 26, "", 0},
    {Kind::Caption, "Label2", 48, 124, 514, 19, "Амплитуда положительного выходного импульса Uк1и =            В"},
    {Kind::Input, "Edit2", 290, 148, 43, 26, "", 1},
    {Kind::Caption, "Label3", 48, 154, 317, 19, "Длительность импульса tи1 =            мкс"},
    {Kind::Button, "Button8", 490, 178, 71, 31, "График", 21},
    {Kind::Input, "Edit5", 328, 184, 43, 26, "", 2},
    {Kind::Caption, "Label6", 48, 190, 357, 19, "Период следования импульсов Т =            мкс"},
    {Kind::Input, "Edit6", 290, 214, 43, 26, "", 3},
    {Kind::Caption, "Label7", 48, 220, 311, 19, "Сопротивление нагрузки Rн =           Ом"},
    {Kind::Input, "Edit7", 504, 244, 43, 26, "", 4},
    {Kind::Caption, "Label8", 48, 250, 518, 19, "Максимальная температура окружающей среды tокр = +            С"},

    {Kind::Button, "Button1", 24, 358, 56, 67, "Шаг 1", 5},
    {Kind::Caption, "Label9", 102, 358, 205, 19, "Скважность импульса Q ="},
    {Kind::Result, "Label10", 312, 358, 4, 18},
    {Kind::Caption, "Label11", 102, 382, 559, 19, "Граничная частота коэфф. передачи тока транзисторов f21б, не менее:"},
    {Kind::Result, "Label12", 670, 382, 4, 18},
    {Kind::Caption, "Label13", 102, 406, 286, 19, "Напряжение источника питания Ек ="},
    {Kind::Result, "Label14", 392, 406, 4, 18},
    {Kind::Input, "Edit8", 144, 430, 43, 26, "", 7},
    {Kind::Caption, "Label15", 36, 436, 168, 19, "Примем Ек =            В"},

    {Kind::Button, "Button2", 24, 466, 56, 22, "Шаг 2", 6},
    {Kind::Caption, "Label16", 102, 466, 609, 19, "Максимально допустимое напряжение коллектор-база транзисторов не менее"},
    {Kind::Result, "Label17", 728, 466, 4, 18},

    {Kind::Input, "Edit9", 434, 490, 43, 26, "", 9},
    {Kind::Button, "Button3", 24, 496, 56, 43, "Шаг 3", 8},
    {Kind::Caption, "Label18", 102, 496, 528, 19, "Коэффициент насыщения транзисторов =            (в пределах 2 - 3)"},
    {Kind::Caption, "Label19", 102, 520, 461, 19, "Коэффициент передачи тока h21э транзисторов, не менее:"},
    {Kind::Result, "Label20", 574, 520, 4, 18},

    {Kind::Caption, "Label21", 36, 550, 293, 19, "Параметры выбранных транзисторов:"},
    {Kind::Input, "Edit10", 482, 568, 43, 26, "", 10},
    {Kind::Input, "Edit11", 816, 568, 43, 26, "", 11},
    {Kind::Caption, "Label22", 36, 574, 502, 19, "Максимально допустимый импульсный ток коллектора =          А"},
    {Kind::Caption, "Label23", 584, 574, 308, 19, "Обратный ток коллектора =            мкА"},
    {Kind::Input, "Edit12", 482, 592, 43, 26, "", 12},
    {Kind::Input, "Edit13", 756, 592, 43, 26, "", 13},
    {Kind::Caption, "Label24", 36, 598, 438, 19, "Коэффициент передачи тока (минимальное значение) ="},
    {Kind::Caption, "Label25", 584, 598, 254, 19, "Граничная частота =            МГц"},
    {Kind::Input, "Edit14", 490, 616, 43, 26, "", 14},
    {Kind::Caption, "Label26", 36, 622, 513, 19, "Максимальная температура коллекторного перехода = +           С"},

    {Kind::Button, "Button4", 24, 652, 56, 55, "Шаг 4", 15},
    {Kind::Caption, "Label28", 102, 652, 347, 19, "Ток коллектора насыщения Iкнас, не более:"},
    {Kind::Result, "Label29", 460, 652, 4, 18},
    {Kind::Caption, "Label27", 102, 676, 322, 19, "Сопротивления резисторов Rк, не менее:"},
    {Kind::Result, "Label30", 432, 676, 4, 18},
    {Kind::Caption, "Label31", 330, 694, 93, 19, "также Rк = "},
    {Kind::Result, "Label32", 432, 694, 4, 18},
    {Kind::Input, "Edit15", 144, 712, 43, 26, "", 16},
    {Kind::Caption, "Label33", 36, 718, 176, 19, "Примем Rк =           Ом"},

    {Kind::Button, "Button5", 24, 751, 56, 22, "Шаг 5", 17},
    {Kind::Caption, "Label34", 102, 751, 253, 19, "Сопротивление резисторов Rб ="},
    {Kind::Result, "Label35", 362, 751, 4, 18},
    {Kind::Input, "Edit16", 144, 781, 43, 26, "", 19},
    {Kind::Caption, "Label36", 36, 787, 176, 19, "Примем Rб =           Ом"},

    {Kind::Button, "Button6", 24, 811, 56, 72, "Шаг 6", 18},
    {Kind::Caption, "Label37", 102, 811, 431, 19, "Проверка условий температурной стабильности схемы:"},
    {Kind::Caption, "Label38", 102, 832, 396, 19, "Обратный ток коллектора при температуре tmax ="},
    {Kind::Result, "Label39", 502, 832, 4, 18},
    {Kind::Caption, "Label40", 102, 851, 796, 19,
     "Если Х много меньше 1, то влияние обратного тока коллектора на длительность и период следования"},
    {Kind::Caption, "Label41", 102, 869, 197, 19, "можно не учитывать. Х ="},
    {Kind::Result, "Label42", 306, 869, 4, 18},

    {Kind::Button, "Button7", 24, 894, 56, 41, "Шаг 7", 20},
    {Kind::Caption, "Label43", 102, 894, 217, 19, "Ёмкость конденсатора С1 ="},
    {Kind::Result, "Label44", 324, 894, 4, 18},
    {Kind::Caption, "Label45", 102, 916, 217, 19, "Ёмкость конденсатора С2 ="},
    {Kind::Result, "Label46", 324, 916, 4, 18},

    {Kind::Button, "Button9", 24, 944, 56, 73, "Шаг 8", 22},
    {Kind::Caption, "Label47", 102, 944, 324, 19, "Длительности фронта и среза импульсов:"},
    {Kind::Caption, "Label48", 102, 966, 97, 19, "tф1 = tф2 ="},
    {Kind::Result, "Label49", 210, 966, 4, 18},
    {Kind::Caption, "Label50", 102, 985, 41, 19, "tc1 ="},
    {Kind::Result, "Label51", 152, 985, 4, 18},
    {Kind::Caption, "Label52", 102, 1004, 41, 19, "tc2 ="},
    {Kind::Result, "Label53", 152, 1004, 4, 18},
    {Kind::Spacer, "Label4", 700, 1025, 108, 16},
};

} // namespace

std::span<const Control> AstableProcedure::controls()
{
    return kForm2;
}

QList<Procedure::Step> AstableProcedure::steps()
{
    return {
        {"Button1", [this] { Button1Click(); }},
        {"Button2", [this] { Button2Click(); }},
        {"Button3", [this] { Button3Click(); }},
        {"Button4", [this] { Button4Click(); }},
        {"Button5", [this] { Button5Click(); }},
        {"Button6", [this] { Button6Click(); }},
        {"Button7", [this] { Button7Click(); }},
        {"Button9", [this] { Button9Click(); }}
    };
}

QList<StoredRef> AstableProcedure::storedValues()
{
    return {
        {"T", &T}, {"ti1", &ti1}, {"Q", &Q}, {"f21b_min", &f21b_min}, {"Uk1i", &Uk1i}, {"Ek_min", &Ek_min},
        {"Ek_max", &Ek_max}, {"Ek", &Ek}, {"Ukb_max", &Ukb_max}, {"Kn", &Kn}, {"h21e_min", &h21e_min},
        {"Ik_imp_max", &Ik_imp_max}, {"tk_max", &tk_max}, {"tokr", &tokr}, {"Iknas", &Iknas}, {"Rk_min", &Rk_min},
        {"Rk_lo", &Rk_lo}, {"Rn", &Rn}, {"Rk_hi", &Rk_hi}, {"Rk", &Rk}, {"h21e", &h21e}, {"Rb_calc", &Rb_calc},
        {"Ikbo", &Ikbo}, {"n_t", &n_t}, {"Ikbo_tmax", &Ikbo_tmax}, {"X", &X}, {"Rb", &Rb}, {"C1_calc", &C1_calc},
        {"C2_calc", &C2_calc}, {"fgr", &fgr}, {"tf", &tf}, {"ts1", &ts1}, {"ts2", &ts2}
    };
}

namespace {

// How the stored values are written in the working, in the units the window shows them.
const Symbol kSymbols[] = {
    {"T", "Т", "", "мкс"}, {"ti1", "t", "и1", "мкс"}, {"Q", "Q"}, {"f21b_min", "f", "h21б", "МГц", 1e-6},
    {"Uk1i", "U", "к1и", "В"}, {"Ek_min", "Е", "к min", "В"}, {"Ek_max", "Е", "к max", "В"}, {"Ek", "Е", "к", "В"},
    {"Ukb_max", "U", "кб max", "В"}, {"Kn", "К", "н"}, {"h21e_min", "h", "21э min"},
    {"Ik_imp_max", "I", "к.и.max", "А"}, {"tk_max", "t", "к max", "°C"}, {"tokr", "t", "окр", "°C"},
    {"Iknas", "I", "кнас", "А"}, {"Rk_min", "R", "к min", "Ом"}, {"Rk_lo", "R", "к", "Ом"}, {"Rn", "R", "н", "Ом"},
    {"Rk_hi", "R", "к", "Ом"}, {"Rk", "R", "к", "Ом"}, {"h21e", "h", "21э"}, {"Rb_calc", "R", "б", "Ом"},
    {"Ikbo", "I", "кбо", "мкА"}, {"n_t", "n"}, {"Ikbo_tmax", "I", "кбо max", "мкА"}, {"X", "Х"},
    {"Rb", "R", "б", "Ом"}, {"C1_calc", "С", "1", "нФ", 1e9}, {"C2_calc", "С", "2", "нФ", 1e9},
    {"fgr", "f", "гр", "МГц"}, {"tf", "t", "ф", "мкс", 1e6}, {"ts1", "t", "c1", "мкс", 1e6},
    {"ts2", "t", "c2", "мкс", 1e6},
};

// What each step computes, as the steps below compute it.
const Formula kFormulas[] = {
    {"Button1", "Q", "T / ti1", Relation::Equal, "Скважность: во сколько раз период длиннее импульса."},
    {"Button1", "f21b_min", "5 * (Q - 1) / (micro * ti1)", Relation::AtLeast,
     "Транзистор должен переключаться много быстрее самого импульса, иначе фронты съедят его длительность."},
    {"Button1", "Ek_min", "1.1 * Uk1i", Relation::From,
     "Питание берут с запасом над амплитудой: часть его остаётся на насыщенном транзисторе.", "Ek"},
    {"Button1", "Ek_max", "1.2 * Uk1i", Relation::To, "", "Ek"},
    {"Button2", "Ukb_max", "2 * Ek", Relation::AtLeast,
     "На закрытом транзисторе коллектор у +Ек, а база уведена конденсатором почти на −Ек."},
    {"Button3", "h21e_min", "(Q - 1) / 0.23 * Kn", Relation::AtLeast,
     "Ток базы через Rб должен держать открытый транзистор в насыщении с запасом Кн.", "h21e"},
    {"Button4", "Iknas", "sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max", Relation::AtMost,
     "Допустимый ток снижают с ростом температуры среды, чтобы коллекторный переход не перегрелся."},
    {"Button4", "Rk_min", "Uk1i / Iknas", Relation::AtLeast,
     "Ток насыщения через Rк не должен превышать допустимый.", "Rk"},
    {"Button4", "Rk_lo", "0.1 * Rn", Relation::From,
     "Rк много меньше нагрузки, чтобы нагрузка почти не снижала амплитуду.", "Rk"},
    {"Button4", "Rk_hi", "0.15 * Rn", Relation::To, "", "Rk"},
    {"Button5", "Rb_calc", "h21e * Rk / Kn", Relation::Equal,
     "Ток базы через Rб должен насыщать транзистор с запасом Кн и при наименьшем h21э."},
    {"Button6", "n_t", "(tokr - 20) / 10", Relation::Equal,
     "Обратный ток коллектора удваивается на каждые 10 °C сверх 20 °C."},
    {"Button6", "Ikbo_tmax", "exp(ln(2) * n_t) * Ikbo", Relation::Equal,
     "Обратный ток коллектора при наибольшей температуре среды."},
    {"Button6", "X", "micro * Ikbo_tmax * Rb / Ek", Relation::Equal,
     "Падение на Rб от обратного тока против Ек: при Х ≪ 1 оно не сдвигает длительность и период."},
    {"Button7", "C1_calc", "micro * ti1 / (0.7 * Rb)", Relation::Equal,
     "Импульс длится, пока С1 перезаряжается через Rб: tи1 ≈ 0,7·Rб·С1."},
    {"Button7", "C2_calc", "(T - ti1) * micro / (0.7 * Rb)", Relation::Equal,
     "Пауза длится, пока С2 перезаряжается через Rб: Т − tи1 ≈ 0,7·Rб·С2."},
    {"Button9", "tf", "2 * 0.16 / (fgr * mega)", Relation::Equal,
     "Фронт задаёт быстродействие транзистора: чем выше fгр, тем он короче."},
    {"Button9", "ts1", "2.3 * Rk * C1_calc", Relation::Equal,
     "Срез затянут зарядом С1 через Rк: он длится около 2,3·Rк·С1."},
    {"Button9", "ts2", "2.3 * Rk * C2_calc", Relation::Equal,
     "Срез затянут зарядом С2 через Rк: он длится около 2,3·Rк·С2."},
};

} // namespace

std::span<const Formula> AstableProcedure::formulas() const
{
    return kFormulas;
}

std::span<const Symbol> AstableProcedure::symbols() const
{
    return kSymbols;
}

// Step 1: duty ratio, cut-off frequency needed, supply voltage range.
void AstableProcedure::Button1Click()
{
    T = read("Edit5");
    ti1 = read("Edit2");
    Q = T / ti1;
    put("Label10", Q);
    f21b_min = (Q - 1) / (1e-6L * ti1) * 5;
    put("Label12", f21b_min / 1e6L, " МГц");
    Uk1i = read("Edit1");
    Ek_min = 1.1L * Uk1i;
    Ek_max = 1.2L * Uk1i;
    putRange("Label14", Ek_min, Ek_max, " В"); // Cyrillic Ve
}

// Step 2: collector-base voltage the transistors must withstand.
void AstableProcedure::Button2Click()
{
    Ek = read("Edit8");
    Ukb_max = 2 * Ek;
    put("Label17", Ukb_max, " B"); // Latin B
}

// Step 3: current gain needed.
void AstableProcedure::Button3Click()
{
    Kn = read("Edit9");
    h21e_min = (Q - 1) / 0.23L * Kn;
    putRounded("Label20", h21e_min);
}

// Step 4: saturation current, smallest collector resistance, range suited to the load.
void AstableProcedure::Button4Click()
{
    Ik_imp_max = read("Edit10");
    tk_max = read("Edit14");
    tokr = read("Edit7");
    Iknas = sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max;
    put("Label29", Iknas, " A"); // Latin A
    Rk_min = Uk1i / Iknas;
    put("Label30", Rk_min, " Ом");
    Rn = read("Edit6");
    Rk_lo = 0.1L * Rn;
    Rk_hi = 0.15L * Rn;
    putRange("Label32", Rk_lo, Rk_hi, " Ом");
}

// Step 5: base resistance.
void AstableProcedure::Button5Click()
{
    Rk = read("Edit15");
    h21e = read("Edit12");
    Rb_calc = h21e * Rk / Kn;
    put("Label35", Rb_calc, " Ом");
}

// Step 6: temperature stability.
void AstableProcedure::Button6Click()
{
    Ikbo = read("Edit11");
    n_t = (tokr - 20) / 10;
    Ikbo_tmax = exp(ln(2) * n_t) * Ikbo;
    put("Label39", Ikbo_tmax, " мкА");
    Rb = read("Edit16");
    X = 1e-6L * Ikbo_tmax * Rb / Ek;
    put("Label42", X);
}

// Step 7: capacitances of C1 and C2.
void AstableProcedure::Button7Click()
{
    C1_calc = (1e-6L * ti1) / (0.7L * Rb);
    put("Label44", C1_calc * 1e9L, " нФ");
    C2_calc = ((T - ti1) * 1e-6L) / (0.7L * Rb);
    put("Label46", C2_calc * 1e9L, " нФ");
}

// Step 8: rise time and fall times of the pulses.
void AstableProcedure::Button9Click()
{
    fgr = read("Edit13");
    tf = 0.16L / (fgr * 1e6L) * 2;
    put("Label49", tf * 1e6L, " мкс");
    ts1 = 2.3L * Rk * C1_calc;
    put("Label51", ts1 * 1e6L, " мкс");
    ts2 = 2.3L * Rk * C2_calc;
    put("Label53", ts2 * 1e6L, " мкс");
}

} // namespace korvant
