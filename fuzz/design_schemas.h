// The names a design file of each calculator window holds: its input boxes,
// result labels and stored values, as in the windows' control tables. Taken
// from real design files; the reader is fuzzed against these.
#pragma once

#include "core/designfile.h"

#include <limits>

namespace korvant::fuzz {

// Boxes take as many characters as the windows' boxes: any number.
inline QList<designfile::Schema> designSchemas()
{
    const auto boxes = [](std::initializer_list<const char *> names) {
        QList<designfile::Box> list;
        for (const char *n : names)
            list.append({QString::fromLatin1(n), std::numeric_limits<int>::max()});
        return list;
    };
    const auto names = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *n : names)
            list.append(QString::fromLatin1(n));
        return list;
    };
    return {
        {QStringLiteral("Form2"),
         boxes({"Edit1", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit2", "Edit5",
                "Edit6", "Edit7", "Edit8", "Edit9"}),
         names({"Label10", "Label12", "Label14", "Label17", "Label20", "Label29", "Label30", "Label32", "Label35",
                "Label39", "Label42", "Label44", "Label46", "Label49", "Label51", "Label53"}),
         names({"C1_calc", "C2_calc", "Ek", "Ek_max", "Ek_min", "Ik_imp_max", "Ikbo", "Ikbo_tmax", "Iknas", "Kn",
                "Q", "Rb", "Rb_calc", "Rk", "Rk_hi", "Rk_lo", "Rk_min", "Rn", "T", "Uk1i", "Ukb_max", "X",
                "f21b_min", "fgr", "h21e", "h21e_min", "n_t", "tf", "ti1", "tk_max", "tokr", "ts1", "ts2"})},
        {QStringLiteral("Form4"),
         boxes({"Edit1", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18",
                "Edit19", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"}),
         names({"Label10", "Label12", "Label15", "Label18", "Label26", "Label28", "Label30", "Label34", "Label36",
                "Label39", "Label43", "Label46", "Label48", "Label51", "Label53", "Label55", "Label8"}),
         names({"C1", "C1_calc", "C2", "C2_calc", "Ek", "Ek_max", "Ek_min", "Ik_imp_max", "Iknas", "Kn", "Knas", "Q",
                "Rb", "Rb_calc", "Rk", "Rk_hi", "Rk_lo", "Rk_min", "Rk_p", "Rk_p_calc", "Rk_pp", "Rk_pp_calc", "Rn",
                "T", "Uk1i", "Ukb_max", "d", "f21b_min", "fgr", "h21e", "h21e_min", "tf", "ti1", "tk_max", "tokr",
                "ts1", "ts2"})},
        {QStringLiteral("Form5"),
         boxes({"Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18", "Edit19",
                "Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25", "Edit26", "Edit5", "Edit8", "Edit9"}),
         names({"Label28", "Label30", "Label33", "Label36", "Label38", "Label40", "Label42", "Label44", "Label48",
                "Label50", "Label52", "Label55", "Label57", "Label59", "Label63", "Label65", "Label74", "Label75",
                "Label77", "Label80", "Label83"}),
         names({"C", "C_calc", "C_den", "C_log", "C_num", "C_ratio", "C_rlog", "Cr_hi", "Cr_lo", "Ek", "Ek_calc",
                "Ik_imp_max", "Ikbo", "Ikbo_tmax", "Iknas", "Kn", "Q", "R", "R1", "R1_calc", "R2_calc", "R3",
                "R3_max", "R_hi", "R_lo", "Rb2", "Rb2_calc", "Ri", "Rk1", "Rk1_hi", "Rk1_lo", "Rk2", "Rk2_min", "T",
                "U1", "Ukb_max", "Uki", "Uobr_max", "X", "f21b_min", "fgr", "h21e", "h21e_min", "n_t", "tf", "ti",
                "tk_max", "tokr", "tv"})},
        {QStringLiteral("Form6"),
         boxes({"Edit1", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18",
                "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"}),
         names({"Label10", "Label12", "Label15", "Label18", "Label27", "Label29", "Label32", "Label35", "Label37",
                "Label39", "Label42", "Label44", "Label47", "Label49", "Label53", "Label55", "Label57", "Label59",
                "Label61", "Label7"}),
         names({"C_calc", "C_den", "C_num", "C_ratio", "Cr_hi", "Cr_lo", "Ek", "Ek_calc", "Ik3_max", "Ik_imp_max",
                "Ikbo", "Ikbo_tmax", "Iknas", "Kn", "Q", "R1", "R1_calc", "R2_calc", "R3", "R3_max", "Rb2",
                "Rb2_calc", "Re", "Ri", "Rk1", "Rk1_hi", "Rk1_lo", "Rk2", "Rk2_min", "T", "U1", "Ukb_max", "Uki",
                "X", "f21b_min", "fgr", "h21e", "h21e_min", "n_t", "tf_hi", "tf_lo", "ti", "tk_max", "tokr"})},
    };
}

} // namespace korvant::fuzz
