// Out-of-date results: what a step used at its last run held against what the
// window holds now, on the worked examples; the marks in the window; designs
// kept without their runs; the report's notice.
#include "tests/gui/testutil.h"

#include "app/document.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "core/report.h"
#include "scenario/script.h"
#include "ui/formbuilder.h"
#include "ui/ink.h"
#include "ui/reportprint.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <bit>
#include <cmath>

using namespace korvant;

namespace {

// The out-of-date steps by number: "5 6 7 8".
QString stale(StepWindow *w)
{
    // The numbers keep the order outOfDate() gives the steps, and nothing out of date gives an
    // empty string. The tests compare the whole string, so a change in that order fails them as
    // surely as a missing step.
    QStringList numbers;
    for (const QString &button : w->procedure().outOfDate())
        numbers << w->procedure().stepNumber(button);
    return numbers.join(u' ');
}

// The causes of one step's being out of date, in words.
QStringList causes(StepWindow *w, const QString &number)
{
    // An up-to-date step gives an empty list, since it has no changes to describe. The words come
    // from describe(), so the comparisons below also pin its Russian wording.
    for (const StepStatus &s : w->procedure().statuses()) {
        if (w->procedure().stepNumber(s.button) != number)
            continue;
        QStringList words;
        for (const Change &c : s.changes)
            words << w->procedure().describe(s.button, c);
        return words;
    }
    // A number that no step carries must not look like a step without causes, so it yields one
    // item that no row expects.
    return {QStringLiteral("<no step %1>").arg(number)};
}

// A calculator after its worked example.
StepWindow *runWorkedExample(const Windows &windows, const QString &calculator)
{
    return test::runScript(windows, test::workedExample(calculator));
}

// Each name is both the argument of workedExample() and the name of a test row. A calculator added
// here goes through workedExamplesAreUpToDate; keptDesigns has rows of its own.
const char *const kCalculators[] = {"astable", "bias_astable", "monostable", "follower_monostable"};

} // namespace

