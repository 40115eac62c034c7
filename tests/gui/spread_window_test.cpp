// "Проверка → Разброс параметров…" (Shift+F5): the analysis window on the
// astable worked example: its defaults, settings it cannot read, a Monte Carlo
// to its results and exports, a run opened in the simulation window, and a
// cancel or a closed window leaving no ngspice and no folder.
#include "tests/gui/testutil.h"

#include "app/simmenu.h"
#include "app/spreadmenu.h"
#include "app/windows.h"
#include "simulation/spreadwindow.h"
#include "simulation/window.h"
#include "tests/fake_ngspice.h"
#include "core/report.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPicture>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace korvant;
using namespace korvant::sim;

namespace {

View *makeView(QWidget *calculator)
{
    return new SimulationWindow(calculator);
}

SpreadView *makeSpreadView(QWidget *calculator)
{
    return new SpreadWindow(calculator);
}

// This program's run folders (other tests may run at the same time).
QStringList runFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("korvant-sim-%1-*").arg(QCoreApplication::applicationPid())},
                                            QDir::Dirs | QDir::NoDotAndDotDot);
}

// Starts an analysis with the window's button; the text of an error box it opened, if any.
QString press(SpreadWindow *w, const char *button)
{
    return test::clickAnswering(w->findChild<QPushButton *>(QString::fromLatin1(button)));
}

// The nominal design already fails: the window asks before spending the runs.
// Answers with `go` (go on, or stop); the question's text.
QString answerNominal(SpreadWindow *w, bool go)
{
    QMessageBox *box = nullptr;
    const auto shown = [&] {
        for (QMessageBox *b : w->findChildren<QMessageBox *>(QStringLiteral("nominalFails")))
            if (b->isVisible())
                box = b;
        return box != nullptr;
    };
    if (!QTest::qWaitFor(shown, test::kPatience))
        return QString();
    const QString text = box->text();
    for (QAbstractButton *b : box->buttons())
        if ((box->buttonRole(b) == QMessageBox::AcceptRole) == go)
            b->click();
    return text;
}

} // namespace

class SpreadWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setViewFactory(&makeView);
        setSpreadViewFactory(&makeSpreadView);
    }

    void analysis()
    {
        const QStringList before = runFolders();
        Program program;
        program.buildRest();
        StepWindow *calculator = test::runScript(program.windows(), test::workedExample(QStringLiteral("astable")));
        QVERIFY(calculator);
        calculator->setProperty("resistorSeries", QStringLiteral("E12"));
        auto *action = calculator->findChild<QAction *>(QStringLiteral("actionSpread"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
        action->trigger();
        auto *w = calculator->findChild<SpreadWindow *>();
        QVERIFY(w && w->isVisible());
        // The defaults: −10 °C to the typed 40 °C, the series' tolerances (resistors E12 as set,
        // capacitors the parts list's E12 by default), h21э 50 to 150.
        const QString notes = w->findChild<QLabel *>(QStringLiteral("notes"))->text();
        QVERIFY2(notes.contains(QStringLiteral("резисторы: допуск ряда E12")) &&
                     notes.contains(QStringLiteral("конденсаторы: допуск ряда E12")), qPrintable(notes));
        const QChar sep = decimalSeparator();
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("temperatureLow"))->text(), QStringLiteral("-10"));
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("temperatureHigh"))->text(), QStringLiteral("40"));
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("resistorTolerance"))->text(), QStringLiteral("10"));
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("h21eHigh"))->text(), QStringLiteral("150"));

        // A setting that cannot be read names itself; nothing starts.
        auto *supply = w->findChild<QLineEdit *>(QStringLiteral("supplyTolerance"));
        supply->setText(QStringLiteral("десять"));
        QVERIFY(press(w, "monteCarlo").contains(QStringLiteral("допуск питания: «десять»")));
        QVERIFY(!w->analysis());
        supply->setText(QStringLiteral("10") + sep + QStringLiteral("0"));

        // The values analysed are shown and chosen here: the parts list's, as the simulation takes them now.
        auto *values = w->findChild<QComboBox *>(QStringLiteral("values"));
        QCOMPARE(values->count(), 2);
        QCOMPARE(values->itemText(0), QStringLiteral("расчётные"));
        QCOMPARE(values->currentText(), QStringLiteral("стандартные (E12, E12)"));

        // Their nominal period is 12 % short: the window says so and asks; stopped, nothing more runs.
        w->findChild<QSpinBox *>(QStringLiteral("runs"))->setValue(4);
        w->findChild<QLineEdit *>(QStringLiteral("seed"))->setText(QStringLiteral("5"));
        QSignalSpy done(w, &SpreadWindow::finished);
        QCOMPARE(press(w, "monteCarlo"), QString());
        const QString question = answerNominal(w, false);
        QVERIFY2(question.contains(QStringLiteral("Период Т: на ")), qPrintable(question));
        QVERIFY(done.wait(test::kPatience));
        QCOMPARE(w->analysis()->summary().runs, 1);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("yield"))->text(),
                 QStringLiteral("Ни одна плата не проверена: анализ остановлен после номинального прогона"));

        // Gone on with: each board at nominal conditions and at the four corners of temperature and supply.
        QCOMPARE(press(w, "monteCarlo"), QString());
        answerNominal(w, true);
        QVERIFY(done.wait(test::kPatience));
        QCOMPARE(w->analysis()->summary().runs, 1 + 4 * 5);
        QCOMPARE(w->analysis()->summary().boards, 4);
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("yield"))->text().startsWith(QStringLiteral("Выход годных: ")));
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("yield"))->text().contains(QStringLiteral("при номинальных")));
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("failures"))->text().contains(QStringLiteral("требование, Период Т")));
        QCOMPARE(w->findChild<QTableWidget *>(QStringLiteral("summary"))->rowCount(), 3);
        QCOMPARE(w->findChildren<QChartView *>().size(), 3);
        // Each histogram's ticks are round: 1, 2 or 5 times a power of ten apart, on its multiples.
        for (QChartView *view : w->findChildren<QChartView *>()) {
            auto *x = qobject_cast<QValueAxis *>(view->chart()->axes(Qt::Horizontal).value(0));
            QVERIFY(x && x->tickType() == QValueAxis::TicksDynamic);
            const double step = x->tickInterval(), power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double mantissa = step / power;
            QVERIFY2(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9,
                     qPrintable(QString::number(step)));
            QVERIFY2(std::abs(x->tickAnchor() / step - std::round(x->tickAnchor() / step)) < 1e-6,
                     qPrintable(QString::number(x->tickAnchor())));
            const int ticks = int((x->max() - x->tickAnchor()) / step) + 1;
            QVERIFY2(ticks >= 2 && ticks <= 6, qPrintable(QString::number(ticks)));
        }
        auto *worst = w->findChild<QTableWidget *>(QStringLiteral("worst"));
        QVERIFY(worst->rowCount() > 0);
        QVERIFY(worst->item(0, 3)->text().contains(QStringLiteral("Rб (RB1)")));
        // The calculator's report gets the analysis: its counts, yield and
        // figures, and the histograms as drawing commands, once they are laid out.
        QVERIFY(QTest::qWaitFor([&] { return !calculator->property("spreadDiagram").toByteArray().isEmpty(); }, test::kPatience));
        const report::Kept reported = report::fromLines(calculator->property("spreadSummary").toStringList());
        QCOMPARE(reported.lines.size(), 2);
        QVERIFY(reported.lines[0].startsWith(QStringLiteral("Монте-Карло, зерно 5")));
        QVERIFY(reported.lines[1].startsWith(QStringLiteral("Выход годных: ")));
        // As tables: the tolerances used, each measure's range against its
        // band, the worst runs with their values, the failures counted.
        QStringList captions;
        for (const report::Table &t : reported.tables)
            captions << t.caption;
        QCOMPARE(captions, QStringList({"Допуски", "Разброс величин", "Худшие прогоны", "Что не выполняется"}));
        QVERIFY(reported.tables[0].rows.contains(QStringList({"Ёмкости конденсаторов", "±10 %"})));
        QCOMPARE(reported.tables[1].rows.size(), 3);
        const QStringList period = reported.tables[1].rows[1];
        QVERIFY2(period[0] == QStringLiteral("Период Т") && period[4].contains(u'…'), qPrintable(period.join(u'|')));
        QVERIFY(!reported.tables[2].rows.isEmpty() && reported.tables[2].rows[0][3].contains(QStringLiteral("Rб (RB1)")));
        QCOMPARE(reported.tables[2].rows[0][0], worst->item(0, 0)->text());
        const auto periodFails = std::find_if(reported.tables[3].rows.begin(), reported.tables[3].rows.end(),
                                              [](const QStringList &row) { return row[0] == QStringLiteral("требование, Период Т"); });
        QVERIFY(periodFails != reported.tables[3].rows.end() && (*periodFails)[1].toInt() > 0);
        QVERIFY(sim::reportedForThisDesign(calculator, "spreadDesign")); // the report says it is of this design
        QPicture histograms;
        const QByteArray data = calculator->property("spreadDiagram").toByteArray();
        histograms.setData(data.constData(), uint(data.size()));
        QVERIFY(histograms.boundingRect().width() > 300);
        const double smallest = test::smallestTextOnPage(data);
        QVERIFY2(smallest >= 7 && smallest < 20, qPrintable(QString::number(smallest)));

        // Exports: the CSV is the analysis's own; the pictures are pictures.
        QTemporaryDir dir;
        QVERIFY(w->saveCsv(dir.filePath(QStringLiteral("runs.csv"))));
        QFile csv(dir.filePath(QStringLiteral("runs.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), w->analysis()->csv());
        QVERIFY(w->savePicture(dir.filePath(QStringLiteral("runs.png"))));
        const QImage png(dir.filePath(QStringLiteral("runs.png")));
        QVERIFY(!png.isNull());
        // Drawn, not grabbed: the window's size and a selected row change nothing.
        w->resize(w->width() - 200, w->height() - 150);
        worst->selectRow(0);
        QVERIFY(test::runPendingEvents());
        QVERIFY(w->savePicture(dir.filePath(QStringLiteral("again.png"))));
        QCOMPARE(QImage(dir.filePath(QStringLiteral("again.png"))), png);
        QVERIFY(w->savePicture(dir.filePath(QStringLiteral("runs.svg"))));
        QFile svg(dir.filePath(QStringLiteral("runs.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly) && svg.readAll().contains("<svg"));

        // A run opened in the simulation window: at its own temperature, its table filled.
        const int run = worst->item(0, 0)->data(Qt::UserRole).toInt();
        w->openRun(run);
        auto *simulation = calculator->findChild<SimulationWindow *>();
        QVERIFY(simulation);
        QVERIFY(QTest::qWaitFor([&] { return !simulation->busy(); }, test::kPatience));
        QCOMPARE(simulation->findChild<QComboBox *>(QStringLiteral("temperature"))->currentData().toDouble(),
                 w->analysis()->temperatureOf(run));
        QVERIFY(!simulation->rows().isEmpty());
        // It says whose values it simulated, wherever it names them: the run's, by the run's name.
        QVERIFY(run > 0);
        const QString runValues = QStringLiteral("прогон %1").arg(worst->item(0, 0)->text());
        QVERIFY(runValues.startsWith(QStringLiteral("прогон № ")));
        const QString model = simulation->findChild<QLabel *>(QStringLiteral("model"))->text();
        QVERIFY2(model.contains(QStringLiteral("Значения элементов: %1.").arg(runValues)), qPrintable(model));
        const QString reportedRun = calculator->property("simulationSummary").toStringList().value(0);
        QVERIFY2(reportedRun.contains(QStringLiteral("значения элементов: %1.").arg(runValues)), qPrintable(reportedRun));

        // A cancel keeps the runs finished; closing the window during a run leaves nothing.
        // The procedure's values pass at nominal: no question. The worst case
        // over the capacitors alone: four combinations, never called a yield,
        // each measure's extremes with the values that give them.
        values->setCurrentIndex(0);
        for (const char *box : {"useTemperature", "useResistors", "useH21e", "useSupply"})
            w->findChild<QCheckBox *>(QString::fromLatin1(box))->setChecked(false);
        QCOMPARE(press(w, "worstCase"), QString());
        QVERIFY(done.wait(test::kPatience));
        QCOMPARE(w->analysis()->summary().combinations, 4);
        const QString verdict = w->findChild<QLabel *>(QStringLiteral("yield"))->text();
        QVERIFY2(verdict == QStringLiteral("В допуске при всех сочетаниях") || verdict.startsWith(QStringLiteral("Не в допуске: ")),
                 qPrintable(verdict));
        QVERIFY(w->findChildren<QChartView *>().isEmpty());
        QVERIFY(w->findChild<QTableWidget *>(QStringLiteral("summary"))->item(0, 6)->text().contains(QStringLiteral("С1 +")));
        for (const char *box : {"useTemperature", "useResistors", "useH21e", "useSupply"})
            w->findChild<QCheckBox *>(QString::fromLatin1(box))->setChecked(true);
        w->findChild<QSpinBox *>(QStringLiteral("runs"))->setValue(200);
        QCOMPARE(press(w, "monteCarlo"), QString());
        QVERIFY(QTest::qWaitFor([&] { return w->analysis()->finishedCount() >= 2; }, test::kPatience));
        press(w, "cancel");
        QVERIFY(done.wait(test::kPatience));
        QVERIFY(w->analysis()->cancelled() && w->analysis()->summary().runs < 201);
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("counts"))->text().contains(QStringLiteral("отменён")));
        QCOMPARE(press(w, "worstCase"), QString());
        QVERIFY(QTest::qWaitFor([&] { return w->analysis()->finishedCount() >= 1; }, test::kPatience));
        w->close();
        QVERIFY(QTest::qWaitFor([&] { return !w->busy(); }, test::kPatience));
        QCOMPARE(runFolders(), before);
    }

    // Closing the calculator during an analysis closes its window and ends
    // every run going (here each a hung ngspice).
    void closingTheCalculatorEndsTheRuns()
    {
        const QStringList before = runFolders();
        test::FakeNgspice fake("exec sleep 1000");
        Program program;
        program.buildRest();
        StepWindow *calculator = test::runScript(program.windows(), test::workedExample(QStringLiteral("astable")));
        QVERIFY(calculator);
        calculator->show();
        calculator->findChild<QAction *>(QStringLiteral("actionSpread"))->trigger();
        auto *w = calculator->findChild<SpreadWindow *>();
        QVERIFY(w && w->isVisible());
        QCOMPARE(press(w, "monteCarlo"), QString());
        QList<qint64> pids;
        QVERIFY(QTest::qWaitFor(
            [&] {
                pids.clear();
                for (const Runner *r : w->analysis()->findChildren<Runner *>())
                    if (r->processId() > 0)
                        pids << r->processId();
                return !pids.isEmpty();
            },
            test::kPatience));
        calculator->close();
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(pids.begin(), pids.end(), test::processGone); }, test::kPatience));
        QVERIFY(!w->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !w->busy() && runFolders() == before; }, test::kPatience));
    }

    // When ngspice gives no run its traces there is no yield to show: the
    // window and the calculator's report say the runs failed and why, and the
    // table lists every failed run once.
    void everyRunFailed()
    {
        Program program;
        program.buildRest();
        StepWindow *calculator = test::runScript(program.windows(), test::workedExample(QStringLiteral("astable")));
        QVERIFY(calculator);
        test::FakeNgspice fake("echo 'Error: this ngspice is broken' >&2\nexit 1");
        calculator->findChild<QAction *>(QStringLiteral("actionSpread"))->trigger();
        auto *w = calculator->findChild<SpreadWindow *>();
        QVERIFY(w);
        w->findChild<QSpinBox *>(QStringLiteral("runs"))->setValue(6);
        QSignalSpy done(w, &SpreadWindow::finished);
        QCOMPARE(press(w, "monteCarlo"), QString());
        QVERIFY(answerNominal(w, true).contains(QStringLiteral("this ngspice is broken")));
        QVERIFY(done.wait(120'000));
        const QString yield = w->findChild<QLabel *>(QStringLiteral("yield"))->text();
        QCOMPARE(yield, QStringLiteral("Проверить нечего: ни один прогон не удалось промоделировать"));
        const QString counts = w->findChild<QLabel *>(QStringLiteral("counts"))->text();
        QVERIFY2(counts.contains(QStringLiteral("31 из 31 прогона закончен, 31 не удался. Номинальный прогон в выход годных не входит. "
                                                "Прогоны не удались: ngspice сообщил об ошибке (код завершения 1). "
                                                "Error: this ngspice is broken")),
                 qPrintable(counts));
        QVERIFY(w->findChildren<QChartView *>().isEmpty());
        auto *worst = w->findChild<QTableWidget *>(QStringLiteral("worst"));
        QSet<int> listed;
        for (int row = 0; row < worst->rowCount(); ++row)
            listed << worst->item(row, 0)->data(Qt::UserRole).toInt();
        QCOMPARE(worst->rowCount(), 31);
        QCOMPARE(listed.size(), 31);
        QVERIFY(QTest::qWaitFor([&] { return !calculator->property("spreadSummary").toStringList().isEmpty(); }, test::kPatience));
        const QStringList reported = calculator->property("spreadSummary").toStringList();
        QCOMPARE(reported.value(0), counts);
        QCOMPARE(reported.value(1), yield);
        QVERIFY(calculator->property("spreadDiagram").toByteArray().isEmpty());
    }
};

QTEST_MAIN(SpreadWindowTest)
#include "spread_window_test.moc"
