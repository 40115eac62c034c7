// "Проверка → Разброс параметров…" (Shift+F5): the spread analysis window of
// a calculator, on the design the window holds, with defaults from the
// series and the transistor chosen in it.
#pragma once

#include "core/sim/spread.h"
#include "simulation/spreadview.h"

class QWidget;

namespace korvant {

class StepWindow;

// Adds the command to a window whose circuit can be simulated.
void addSpreadMenu(StepWindow *window);

namespace sim {

// The series and the catalogue part the calculator window names in its
// properties "resistorSeries", "capacitorSeries" and "transistor".
SpreadChoices spreadChoicesOf(const QWidget *window);

// Makes the analysis windows with `factory` rather than the library (tests
// that link the window in).
void setSpreadViewFactory(SpreadViewFactory factory);

} // namespace sim
} // namespace korvant
