// The parts list of a calculator window: «Файл → Перечень элементов…» (a
// dialog whose list can be copied, saved as CSV and whose values can be
// changed), and «Проверка → Ряд резисторов / Ряд конденсаторов».
#pragma once

#include "core/report.h"
#include "core/sim/parts.h"

#include <optional>

namespace korvant {

class StepWindow;

namespace partslist {

// The window's parts list now, or the message that says what is missing.
struct Listing {
    std::optional<sim::parts::List> list;
    QString problem;
    QString ratings = {}; // what the powers and voltages are rated by, in words
};
Listing listOf(StepWindow *window);

// Changes the value of the part designated `ref` as the list's value column
// does: a value with its unit, or an empty text for the standard value again.
// Returns the message for the user, or an empty string.
QString setValue(StepWindow *window, const QString &ref, const QString &text);

// Adds the window's parts list to its report.
void addToReport(StepWindow &window, report::Report &report);

// Adds the menus to a window whose circuit can be simulated; others stay as they are.
void addMenus(StepWindow *window);

} // namespace partslist
} // namespace korvant
