// The monostable multivibrator with an emitter follower: thirteen steps.
#pragma once

#include "core/procedure.h"

namespace korvant {

class FollowerMonostableProcedure : public Procedure {
public:
    // The calculator window's description: its controls as laid out.
    static std::span<const Control> controls();
    std::span<const Control> table() const override { return controls(); }

    QList<Step> steps() override;
    QList<StoredRef> storedValues() override;
    std::span<const Formula> formulas() const override;
    std::span<const Symbol> symbols() const override;

    void Button1Click();  // step 1
    void Button2Click();  // step 2
    void Button3Click();  // step 3
    void Button4Click();  // step 4
    void Button5Click();  // step 5
    void Button6Click();  // step 6
    void Button7Click();  // step 7
    void Button8Click();  // step 8
    void Button9Click();  // step 9
    void Button10Click(); // step 10
    void Button11Click(); // step 11
    void Button12Click(); // step 12
    void Button13Click(); // step 13

private:
    // Stored values, in the units they are held in.
    Stored T, ti;                           // us
    Stored Q;                               // duty ratio
    Stored f21b_min;                        // Hz
    Stored Uki, Ek_calc, Ek;                // V
    Stored Ukb_max;                         // V
    Stored Kn, h21e_min;
    Stored tk_max;                          // deg C
    Stored Ik_imp_max;                      // A
    Stored tokr;                            // deg C
    Stored Iknas;                           // A
    Stored Rk2_min, Rk2, Rk1_lo, Rk1_hi;    // Ohm
    Stored U1;                              // V
    Stored h21e;
    Stored R1_calc, Rk1, R3_max;            // Ohm
    Stored R1, R3, R2_calc, Rb2_calc;       // Ohm
    Stored Ikbo;                            // uA
    Stored n_t;
    Stored Ikbo_tmax;                       // uA
    Stored Rb2;                             // Ohm
    Stored X;
    Stored Ik3_max;                         // A
    Stored Re;                              // Ohm
    Stored C_num, C_den, C_ratio;
    Stored C_calc;                          // F
    Stored fgr;                             // MHz
    Stored tf_lo, tf_hi;                    // s
    Stored Ri;                              // Ohm
    Stored Cr_lo, Cr_hi;                    // F
};

} // namespace korvant
