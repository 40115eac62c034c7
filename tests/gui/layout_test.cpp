// Layout with the fonts really installed: each input box inside its caption's
// run of blanks, each result right of its caption, no overlaps, and scrolling
// reaches the lowest control. Runs over every calculator window.
#include "tests/patience.h"
#include "ui/fonts.h"
#include "ui/stepwindow.h"
#include "app/unit1.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace korvant;

namespace {

// A long result as a step shows it: fifteen digits and a unit.
const QString kLongResult = QStringLiteral("0,866025403784439 мкА");

// `name` has to be one of the calculators in windows_data: the cast gives null for a window of
// another type, and the tests use the result at once.
StepWindow *calculator(const Windows &w, const QString &name)
{
    return qobject_cast<StepWindow *>(w.find(name));
}

// Where the text of a label really ends.
int textEnd(const QLabel *label)
{
    // Counts from the label's left edge and includes trailing blanks, so it holds for left-aligned
    // text on one line. The result is the first column after the text.
    return label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text());
}

// The part of a label that holds ink: from its first to its last letter.
QRect inked(const QLabel *label)
{
    const QString text = label->text();
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == u' ')
        ++lead;
    // Leading blanks are measured in the label's own font and skipped: with three of them the
    // rectangle starts three blank widths right of the label's x. A text of blanks alone would put
    // the start past the ink end, so the width is held at zero.
    const int left = label->x() + QFontMetrics(label->font()).horizontalAdvance(text.left(lead));
    return QRect(left, label->y(), std::max(0, inkEnd(label) - left), label->height());
}

