// The keyboard and the input boxes: Return and Enter press the focused button,
// the keypad's decimal key types the user's separator, a box whose text a step
// could not read gets the focus back, and a box takes a text of any length.
#include "tests/gui/testutil.h"

#include "ui/stepwindow.h"
#include "app/unit1.h"
#include "calculators/unit3.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace korvant;

namespace {

QList<StepWindow *> calculators(const Windows &w)
{
    return {w.Form2, w.Form4, w.Form5, w.Form6};
}

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, test::kPatience);
}

// Runs `action`, answering with OK every message box it opens.
void answeringBoxes(const std::function<void()> &action)
{
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    watcher.start();
    action();
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Program> program;

private slots:
    void initTestCase()
    {
        initApplication();
        program = std::make_unique<Program>();
    }
    void cleanupTestCase() { program.reset(); }

    void keysOnAFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1;
        QTest::newRow("Return held down") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 0;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
        QTest::newRow("Space, as before") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 1;
    }
    void keysOnAFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, clicks);
        // Every button of every window: the steps, "График" and the main window's four.
        for (QWidget *window : program->windows().all()) {
            for (QPushButton *button : window->findChildren<QPushButton *>()) {
                QVERIFY(activate(window));
                button->setFocus(Qt::TabFocusReason);
                QSignalSpy clicked(button, &QPushButton::clicked);
                const auto mods = Qt::KeyboardModifiers(modifiers);
                answeringBoxes([&] {
                    if (autoRepeat) {
                        QKeyEvent press(QEvent::KeyPress, key, mods, QStringLiteral("\r"), true);
                        QApplication::sendEvent(button, &press);
                    } else {
                        QTest::keyClick(button, Qt::Key(key), mods);
                    }
                });
                QVERIFY2(clicked.count() == clicks,
                         qPrintable(window->objectName() + u' ' + button->objectName()
                                    + QStringLiteral(": %1 clicks").arg(clicked.count())));
            }
            for (QWidget *other : program->windows().all())
                if (other != program->windows().Form1)
                    other->hide();
        }
    }

    void enterOpensWhatTheButtonOpens()
    {
        const Windows &w = program->windows();
        QVERIFY(activate(w.Form1));
        w.Form1->controls().button("Button1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(w.Form2->isVisible());
        QVERIFY(activate(w.Form2));
        w.Form2->controls().button("Button8")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(w.Form3->isVisible());
        w.Form3->hide();
        w.Form2->hide();
    }

    void keypadDecimalKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text"); // what the keyboard layout gives
        QTest::addColumn<QString>("typed");
        QTest::newRow("keypad point") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << "." << "2,5";
        QTest::newRow("keypad comma") << int(Qt::Key_Comma) << int(Qt::KeypadModifier) << "," << "2,5";
        QTest::newRow("main point stays") << int(Qt::Key_Period) << int(Qt::NoModifier) << "." << "2.5";
        QTest::newRow("main comma") << int(Qt::Key_Comma) << int(Qt::NoModifier) << "," << "2,5";
        QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << "7" << "275";
    }
    void keypadDecimalKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        for (StepWindow *form : calculators(program->windows())) {
            QVERIFY(activate(form));
            for (QLineEdit *box : form->findChildren<QLineEdit *>()) {
                box->clear();
                box->setFocus(Qt::TabFocusReason);
                QTest::keyClick(box, Qt::Key_2);
                QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
                QApplication::sendEvent(box, &press);
                QTest::keyClick(box, Qt::Key_5);
                QVERIFY2(box->text() == typed, qPrintable(form->objectName() + u' ' + box->objectName() + u' ' + box->text()));
                box->clear();
            }
            form->hide();
        }
    }

    // For each box of each calculator in turn: the box holds a text that is not
    // a number, the others plain numbers; each step is pressed until one reports
    // that text; then the focus is in that box with its text selected.
    void focusReturnsToTheBoxThatFailed_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("unread"); // the box no step reads, if any
        QTest::newRow("Form2") << "Form2" << "";
        QTest::newRow("Form4") << "Form4" << "Edit9";
        QTest::newRow("Form5") << "Form5" << "Edit16";
        QTest::newRow("Form6") << "Form6" << "Edit16";
    }
    void focusReturnsToTheBoxThatFailed()
    {
        QFETCH(QString, form);
        QFETCH(QString, unread);
        auto *w = qobject_cast<StepWindow *>(program->windows().find(form));
        QVERIFY(activate(w));
        const QList<QLineEdit *> boxes = w->findChildren<QLineEdit *>();
        QList<QPushButton *> steps;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text().startsWith(u"Шаг "))
                steps << b;
        // Numbers that keep every step clear of arithmetic faults.
        const auto number = [&](QLineEdit *box) { return QString::number(30 + 7 * boxes.indexOf(box)); };
        for (QLineEdit *box : boxes)
            box->setText(number(box));
        for (QLineEdit *box : boxes) {
            const QString bad = QStringLiteral("x") + box->objectName();
            box->setText(bad);
            const QString expected = errorBoxText(CalcError::invalidText(bad).message());
            bool reported = false;
            for (QPushButton *step : steps) {
                step->setFocus(Qt::TabFocusReason);
                if (test::clickAnswering(step) != expected)
                    continue;
                reported = true;
                QVERIFY(activate(w)); // as the desktop does once the error box is gone
                QCOMPARE(QApplication::focusWidget(), box);
                QCOMPARE(box->selectedText(), bad);
                break;
            }
            QVERIFY2(reported == (box->objectName() != unread),
                     qPrintable(box->objectName() + (reported ? QStringLiteral(": read") : QStringLiteral(": not read"))));
            box->setText(number(box));
        }
        for (QLineEdit *box : boxes)
            box->clear();
        w->hide();
    }

    void focusStaysAfterAnArithmeticFault()
    {
        Program fresh;
        TForm2 *form = fresh.windows().Form2;
        QVERIFY(activate(form));
        form->controls().edit("Edit11")->setText(QStringLiteral("1"));
        form->controls().edit("Edit16")->setText(QStringLiteral("1"));
        QPushButton *step6 = form->controls().button("Button6");
        step6->setFocus(Qt::TabFocusReason);
        // Step 2 has not run: the supply voltage it stores is still zero.
        QCOMPARE(test::clickAnswering(step6), QStringLiteral("Floating point division by zero."));
        QVERIFY(activate(form));
        QCOMPARE(QApplication::focusWidget(), step6);
    }

    void aBoxTakesATextOfAnyLength()
    {
        Program fresh;
        TForm2 *form = fresh.windows().Form2;
        QLineEdit *box = form->controls().edit("Edit8");
        const QString third = QStringLiteral("0,") + QString(40000, u'3');
        QGuiApplication::clipboard()->setText(third);
        box->paste();
        QCOMPARE(box->text().size(), third.size());
        QCOMPARE(test::clickAnswering(form->controls().button("Button2")), QString());
        QCOMPARE(form->controls().label("Label17")->text(), QStringLiteral("0,666666666666667 B"));
    }

    // Every menu of the main window and of each calculator, the menu bars
    // themselves and the submenus too: each item Alt or a letter reaches, by a
    // letter no other item of its menu takes.
    void menusHaveUniqueMnemonics_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *name : {"Form1", "Form2", "Form4", "Form5", "Form6"})
            QTest::newRow(name) << name;
    }
    void menusHaveUniqueMnemonics()
    {
        QFETCH(QString, form);
        program->buildRest(); // the menus the simulation, spread and parts list add
        QWidget *w = program->windows().find(form);
        auto *bar = w->findChild<QMenuBar *>(QStringLiteral("menuBar"));
        QVERIFY(bar);
        QList<QWidget *> menus{bar};
        QStringList problems;
        for (qsizetype i = 0; i < menus.size(); ++i) {
            if (auto *menu = qobject_cast<QMenu *>(menus[i]))
                emit menu->aboutToShow(); // a menu filled as it opens (the recent designs)
            QHash<QKeySequence, QString> taken;
            for (QAction *a : menus[i]->actions()) {
                if (a->isSeparator() || !a->isEnabled()) // "(список пуст)" is no command
                    continue;
                if (a->menu())
                    menus << a->menu();
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                if (key.isEmpty())
                    problems << QStringLiteral("«%1» has none").arg(a->text());
                else if (taken.contains(key))
                    problems << QStringLiteral("«%1» and «%2» share %3").arg(taken.value(key), a->text(), key.toString());
                taken.insert(key, a->text());
            }
        }
        QVERIFY(menus.size() >= 3);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
