// What screen readers get of the program's windows, through Qt's accessibility
// interfaces (AT-SPI on Linux): input boxes that answer every text query at
// once and whole, results spoken as "caption: result", a support link that is
// a link, forms read in the order of their sentences, and a spoken notice of
// what a step computed.
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace korvant {

// Puts the program's accessible interfaces in place of Qt's for its line
// edits, result labels, links and forms. Once is enough; later calls do nothing.
void installAccessibility();

// Marks that the accessible interfaces act on.
void markResult(QLabel *label); // named after its caption and what it shows
void markLink(QLabel *label);   // a link: Return, Space or a reader's press opens it (linkActivated)
void hideFromReaders(QWidget *widget); // holds nothing to read: left out of the tree
void setReadable(QWidget *widget, bool readable); // in or out of the tree as what it holds changes
// A widget added to a form after its reading order was set: read right after `before`.
void readAfter(QWidget *widget, QWidget *before);
// The order a screen reader meets a form's controls in; others follow.
void setReadingOrder(QWidget *form, const QList<QWidget *> &order);

// While it lives, a result label's text changes reach no screen reader: Qt's
// text control behind a selectable label tells of one new text several times
// over, some with the wrong text; resultShown then tells once.
class QuietText {
public:
    explicit QuietText(QLabel *label);
    ~QuietText();
    QuietText(const QuietText &) = delete;
    QuietText &operator=(const QuietText &) = delete;

private:
    QLabel *label_;
};

// Tells screen readers that a result label now shows another text than `before`:
// its name and its text changed, once each.
void resultShown(QLabel *label, const QString &before);

// Speaks `text` through the window's notice: a notification that is shown
// anew with `text` as its name. Nothing while the window is hidden.
void announce(QWidget *window, const QString &text);

// A box as a message names it: "поле «Период следования импульсов Т, мкс»".
QString fieldInWords(const QWidget *box);

// The piece of `text` around `offset` for a screen reader's query: `direction`
// -1 the piece before, 0 the piece at, 1 the piece after. Characters are
// pieces of their own; words are the runs of non-blanks ("4,7e3" is one) and
// the runs of blanks between them; a sentence, a line or a paragraph is the
// whole text (a box holds one line).
// At and past the end: nothing, except the whole line where the caret stands
// after the last character. Offsets out of range are taken to the nearest end.
QString textPiece(const QString &text, int offset, QAccessible::TextBoundaryType boundary, int direction,
                  int *start, int *end);

} // namespace korvant
