// "Проверка → Разброс параметров…" (Shift+F5): the spread analysis window of
// a calculator, on the design the window holds, with defaults from the
// series and the transistor chosen in it.
#pragma once

#include "core/sim/spread.h"

class QWidget;

namespace korvant {

class StepWindow;

// Adds the command to a window whose circuit can be simulated.
void addSpreadMenu(StepWindow *window);

namespace sim {

// The series and the catalogue part the calculator window names in its
// properties "resistorSeries", "capacitorSeries" and "transistor".
SpreadChoices spreadChoicesOf(const QWidget *window);

} // namespace sim
} // namespace korvant
