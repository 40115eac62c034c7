// The emitter-follower monostable window: tab order and scroll range.
#include "tests/gui/testutil.h"

#include "app/windows.h"
#include "calculators/unit6.h"

using namespace korvant;

class FollowerMonostableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    // The order is the table's, not the screen's: Edit6 follows Button4, Edit18 comes after Button13.
    void tabOrderFollowsTheTable()
    {
        Program program;
        TForm6 *form = program.windows().Form6;
        const QStringList expected = {"Edit1",   "Edit2",    "Edit3",    "Edit4",    "Button1",  "Button2",
                                      "Edit5",   "Button3",  "Button4",  "Edit6",    "Edit7",    "Edit8",
                                      "Edit9",   "Edit10",   "Edit11",   "Button5",  "Edit12",   "Button6",
                                      "Edit13",  "Button7",  "Edit14",   "Edit15",   "Button8",  "Edit16",
                                      "Edit17",  "Button9",  "Button10", "Button11", "Button12", "Button13",
                                      "Edit18",  "Edit1"};
        QCOMPARE(test::tabChain(form, form->controls().widget("Edit1"), int(expected.size()) - 1), expected);
    }

    // The empty spacer at the bottom sets how far the window scrolls; the picture sets the width.
    void scrollsDownToTheSpacer()
    {
        Program program;
        QCOMPARE(program.windows().Form6->content()->size(), QSize(1025, 1274));
    }
};

QTEST_MAIN(FollowerMonostableTest)
#include "follower_monostable_test.moc"