// The room a box has for its text: its contents less its text margins (the
// value picker's arrow while it shows) and QLineEdit's own blank either side.
int textRoom(const QLineEdit *box)
{
    // The style works out the contents rectangle from the option's rectangle and frame width, so
    // both must be filled in first. With contents 100 wide, a right margin of 16 and no left one,
    // the room is 100 - 16 - 4 = 80.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QMargins margins = box->textMargins();
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width() - margins.left()
           - margins.right() - 2 * 2;
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT
private:
    // One program serves all tests, which run in the order they are declared. A test that changes
    // texts therefore puts them back, and the tests before boxesShowTheBeginningOfLongNumbers see
    // the windows before it calls buildRest.
    std::unique_ptr<Program> program;

private slots:
    void initTestCase()
    {
        initApplication();
        program = std::make_unique<Program>();
    }
    void cleanupTestCase() { program.reset(); }

    void theStandInFontsAreInstalled()
    {
        // Without them fontconfig picks any font and the checks below mean little.
        const QStringList tahomaLike = {"Tahoma", "Liberation Sans", "Arial", "DejaVu Sans"};
        const QStringList referenceLike = {"MS Reference Sans Serif", "Verdana", "DejaVu Sans"};
        // QFontInfo reports the family the system really matched, whereas QFont would only repeat
        // the one asked for. The message names the family found.
        QVERIFY2(tahomaLike.contains(QFontInfo(tahoma(15)).family()), qPrintable(QFontInfo(tahoma(15)).family()));
        QVERIFY2(referenceLike.contains(QFontInfo(referenceSans(15)).family()),
                 qPrintable(QFontInfo(referenceSans(15)).family()));
    }

    // Rows shared by the per-window tests, whose own _data slots all call this one. Qt Test does
    // not run a slot ending in _data as a test, so it is harmless among the slots.
    void windows_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *name : {"Form2", "Form4", "Form5", "Form6"})
            QTest::newRow(name) << name;
    }

    void inputBoxesLieInTheirCaptionsBlanks_data() { windows_data(); }
    void inputBoxesLieInTheirCaptionsBlanks()
    {
        QFETCH(QString, form);
        const StepWindow *w = calculator(program->windows(), form);
        const Controls &c = w->controls();
        for (const Control &input : c.table()) {
            if (input.kind != Kind::Input)
                continue;
            const Control *cap = captionOf(c.table(), input);
            QVERIFY2(cap, input.name);
            const QLabel *caption = c.label(cap->name);
            const QRect box = c.widget(input.name)->geometry();
            // The run is looked up with the rectangle from the table, while the box is judged by
            // its present geometry, so a box moved or resized since is still held to the blanks
            // meant for it.
            const Span run = fieldRun(caption, *cap, QRect(input.x, input.y, input.w, input.h));
            const QString where = QStringLiteral("%1 in %2").arg(input.name, cap->name);
            if (run.empty()) {
                QVERIFY2(box.left() > inkEnd(caption), qPrintable(where + " covers the caption's end"));
            } else {
                // QRect::right() is the last column inside the box, while run.right is the first
                // one past the blanks. For a run of 100 to 160, a box at 100 that is 60 wide ends
                // at column 159 and passes; at 61 wide it fails.
                QVERIFY2(box.left() >= run.left && box.right() < run.right,
                         qPrintable(QStringLiteral("%1: box %2..%3, blanks %4..%5")
                                        .arg(where).arg(box.left()).arg(box.right()).arg(run.left).arg(run.right)));
            }
        }
    }

    void resultsStartRightOfTheirCaptions_data() { windows_data(); }
    void resultsStartRightOfTheirCaptions()
    {
        QFETCH(QString, form);
        const StepWindow *w = calculator(program->windows(), form);
        const Controls &c = w->controls();
        for (const Control &result : c.table()) {
            if (result.kind != Kind::Result)
                continue;
            const Control *cap = captionOf(c.table(), result);
            QVERIFY2(cap, result.name);
            const QLabel *caption = c.label(cap->name);
            // Only the left edge of the result matters here, so the value it shows at the moment
            // makes no difference.
            QVERIFY2(c.widget(result.name)->x() > inkEnd(caption),
                     qPrintable(QStringLiteral("%1 starts at %2, %3 ends at %4")
                                    .arg(result.name).arg(c.widget(result.name)->x())
                                    .arg(cap->name).arg(inkEnd(caption))));
        }
    }

    void nothingOverlaps_data() { windows_data(); }
    void nothingOverlaps()
    {
        QFETCH(QString, form);
        StepWindow *w = calculator(program->windows(), form);
        const Controls &c = w->controls();
        // Results hold a long value, as after a real step.
        QHash<QString, QString> saved;
        // Setting a text does not resize a label that no layout manages, so each one is widened to
        // its size hint by hand; otherwise its rectangle would not follow the longer value.
        for (const Control &r : c.table())
            if (r.kind == Kind::Result) {
                QLabel *l = c.label(r.name);
                saved.insert(r.name, l->text());
                l->setText(kLongResult);
                l->resize(l->sizeHint().width(), l->height());
            }
        QList<std::pair<const Control *, QRect>> ink;
        for (const Control &ctl : c.table()) {
            if (ctl.kind == Kind::Spacer)
                continue;
            QWidget *widget = c.widget(ctl.name);
            QRect r = widget->geometry();
            // A box at y 100 and 25 high covers rows 100 to 124, and the next one, 24 lower,
            // starts on row 124. Trimmed by one row at each end they cover 101 to 123 and 125 to
            // 147, and no longer meet.
            if (ctl.kind == Kind::Input)
                r.adjust(0, 1, 0, -1); // rows 24 apart: frames of stacked boxes may touch
            else if (ctl.kind != Kind::Picture && ctl.kind != Kind::Button)
                r = inked(qobject_cast<QLabel *>(widget)).adjusted(0, 2, 0, -2); // line gap holds no ink
            ink.append({&ctl, r});
        }
        // Starting j at i + 1 compares each pair once and no control with itself.
        for (qsizetype i = 0; i < ink.size(); ++i)
            for (qsizetype j = i + 1; j < ink.size(); ++j) {
                if (!ink[i].second.intersects(ink[j].second))
                    continue;
                const Control *a = ink[i].first;
                const Control *b = ink[j].first;
                // An input box lies over its own caption's blanks, checked above.
                const Control *input = a->kind == Kind::Input ? a : b->kind == Kind::Input ? b : nullptr;
                // If neither control is an input, `input` is null and the test below skips the
                // caption lookup. If both are, `a` counts as the input and `b` is not its caption,
                // so the overlap is reported.
                const Control *other = input == a ? b : a;
                if (input && captionOf(c.table(), *input) == other)
                    continue;
                QFAIL(qPrintable(QStringLiteral("%1 overlaps %2").arg(a->name, b->name)));
            }
        // The tests that follow use the same windows, so the labels get their earlier texts back.
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            c.label(qPrintable(it.key()))->setText(it.value());
    }

    void inputBoxesTakeClicksOverTheirCaptions_data() { windows_data(); }
    void inputBoxesTakeClicksOverTheirCaptions()
    {
        QFETCH(QString, form);
        StepWindow *w = calculator(program->windows(), form);
        for (const Control &ctl : w->controls().table()) {
            if (ctl.kind != Kind::Input && ctl.kind != Kind::Button)
                continue;
            QWidget *control = w->controls().widget(ctl.name);
            const QPoint middle = control->geometry().center();
            // childAt returns the topmost child at a point, so a caption stacked above its box
            // would be found instead and would take the click. The point is in the parent's
            // coordinates, so the controls must be direct children of the content widget.
            QCOMPARE(w->content()->childAt(middle), control);
        }
    }

    void scrollingReachesTheLowestControl_data() { windows_data(); }
    void scrollingReachesTheLowestControl()
    {
        QFETCH(QString, form);
        StepWindow *w = calculator(program->windows(), form);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kPatience));
        QScrollBar *bar = w->scrollArea()->verticalScrollBar();
        // With no scroll range the checks below would pass without any scrolling having been
        // tested.
        QVERIFY2(bar->maximum() > 0, "the content fits without scrolling");
        bar->setValue(bar->maximum());
        int lowest = 0;
        for (const Control &ctl : w->controls().table())
            lowest = std::max(lowest, ctl.y + ctl.h);
        // The last row of the lowest control is lowest - 1. With a content height of 900 and a
        // viewport of 600 the bar ends at 300, and row 899 lands on 599, the last visible one. The
        // content must also end exactly there, with no empty strip below.
        const QPoint bottom = w->content()->mapTo(w->scrollArea()->viewport(), QPoint(0, lowest - 1));
        QVERIFY(bottom.y() < w->scrollArea()->viewport()->height());
        QCOMPARE(w->content()->height(), lowest);
        w->hide();
    }

    // A long number put in a box shows from its first digit, and whole: six
    // digits fit every box, even while a value picker's arrow shows in it.
    void boxesShowTheBeginningOfLongNumbers_data() { windows_data(); }
    void boxesShowTheBeginningOfLongNumbers()
    {
        QFETCH(QString, form);
        // Runs again for each row, so buildRest has to bear repeated calls.
        program->buildRest(); // the value pickers come with the parts list
        StepWindow *w = calculator(program->windows(), form);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, test::kPatience));
        const QString number = QStringLiteral("100000");
        int pickers = 0;
        for (const Control &ctl : w->controls().table()) {
            if (ctl.kind != Kind::Input || ctl.tab < 0)
                continue;
            QLineEdit *box = w->controls().edit(ctl.name);
            const QString saved = box->text();
            box->setText(number);
            // QLineEdit leaves the cursor at the end after setText and scrolls to it, which would
            // hide the first digits; position 0 shows that the box has moved it back.
            QCOMPARE(box->cursorPosition(), 0);
            box->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), test::kPatience);
            const bool picker = box->findChild<QWidget *>(QStringLiteral("pickerButton")) != nullptr;
            pickers += picker;
            if (picker)
                QVERIFY2(box->textMargins().right() > 0, ctl.name); // the arrow shows
            // Unless the blanks of its sentence are narrower: it covers none of its words.
            const Control *caption = captionOf(w->controls().table(), ctl);
            const Span run = caption ? fieldRun(w->controls().label(caption->name), *caption, QRect(ctl.x, ctl.y, ctl.w, ctl.h))
                                     : Span{};
            // A box is let off only if it has a run of blanks and is at least as wide as both that
            // run and its width in the table. With a table width of 50 and a run of 60, a box 60
            // wide is let off, while one of 55 must show all six digits.
            if (run.empty() || box->width() < std::max(ctl.w, run.right - run.left))
                QVERIFY2(textRoom(box) >= box->fontMetrics().horizontalAdvance(number),
                         qPrintable(QStringLiteral("%1: %2 for %3")
                                        .arg(ctl.name)
                                        .arg(textRoom(box))
                                        .arg(box->fontMetrics().horizontalAdvance(number))));
            // Puts the cursor at the end without selecting, as typing would, so that losing the
            // focus has to bring it back to the start.
            box->end(false); // typed at its end, then left
            w->controls().widget(ctl.name)->clearFocus();
            QCOMPARE(box->cursorPosition(), 0);
            box->setText(saved);
        }
        // Makes sure at least one box was measured with its arrow showing; otherwise that case
        // could drop out unnoticed.
        QVERIFY(pickers > 0);
        w->hide();
    }

    void mainWindowShowsEveryTextWhole()
    {
        TForm1 *main = program->windows().Form1;
        const Controls &c = main->controls();
        for (const Control &ctl : c.table()) {
            const QRect g = c.widget(ctl.name)->geometry();
            // right() is the last column inside the control and so must stay below the width,
            // while textEnd is the first column after the text and may equal it. The text is
            // checked as well because it can be longer than its label.
            QVERIFY2(g.right() < main->width(), ctl.name);
            if (auto *label = qobject_cast<QLabel *>(c.widget(ctl.name)))
                QVERIFY2(textEnd(label) <= main->width(), ctl.name);
        }
        QVERIFY(c.label("Label4")->geometry().right() < c.label("Label5")->x());
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
