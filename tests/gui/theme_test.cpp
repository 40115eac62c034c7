// The main window under light and dark desktop themes: it keeps its own light
// blue-grey ground, so its texts must read on that ground whatever colour the
// theme gives text; the link stays a link colour. The coloured texts of the
// simulation and spread windows (verdicts, failures, warnings) read on their
// grounds under a light and a dark theme, and follow a theme changed while shown.
#include "tests/gui/testutil.h"
#include "tests/fake_ngspice.h"
#include "ui/formbuilder.h"
#include "ui/ink.h"
#include "app/simmenu.h"
#include "app/spreadmenu.h"
#include "app/unit1.h"
#include "app/windows.h"
#include "simulation/spreadwindow.h"
#include "simulation/window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace korvant;

namespace {

// A theme's palette: its window ground and its text colour.
QPalette theme(const QColor &window, const QColor &text)
{
    QPalette p(window, window); // button and window grounds
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, window);
    return p;
}

QPalette lightTheme() { return theme(QColor(0xef, 0xef, 0xef), QColor(0x10, 0x10, 0x10)); }
QPalette darkTheme() { return theme(QColor(0x32, 0x32, 0x32), QColor(0xee, 0xee, 0xec)); }

// The contrast of a widget's text on its own ground, as a failure message when it is too low.
QString unreadable(const QWidget *w)
{
    const QColor text = w->palette().color(w->foregroundRole()), ground = w->palette().color(w->backgroundRole());
    const double contrast = korvant::contrastRatio(text, ground);
    return contrast >= kReadableContrast ? QString()
                                         : QStringLiteral("%1: %2 on %3, contrast %4")
                                               .arg(w->objectName(), text.name(), ground.name()).arg(contrast);
}

// A stand-in for ngspice that fails at once, as a broken installation does.
constexpr const char *kBrokenNgspice = "echo 'Error: this ngspice is broken' >&2\nexit 1";

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private:
    QPalette original;

