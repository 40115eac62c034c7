// Windows on screens of any size: each opens at its design size and centred
// where the screen's available area holds it, else shrunk to that area, and
// its scroll bars reach every control. CTest runs this on several virtual
// screens and at scale factor 2 (tests/CMakeLists.txt).
#include "tests/gui/testutil.h"
#include "ui/formbuilder.h"
#include "app/windows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace korvant;

class ScreenFitTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Program> program;
    QHash<QString, QSize> designSizes; // client sizes before the first show

private slots:
    void initTestCase()
    {
        initApplication();
        program = std::make_unique<Program>();
        for (QWidget *w : program->windows().all())
            designSizes.insert(w->objectName(), w->size());
        const QScreen *screen = QGuiApplication::primaryScreen();
        qInfo("screen %dx%d, available %dx%d, scale %g", screen->size().width(), screen->size().height(),
              screen->availableGeometry().width(), screen->availableGeometry().height(), screen->devicePixelRatio());
    }
    void cleanupTestCase() { program.reset(); }

    void openingFrame_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QSize f = kFrame;
        QTest::newRow("fits: centred") << QSize(400, 300) << QRect(0, 0, 1000, 800)
                                       << QRect(QPoint(300 - f.width() / 2, 250 - f.height() / 2), QSize(400, 300) + f);
        QTest::newRow("exactly fits") << QSize(1000, 800) - f << QRect(0, 0, 1000, 800) << QRect(0, 0, 1000, 800);
        QTest::newRow("too tall: full height, centred across")
            << QSize(600, 900) << QRect(0, 0, 1366, 768) << QRect(QPoint(383 - f.width() / 2, 0), QSize(616, 768));
        QTest::newRow("too big both ways") << QSize(2000, 2000) << QRect(0, 0, 512, 300) << QRect(0, 0, 512, 300);
        // A panel above, a second screen to the right: the area's own origin counts.
        QTest::newRow("area not at the origin")
            << QSize(1116, 866) << QRect(1920, 32, 1024, 568) << QRect(1920, 32, 1024, 568);
    }
    void openingFrame()
    {
        QFETCH(QSize, client);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect outer = korvant::openingFrame(client, available);
        QCOMPARE(outer.size(), expected.size());
        QVERIFY(available.contains(outer));
        QVERIFY2((outer.topLeft() - expected.topLeft()).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("at %1,%2").arg(outer.x()).arg(outer.y())));
    }

    void windows_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *name : {"Form1", "Form2", "Form3", "Form4", "Form5", "Form6"})
            QTest::newRow(name) << name;
    }

    void opensInsideTheScreen_data() { windows_data(); }
    void opensInsideTheScreen()
    {
        QFETCH(QString, form);
        QWidget *w = program->windows().find(form);
        const QSize design = designSizes.value(form);
        const QRect available = w->screen()->availableGeometry();
        showWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kPatience));
        const QRect frame = w->frameGeometry();
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                  .arg(form).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                  .arg(available.width()).arg(available.height());
        qInfo("%s", qPrintable(where));
        QVERIFY2(available.contains(frame), qPrintable(where));
        const QSize fitting = (design + kFrame).boundedTo(available.size()) - kFrame;
        QCOMPARE(w->size(), fitting);
        if (fitting == design) {
            // Centred, give or take the difference between this frame and the usual one.
            const QPoint off = frame.center() - available.center();
            QVERIFY2(std::abs(off.x()) <= kFrame.width() && std::abs(off.y()) <= kFrame.height(), qPrintable(where));
        }
        w->hide();
    }

    void everyControlScrollsIntoView_data() { windows_data(); }
    void everyControlScrollsIntoView()
    {
        QFETCH(QString, form);
        QWidget *w = program->windows().find(form);
        showWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kPatience));
        auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QVERIFY(scroll);
        const QWidget *viewport = scroll->viewport();
        const QList<QWidget *> controls = scroll->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY(!controls.isEmpty());
        for (QWidget *control : controls) {
            // Scrolled so that as much of the control shows as the viewport can hold.
            const QSize part = control->size().boundedTo(viewport->size());
            const QPoint middle = control->geometry().topLeft() + QPoint(part.width() / 2, part.height() / 2);
            scroll->ensureVisible(middle.x(), middle.y(), (part.width() + 1) / 2, (part.height() + 1) / 2);
            const QRect seen = QRect(control->mapTo(viewport, QPoint(0, 0)), control->size()) & viewport->rect();
            QVERIFY2(seen.size() == part,
                     qPrintable(QStringLiteral("%1 %2: %3x%4 of it seen").arg(form, control->objectName())
                                    .arg(seen.width()).arg(seen.height())));
        }
        w->hide();
    }

    // A title the frame can show whole beside its buttons, at the window's
    // design width (the title bar's font taken as the window's own, bold). A
    // screen narrower than that cuts it as it must.
    void titlesFitTheirWindows_data() { windows_data(); }
    void titlesFitTheirWindows()
    {
        QFETCH(QString, form);
        QWidget *w = program->windows().find(form);
        showWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kPatience));
        if (w->width() < designSizes.value(form).width())
            QSKIP("the screen is narrower than the window");
        QFont font = QApplication::font();
        font.setBold(true);
        const QFontMetrics fm(font);
        const int buttons = 3 * 2 * fm.height(); // minimise, maximise, close
        QVERIFY2(fm.horizontalAdvance(w->windowTitle()) + buttons <= w->frameGeometry().width(),
                 qPrintable(QStringLiteral("«%1» in %2").arg(w->windowTitle()).arg(w->frameGeometry().width())));
        w->hide();
    }

    // The calculators' dialogs open inside the screen, their buttons whole and
    // in sight without scrolling: the parts list, the transistor choice.
    void dialogsFitTheScreen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("parts list") << "actionPartList";
        QTest::newRow("transistor choice") << "actionChooseTransistor";
    }
    void dialogsFitTheScreen()
    {
        QFETCH(QString, action);
        StepWindow *calculator = test::runScript(program->windows(), test::workedExample(QStringLiteral("astable")));
        QVERIFY(calculator);
        showWindow(calculator);
        QVERIFY(QTest::qWaitForWindowExposed(calculator, test::kPatience));
        auto *open = calculator->findChild<QAction *>(action);
        QVERIFY(open);
        QString where;
        QStringList problems{QStringLiteral("no dialog")};
        QTimer::singleShot(0, calculator, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !QTest::qWaitForWindowExposed(dialog, test::kPatience))
                return;
            QVERIFY(test::runPendingEvents()); // the tables lay their rows out
            const QRect available = dialog->screen()->availableGeometry();
            const QRect frame = dialog->frameGeometry();
            where = QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                        .arg(dialog->objectName()).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                        .arg(available.width()).arg(available.height());
            problems = test::unreachableButtons(dialog);
            if (!available.contains(frame))
                problems << QStringLiteral("outside the screen");
            dialog->reject();
        });
        open->trigger();
        qInfo("%s", qPrintable(where));
        QVERIFY2(problems.isEmpty(), qPrintable(where + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
        calculator->hide();
    }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
