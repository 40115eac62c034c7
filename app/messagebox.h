// The user's decimal separator and the error box: shared by the calculator
// windows and the simulation window, which lives in a library of its own.
#pragma once

#include <QChar>
#include <QString>

#include <functional>

class QWidget;

namespace korvant {

// The user's decimal separator, from the locale.
QChar decimalSeparator();

// Shows the error box for a failed step: title "Korvant", error icon, OK.
void showErrorBox(QWidget *parent, const QString &message);

// Runs a handler; any fault it throws becomes the error box, so that no
// exception reaches Qt's event loop.
void runGuarded(QWidget *parent, const std::function<void()> &handler);

} // namespace korvant