// Each function with a _data partner runs once per row. statusesOfMadeUpRuns calls the rule
// directly on made-up records; the other tests build their own Program, play a worked example into
// its window, change something there and read the state back, so no window is carried from one
// test to the next.
class FreshnessTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { initApplication(); }

    // The rule itself, on made-up runs of steps B1…B4 (B4 never run): a box
    // typed anew, a value stored anew (one cause per step and «Примем» box it
    // came through), a failed run, and a step out of date because one it took
    // values from is, followed along a chain in any order of the buttons.
    void statusesOfMadeUpRuns_data()
    {
        // A row gives the records of the steps that ran. The expected list has one line per
        // button, B1 to B4, including the buttons without a record.
        QTest::addColumn<QList<StepRun>>("runs");
        QTest::addColumn<QStringList>("expected");
        // The arguments come in another order than the fields: used values first, because most
        // rows have no boxes, while StepRun is filled with boxes before values. Swapping the two
        // in the initializer would not compile.
        const auto run = [](const char *button, QList<UsedValue> used, QList<std::pair<QString, QString>> boxes = {}) {
            return StepRun{QString::fromLatin1(button), boxes, used, {}, false};
        };
        // Here v is what the step took at its last run, from is the step that had stored it, and
        // choice is the «Примем» box it came through. An empty choice means the value was taken
        // directly.
        const auto value = [](const char *name, double v, const char *from, const char *choice = "") {
            return UsedValue{QString::fromLatin1(name), v, QString::fromLatin1(from), QString::fromLatin1(choice)};
        };
        // Now: the box E1 holds "1", E2 "2"; a = 1, b = 2, c = 3.
        QTest::newRow("all as they were")
            << QList<StepRun>{run("B1", {}, {{"E1", "1"}}), run("B2", {value("a", 1, "B1"), value("b", 2, "B1")}),
                              run("B3", {value("c", 3, "B2", "E2")})}
            << QStringList{"B1 up to date", "B2 up to date", "B3 up to date", "B4 not run"};
        // B1 recorded "5" in E1, which now holds "1", while E2 still matches, so E1 alone is
        // named. B2 took a = 1, which is still right, and is out of date only because B1 is.
        QTest::newRow("a box typed anew")
            << QList<StepRun>{run("B1", {}, {{"E1", "5"}, {"E2", "2"}}), run("B2", {value("a", 1, "B1")})}
            << QStringList{"B1 out of date: box E1", "B2 out of date: step B1", "B3 not run", "B4 not run"};
        // Both recorded zeros differ from the present 1 and 2, but they share the source B1 and
        // have no box, so they are reported once, under the first name, a.
        QTest::newRow("two values stored anew by one step, one cause")
            << QList<StepRun>{run("B1", {}), run("B2", {value("a", 0, "B1"), value("b", 0, "B1")})}
            << QStringList{"B1 up to date", "B2 out of date: value a from B1", "B3 not run", "B4 not run"};
        QTest::newRow("through one «Примем» box, one cause")
            << QList<StepRun>{run("B1", {}), run("B2", {value("a", 0, "B1", "E1"), value("b", 0, "B1", "E1")})}
            << QStringList{"B1 up to date", "B2 out of date: value a from B1 through E1", "B3 not run", "B4 not run"};
        // The values b and c share both the step and the box E2, so c adds no third cause. The
        // pair of step and box is what counts, not the step alone.
        QTest::newRow("through two «Примем» boxes, a cause each")
            << QList<StepRun>{run("B1", {}), run("B2", {value("a", 0, "B1", "E1"), value("b", 0, "B1", "E2"),
                                                         value("c", 0, "B1", "E2")})}
            << QStringList{"B1 up to date", "B2 out of date: value a from B1 through E1, value b from B1 through E2",
                           "B3 not run", "B4 not run"};
        // nextafter(1.0, 2.0) is the next double above 1, about 2.2e-16 away. It still counts as a
        // change, so the comparison must have no tolerance.
        QTest::newRow("the same value, other bits")
            << QList<StepRun>{run("B1", {}), run("B2", {value("a", std::nextafter(1.0, 2.0), "B1")})}
            << QStringList{"B1 up to date", "B2 out of date: value a from B1", "B3 not run", "B4 not run"};
        // This B1 used nothing that could have changed, so the failed flag alone puts it out of
        // date. B2 and B3 hold values that still match and inherit the state one link at a time.
        StepRun failed = run("B1", {});
        failed.failed = true;
        QTest::newRow("a failed run")
            << QList<StepRun>{failed, run("B2", {value("a", 1, "B1")}), run("B3", {value("b", 2, "B2")})}
            << QStringList{"B1 out of date: failed", "B2 out of date: step B1", "B3 out of date: step B2", "B4 not run"};
        // B1 took from B2, B2 from B3, whose box was typed anew: the chain runs
        // against the order of the buttons.
        QTest::newRow("a chain against the order of the buttons")
            << QList<StepRun>{run("B1", {value("a", 1, "B2")}), run("B2", {value("b", 2, "B3")}),
                              run("B3", {}, {{"E1", "7"}})}
            << QStringList{"B1 out of date: step B2", "B2 out of date: step B3", "B3 out of date: box E1", "B4 not run"};
        // B4 has no record, yet a is still 1, so B1 stays up to date. A source that has not run is
        // no cause in itself; only a source that is out of date is.
        QTest::newRow("values from a step not run")
            << QList<StepRun>{run("B1", {value("a", 1, "B4")})}
            << QStringList{"B1 up to date", "B2 not run", "B3 not run", "B4 not run"};
    }
    void statusesOfMadeUpRuns()
    {
        QFETCH(QList<StepRun>, runs);
        QFETCH(QStringList, expected);
        // These two tables are the present state that the rows are written against. Changing an
        // entry changes which recorded runs count as different.
        const QHash<QString, QString> boxes{{"E1", "1"}, {"E2", "2"}};
        const QHash<QString, double> values{{"a", 1}, {"b", 2}, {"c", 3}};
        QStringList got;
        // The rule reads the present state only through the two lookups, so it needs no window
        // here. A name missing from the tables would read as an empty text or as 0, as
        // QHash::value() gives. The result must follow the order of the button list, since the
        // lines are compared in sequence.
        for (const StepStatus &s : stepStatuses({"B1", "B2", "B3", "B4"}, runs, [&](const QString &box) { return boxes.value(box); },
                                                [&](const QString &name) { return values.value(name); })) {
            QStringList causes;
            for (const Change &c : s.changes) {
                // Each kind uses its own fields: Box the name, Value the name, the step and
                // perhaps the choice, Step only the step, Failed none.
                switch (c.kind) {
                case Change::Kind::Box: causes << QStringLiteral("box ") + c.name; break;
                case Change::Kind::Value:
                    causes << QStringLiteral("value %1 from %2").arg(c.name, c.step)
                                  + (c.choice.isEmpty() ? QString() : QStringLiteral(" through ") + c.choice);
                    break;
                case Change::Kind::Step: causes << QStringLiteral("step ") + c.step; break;
                case Change::Kind::Failed: causes << QStringLiteral("failed"); break;
                }
            }
            const char *state = s.state == StepState::NotRun ? "not run" : s.state == StepState::UpToDate ? "up to date" : "out of date";
            got << s.button + u' ' + QLatin1StringView(state) + (causes.isEmpty() ? QString() : QStringLiteral(": ") + causes.join(QStringLiteral(", ")));
        }
        QCOMPARE(got, expected);
    }

    // After a worked example every step that ran is up to date; the results a
    // step shows lie under its button; each "Примем" box is chosen from a step
    // above it that shows a result above the box.
    void workedExamplesAreUpToDate_data()
    {
        QTest::addColumn<QString>("calculator");
        for (const char *c : kCalculators)
            QTest::newRow(c) << c;
    }
    void workedExamplesAreUpToDate()
    {
        QFETCH(QString, calculator);
        Program program;
        StepWindow *w = runWorkedExample(program.windows(), calculator);
        QVERIFY(w);
        QCOMPARE(stale(w), QString());
        // Both maps below are worked out from the control table and the order of the buttons, and
        // are then checked against the real positions in the window.
        const auto table = w->controls().table();
        const QStringList buttons = w->procedure().buttons();
        const QHash<QString, QStringList> results = resultsOf(table, buttons);
        for (const StepStatus &s : w->procedure().statuses()) {
            // Nothing is out of date at this point, so the check separates steps that ran from
            // steps that did not: a step is up to date exactly when at least one of its result
            // labels has text.
            const bool shows = std::any_of(results[s.button].begin(), results[s.button].end(), [&](const QString &l) {
                return !w->controls().label(l.toLatin1().constData())->text().isEmpty();
            });
            QVERIFY2((s.state == StepState::UpToDate) == shows, qPrintable(s.button));
        }
        // A name may belong to an edit or to a label, and the edit is tried first. geometry() is
        // relative to the parent widget, so the tops compared below are meaningful between
        // controls of one parent.
        const auto place = [&](const QString &name) {
            return w->controls().edit(name.toLatin1().constData())
                       ? w->controls().edit(name.toLatin1().constData())->geometry()
                       : w->controls().label(name.toLatin1().constData())->geometry();
        };
        // The key is the «Примем» box and the value is the button of the step it is chosen from.
        const QHash<QString, QString> choices = choicesOf(table, buttons);
        // An empty map would let the loop below pass without checking anything.
        QVERIFY(!choices.isEmpty());
        for (auto it = choices.begin(); it != choices.end(); ++it) {
            const QRect box = place(it.key());
            QVERIFY2(w->controls().button(it.value().toLatin1().constData())->geometry().top() < box.top(),
                     qPrintable(it.key()));
            // One result above the box is enough, as a step may show others further down. A step
            // with no results at all fails, since any_of over an empty list is false.
            QVERIFY2(std::any_of(results[it.value()].begin(), results[it.value()].end(),
                                 [&](const QString &l) { return place(l).top() < box.top(); }),
                     qPrintable(it.key()));
        }
    }

    // What puts steps of the astable out of date, and what does not.
    void astableChanges_data()
    {
        // The stale column is the state after all the actions; step picks the one step whose
        // causes are compared.
        QTest::addColumn<QStringList>("actions"); // "EditN=text" types, "ButtonN" runs a step
        QTest::addColumn<QString>("stale");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("causes");
        QTest::newRow("a choice typed anew")
            << QStringList{"Edit15=10000"} << "5 6 7 8" << "5" << QStringList{"изменено «Примем Rк» после шага 5"};
        // The same action as in the row above, seen from step 6: it names the step it depends on,
        // not the box that was typed in.
        QTest::newRow("the steps after it")
            << QStringList{"Edit15=10000"} << "5 6 7 8" << "6"
            << QStringList{"устарел шаг 5, результаты которого взяты"};
        // What counts is the text at the step's last run against the text now, not whether the box
        // was edited, so putting 1000 back clears all four steps.
        QTest::newRow("typed back as it was") << QStringList{"Edit15=10000", "Edit15=1000"} << "" << "5" << QStringList{};
        // Step 5 is up to date again but has stored a new result. Step 6 took the old one through
        // «Примем Rб», so its cause tells the user to check that box.
        QTest::newRow("the step run again")
            << QStringList{"Edit15=10000", "Button5"} << "6 7 8" << "6"
            << QStringList{"шаг 5 дал другой результат после шага 6: проверьте «Примем Rб»"};
        // Step 8 took the value from step 5 directly, so the same change is described without a
        // box to check.
        QTest::newRow("a value stored anew")
            << QStringList{"Edit15=10000", "Button5"} << "6 7 8" << "8"
            << QStringList{"шаг 5 дал другой результат после шага 8"};
        // Steps 5 and 1 now ran later than the steps that use them, but stored the same values.
        // The order in time does not matter.
        QTest::newRow("the same result again") << QStringList{"Button5", "Button1"} << "" << "1" << QStringList{};
        QTest::newRow("a requirement typed anew")
            << QStringList{"Edit5=60"} << "1 2 3 4 5 6 7 8" << "1" << QStringList{"изменено «Период следования импульсов Т» после шага 1"};
        // Step 5 cannot compute with "abc". The failure is the only cause given, although Edit12
        // was typed anew as well, and steps 6 to 8 follow it out of date.
        QTest::newRow("a step that failed")
            << QStringList{"Edit12=abc", "Button5"} << "5 6 7 8" << "5" << QStringList{"шаг 5 прерван ошибкой"};
        // Step 5 stays up to date: it computes the value that this box rounds, but does not read
        // the box.
        QTest::newRow("a later choice") << QStringList{"Edit16=1"} << "6 7 8" << "6"
                                            << QStringList{"изменено «Примем Rб» после шага 6"};
    }
    void astableChanges()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, stale);
        QFETCH(QString, step);
        QFETCH(QStringList, causes);
        Program program;
        StepWindow *w = runWorkedExample(program.windows(), QStringLiteral("astable"));
        // An action with an equals sign sets a box to whatever follows the first sign; any other
        // action is the name of a button to press.
        for (const QString &a : actions) {
            if (a.contains(u'='))
                w->controls().edit(a.section(u'=', 0, 0).toLatin1().constData())->setText(a.section(u'=', 1));
            else
                test::clickAnswering(w->controls().button(a.toLatin1().constData()));
        }
        // The fetched local variables hide the helper functions of the same names, hence the
        // leading colons here and in the tests below.
        QCOMPARE(::stale(w), stale);
        QCOMPARE(::causes(w, step), causes);
    }

    // «Пересчитать» (Ctrl+R) with nothing out of date says so beside the menus;
    // the word goes when the window changes.
    void recalculateWithNothingToDo_data()
    {
        QTest::addColumn<QStringList>("actions"); // "EditN=text" types, "R" recalculates
        QTest::addColumn<QString>("notice");
        const QString nothing = QStringLiteral("Пересчитывать нечего: все шаги актуальны.");
        QTest::newRow("all up to date") << QStringList{"R"} << nothing;
        QTest::newRow("typed back as it was") << QStringList{"Edit15=10000", "Edit15=1000", "R"} << nothing;
        // There was work to do, so the notice must not appear, even though every step is up to
        // date afterwards.
        QTest::newRow("steps to run") << QStringList{"Edit15=10000", "R"} << QString();
        QTest::newRow("a box typed after") << QStringList{"R", "Edit15=10000"} << QString();
        // The first R runs steps 5 to 8, which leaves nothing for the second.
        QTest::newRow("said again") << QStringList{"Edit15=10000", "R", "R"} << nothing;
    }
    void recalculateWithNothingToDo()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, notice);
        Program program;
        StepWindow *w = runWorkedExample(program.windows(), QStringLiteral("astable"));
        QAction *recalculate = w->findChild<QAction *>(QStringLiteral("actionRecalculate"));
        QCOMPARE(recalculate->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        for (const QString &a : actions) {
            if (a.contains(u'='))
                w->controls().edit(a.section(u'=', 0, 0).toLatin1().constData())->setText(a.section(u'=', 1));
            else
                test::answeringEvery([recalculate] { recalculate->trigger(); });
        }
        const auto *label = w->findChild<QLabel *>(QStringLiteral("notice"));
        QVERIFY(label);
        // isVisibleTo(w) asks whether the label would be seen if w were shown, so the check does
        // not need the window on screen. A hidden label counts as no notice, whatever text it
        // still holds.
        QCOMPARE(label->isVisibleTo(w) ? label->text() : QString(), notice);
        // A row ending in R leaves nothing out of date; the one that types after recalculating
        // must show that the steps wait for the user again.
        QCOMPARE(::stale(w), actions.endsWith(QStringLiteral("R")) ? QString() : QStringLiteral("5 6 7 8"));
    }

    // The marks: out-of-date results muted yet readable under a light and a
    // dark theme, with their cause; the step's button marked; all gone when
    // the step runs again.
    void marksInTheWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void marksInTheWindow()
    {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        // The palette is the application's. It is set before the Program exists, so the window is
        // built under the theme being tested.
        if (dark) {
            QPalette p = before;
            p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
            p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
            QApplication::setPalette(p);
        }
        Program program;
        StepWindow *w = runWorkedExample(program.windows(), QStringLiteral("astable"));
        QLabel *rb = w->controls().label("Label35");
        QPushButton *step5 = w->controls().button("Button5");
        // Both colours are read from the window rather than written down, so the same checks serve
        // both themes.
        const QColor text = w->palette().color(QPalette::WindowText), ground = w->palette().color(QPalette::Window);
        QCOMPARE(rb->palette().color(QPalette::WindowText), text);

        // No step is run here: the new text alone must bring up the marks.
        w->controls().edit("Edit15")->setText(QStringLiteral("10000"));
        const QColor muted = rb->palette().color(QPalette::WindowText);
        QVERIFY(muted != text);
        // The muted colour has to differ from normal text and still stand out from the background,
        // which a single fixed grey might not manage under both themes. A failure prints the
        // measured ratio.
        QVERIFY2(contrastRatio(muted, ground) >= 3.0, qPrintable(QString::number(contrastRatio(muted, ground))));
        QVERIFY(rb->font().italic());
        QCOMPARE(rb->toolTip(), QStringLiteral("Результат устарел: изменено «Примем Rк» после шага 5."));
        QCOMPARE(rb->text(), QStringLiteral("25000 Ом")); // nothing changes by itself
        QWidget *mark = w->content()->findChild<QWidget *>(QStringLiteral("Button5Stale"));
        QVERIFY(mark && mark->isVisibleTo(w));
        // The mark may not cover the button, nor be cut off at the left edge of the content.
        QVERIFY(!mark->geometry().intersects(step5->geometry()) && mark->x() >= 0);
        QVERIFY(step5->toolTip().contains(QStringLiteral("изменено «Примем Rк» после шага 5")));
        // The mark is a widget of its own, so the button keeps its caption.
        QCOMPARE(step5->text(), QStringLiteral("Шаг 5"));

        QCOMPARE(test::clickAnswering(step5), QString());
        // Rк went from 1000 to 10000, and the result grows tenfold with it, from 25000 to 250000.
        QCOMPARE(rb->text(), QStringLiteral("250000 Ом"));
        QCOMPARE(rb->palette().color(QPalette::WindowText), text);
        QVERIFY(!rb->font().italic());
        QCOMPARE(rb->toolTip(), QString());
        // The mark must be gone from the content, not just hidden, because findChild() finds
        // hidden widgets too.
        QVERIFY(!w->content()->findChild<QWidget *>(QStringLiteral("Button5Stale")));
        QApplication::setPalette(before);
    }

    // The standard values at a «Примем» box: Alt+Down lists them with their
    // deviations; picking one types it as the user would (undo restores the
    // old text), puts the steps that read the box out of date, and moves
    // nothing in the window.
    void pickerTypesAStandardValue()
    {
        Program program;
        StepWindow *w = runWorkedExample(program.windows(), QStringLiteral("astable"));
        QLineEdit *rb = w->controls().edit("Edit16"); // «Примем Rб», computed 25 кОм
        const QRect before = rb->geometry();
        w->show();
        // The popup and the keyboard focus need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kPatience));
        rb->setFocus();
        QCOMPARE(stale(w), QString());
        QStringList offered;
        // This must be queued before the key press below: while the menu is open the press may not
        // return, and the timer then fires inside the menu's own event loop. If no menu appears,
        // offered stays empty and the comparison after the key press fails.
        QTimer::singleShot(0, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                offered << a->text();
            menu->setActiveAction(menu->actions().at(3)); // 27 кОм
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(rb, Qt::Key_Down, Qt::AltModifier);
        // The deviations are from the computed 25 кОм, not from the 24000 in the box: (27 − 25) /
        // 25 is +8 %, and 24 кОм shows −4 %, not zero.
        QCOMPARE(offered, (QStringList{QStringLiteral("20 кОм  −20,0 %"), QStringLiteral("22 кОм  −12,0 %"),
                                       QStringLiteral("24 кОм  −4,0 %"), QStringLiteral("27 кОм  +8,0 %"),
                                       QStringLiteral("30 кОм  +20,0 %")}));
        // The box receives plain ohms, not the caption of the menu entry.
        QCOMPARE(rb->text(), QStringLiteral("27000"));
        QCOMPARE(stale(w), QStringLiteral("6 7 8"));
        QCOMPARE(rb->geometry(), before);
        // QLineEdit::setText() clears the undo history, so this works only if the picker enters
        // its value as an edit. Going back to 24000 also makes steps 6 to 8 up to date again.
        rb->undo();
        QCOMPARE(rb->text(), QStringLiteral("24000"));
        QCOMPARE(stale(w), QString());
    }

    // A design kept before steps' runs were (a version 2 file): what it shows
    // is taken as up to date, its values stay bit for bit, and a later change
    // still puts the steps that depend on it out of date. A version 3 file
    // brings its out-of-date steps back as they were.
    void keptDesigns_data()
    {
        QTest::addColumn<QString>("calculator");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stale");
        QTest::newRow("astable") << "astable" << "Edit15" << "10000" << "5 6 7 8";
        QTest::newRow("controlled bias") << "bias_astable" << "Edit5" << "25" << "4 5 6 7 8 9";
        QTest::newRow("monostable") << "monostable" << "Edit9" << "20" << "7 8 9 10 11 12 13";
        // Steps 4, 5, 6 and 12 stay up to date although they come after step 3. Being out of date
        // follows the values a step took, not its place in the window.
        QTest::newRow("emitter follower") << "follower_monostable" << "Edit5" << "16" << "3 7 8 9 10 11 13";
    }
    void keptDesigns()
    {
        QFETCH(QString, calculator);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, stale);
        QTemporaryDir dir;
        // Three separate programs are used, so whatever an opened window shows must have come from
        // the file and not from an earlier window.
        Program first;
        StepWindow *w = runWorkedExample(first.windows(), calculator);
        designfile::Design old = designOf(*w);
        // Without the runs the design is written as version 2, which the check on the JSON
        // confirms.
        old.runs.reset();
        const QString oldPath = dir.filePath(QStringLiteral("old.korvant"));
        QCOMPARE(designfile::writeFile(oldPath, old), QString());
        QVERIFY(designfile::toJson(old).bytes.contains("\"version\": 2"));

        Program second;
        StepWindow *opened = Document::of(second.windows().Form2)->open(oldPath);
        QVERIFY(opened);
        QCOMPARE(::stale(opened), QString());
        designfile::Design now = designOf(*opened);
        // The runs are dropped on this side too, so that the comparison covers everything else in
        // the design.
        now.runs.reset();
        QVERIFY(now == old); // every text and every value, bit for bit
        // Taking the shown results as up to date is not a change by the user, so the window must
        // not ask to be saved.
        QVERIFY(!opened->isWindowModified());
        // The file said nothing about runs, so this shows that opening it set up enough of a
        // record to notice a later change.
        opened->controls().edit(box.toLatin1().constData())->setText(text);
        QCOMPARE(::stale(opened), stale);

        const QString newPath = dir.filePath(QStringLiteral("new.korvant"));
        // The design is saved while steps are out of date, so the third program has to restore
        // that state and not simply take everything as up to date.
        QVERIFY(Document::of(opened)->saveAs(newPath));
        Program third;
        StepWindow *again = Document::of(third.windows().Form2)->open(newPath);
        QCOMPARE(::stale(again), stale);
        // The first number in the list is the step that reads the changed box, for example 3 in "3
        // 7 8 9 10 11 13". Its cause must survive the file as well.
        QCOMPARE(causes(again, stale.section(u' ', 0, 0)), causes(opened, stale.section(u' ', 0, 0)));
    }

    // The report of an out-of-date design says so at its top, on the clipboard
    // and in the PDF; an up-to-date one does not.
    void reportNamesOutOfDateSteps()
    {
        Program program;
        StepWindow *w = runWorkedExample(program.windows(), QStringLiteral("astable"));
        QCOMPARE(reportOf(*w).notice, QStringList());
        w->controls().edit("Edit15")->setText(QStringLiteral("10000"));
        const report::Report r = reportOf(*w);
        QCOMPARE(r.notice.value(0),
                 QStringLiteral("Внимание: результаты некоторых шагов устарели и не следуют из введённых данных:"));
        QCOMPARE(r.notice.value(1), QStringLiteral("шаг 5: изменено «Примем Rк» после шага 5"));
        // One heading and a line for each of the steps 5, 6, 7 and 8.
        QCOMPARE(r.notice.size(), 5);
        const QStringList lines = report::toPlainText(r).split(u'\n');
        // The notice starts on the fourth line of the plain text, after three lines of the
        // report's head. value() gives an empty string if the text is shorter, so the comparison
        // fails without a crash.
        QCOMPARE(lines.value(3), r.notice[0]);

        // The rest needs an outside program. Without it the test is reported as skipped, but the
        // checks above have already been made.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QCOMPARE(report::writePdf(r, pdf), QString());
        QProcess text;
        // The final dash sends the extracted text to standard output, where it is read back.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(test::kPatience));
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that
        // the page layout wraps or spreads out can still be found.
        const QString shown = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(shown.indexOf(QStringLiteral("Внимание: результаты некоторых шагов устарели"))
                     < shown.indexOf(QStringLiteral("Исходные данные")),
                 qPrintable(shown.left(400)));
    }
};

// The macro supplies main() with the application object that widgets need. The class is defined in
// this source file, so its moc output has to be included after it.
QTEST_MAIN(FreshnessTest)
#include "freshness_test.moc"
