// The astable multivibrator calculator: eight steps.
#pragma once

#include "core/procedures/astable.h"
#include "ui/stepwindow.h"

namespace korvant {

class TForm2 : public StepWindow {
    Q_OBJECT
public:
    // `showTiming` shows the timing diagram (the "График" button).
    explicit TForm2(std::function<void()> showTiming, QWidget *parent = nullptr);

    void Button8Click(); // "График"

private:
    std::function<void()> showTiming_;
    AstableProcedure procedure_;
};

} // namespace korvant