private slots:
    void initTestCase()
    {
        initApplication();
        sim::setViewFactory([](QWidget *calculator) -> sim::View * { return new sim::SimulationWindow(calculator); });
        sim::setSpreadViewFactory([](QWidget *calculator) -> sim::SpreadView * { return new sim::SpreadWindow(calculator); });
        original = QApplication::palette();
    }
    void cleanup() { QApplication::setPalette(original); }

    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("the same") << QColor(0x80, 0x40, 0x20) << QColor(0x80, 0x40, 0x20) << 1.0;
        QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("mid grey on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(korvant::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(korvant::contrastRatio(a, b))));
    }

    void textsReadOnTheMainWindow_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("switchAfterStart"); // the theme changes while the program runs
        QTest::addColumn<bool>("themeTextKept");     // the theme's own text colour is used
        QTest::newRow("light") << theme(QColor(0xef, 0xef, 0xef), QColor(0x10, 0x10, 0x10)) << false << true;
        QTest::newRow("Adwaita dark") << theme(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec)) << false << false;
        QTest::newRow("dark, mid-grey text") << theme(QColor(0x20, 0x20, 0x20), QColor(0x9a, 0x9a, 0x9a)) << false << false;
        QTest::newRow("to dark while running") << theme(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec)) << true << false;
        QTest::newRow("back to light while running") << theme(QColor(0xef, 0xef, 0xef), QColor(0x10, 0x10, 0x10)) << true << true;
    }
    void textsReadOnTheMainWindow()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, switchAfterStart);
        QFETCH(bool, themeTextKept);
        if (switchAfterStart) // from the other kind of theme
            QApplication::setPalette(themeTextKept ? theme(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec))
                                                   : theme(QColor(0xef, 0xef, 0xef), QColor(0x10, 0x10, 0x10)));
        else
            QApplication::setPalette(palette);
        Program program;
        TForm1 *main = program.windows().Form1;
        showWindow(main);
        QVERIFY(QTest::qWaitForWindowExposed(main, test::kPatience));
        if (switchAfterStart)
            QApplication::setPalette(palette);
        const QColor ground = main->palette().color(QPalette::Window);
        QCOMPARE(ground, QColor(0xBF, 0xCD, 0xDB));
        for (const Control &c : main->controls().table()) {
            auto *label = qobject_cast<QLabel *>(main->controls().widget(c.name));
            if (!label)
                continue;
            const QColor text = label->palette().color(QPalette::WindowText);
            const double contrast = korvant::contrastRatio(text, ground);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2 on the ground, contrast %3")
                                                     .arg(c.name, text.name()).arg(contrast)));
            if (c.kind == Kind::Link)
                QCOMPARE(text, QColor(Qt::blue));
            else
                QCOMPARE(text == palette.color(QPalette::WindowText), themeTextKept);
        }
    }

    // Every tone on light, dark and middling grounds: readable, in its own hue,
    // and on a light ground the tone's own dark shade, unchanged.
    void inks_data()
    {
        QTest::addColumn<int>("ink");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("onLight"); // what it is where the ground is light
        const struct { const char *name; Ink ink; QColor own; } inks[] = {
            {"good", Ink::Good, QColor(0x14, 0x5c, 0x1a)},
            {"warning", Ink::Warning, QColor(0x8a, 0x5a, 0x00)},
            {"failure", Ink::Failure, QColor(0xa0, 0x00, 0x00)},
        };
        const struct { const char *name; QColor ground; } grounds[] = {
            {"white", Qt::white}, {"light theme", QColor(0xef, 0xef, 0xef)}, {"dark theme", QColor(0x32, 0x32, 0x32)},
            {"Adwaita dark", QColor(0x35, 0x35, 0x35)}, {"black", Qt::black}, {"mid grey", QColor(0x77, 0x77, 0x77)},
            {"dark blue", QColor(0x10, 0x20, 0x40)},
        };
        for (const auto &i : inks)
            for (const auto &g : grounds)
                QTest::addRow("%s on %s", i.name, g.name) << int(i.ink) << g.ground << i.own;
    }
    void inks()
    {
        QFETCH(int, ink);
        QFETCH(QColor, ground);
        QFETCH(QColor, onLight);
        const QColor c = inkOn(Ink(ink), ground);
        QVERIFY2(korvant::contrastRatio(c, ground) >= kReadableContrast,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(c.name(), ground.name()).arg(korvant::contrastRatio(c, ground))));
        if (ground.lightnessF() > 0.9)
            QCOMPARE(c, onLight);
        else if (c.hslSaturationF() > 0.05) // black or white, when nothing else reads, have no hue
            QVERIFY2(std::abs(c.hslHueF() - onLight.hslHueF()) < 0.02, qPrintable(c.name()));
        QVERIFY(!inkOn(Ink::Plain, ground).isValid());
    }

    // ngspice fails: the simulation window's status line says so in red that reads.
    void simulationStatusReads_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("switchAfterStart"); // from the other theme, while the window shows
        QTest::newRow("light") << lightTheme() << false;
        QTest::newRow("dark") << darkTheme() << false;
        QTest::newRow("to dark while shown") << darkTheme() << true;
        QTest::newRow("to light while shown") << lightTheme() << true;
    }
    void simulationStatusReads()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, switchAfterStart);
        const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
        QApplication::setPalette(switchAfterStart ? (dark ? lightTheme() : darkTheme()) : palette);
        test::FakeNgspice fake(kBrokenNgspice);
        Program program;
        program.buildRest();
        StepWindow *calculator = test::runScript(program.windows(), test::workedExample(QStringLiteral("astable")));
        QVERIFY(calculator);
        calculator->findChild<QAction *>(QStringLiteral("actionSimulate"))->trigger();
        auto *simulation = calculator->findChild<sim::SimulationWindow *>();
        QVERIFY(simulation);
        QVERIFY(QTest::qWaitFor([&] { return !simulation->busy(); }, test::kPatience));
        auto *status = simulation->findChild<QLabel *>(QStringLiteral("status"));
        QVERIFY(status->text().contains(QStringLiteral("this ngspice is broken")));
        QApplication::setPalette(palette);
        // The windows take a new theme when the event loop gets to it.
        QTRY_COMPARE_WITH_TIMEOUT(status->palette().color(QPalette::Window), palette.color(QPalette::Window), test::kPatience);
        QVERIFY2(unreadable(status).isEmpty(), qPrintable(unreadable(status)));
        QCOMPARE(status->palette().color(QPalette::WindowText), inkOn(Ink::Failure, palette.color(QPalette::Window)));
    }

    // Every run fails: the spread window's verdict and the «Итог» of the runs
    // listed are in red that reads on their grounds.
    void spreadVerdictReads_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightTheme();
        QTest::newRow("dark") << darkTheme();
    }
    void spreadVerdictReads()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        test::FakeNgspice fake(kBrokenNgspice);
        Program program;
        program.buildRest();
        StepWindow *calculator = test::runScript(program.windows(), test::workedExample(QStringLiteral("astable")));
        QVERIFY(calculator);
        calculator->findChild<QAction *>(QStringLiteral("actionSpread"))->trigger();
        auto *w = calculator->findChild<sim::SpreadWindow *>();
        QVERIFY(w);
        w->findChild<QSpinBox *>(QStringLiteral("runs"))->setValue(w->findChild<QSpinBox *>(QStringLiteral("runs"))->minimum());
        QSignalSpy done(w, &sim::SpreadWindow::finished);
        QCOMPARE(test::clickAnswering(w->findChild<QPushButton *>(QStringLiteral("monteCarlo"))), QString());
        // The nominal run fails too: the window asks whether to go on.
        QMessageBox *question = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QMessageBox *box : w->findChildren<QMessageBox *>(QStringLiteral("nominalFails")))
                if (box->isVisible())
                    question = box;
            return question != nullptr;
        }, test::kPatience));
        for (QAbstractButton *b : question->buttons())
            if (question->buttonRole(b) == QMessageBox::AcceptRole)
                b->click();
        QVERIFY(done.wait(test::kPatience));
        auto *yield = w->findChild<QLabel *>(QStringLiteral("yield"));
        QVERIFY(yield->text().startsWith(QStringLiteral("Проверить нечего")));
        QVERIFY2(unreadable(yield).isEmpty(), qPrintable(unreadable(yield)));
        QCOMPARE(yield->palette().color(QPalette::WindowText), inkOn(Ink::Failure, palette.color(QPalette::Window)));
        auto *worst = w->findChild<QTableWidget *>(QStringLiteral("worst"));
        QVERIFY(worst->rowCount() > 0);
        const QColor base = worst->palette().color(QPalette::Base);
        for (int row = 0; row < worst->rowCount(); ++row) {
            const QColor ink = worst->item(row, 2)->foreground().color();
            QVERIFY2(korvant::contrastRatio(ink, base) >= kReadableContrast, qPrintable(ink.name() + QStringLiteral(" on ") + base.name()));
            QVERIFY2(ink.red() > 2 * ink.green(), qPrintable(ink.name())); // still red
        }
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
