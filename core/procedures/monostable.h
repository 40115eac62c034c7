// The monostable multivibrator design procedure: fourteen steps.
#pragma once

#include "core/procedure.h"

namespace korvant {

class MonostableProcedure : public Procedure {
public:
    // The calculator window's description: its controls as laid out.
    static std::span<const Control> controls();
    std::span<const Control> table() const override { return controls(); }

    QList<Step> steps() override;
    QList<StoredRef> storedValues() override;
    std::span<const Formula> formulas() const override;
    std::span<const Symbol> symbols() const override;

    void Button15Click(); // step 1
    void Button16Click(); // step 2
    void Button17Click(); // step 3
    void Button18Click(); // step 4
    void Button5Click();  // step 5
    void Button6Click();  // step 6
    void Button7Click();  // step 7
    void Button8Click();  // step 8
    void Button9Click();  // step 9
    void Button10Click(); // step 10
    void Button11Click(); // step 11
    void Button12Click(); // step 12
    void Button13Click(); // step 13
    void Button14Click(); // step 14

private:
    // Stored values, in the units they are held in.
    Stored T, ti;                                   // us
    Stored Q;                                       // duty ratio
    Stored f21b_min;                                // Hz
    Stored Uki, Ek_calc, Ek, Ukb_max;               // V
    Stored Kn, h21e_min;
    Stored tk_max, tokr;                            // deg C
    Stored Ik_imp_max, Iknas;                       // A
    Stored Rk2_min, Rk2, Rk1_lo, Rk1_hi;            // Ohm
    Stored U1;                                      // V
    Stored h21e;
    Stored R1_calc, Rk1, R3_max, R1, R3;            // Ohm
    Stored R2_calc, Rb2_calc, Rb2;                  // Ohm
    Stored Ikbo;                                    // uA
    Stored n_t;
    Stored Ikbo_tmax;                               // uA
    Stored X;
    Stored C_num, C_den, C_ratio, C_log;
    Stored C_rlog;                                  // Ohm
    Stored C_calc;                                  // F
    Stored fgr;                                     // MHz
    Stored tf;                                      // s
    Stored C;                                       // nF
    Stored tv;                                      // s
    Stored R_lo, R_hi, R, Ri;                       // Ohm
    Stored Cr_lo, Cr_hi;                            // F
    Stored Uobr_max;                                // V
};

} // namespace korvant
