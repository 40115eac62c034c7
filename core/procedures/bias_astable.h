// The astable multivibrator with controlled bias (split collector loads): nine steps.
#pragma once

#include "core/procedure.h"

namespace korvant {

class BiasAstableProcedure : public Procedure {
public:
    // The calculator window's description: its controls as laid out.
    static std::span<const Control> controls();
    std::span<const Control> table() const override { return controls(); }

    QList<Step> steps() override;
    QList<StoredRef> storedValues() override;
    std::span<const Formula> formulas() const override;
    std::span<const Symbol> symbols() const override;

    void Button2Click();  // step 1
    void Button3Click();  // step 2
    void Button4Click();  // step 3
    void Button5Click();  // step 4
    void Button6Click();  // step 5
    void Button7Click();  // step 6
    void Button8Click();  // step 7
    void Button9Click();  // step 8
    void Button10Click(); // step 9

private:
    // Stored values, in the units they are held in.
    Stored T, ti1;                          // us
    Stored Q;                               // duty ratio
    Stored f21b_min;                        // Hz
    Stored Uk1i, Ek_min, Ek_max, Ek;        // V
    Stored Ukb_max;                         // V
    Stored Kn, h21e_min;
    Stored Ik_imp_max;                      // A
    Stored tk_max, tokr;                    // deg C
    Stored Iknas;                           // A
    Stored Rk_min, Rn, Rk_lo, Rk_hi, Rk;    // Ohm
    Stored d;                               // R'k / Rk
    Stored Rk_p_calc, Rk_pp_calc;           // Ohm
    Stored Rk_p, Rk_pp;                     // Ohm
    Stored h21e;
    Stored Rb_calc, Rb;                     // Ohm
    Stored Knas;
    Stored C1_calc, C2_calc;                // F
    Stored C1, C2;                          // nF
    Stored ts1, ts2;                        // s
    Stored fgr;                             // MHz
    Stored tf;                              // s
};

} // namespace korvant
