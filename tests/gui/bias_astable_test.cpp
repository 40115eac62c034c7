// The controlled-bias astable multivibrator window: tab order and the timing-diagram button.
#include "tests/gui/testutil.h"

#include "calculators/unit3.h"
#include "app/windows.h"
#include "calculators/unit4.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace korvant;

// Checks the Form4 window both as built and in use: focus order, blank starting state, stacking
// and height of the content, and the button that brings up Form3. The layout tests read widget
// geometry without showing the window, while the button test shows it and counts visible top-level
// windows. Each test slot works on a Program of its own.
class BiasAstableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    void tabOrderFollowsTheTable()
    {
        Program program;
        TForm4 *form = program.windows().Form4;
        // The temperature box comes before the period box.
        const QStringList expected = {"Button1", "Edit1",  "Edit2",   "Edit5",  "Edit3",   "Edit4",  "Button2",
                                      "Edit6",   "Button3", "Button4", "Edit7",  "Edit8",   "Edit9",  "Edit10",
                                      "Edit11",  "Edit12",  "Button5", "Edit13", "Button6", "Edit14", "Edit15",
                                      "Edit16",  "Button7", "Edit17",  "Button8", "Button9", "Edit18", "Edit19",
                                      "Button10", "Button1"};
        // The list closes the loop at Button1: 30 names make 29 moves, the last one wrapping from
        // Button10.
        QCOMPARE(test::tabChain(form, form->controls().widget("Button1"), int(expected.size()) - 1), expected);
    }

    void startsEmpty()
    {
        Program program;
        const Controls &controls = program.windows().Form4->controls();
        for (QLineEdit *edit : program.windows().Form4->findChildren<QLineEdit *>())
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        for (const Control &c : controls.table())
            if (c.kind == Kind::Result || c.kind == Kind::Spacer)
                QCOMPARE(controls.label(c.name)->text(), QString());
    }

    // Every input box takes the clicks over its whole face: no caption lies on top of it.
    void inputBoxesAreOnTop()
    {
        Program program;
        const Controls &controls = program.windows().Form4->controls();
        for (const Control &c : controls.table()) {
            if (c.kind != Kind::Input)
                continue;
            const QWidget *edit = controls.widget(c.name);
            // childAt returns the topmost child at a point in the content's coordinates, so a
            // caption overlapping the box would be returned instead. The geometry fits those
            // coordinates because the boxes are expected to be direct children of the content. Two
            // opposite corners, 2 pixels in, and the centre are probed: a box spanning x 10 to 59
            // is tested at 12 and 57.
            for (const QPoint p : {edit->geometry().topLeft() + QPoint(2, 2), edit->geometry().center(),
                                   edit->geometry().bottomRight() - QPoint(2, 2)})
                QVERIFY2(program.windows().Form4->content()->childAt(p) == edit, c.name);
        }
    }

    void contentEndsAtTheSpacer()
    {
        Program program;
        const QWidget *spacer = program.windows().Form4->controls().widget("Label56");
        // QRect::bottom() is the last row inside the rectangle, so a spacer whose last row is 1184
        // gives 1185, the height the content must have for nothing to follow it.
        QCOMPARE(spacer->geometry().bottom() + 1, 1185);
        QCOMPARE(program.windows().Form4->content()->height(), 1185);
    }

    void timingButtonShowsTheOneTimingWindow()
    {
        Program program;
        TForm4 *form = program.windows().Form4;
        form->show();
        QPushButton *timing = form->controls().button("Button1");
        QCOMPARE(timing->text(), QStringLiteral("График"));
        timing->click();
        // The second click must reuse the window already open; the count below would be 2 if it
        // made another with the same title.
        timing->click();
        QVERIFY(program.windows().Form3->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        int timingWindows = 0;
        // Each match adds 1. Hidden windows are skipped, as only what the user sees counts.
        for (const QWidget *w : QApplication::topLevelWidgets())
            timingWindows += w->isVisible() && w->windowTitle() == program.windows().Form3->windowTitle();
        QCOMPARE(timingWindows, 1);
        program.windows().Form3->close();
        QVERIFY(!program.windows().Form3->isVisible());
        // Closing the diagram must leave the calculator window open.
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(BiasAstableTest)
#include "bias_astable_test.moc"
