// The monostable multivibrator window: tab order and scroll range.
#include "tests/gui/testutil.h"

#include "app/windows.h"
#include "calculators/unit5.h"

using namespace korvant;

class MonostableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initApplication(); }

    // From the transistor data down through steps 5 to 14, then up to the
    // requirement rows and steps 1 to 4, and round to the start again.
    void tabOrderFollowsTheTable()
    {
        Program program;
        TForm5 *form = program.windows().Form5;
        const QStringList expected = {
            "Edit5",    "Button5",  "Edit8",    "Edit9",    "Edit10",   "Edit11",   "Edit12",  "Button6",
            "Edit13",   "Button7",  "Edit14",   "Edit15",   "Button8",  "Edit16",   "Edit17",  "Button9",
            "Button10", "Edit18",   "Button11", "Button12", "Edit19",   "Button13", "Edit20",  "Button14",
            "Edit21",   "Edit22",   "Edit23",   "Edit24",   "Button15", "Button16", "Edit25",  "Button17",
            "Button18", "Edit26",   "Edit5"};
        QCOMPARE(test::tabChain(form, form->controls().widget("Edit5"), int(expected.size()) - 1), expected);
    }

    // The empty label below the last step ends the content.
    void contentEndsBelowTheLastStep()
    {
        Program program;
        QCOMPARE(program.windows().Form5->content()->height(), 1394);
    }
};

QTEST_MAIN(MonostableTest)
#include "monostable_test.moc"
