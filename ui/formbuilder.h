// Builds the widgets of a window from its table of controls (core/controls.h),
// and the placing, framing and showing every window shares.
#pragma once

#include "core/controls.h"
#include "ui/placement.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace korvant {

// The built controls of one window, found by their object names.
class Controls {
public:
    Controls() = default;
    Controls(QWidget *parent, std::span<const Control> table);

    QWidget *widget(const char *name) const;
    QLabel *label(const char *name) const;
    QLineEdit *edit(const char *name) const;
    QPushButton *button(const char *name) const;
    std::span<const Control> table() const { return table_; }
    // Bottom-right corner of the lowest and rightmost controls.
    QSize extent() const;

private:
    std::span<const Control> table_;
    QHash<QByteArray, QWidget *> byName_;
};

// A horizontal stretch of a caption, in its parent's coordinates.
struct Span { int left = 0, right = 0; bool empty() const { return right <= left; } };

// The field an input box sits in: of the caption's runs of five or more blanks
// between letters, the one nearest the box's place in the sentence, measured
// with the font the caption really uses. `design` is the caption's table row,
// `box` the box's place in the table. Empty when the caption has no such run.
Span fieldRun(const QLabel *caption, const Control &design, const QRect &box);

// Where the caption's last letter ends (trailing blanks do not count).
int inkEnd(const QLabel *caption);

// Moves input boxes into their captions' blank runs and result labels past
// their captions' last letters where the fonts in use are wider than the
// design fonts; where the design still fits, it stays as it is.
void fitToFonts(const Controls &controls);

// Frame of every window: sizeable, system menu and minimise button, no maximise.
void setupFrame(QWidget *window, const QString &caption, QSize outerSize);

// Puts `content`, kept at its fixed size, into a frameless scroll area that
// fills `window`: a window made smaller than its content scrolls to every part.
QScrollArea *scrollInside(QWidget *window, QWidget *content);

} // namespace korvant
