// The monostable multivibrator with an emitter follower: thirteen steps.
#pragma once

#include "core/procedures/follower_monostable.h"
#include "ui/stepwindow.h"

namespace korvant {

class TForm6 : public StepWindow {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);

private:
    FollowerMonostableProcedure procedure_;
};

} // namespace korvant
