// The astable multivibrator window: tab order and the timing-diagram button.
#include "tests/gui/testutil.h"

#include "calculators/unit3.h"
#include "app/windows.h"
#include "calculators/unit2.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace korvant;

// Drives the Form2 window through controls looked up by name: it walks the keyboard focus, reads
// the boxes and labels as first built, and clicks the button that brings up Form3. Each test slot
// constructs its own Program, so what one test does to its windows is not carried into the next.
// Qt Test runs initTestCase once before the other slots, so initApplication comes before the first
// Program.
class AstableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    void tabOrderFollowsTheTable()
    {
        Program program;
        TForm2 *form = program.windows().Form2;
        // Edit1 stands at both ends, so the check also covers the wrap from Button9 back to the
        // start: 24 names, hence 23 moves.
        const QStringList expected = {"Edit1", "Edit2", "Edit5", "Edit6", "Edit7", "Button1", "Button2", "Edit8",
                                      "Button3", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14",
                                      "Button4", "Edit15", "Button5", "Button6", "Edit16", "Button7", "Button8",
                                      "Button9", "Edit1"};
        QCOMPARE(test::tabChain(form, form->controls().widget("Edit1"), int(expected.size()) - 1), expected);
    }

    void startsEmpty()
    {
        Program program;
        for (QLineEdit *edit : program.windows().Form2->findChildren<QLineEdit *>())
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        // Only these two kinds must be blank; a label of another kind may carry text. A null
        // QString compares equal to an empty one.
        for (const Control &c : program.windows().Form2->controls().table())
            if (c.kind == Kind::Result || c.kind == Kind::Spacer)
                QCOMPARE(program.windows().Form2->controls().label(c.name)->text(), QString());
    }

    void timingButtonShowsTheOneTimingWindow()
    {
        Program program;
        TForm2 *form = program.windows().Form2;
        form->show();
        form->controls().button("Button8")->click();
        QVERIFY(program.windows().Form3->isVisible());
        // The diagram must be modeless, so that Form2 stays usable beside it.
        QVERIFY(!QApplication::activeModalWidget());
        program.windows().Form3->close();
        QVERIFY(!program.windows().Form3->isVisible());
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(AstableTest)
#include "astable_test.moc"
