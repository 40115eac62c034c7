// The astable multivibrator with controlled bias (split collector loads): nine steps.
#pragma once

#include "core/procedures/bias_astable.h"
#include "ui/stepwindow.h"

namespace korvant {

class TForm4 : public StepWindow {
    Q_OBJECT
public:
    // `showTiming` shows the timing diagram (the "График" button).
    explicit TForm4(std::function<void()> showTiming, QWidget *parent = nullptr);

    void Button1Click();  // "График"

private:
    std::function<void()> showTiming_;
    BiasAstableProcedure procedure_;
};

} // namespace korvant
