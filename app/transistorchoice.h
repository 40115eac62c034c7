// A catalogue transistor chosen for a calculator window: «Подобрать
// транзистор…» (Ctrl+T) in the «Проверка» menu opens the chooser; choosing
// fills the transistor block's boxes as if typed, names the part in the window
// («Выбран: КТ361Б») and in its property "transistor". Typing into a box the
// part filled makes the transistors custom again: the name goes, the typed
// values stay. A box the part's data left empty may be filled without that.
#pragma once

#include <QString>

namespace korvant {

class StepWindow;
namespace catalogue {
struct Transistor;
}

// Adds the command to a window whose calculator has a transistor block.
void addTransistorChoice(StepWindow *window);

// What choosing `part` in the dialog does.
void chooseTransistor(StepWindow *window, const catalogue::Transistor &part);

// Names a part chosen before (from a design file) without touching a box; an
// empty name makes the transistors custom. False for a name the catalogue
// does not hold (the transistors are then custom).
bool restoreTransistor(StepWindow *window, const QString &name);

// The chosen part's name, empty when custom.
QString chosenTransistor(const StepWindow *window);

// The report's line about the transistors: the part chosen or the user's own
// data, and which form of the circuit the design uses.
QString transistorsInWords(const StepWindow *window);

} // namespace korvant
