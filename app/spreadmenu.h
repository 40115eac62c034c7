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

// The series the calculator window's parts list takes (chosen in its menu,
// remembered from an earlier run, else E24 and E12) and the catalogue part
// its property "transistor" names.
SpreadChoices spreadChoicesOf(const StepWindow *window);

// Makes the analysis windows with `factory` rather than the library (tests
// that link the window in).
void setSpreadViewFactory(SpreadViewFactory factory);

} // namespace sim
} // namespace korvant
