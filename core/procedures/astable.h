// The astable multivibrator design procedure: eight steps.
#pragma once

#include "core/procedure.h"

namespace korvant {

class AstableProcedure : public Procedure {
public:
    // The calculator window's description: its controls as laid out.
    static std::span<const Control> controls();
    std::span<const Control> table() const override { return controls(); }

    QList<Step> steps() override;
    QList<StoredRef> storedValues() override;
    std::span<const Formula> formulas() const override;
    std::span<const Symbol> symbols() const override;

    void Button1Click(); // step 1
    void Button2Click(); // step 2
    void Button3Click(); // step 3
    void Button4Click(); // step 4
    void Button5Click(); // step 5
    void Button6Click(); // step 6
    void Button7Click(); // step 7
    void Button9Click(); // step 8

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
    Stored Rk_min, Rk_lo, Rn, Rk_hi, Rk;    // Ohm
    Stored h21e;
    Stored Rb_calc;                         // Ohm
    Stored Ikbo;                            // uA
    Stored n_t;
    Stored Ikbo_tmax;                       // uA
    Stored X;
    Stored Rb;                              // Ohm
    Stored C1_calc, C2_calc;                // F
    Stored fgr;                             // MHz
    Stored tf, ts1, ts2;                    // s
};

} // namespace korvant
