#include "core/procedures/bias_astable.h"

namespace korvant {

namespace {

const Control kForm4[] = {
    {Kind::Heading, "Label1", 132, 12, 633, 19, "Расчёт автоколебательного мультивибратора с управляемым смещением"},
    {Kind::Picture, "Image1", 578, 48, 391, 337, ":/pictures/bias_astable.jpg"},
    {Kind::Caption, "Label2", 40, 126, 514, 19, "Амплитуда положительного выходного импульса Uк1и =            В"},
    {Kind::Input, "Edit1", 494, 120, 43, 26, "", 1},
    {Kind::Caption, "Label3", 40, 156, 317, 19, "Длительность импульса tи1 =            мкс"},
    {Kind::Input, "Edit2", 282, 150, 43, 26, "", 2},
    {Kind::Button, "Button1", 458, 172, 71, 29, "График", 0},
    {Kind::Caption, "Label4", 40, 186, 357, 19, "Период следования импульсов Т =            мкс"},
    {Kind::Input, "Edit3", 322, 180, 43, 26, "", 4},
    {Kind::Caption, "Label5", 40, 216, 321, 19, "Сопротивление нагрузки Rн =             Ом"},
    {Kind::Input, "Edit4", 290, 210, 43, 26, "", 5},
    {Kind::Caption, "Label6", 40, 246, 513, 19, "Максимальная температура окружающей среды tокр = +           С"},
    {Kind::Input, "Edit5", 494, 240, 43, 26, "", 3},

    {Kind::Button, "Button2", 24, 376, 56, 67, "Шаг 1", 6},
    {Kind::Caption, "Label7", 102, 376, 205, 19, "Скважность импульса Q ="},
    {Kind::Result, "Label8", 318, 376, 4, 18},
    {Kind::Caption, "Label9", 102, 400, 554, 19, "Граничная частота коэфф. передачи тока транзистора f21б, не менее: "},
    {Kind::Result, "Label10", 656, 400, 4, 18},
    {Kind::Caption, "Label11", 102, 424, 286, 19, "Напряжение источника питания Ек ="},
    {Kind::Result, "Label12", 400, 424, 4, 18},
    {Kind::Caption, "Label13", 36, 454, 173, 19, "Примем Ек =             В"},
    {Kind::Input, "Edit6", 144, 448, 43, 26, "", 7},

    {Kind::Button, "Button3", 24, 484, 56, 22, "Шаг 2", 8},
    {Kind::Caption, "Label14", 102, 484, 609, 19, "Максимально допустимое напряжение коллектор-база транзисторов не менее"},
    {Kind::Result, "Label15", 720, 484, 4, 18},

    {Kind::Button, "Button4", 24, 514, 56, 43, "Шаг 3", 9},
    {Kind::Caption, "Label16", 102, 514, 528, 19, "Коэффициент насыщения транзисторов =            (в пределах 2 - 3)"},
    {Kind::Input, "Edit7", 440, 508, 43, 26, "", 10},
    {Kind::Caption, "Label17", 102, 538, 461, 19, "Коэффициент передачи тока h21э транзисторов, не менее:"},
    {Kind::Result, "Label18", 572, 538, 4, 18},

    {Kind::Caption, "Label19", 36, 568, 293, 19, "Параметры выбранных транзисторов:"},
    {Kind::Caption, "Label20", 36, 592, 517, 19, "Максимально допустимый импульсный ток коллектора =             А"},
    {Kind::Input, "Edit8", 490, 586, 43, 26, "", 11},
    {Kind::Caption, "Label21", 632, 592, 313, 19, "Обратный ток коллектора =             мкА"},
    {Kind::Input, "Edit9", 864, 586, 43, 26, "", 12}, // read by no step
    {Kind::Caption, "Label22", 36, 616, 438, 19, "Коэффициент передачи тока (минимальное значение) ="},
    {Kind::Input, "Edit10", 490, 610, 43, 26, "", 13},
    {Kind::Caption, "Label23", 632, 616, 254, 19, "Граничная частота =            МГц"},
    {Kind::Input, "Edit11", 804, 610, 43, 26, "", 14},
    {Kind::Caption, "Label24", 36, 640, 518, 19, "Максимальная температура коллекторного перехода = +            С"},
    {Kind::Input, "Edit12", 490, 634, 43, 26, "", 15},

    {Kind::Button, "Button5", 24, 670, 56, 55, "Шаг 4", 16},
    {Kind::Caption, "Label25", 102, 670, 347, 19, "Ток коллектора насыщения Iкнас, не более:"},
    {Kind::Result, "Label26", 458, 670, 4, 18},
    {Kind::Caption, "Label27", 102, 694, 322, 19, "Сопротивление резисторов Rк, не менее:"},
    {Kind::Result, "Label28", 432, 694, 4, 18},
    {Kind::Caption, "Label29", 338, 712, 88, 19, "также Rк ="},
    {Kind::Result, "Label30", 432, 712, 4, 18},
    {Kind::Caption, "Label31", 36, 736, 181, 19, "Примем Rк =            Ом"},
    {Kind::Input, "Edit13", 144, 730, 43, 26, "", 17},

    {Kind::Button, "Button6", 24, 766, 56, 65, "Шаг 5", 18},
    {Kind::Caption, "Label32", 102, 766, 302, 19, "d = R'к/Rк =           (обычно 0,4 - 0,6) "},
    {Kind::Input, "Edit14", 204, 761, 43, 26, "", 19},
    {Kind::Caption, "Label33", 102, 790, 262, 19, "Сопротивления резисторов R'к = "},
    {Kind::Result, "Label34", 362, 790, 4, 18},
    {Kind::Caption, "Label35", 102, 812, 261, 19, "Сопротивления резисторов R''к ="},
    {Kind::Result, "Label36", 368, 812, 4, 18},
    {Kind::Caption, "Label37", 36, 848, 321, 19, "Примем R'к =            Ом,  R''к =           Ом"},
    {Kind::Input, "Edit15", 150, 843, 43, 26, "", 20},
    {Kind::Input, "Edit16", 286, 843, 43, 26, "", 21},

    {Kind::Button, "Button7", 24, 882, 56, 22, "Шаг 6", 22},
    {Kind::Caption, "Label38", 102, 882, 253, 19, "Сопротивления резисторов Rб ="},
    {Kind::Result, "Label39", 362, 882, 4, 18},
    {Kind::Caption, "Label40", 36, 918, 176, 19, "Примем Rб =           Ом"},
    {Kind::Input, "Edit17", 144, 912, 43, 26, "", 23},

    {Kind::Button, "Button8", 24, 950, 56, 54, "Шаг 7", 24},
    {Kind::Caption, "Label41", 102, 950, 583, 19, "Проверка условия насыщения для получения плоской вершины импульса:"},
    {Kind::Caption, "Label42", 102, 972, 53, 19, "Кнас ="},
    {Kind::Result, "Label43", 164, 972, 4, 18},
    {Kind::Caption, "Label44", 102, 991, 455, 19, "Если Кнас близок к 1 - изменить d и произвести пересчёт. "},

    {Kind::Button, "Button9", 24, 1016, 56, 35, "Шаг 8", 25},
    {Kind::Caption, "Label45", 102, 1016, 217, 19, "Ёмкость конденсатора С1 ="},
    {Kind::Result, "Label46", 324, 1016, 4, 18},
    {Kind::Caption, "Label47", 102, 1037, 217, 19, "Ёмкость конденсатора С2 ="},
    {Kind::Result, "Label48", 324, 1037, 4, 18},
    {Kind::Caption, "Label49", 36, 1070, 318, 19, "Примем С1 =           нФ,   С2 =            нФ"},
    {Kind::Input, "Edit18", 144, 1065, 43, 26, "", 26},
    {Kind::Input, "Edit19", 284, 1065, 43, 26, "", 27},

    {Kind::Button, "Button10", 24, 1103, 56, 58, "Шаг 9", 28},
    {Kind::Caption, "Label50", 102, 1103, 277, 19, "Длительность среза импульса tc1 ="},
    {Kind::Result, "Label51", 388, 1103, 4, 18},
    {Kind::Caption, "Label52", 102, 1125, 277, 19, "Длительность среза импульса tc2 ="},
    {Kind::Result, "Label53", 388, 1124, 4, 18},
    {Kind::Caption, "Label54", 102, 1148, 370, 19, "Длительности фронтов импульсов Tф1 = tф2 ="},
    {Kind::Result, "Label55", 476, 1148, 4, 18},
    {Kind::Spacer, "Label56", 750, 1169, 4, 16},
};

} // namespace

std::span<const Control> BiasAstableProcedure::controls()
{
    return kForm4;
}

QList<Procedure::Step> BiasAstableProcedure::steps()
{
    return {
        {"Button2", [this] { Button2Click(); }},
        {"Button3", [this] { Button3Click(); }},
        {"Button4", [this] { Button4Click(); }},
        {"Button5", [this] { Button5Click(); }},
        {"Button6", [this] { Button6Click(); }},
        {"Button7", [this] { Button7Click(); }},
        {"Button8", [this] { Button8Click(); }},
        {"Button9", [this] { Button9Click(); }},
        {"Button10", [this] { Button10Click(); }}
    };
}

QList<StoredRef> BiasAstableProcedure::storedValues()
{
    return {
        {"T", &T}, {"ti1", &ti1}, {"Q", &Q}, {"f21b_min", &f21b_min}, {"Uk1i", &Uk1i}, {"Ek_min", &Ek_min},
        {"Ek_max", &Ek_max}, {"Ek", &Ek}, {"Ukb_max", &Ukb_max}, {"Kn", &Kn}, {"h21e_min", &h21e_min},
        {"Ik_imp_max", &Ik_imp_max}, {"tk_max", &tk_max}, {"tokr", &tokr}, {"Iknas", &Iknas}, {"Rk_min", &Rk_min},
        {"Rn", &Rn}, {"Rk_lo", &Rk_lo}, {"Rk_hi", &Rk_hi}, {"Rk", &Rk}, {"d", &d}, {"Rk_p_calc", &Rk_p_calc},
        {"Rk_pp_calc", &Rk_pp_calc}, {"Rk_p", &Rk_p}, {"Rk_pp", &Rk_pp}, {"h21e", &h21e}, {"Rb_calc", &Rb_calc},
        {"Rb", &Rb}, {"Knas", &Knas}, {"C1_calc", &C1_calc}, {"C2_calc", &C2_calc}, {"C1", &C1}, {"C2", &C2},
        {"ts1", &ts1}, {"ts2", &ts2}, {"fgr", &fgr}, {"tf", &tf}
    };
}

namespace {

// How the stored values are written in the working, in the units the window shows them.
const Symbol kSymbols[] = {
    {"T", "Т", "", "мкс"}, {"ti1", "t", "и1", "мкс"}, {"Q", "Q"}, {"f21b_min", "f", "h21б", "МГц", 1e-6},
    {"Uk1i", "U", "к1и", "В"}, {"Ek_min", "Е", "к min", "В"}, {"Ek_max", "Е", "к max", "В"}, {"Ek", "Е", "к", "В"},
    {"Ukb_max", "U", "кб max", "В"}, {"Kn", "К", "н"}, {"h21e_min", "h", "21э min"},
    {"Ik_imp_max", "I", "к.и.max", "А"}, {"tk_max", "t", "к max", "°C"}, {"tokr", "t", "окр", "°C"},
    {"Iknas", "I", "кнас", "А"}, {"Rk_min", "R", "к min", "Ом"}, {"Rn", "R", "н", "Ом"}, {"Rk_lo", "R", "к", "Ом"},
    {"Rk_hi", "R", "к", "Ом"}, {"Rk", "R", "к", "Ом"}, {"d", "d"}, {"Rk_p_calc", "R'", "к", "Ом"},
    {"Rk_pp_calc", "R''", "к", "Ом"}, {"Rk_p", "R'", "к", "Ом"}, {"Rk_pp", "R''", "к", "Ом"}, {"h21e", "h", "21э"},
    {"Rb_calc", "R", "б", "Ом"}, {"Rb", "R", "б", "Ом"}, {"Knas", "К", "нас"}, {"C1_calc", "С", "1", "нФ", 1e9},
    {"C2_calc", "С", "2", "нФ", 1e9}, {"C1", "С", "1", "нФ"}, {"C2", "С", "2", "нФ"},
    {"ts1", "t", "c1", "мкс", 1e6}, {"ts2", "t", "c2", "мкс", 1e6}, {"fgr", "f", "гр", "МГц"},
    {"tf", "t", "ф", "мкс", 1e6},
};

// What each step computes, as the steps below compute it.
const Formula kFormulas[] = {
    {"Button2", "Q", "T / ti1", Relation::Equal, "Скважность: во сколько раз период длиннее импульса."},
    {"Button2", "f21b_min", "5 * (Q - 1) / (micro * ti1)", Relation::AtLeast,
     "Транзистор должен переключаться много быстрее самого импульса, иначе фронты съедят его длительность."},
    {"Button2", "Ek_min", "1.1 * Uk1i", Relation::From,
     "Питание берут с запасом над амплитудой: часть его остаётся на насыщенном транзисторе.", "Ek"},
    {"Button2", "Ek_max", "1.2 * Uk1i", Relation::To, "", "Ek"},
    {"Button3", "Ukb_max", "2 * Ek", Relation::AtLeast,
     "На закрытом транзисторе коллектор у +Ек, а база уведена конденсатором почти на −Ек."},
    {"Button4", "h21e_min", "(Q - 1) / 0.23 * Kn", Relation::AtLeast,
     "Ток базы через Rб должен держать открытый транзистор в насыщении с запасом Кн.", "h21e"},
    {"Button5", "Iknas", "sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max", Relation::AtMost,
     "Допустимый ток снижают с ростом температуры среды, чтобы коллекторный переход не перегрелся."},
    {"Button5", "Rk_min", "Uk1i / Iknas", Relation::AtLeast,
     "Ток насыщения через Rк не должен превышать допустимый.", "Rk"},
    {"Button5", "Rk_lo", "0.1 * Rn", Relation::From,
     "Rк много меньше нагрузки, чтобы нагрузка почти не снижала амплитуду.", "Rk"},
    {"Button5", "Rk_hi", "0.15 * Rn", Relation::To, "", "Rk"},
    {"Button6", "Rk_p_calc", "d * Rk", Relation::Equal,
     "Часть Rк у коллектора: с неё снимается смещение, которое ускоряет перезаряд конденсатора."},
    {"Button6", "Rk_pp_calc", "(1 - d) * Rk", Relation::Equal, "Остальная часть Rк, у источника питания."},
    {"Button7", "Rb_calc", "(Rk_p + Rk_pp) * h21e / Kn", Relation::Equal,
     "Ток базы через Rб должен насыщать транзистор с запасом Кн и при наименьшем h21э."},
    {"Button8", "Knas", "(Rk_p + Rk_pp) * h21e / Rb", Relation::Equal,
     "Насколько глубоко выбранное Rб насыщает транзистор: Кнас должен остаться в пределах 2–3."},
    {"Button9", "C1_calc", "micro * ti1 / (Rb * ln(Rk_pp / Rk_p + 2))", Relation::Equal,
     "Импульс длится, пока С1 перезаряжается через Rб до порога, который задаёт делитель R'к, R''к."},
    {"Button9", "C2_calc", "(T - ti1) * micro / (Rb * ln(Rk_pp / Rk_p + 2))", Relation::Equal,
     "Пауза длится, пока С2 перезаряжается через Rб до того же порога."},
    {"Button10", "ts1", "(Rk_p + Rk_pp) * 2.3 * (nano * C1)", Relation::Equal,
     "Срез затянут зарядом С1 через R'к + R''к."},
    {"Button10", "ts2", "(Rk_p + Rk_pp) * 2.3 * (nano * C2)", Relation::Equal,
     "Срез затянут зарядом С2 через R'к + R''к."},
    {"Button10", "tf", "2 * 0.16 / (fgr * mega)", Relation::Equal,
     "Фронт задаёт быстродействие транзистора: чем выше fгр, тем он короче."},
};

} // namespace

std::span<const Formula> BiasAstableProcedure::formulas() const
{
    return kFormulas;
}

std::span<const Symbol> BiasAstableProcedure::symbols() const
{
    return kSymbols;
}

// Step 1: duty ratio, cut-off frequency needed, supply voltage range.
void BiasAstableProcedure::Button2Click()
{
    T = read("Edit3");
    ti1 = read("Edit2");
    Q = T / ti1;
    put("Label8", Q);
    f21b_min = (Q - 1) / (1e-6L * ti1) * 5;
    put("Label10", f21b_min / 1e6L, " МГц");
    Uk1i = read("Edit1");
    Ek_min = 1.1L * Uk1i;
    Ek_max = 1.2L * Uk1i;
    putRange("Label12", Ek_min, Ek_max, " В"); // Cyrillic Ve
}

// Step 2: collector-base voltage the transistors must withstand.
void BiasAstableProcedure::Button3Click()
{
    Ek = read("Edit6");
    Ukb_max = 2 * Ek;
    put("Label15", Ukb_max, " B"); // Latin B
}

// Step 3: current gain needed.
void BiasAstableProcedure::Button4Click()
{
    Kn = read("Edit7");
    h21e_min = (Q - 1) / 0.23L * Kn;
    putRounded("Label18", h21e_min);
}

// Step 4: saturation current, smallest collector resistance, range suited to the load.
void BiasAstableProcedure::Button5Click()
{
    Ik_imp_max = read("Edit8");
    tk_max = read("Edit12");
    tokr = read("Edit5");
    Iknas = sqrt((tk_max - tokr) / (tk_max - 20)) * Ik_imp_max;
    put("Label26", Iknas, " A"); // Latin A
    Rk_min = Uk1i / Iknas;
    put("Label28", Rk_min, " Ом");
    Rn = read("Edit4");
    Rk_lo = 0.1L * Rn;
    Rk_hi = 0.15L * Rn;
    putRange("Label30", Rk_lo, Rk_hi, " Ом");
}

// Step 5: the collector load split into R'k next to the collector and R''k next to the supply.
void BiasAstableProcedure::Button6Click()
{
    Rk = read("Edit13");
    d = read("Edit14");
    Rk_p_calc = d * Rk;
    put("Label34", Rk_p_calc, " Ом");
    Rk_pp_calc = (1 - d) * Rk;
    put("Label36", Rk_pp_calc, " Ом");
}

// Step 6: base resistance.
void BiasAstableProcedure::Button7Click()
{
    Rk_p = read("Edit15");
    Rk_pp = read("Edit16");
    h21e = read("Edit10");
    Rb_calc = (Rk_p + Rk_pp) * h21e / Kn;
    put("Label39", Rb_calc, " Ом");
}

// Step 7: how deep the chosen Rb keeps the transistors in saturation.
void BiasAstableProcedure::Button8Click()
{
    Rb = read("Edit17");
    Knas = (Rk_p + Rk_pp) * h21e / Rb;
    put("Label43", Knas);
}

// Step 8: capacitances of C1 and C2.
void BiasAstableProcedure::Button9Click()
{
    C1_calc = (1e-6L * ti1) / (Rb * ln(Rk_pp / Rk_p + 2));
    put("Label46", C1_calc * 1e9L, " нФ");
    C2_calc = ((T - ti1) * 1e-6L) / (Rb * ln(Rk_pp / Rk_p + 2));
    put("Label48", C2_calc * 1e9L, " нФ");
}

// Step 9: fall times and rise time of the pulses.
void BiasAstableProcedure::Button10Click()
{
    C1 = read("Edit18");
    C2 = read("Edit19");
    ts1 = (Rk_p + Rk_pp) * 2.3L * (1e-9L * C1);
    put("Label51", ts1 * 1e6L, " мкс");
    ts2 = (Rk_p + Rk_pp) * 2.3L * (1e-9L * C2);
    put("Label53", ts2 * 1e6L, " мкс");
    fgr = read("Edit11");
    tf = 0.16L / (fgr * 1e6L) * 2;
    put("Label55", tf * 1e6L, " мкс");
}

} // namespace korvant
