// The monostable multivibrator calculator: fourteen steps.
#pragma once

#include "core/procedures/monostable.h"
#include "ui/stepwindow.h"

namespace korvant {

class TForm5 : public StepWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

private:
    MonostableProcedure procedure_;
};

} // namespace korvant
