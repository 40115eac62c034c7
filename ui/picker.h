// A drop-down of values at an input box: a small arrow button at the box's
// right edge while the box has the focus, and Alt+Down or F4 from the
// keyboard. Picking an entry types its text into the box over what it holds,
// as the user would (undo, the box's signals and its length limit hold). The
// box keeps its place and size.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;

namespace korvant::picker {

struct Choice {
    QString label; // what the list shows: "24 кОм  −4,0 %"
    QString text;  // what picking it types: "24000"
};

// `choices` is asked each time the list opens; an empty list shows `empty`.
void attach(QLineEdit *box, std::function<QList<Choice>()> choices, const QString &empty);

// The width the arrow takes at the box's right edge while it shows.
int arrowWidth(const QLineEdit *box);

// Opens the list of a box that has one, as Alt+Down does; false for a box without one.
bool open(QLineEdit *box);

} // namespace korvant::picker
