// Windows are described as tables of controls (kind, name, place, size, text,
// tab order); this builds the widgets from such a table.
#pragma once

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <span>

class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace korvant {

enum class Kind {
    Heading,   // bold caption at the top of a window
    Caption,   // fixed sentence; input boxes lie over its blank runs
    Result,    // bold label a step writes; grows to the right
    Input,     // single-line edit box the user types a number into
    Button,    // push button, Tahoma
    Picture,   // JPEG picture drawn at the top-left corner of its box
    Spacer,    // empty Tahoma 13 label that only extends the content
    Text,      // plain Tahoma label (main window)
    BigButton, // word-wrapped push button in the caption font (main window)
    Link,      // blue clickable label (main window)
};

struct Control {
    Kind kind;
    const char *name;
    int x, y, w, h;
    const char *text = ""; // caption, or the picture's resource path
    int tab = -1;          // place in the tab order; -1 for none
};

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

// A run of five or more blanks between letters in a caption, where an input
// box lies: character positions [begin, end).
struct BlankRun { qsizetype begin = 0, end = 0; };
QList<BlankRun> blankRuns(const QString &text);

// A horizontal stretch of a caption, in its parent's coordinates.
struct Span { int left = 0, right = 0; bool empty() const { return right <= left; } };

// The field an input box sits in: of the caption's runs of five or more blanks
// between letters, the one nearest the box's place in the sentence, measured
// with the font the caption really uses. `design` is the caption's table row,
// `box` the box's place in the table. Empty when the caption has no such run.
Span fieldRun(const QLabel *caption, const Control &design, const QRect &box);

// Where the caption's last letter ends (trailing blanks do not count).
int inkEnd(const QLabel *caption);

// The caption label that an input box or a result label belongs to: of the
// captions beside its middle, the one that starts nearest to its left. Null when none.
const Control *captionOf(std::span<const Control> table, const Control &c);

// What a screen reader calls an input box or a result label, from the sentence
// it sits in: "Сопротивление нагрузки Rн =           Ом" gives the box in its
// blanks "Сопротивление нагрузки Rн, Ом"; "Скважность импульса Q =" gives the
// result beside it "Скважность импульса Q". Empty when it has no caption.
QString accessibleName(std::span<const Control> table, const Control &c);

// Moves input boxes into their captions' blank runs and result labels past
// their captions' last letters where the fonts in use are wider than the
// design fonts; where the design still fits, it stays as it is.
void fitToFonts(const Controls &controls);

// What a common desktop frame adds around a window's client area. The sizes in
// the window tables are outer sizes, frame included.
inline constexpr QSize kFrame(16, 39);

// How far apart two colours are in lightness, as the WCAG contrast ratio: from
// 1 (the same) to 21 (black on white). Text reads well from kReadableContrast on.
double contrastRatio(const QColor &a, const QColor &b);
inline constexpr double kReadableContrast = 4.5;

// Frame of every window: sizeable, system menu and minimise button, no maximise.
void setupFrame(QWidget *window, const QString &caption, QSize outerSize);

// Puts `content`, kept at its fixed size, into a frameless scroll area that
// fills `window`: a window made smaller than its content scrolls to every part.
QScrollArea *scrollInside(QWidget *window, QWidget *content);

// Where a window whose client area is `clientSize` opens on a screen whose
// available area is `available`: its outer rectangle, frame included. At its
// design size and centred where that fits; else shrunk to the area and inside it.
QRect openingFrame(QSize clientSize, const QRect &available);

// Shows a window as the program does: not modal; on first show sized and
// placed by openingFrame on the screen of the active window; brought to the
// front when already visible.
void showWindow(QWidget *window);

} // namespace korvant
