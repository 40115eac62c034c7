// "Проверка → Моделирование схемы…" of the calculator windows: the menu, designs
// that are not complete, the simulation window's table, temperatures and
// exports, and every run that ends early leaving no ngspice process behind.
#include "tests/gui/testutil.h"

#include "app/document.h"
#include "app/partslist.h"
#include "app/windows.h"
#include "core/keptresults.h"
#include "calculators/unit2.h"
#include "app/simmenu.h"
#include "simulation/window.h"
#include "tests/fake_ngspice.h"
#include "ui/ink.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QChartView>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QScreen>
#include <QXmlStreamReader>
#include <QMenuBar>
#include <QPainter>
#include <QPicture>
#include <QTableWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <functional>
#include <optional>

using namespace korvant;
using namespace korvant::sim;

using korvant::test::FakeNgspice;
using korvant::test::processGone;

namespace {

View *makeView(QWidget *calculator)
{
    return new SimulationWindow(calculator);
}

// The astable worked example typed and stepped through.
void fillAstable(StepWindow *w)
{
    const std::pair<const char *, const char *> boxes[] = {
        {"Edit1", "10"}, {"Edit2", "10"}, {"Edit5", "50"}, {"Edit6", "10000"}, {"Edit7", "40"}, {"Edit8", "12"},
        {"Edit9", "2"}, {"Edit10", "1"}, {"Edit14", "100"}, {"Edit15", "1000"}, {"Edit12", "50"}, {"Edit11", "1"},
        {"Edit16", "24000"}, {"Edit13", "10"}};
    for (const auto &[box, text] : boxes)
        w->controls().edit(box)->setText(QString::fromUtf8(text));
    for (const char *b : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button9"})
        QCOMPARE(test::clickAnswering(w->controls().button(b)), QString());
}

// F5: returns the error box's text, or empty when none opened.
QString simulate(StepWindow *w)
{
    QAction *action = w->findChild<QAction *>(QStringLiteral("actionSimulate"));
    if (!action)
        return QStringLiteral("<no action>");
    const auto box = scenario::runAnswering([action] { action->trigger(); });
    return box ? box->text : QString();
}

// Runs an action and answers every message box it opens: the button named
// `press` where there is one, else OK (or closing the box). Returns the boxes' texts.
QStringList answerAll(const std::function<void()> &action, const QString &press)
{
    QStringList seen;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        seen << box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == press) {
                b->click();
                return;
            }
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    watcher.start();
    action();
    watcher.stop();
    return seen;
}

SimulationWindow *simulationOf(StepWindow *w)
{
    return w->findChild<SimulationWindow *>(QStringLiteral("SimulationWindow"));
}

bool waitDone(SimulationWindow *sim)
{
    return QTest::qWaitFor([sim] { return !sim->busy(); }, test::kPatience);
}

// A stand-in for ngspice that writes `rows` rows of traces for the vectors of
// the astable filled in `w`, 1 ns apart: every trace a square wave of 0 and
// 10 V, 1 µs each, and in the first a single point of 20 V at row `spike`.
QByteArray tracesScript(StepWindow *w, int rows, int spike)
{
    const Deck deck = buildDeck(*circuitFor(u"Form2"), *extractFrom(w, *circuitFor(u"Form2")).design, 20);
    return QStringLiteral("awk 'BEGIN { print \"time %1\"; for (i = 0; i < %2; i++) { v = int(i / 1000) % 2 ? 10 : 0; "
                          "printf \"%.9e\", i * 1e-9; for (j = 0; j < %3; j++) printf \" %g\", j == 0 && i == %4 ? 20 : v; "
                          "printf \"\\n\" } }' > %5")
        .arg(deck.vectors.join(u' '))
        .arg(rows)
        .arg(deck.vectors.size())
        .arg(spike)
        .arg(deck.file)
        .toUtf8();
}

QLineSeries *seriesOf(QChartView *view)
{
    return static_cast<QLineSeries *>(view->chart()->series().value(0));
}

// Whether every trace holds no more points than its plot has pixel columns can
// draw (four a column), and reaches both edges of the span shown; else why not.
QString drawnAtThePlotsWidth(SimulationWindow *sim)
{
    const auto [from, to] = sim->shownSpan();
    for (QChartView *view : sim->traceViews()) {
        const QList<QPointF> points = seriesOf(view)->points();
        const qsizetype columns = qsizetype(std::ceil(view->chart()->plotArea().width() * sim->devicePixelRatioF()));
        if (points.isEmpty() || points.size() > 4 * columns + 2)
            return QStringLiteral("%1 points for %2 pixel columns").arg(points.size()).arg(columns);
        if (points.first().x() > from || points.last().x() < to)
            return QStringLiteral("points from %1 to %2 µs, the span shown from %3 to %4")
                .arg(points.first().x()).arg(points.last().x()).arg(from).arg(to);
    }
    return {};
}

} // namespace

class SimulationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initApplication();
        setViewFactory(&makeView);
    }

    void menuFollowsTheFileMenu_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("astable") << "Form2";
        QTest::newRow("controlled bias") << "Form4";
        QTest::newRow("monostable") << "Form5";
        QTest::newRow("emitter follower") << "Form6";
    }

    void menuFollowsTheFileMenu()
    {
        QFETCH(QString, form);
        Program program;
        auto *w = static_cast<StepWindow *>(program.windows().find(form));
        const QList<QAction *> menus = w->menuBar()->actions();
        QVERIFY(menus.size() >= 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Файл"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Проверка"));
        QAction *simulate = w->findChild<QAction *>(QStringLiteral("actionSimulate"));
        QVERIFY(simulate);
        QCOMPARE(simulate->text(), QStringLiteral("&Моделирование схемы…"));
        QCOMPARE(simulate->shortcut(), QKeySequence(Qt::Key_F5));
    }

    void incompleteDesignOpensNothing()
    {
        Program program;
        TForm2 *w = program.windows().Form2;
        QCOMPARE(simulate(w),
                 QStringLiteral("Схему пока нельзя моделировать. Выполните шаги 1, 2, 4, 5, 6 и 7. Заполните поля "
                                "«Коэффициент передачи тока (минимальное значение)», «Обратный ток коллектора» и "
                                "«Граничная частота»."));
        QVERIFY(!simulationOf(w));
    }

    void workedExampleTemperaturesAndExports()
    {
        if (Runner::program().isEmpty())
            QSKIP("ngspice is not installed");
        Program program;
        TForm2 *w = program.windows().Form2;
        w->show();
        fillAstable(w);
        QCOMPARE(simulate(w), QString());
        SimulationWindow *sim = simulationOf(w);
        QVERIFY(sim && sim->isVisible());
        QVERIFY(waitDone(sim));
        QCOMPARE(sim->failure(), QString());
        const auto *table = sim->findChild<QTableWidget *>(QStringLiteral("results"));
        // Eight rows of the circuit (requirements, estimates, states), five of the transistors' limits.
        QCOMPARE(table->rowCount(), 13);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Длительность импульса tи1"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("10 мкс ±15 %"));
        // Each row's verdict and why in words, its kind and how it is measured in the name's tooltip.
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("выполнено"));
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("в допуске"));
        QVERIFY(table->item(0, 0)->toolTip().startsWith(QStringLiteral("требование; ")));
        QCOMPARE(table->item(3, 4)->text(), QStringLiteral("для сведения")); // tф, an estimate
        QVERIFY(table->item(3, 5)->text().endsWith(QStringLiteral("оценки")));
        QCOMPARE(sim->windowTitle(), QStringLiteral("Моделирование — Автоколебательный мультивибратор"));
        const auto *model = sim->findChild<QLabel *>(QStringLiteral("model"));
        QVERIFY(model->text().contains(QStringLiteral("BF = 50 (h21э)")));
        QVERIFY(model->text().endsWith(QStringLiteral("Температура 20 °C.")));

        // The typed maximum ambient temperature is the second choice.
        auto *temperature = sim->findChild<QComboBox *>(QStringLiteral("temperature"));
        QCOMPARE(temperature->count(), 2);
        QCOMPARE(temperature->itemText(1), QStringLiteral("40 °C (tокр)"));
        temperature->setCurrentIndex(1);
        emit temperature->activated(1);
        QVERIFY(sim->busy());
        QVERIFY(waitDone(sim));
        QCOMPARE(sim->failure(), QString());
        QVERIFY(model->text().endsWith(QStringLiteral("Температура 40 °C.")));
        // The calculator's report gets the run: its verdict at 40 °C, and the
        // picture of the export as drawing commands, the words of its traces in it.
        QVERIFY(w->property("simulationSummary").toStringList().value(0).contains(QStringLiteral("Температура 40 °C")));
        QPicture diagram;
        const QByteArray data = w->property("simulationDiagram").toByteArray();
        diagram.setData(data.constData(), uint(data.size()));
        QVERIFY(diagram.boundingRect().width() > 500 && diagram.boundingRect().height() > 400);
        // The report says whether the run is of the design as it is: a part's
        // value changed makes it an earlier design's, and changed back this one's.
        const auto warned = [w] {
            const report::Report r = reportOf(*w);
            return std::pair(r.simulation.value(0).startsWith(QStringLiteral("Внимание")),
                             r.figures.value(0).lines.value(0).startsWith(QStringLiteral("Внимание")));
        };
        QCOMPARE(warned(), std::pair(false, false));
        QCOMPARE(partslist::setValue(w, QStringLiteral("С1"), QStringLiteral("620 пФ")), QString());
        QCOMPARE(warned(), std::pair(true, true));
        QCOMPARE(partslist::setValue(w, QStringLiteral("С1"), QString()), QString());
        QCOMPARE(warned(), std::pair(false, false));

        // Without a design file the exports are named after the circuit and the temperature.
        QCOMPARE(QFileInfo(sim->suggestedName(QStringLiteral(".png"))).fileName(), QStringLiteral("astable-40C.png"));

        QTemporaryDir dir;
        QVERIFY(sim->saveNetlist(dir.filePath(QStringLiteral("a.cir"))));
        QFile cir(dir.filePath(QStringLiteral("a.cir")));
        QVERIFY(cir.open(QIODevice::ReadOnly));
        const QByteArray netlist = cir.readAll();
        QVERIFY(netlist.startsWith("* Korvant: astable multivibrator\n"));
        QVERIFY(netlist.contains("\n.temp 40\n"));
        // The circuit is plain SPICE; a control block of ngspice's runs it and prints the table's figures.
        QVERIFY(netlist.indexOf("\n.tran ") < netlist.indexOf("\n.control\nrun\n"));
        QVERIFY(netlist.endsWith("quit\n.endc\n.end\n"));

        QVERIFY(sim->saveCsv(dir.filePath(QStringLiteral("a.csv"))));
        QFile csv(dir.filePath(QStringLiteral("a.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines[0], QByteArray("t (s),uк1 (V),uк2 (V),uб1 (V),uб2 (V)"));
        QVERIFY(lines.size() > 1000);
        QCOMPARE(lines[1].count(','), 4);

        QVERIFY(sim->savePicture(dir.filePath(QStringLiteral("a.png"))));
        QVERIFY(!QImage(dir.filePath(QStringLiteral("a.png"))).isNull());
        QVERIFY(sim->savePicture(dir.filePath(QStringLiteral("a.svg"))));
        QFile svg(dir.filePath(QStringLiteral("a.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QString drawing = QString::fromUtf8(svg.readAll());
        QVERIFY(drawing.contains(QStringLiteral("<svg")));
        // Its words whole, each one text element: the trace's name, the time's unit,
        // the title, the design's line, the table.
        for (const QString &words : {QStringLiteral("uк1, В"), QStringLiteral("t, мкс"),
                                     QStringLiteral("Моделирование — Автоколебательный мультивибратор"),
                                     QStringLiteral("Проект: не сохранён в файл.   Температура 40 °C."),
                                     QStringLiteral("Длительность импульса tи1"), QStringLiteral("10 мкс ±15 %")})
            QVERIFY2(drawing.contains(u'>' + words.toHtmlEscaped() + QStringLiteral("</text>")), qPrintable(words));
        QVERIFY(!drawing.contains(QStringLiteral(">u</text>")));

        // A file that cannot be written: the error box, and nothing left behind.
        const QString bad = dir.filePath(QStringLiteral("missing/a.cir"));
        std::optional<bool> saved;
        const auto box = scenario::runAnswering([&] { saved = sim->saveNetlist(bad); });
        QVERIFY(saved.has_value() && !*saved);
        QVERIFY(box && box->text.startsWith(QStringLiteral("Не удалось сохранить файл «")));
        QVERIFY(!QFile::exists(bad));

        // Every export on a full disk (room for 100 bytes per file), and onto
        // a FIFO: refused in a box, the old file as it was, nothing left beside it.
        const std::pair<const char *, bool (SimulationWindow::*)(const QString &)> exports[] = {
            {"full.cir", &SimulationWindow::saveNetlist}, {"full.csv", &SimulationWindow::saveCsv},
            {"full.png", &SimulationWindow::savePicture}, {"full.svg", &SimulationWindow::savePicture}};
        QDir full(dir.filePath(QStringLiteral("full")));
        QVERIFY(full.mkpath(QStringLiteral(".")));
        for (const auto &[name, save] : exports) {
            const QString file = full.filePath(QString::fromLatin1(name));
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
            old.close();
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            rlimit small = limit;
            small.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &small);
            std::optional<bool> written;
            const auto refused = scenario::runAnswering([&] { written = (sim->*save)(file); });
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, handler);
            QVERIFY2(written.has_value() && !*written, name);
            QVERIFY2(refused && refused->text.contains(QStringLiteral("файл не записан, прежний файл не изменён")),
                     name);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
            old.close();

            const QString fifo = full.filePath(QStringLiteral("fifo"));
            QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
            const auto special = scenario::runAnswering([&] { written = (sim->*save)(fifo); });
            QVERIFY2(!*written && special && special->text.contains(QStringLiteral("не обычный файл")), name);
            QVERIFY(QFile::remove(fifo));
        }
        QCOMPARE(full.entryList(QDir::Files | QDir::System | QDir::Hidden).size(), std::ssize(exports));

        // F5 on a design changed after its steps asks first; "Отмена" runs nothing.
        w->controls().edit("Edit12")->setText(QStringLiteral("abc"));
        const QString asked = simulate(w);
        QVERIFY2(asked.startsWith(QStringLiteral("Результаты некоторых шагов устарели и не следуют из введённых данных:\n"
                                                 "шаг 5: изменено «Коэффициент передачи тока (минимальное значение)» "
                                                 "после шага 5\n")),
                 qPrintable(asked));
        QVERIFY(!sim->busy());
        // "Пересчитать и моделировать": a step that fails stops it with its error box.
        QAction *action = w->findChild<QAction *>(QStringLiteral("actionSimulate"));
        QStringList seen = answerAll([action] { action->trigger(); }, QStringLiteral("Пересчитать и моделировать"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1], QStringLiteral("'abc' is not a valid floating point value."));
        QVERIFY(!sim->busy());
        // With a number it recalculates, names the choice to check, and simulates
        // the new design in the same window.
        w->controls().edit("Edit12")->setText(QStringLiteral("100"));
        seen = answerAll([action] { action->trigger(); }, QStringLiteral("Пересчитать и моделировать"));
        QCOMPARE(seen.size(), 2);
        QVERIFY2(seen[1].contains(QStringLiteral("проверьте «Примем Rб»")), qPrintable(seen[1]));
        QVERIFY(w->procedure().outOfDate().isEmpty());
        QCOMPARE(w->findChildren<SimulationWindow *>().size(), 1);
        QVERIFY(waitDone(sim));
        QVERIFY(model->text().contains(QStringLiteral("BF = 100 (h21э)")));
    }

    // A design saved after its simulation and its spread analysis reopens with
    // them: the same report, character for character, and the parts list rated
    // as before; a value changed afterwards makes them an earlier design's.
    // The values simulated are named as they were: own values by their parts.
    void reopenedDesignKeepsItsResults()
    {
        if (Runner::program().isEmpty())
            QSKIP("ngspice is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("мультивибратор.korvant"));
        const QDate day(2026, 12, 18); // the report's date, whatever the clock says
        QString report, rated;
        QList<QByteArray> pictures;
        {
            Program program;
            TForm2 *w = program.windows().Form2;
            w->show();
            fillAstable(w);
            QVERIFY(Document::of(w)->saveAs(file));
            QCOMPARE(partslist::setValue(w, QStringLiteral("С1"), QStringLiteral("620 пФ")), QString());
            QCOMPARE(simulate(w), QString());
            SimulationWindow *sim = simulationOf(w);
            QVERIFY(waitDone(sim));
            QCOMPARE(sim->failure(), QString());
            const QString own = QStringLiteral("свои значения: С1; остальные стандартные (E24, E12)");
            const QString model = sim->findChild<QLabel *>(QStringLiteral("model"))->text();
            QVERIFY2(model.contains(QStringLiteral("Значения элементов: %1.").arg(own)), qPrintable(model));
            const std::optional<kept::Simulation> simulated = kept::simulationOf(w);
            QVERIFY(simulated && simulated->values == own);
            QVERIFY(simulated->lines.value(0).contains(QStringLiteral("значения элементов: %1.").arg(own)));
            QVERIFY(!simulated->diagram.isEmpty() && !simulated->stresses.isEmpty());
            // The parts list rates resistors by their mean dissipation: every element with a largest voltage has an rms one.
            QCOMPARE(simulated->rms.keys(), simulated->stresses.keys());
            QVERIFY(std::abs(simulated->made.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
            // The window now differs from its file: the title says so.
            QTRY_VERIFY_WITH_TIMEOUT(w->isWindowModified(), test::kPatience);
            // An analysis's results, as the analysis window reports them.
            QPicture histograms;
            QPainter painter(&histograms);
            painter.drawText(QRect(0, 0, 400, 200), Qt::AlignCenter, QStringLiteral("Гистограмма"));
            painter.end();
            kept::setSpread(w, kept::Spread{simulated->design, kept::now(), own,
                                            {QStringLiteral("Монте-Карло, зерно 3: 10 прогонов."), QStringLiteral("Выход годных: 90 %")},
                                            QByteArray(histograms.data(), histograms.size())});
            QVERIFY(Document::of(w)->saveAs(file));
            QVERIFY(!w->isWindowModified());
            report = report::toPlainText(reportOf(*w, day));
            for (const report::Report::Figure &f : reportOf(*w, day).figures)
                pictures << f.picture;
            QCOMPARE(pictures.size(), 2); // the timing diagram and the histograms
            QVERIFY(report.contains(QStringLiteral("\nМоделирование\n")));
            // The simulation as a table; the diagram named as page 1 names the
            // design, drawn for the page: no word under 7 pt on paper.
            const report::Table table = reportOf(*w, day).simulationTable;
            QCOMPARE(table.heading, QStringList({"Величина", "Требуется", "Получено", "Отношение", "Итог"}));
            QCOMPARE(table.rows.size(), sim->rows().size());
            QVERIFY(!report.contains(QStringLiteral("— —")));
            QVERIFY2(report.contains(QStringLiteral("\nВременные диаграммы моделирования\nПроект: мультивибратор.korvant.\n")),
                     qPrintable(report));
            const double smallest = test::smallestTextOnPage(simulated->diagram);
            QVERIFY2(smallest >= 7 && smallest < 20, qPrintable(QString::number(smallest)));
            QVERIFY(report.contains(QStringLiteral("\nРазброс параметров\nМонте-Карло, зерно 3")));
            QVERIFY(!report.contains(QStringLiteral("Внимание")));
            const partslist::Listing listing = partslist::listOf(w);
            QVERIFY(listing.list && listing.list->simulated);
            QCOMPARE(listing.ratings, QStringLiteral("по последнему моделированию (мощность — средняя за период)"));
            rated = sim::parts::asText(*listing.list);
        }

        Program program;
        StepWindow *w = nullptr;
        const auto boxes = scenario::runAnswering([&] { w = Document::of(program.windows().Form2)->open(file, false); });
        QVERIFY2(!boxes, qPrintable(boxes ? boxes->text : QString()));
        QCOMPARE(w, program.windows().Form2);
        QCOMPARE(report::toPlainText(reportOf(*w, day)), report);
        QList<QByteArray> reopened;
        for (const report::Report::Figure &f : reportOf(*w, day).figures)
            reopened << f.picture;
        QCOMPARE(reopened, pictures);
        QVERIFY(partslist::listOf(w).list->simulated);
        QCOMPARE(sim::parts::asText(*partslist::listOf(w).list), rated);
        QVERIFY(!Document::of(w)->isModified());

        // A value changed since: both results are said to be of an earlier design, and the list is rated from the supply.
        QCOMPARE(partslist::setValue(w, QStringLiteral("С1"), QStringLiteral("680 пФ")), QString());
        const QString changed = report::toPlainText(reportOf(*w, day));
        QVERIFY(changed.contains(QStringLiteral("\nМоделирование\nВнимание: моделирование выполнено до последних изменений "
                                                "схемы, к ней не относится; повторите его.\n")));
        QVERIFY(changed.contains(QStringLiteral("\nРазброс параметров\nВнимание: анализ разброса выполнен до последних "
                                                "изменений схемы")));
        QVERIFY(!partslist::listOf(w).list->simulated);
        QCOMPARE(partslist::listOf(w).ratings, QStringLiteral("по напряжению питания (моделирование выполнено до последних "
                                                              "изменений схемы, повторите его)"));
        // A file without results, opened, leaves none of another design's behind.
        designfile::Design bare = designOf(*w);
        bare.simulation.reset();
        bare.spread.reset();
        const QString plain = dir.filePath(QStringLiteral("без результатов.korvant"));
        QCOMPARE(designfile::writeFile(plain, bare), QString());
        QCOMPARE(Document::of(w)->open(plain, false), w);
        QVERIFY(!kept::simulationOf(w) && !kept::spreadOf(w));
        QCOMPARE(partslist::listOf(w).ratings, QStringLiteral("по напряжению питания (схема ещё не моделировалась)"));
        QVERIFY(!report::toPlainText(reportOf(*w, day)).contains(QStringLiteral("\nМоделирование\n")));
    }

    // "Запустить" and F5 in the window read the calculator's design again (a
    // design that cannot be simulated is said so as F5 in the calculator says
    // it); Esc closes the window; the exports are named after the design file.
    void runsAgainFromTheWindow()
    {
        if (Runner::program().isEmpty())
            QSKIP("ngspice is not installed");
        Program program;
        TForm2 *w = program.windows().Form2;
        w->show();
        fillAstable(w);
        QTemporaryDir dir;
        QVERIFY(Document::of(w)->saveAs(dir.filePath(QStringLiteral("мой проект.korvant"))));
        QCOMPARE(simulate(w), QString());
        SimulationWindow *sim = simulationOf(w);
        QVERIFY(waitDone(sim));
        QCOMPARE(sim->suggestedName(QStringLiteral(".cir")), dir.filePath(QStringLiteral("мой проект.cir")));
        const auto *model = sim->findChild<QLabel *>(QStringLiteral("model"));

        w->controls().edit("Edit12")->setText(QStringLiteral("100"));
        scenario::runAnswering([w] { w->recalculate(); }); // it names the choice to check
        sim->findChild<QPushButton *>(QStringLiteral("run"))->click();
        QVERIFY(sim->busy());
        QVERIFY(waitDone(sim));
        QVERIFY(model->text().contains(QStringLiteral("BF = 100 (h21э)")));

        sim->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sim, test::kPatience));
        w->controls().edit("Edit12")->setText(QStringLiteral("abc"));
        // Run again on a design out of date: the calculator asks first; cancelled, nothing runs.
        const auto box = scenario::runAnswering([sim] { QTest::keyClick(sim, Qt::Key_F5); });
        QVERIFY(box && box->text.startsWith(QStringLiteral("Результаты некоторых шагов устарели")));
        QVERIFY(!sim->busy()); // the last run's results stay
        QCOMPARE(sim->rows().size(), 13);
        w->controls().edit("Edit12")->setText(QStringLiteral("70"));
        scenario::runAnswering([w] { w->recalculate(); });
        sim->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sim, test::kPatience));
        QTest::keyClick(sim, Qt::Key_F5);
        QVERIFY(sim->busy());
        QVERIFY(waitDone(sim));
        QVERIFY(model->text().contains(QStringLiteral("BF = 70 (h21э)")));

        QTest::keyClick(sim, Qt::Key_Escape);
        QVERIFY(!sim->isVisible());
        QVERIFY(w->isVisible());

        // A window no calculator asks runs the design it holds.
        SimulationWindow alone(nullptr);
        const Extraction e = extractFrom(w, *circuitFor(u"Form2"));
        QVERIFY(e.design);
        alone.simulate(*circuitFor(u"Form2"), *e.design, w->caption());
        QVERIFY(waitDone(&alone));
        alone.findChild<QPushButton *>(QStringLiteral("run"))->click();
        QVERIFY(alone.busy());
        QVERIFY(waitDone(&alone));
        QCOMPARE(alone.failure(), QString());
    }

    // A run of 200 000 rows: the series get the points the plots can show, made
    // again from the whole run for each span and width; the window closed, none.
    void tracesDrawnAtThePlotsWidth()
    {
        Program program;
        TForm2 *w = program.windows().Form2;
        w->show();
        fillAstable(w);
        FakeNgspice fake(tracesScript(w, 200'000, 123'457));
        QCOMPARE(simulate(w), QString());
        SimulationWindow *sim = simulationOf(w);
        QVERIFY(waitDone(sim));
        QVERIFY2(!sim->failure().startsWith(QStringLiteral("Результаты ngspice не прочитаны")), qPrintable(sim->failure()));
        QCOMPARE(drawnAtThePlotsWidth(sim), QString());
        // A single point in 200 000 is still drawn.
        const auto highest = [sim] {
            const QList<QPointF> points = seriesOf(sim->traceViews().first())->points();
            return std::ranges::max(points, {}, &QPointF::y).y();
        };
        QCOMPARE(highest(), 20.0);

        // Zoomed in to 100 ns: every point there, from the whole run.
        sim->zoomTo(50.0, 50.1);
        QCOMPARE(drawnAtThePlotsWidth(sim), QString());
        const QList<QPointF> zoomed = seriesOf(sim->traceViews().first())->points();
        QVERIFY2(std::ranges::count_if(zoomed, [](QPointF p) { return p.x() >= 50.0 && p.x() <= 50.1; }) >= 99,
                 qPrintable(QString::number(zoomed.size())));
        sim->zoomTo(123.0, 124.0);
        QCOMPARE(highest(), 20.0);
        sim->showWholeRun();
        QCOMPARE(drawnAtThePlotsWidth(sim), QString());

        // Narrower, fewer points.
        const qsizetype wide = seriesOf(sim->traceViews().first())->count();
        sim->resize(sim->minimumSizeHint().width(), sim->height());
        QTRY_VERIFY_WITH_TIMEOUT(seriesOf(sim->traceViews().first())->count() < wide, 20000);
        QCOMPARE(drawnAtThePlotsWidth(sim), QString());

        sim->close();
        for (QChartView *view : sim->traceViews())
            QCOMPARE(seriesOf(view)->count(), 0);
    }

    // Whatever ngspice prints, the window quotes it cut to lines a screen
    // shows, its long words breakable: it stays within the screen, and the
    // run ends as any other.
    void simulatorsWordsStayWithinTheScreen_data()
    {
        QTest::addColumn<QByteArray>("script");
        const QByteArray megabytes = "head -c 2000000 /dev/zero | tr '\\0' ";
        QTest::newRow("2 MB line on standard output")
            << "printf 'Error: '; " + megabytes + "'x'; echo ' Error: bad'; exit 1";
        QTest::newRow("2 MB line on standard error") << "{ printf 'Error: '; " + megabytes + "'x'; } >&2; exit 1";
        QTest::newRow("2 MB of Cyrillic, carriage returns only")
            << "{ printf 'Error: '; " + megabytes + "'\\320' | sed 's/\\xd0/\\xd0\\xb6/g'; printf '\\r'; } >&2; exit 1";
        QTest::newRow("many error lines") << QByteArray("seq -f 'Error %g: bad' 5000 >&2; exit 1");
        QTest::newRow("2 MB header in the traces")
            << "{ printf 'time '; " + megabytes + "'x'; printf '\\n0 1\\n1 2\\n'; } > traces.txt";
    }

    void simulatorsWordsStayWithinTheScreen()
    {
        QFETCH(QByteArray, script);
        FakeNgspice fake(script);
        Program program;
        TForm2 *w = program.windows().Form2;
        w->show();
        fillAstable(w);
        QCOMPARE(simulate(w), QString());
        SimulationWindow *sim = simulationOf(w);
        QVERIFY(waitDone(sim));
        // The window, and each label quoting ngspice, no wider than the screen.
        const int screen = sim->screen()->availableGeometry().width();
        QVERIFY2(sim->frameGeometry().width() <= screen && sim->minimumSizeHint().width() <= screen,
                 qPrintable(QStringLiteral("%1 (at least %2) wide on a screen %3 wide")
                                .arg(sim->frameGeometry().width()).arg(sim->minimumSizeHint().width()).arg(screen)));
        for (const char *name : {"status", "verdict"}) {
            const int least = sim->findChild<QLabel *>(QString::fromLatin1(name))->minimumSizeHint().width();
            QVERIFY2(least <= screen, qPrintable(QStringLiteral("%1 at least %2 wide").arg(QLatin1StringView(name)).arg(least)));
        }
        QVERIFY(!sim->failure().isEmpty());
        QVERIFY(sim->failure().size() < 300);
        // Each line cut, no word longer than a label can wrap.
        static const QRegularExpression longWord(QStringLiteral("[^\\s\\x{200B}]{41}"));
        for (const char *name : {"status", "verdict"}) {
            const QString text = sim->findChild<QLabel *>(QString::fromLatin1(name))->text();
            const QStringList lines = QString(text).remove(QChar(0x200B)).split(u'\n');
            QVERIFY2(lines.size() <= 13, name);
            for (const QString &line : lines)
                QVERIFY2(line.size() <= 240, qPrintable(QStringLiteral("%1: %2").arg(QLatin1StringView(name), line.left(300))));
            QVERIFY2(!longWord.match(text).hasMatch(), name);
        }
        // The report's lines as well.
        for (const QString &line : w->property("simulationSummary").toStringList())
            QVERIFY2(line.size() < 400, qPrintable(line.left(400)));
        // The log: lines cut, as plain text.
        QString log;
        if (auto *button = sim->findChild<QPushButton *>(QStringLiteral("log")); button && button->isEnabled()) {
            QTimer::singleShot(0, sim, [&log] {
                if (QWidget *dialog = QApplication::activeModalWidget()) {
                    if (auto *text = dialog->findChild<QPlainTextEdit *>())
                        log = text->toPlainText();
                    dialog->close();
                }
            });
            button->click();
            for (const QString &line : log.split(u'\n'))
                QVERIFY2(line.size() <= 501, qPrintable(line.left(600)));
            QVERIFY(!log.isEmpty() && log.size() < 2'000'000);
        }
    }

    // The picture as SVG is XML however the design and its file are named.
    void svgReadsAsXmlWhateverTheNames()
    {
        Program program;
        TForm2 *w = program.windows().Form2;
        fillAstable(w);
        FakeNgspice fake(tracesScript(w, 20'000, -1));
        const Extraction e = extractFrom(w, *circuitFor(u"Form2"));
        QVERIFY(e.design);
        const QString name = QStringLiteral("a\x01" "b\x1b") + QChar(0xFFFE) + QStringLiteral("<c&d") + QChar(0xD800) + u'e';
        SimulationWindow sim(nullptr);
        sim.setDesignFile(QDir::temp().filePath(name + QStringLiteral(".korvant")));
        sim.simulate(*circuitFor(u"Form2"), *e.design, name);
        sim.show();
        QVERIFY(waitDone(&sim));
        QTemporaryDir dir;
        QVERIFY(sim.savePicture(dir.filePath(QStringLiteral("a.svg"))));
        QFile file(dir.filePath(QStringLiteral("a.svg")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                (xml.name() == QLatin1StringView("text") || xml.name() == QLatin1StringView("title")))
                texts << xml.readElementText();
        QVERIFY2(!xml.hasError(), qPrintable(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString())));
        // What XML cannot hold is shown as U+FFFD, the rest as it is.
        const QString shown = QStringLiteral("a\uFFFDb\uFFFD\uFFFD<c&d\uFFFDe");
        QVERIFY2(texts.contains(QStringLiteral("Моделирование — ") + shown), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("Проект: %1.korvant.   Температура 20 °C.").arg(shown)), qPrintable(texts.join(u'|')));
    }

    // A run that ends early: the window says why; no process is left.
    void endsEarly_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        // What the user asked for reads as such, not as a fault with a log to read.
        QTest::newRow("window closed") << QByteArray("echo 'ngspice talks'; exec sleep 30") << "close"
                                       << "Моделирование отменено.";
        QTest::newRow("cancelled") << QByteArray("echo 'ngspice talks'; exec sleep 30") << "cancel"
                                   << "Моделирование отменено.";
        // The calculator closed: its simulation window closes, its run ends.
        QTest::newRow("calculator closed") << QByteArray("echo 'ngspice talks'; exec sleep 30") << "close calculator"
                                           << "Моделирование отменено.";
        QTest::newRow("program ended") << QByteArray("exec sleep 30") << "destroy" << QString();
        QTest::newRow("ngspice fails") << QByteArray("echo 'Error on line 2: bad value' >&2; exit 1") << "wait"
                                       << "ngspice сообщил об ошибке (код завершения 1).\nError on line 2: bad "
                                          "value\nПодробности — в журнале ngspice.";
        QTest::newRow("ngspice's words look like markup")
            << QByteArray("echo '<img src=\"/dev/zero\"> Error: <b>bad</b> &lt;' >&2; exit 1") << "wait"
            << "ngspice сообщил об ошибке (код завершения 1).\n<img src=\"/dev/zero\"> Error: <b>bad</b> &lt;\n"
               "Подробности — в журнале ngspice.";
        QTest::newRow("ngspice missing") << QByteArray("-") << "wait"
                                         << "Программа моделирования ngspice не найдена. Установите пакет ngspice "
                                            "(sudo apt install ngspice) и повторите моделирование.";
    }

    void endsEarly()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, how);
        QFETCH(QString, status);
        const QByteArray path = qgetenv("PATH");
        std::optional<FakeNgspice> fake;
        if (script == "-")
            qputenv("PATH", "/nonexistent");
        else
            fake.emplace(script);
        auto program = std::make_unique<Program>();
        TForm2 *w = program->windows().Form2;
        w->show();
        fillAstable(w);
        QCOMPARE(simulate(w), QString());
        SimulationWindow *sim = simulationOf(w);
        QVERIFY(sim);
        qint64 pid = 0;
        if (how != u"wait") {
            QVERIFY(QTest::qWaitFor([&] { return (pid = sim->runner()->processId()) > 0; }, test::kPatience));
            QVERIFY(sim->busy());
        }
        if (how == u"close")
            sim->close();
        else if (how == u"close calculator")
            w->close();
        else if (how == u"cancel")
            sim->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        if (how == u"destroy") {
            program.reset();
            QVERIFY(processGone(pid));
        } else {
            if (pid)
                QVERIFY(QTest::qWaitFor([&] { return processGone(pid); }, 10000));
            QVERIFY(waitDone(sim));
            QCOMPARE(sim->failure(), status.section(u'\n', 0, 0));
            QCOMPARE(sim->findChild<QLabel *>(QStringLiteral("status"))->text(), status);
            QCOMPARE(sim->findChild<QLabel *>(QStringLiteral("status"))->textFormat(), Qt::PlainText);
            // A fault in red; a cancel plain.
            const QLabel *statusLine = sim->findChild<QLabel *>(QStringLiteral("status"));
            const QPalette shown = statusLine->palette();
            QCOMPARE(statusLine->font().bold(), how == u"wait");
            QCOMPARE(shown.color(QPalette::WindowText) == inkOn(Ink::Failure, shown.color(QPalette::Window)), how == u"wait");
            QCOMPARE(sim->findChild<QTableWidget *>(QStringLiteral("results"))->rowCount(), 0);
            QCOMPARE(w->isVisible(), how != u"close calculator"); // else the calculator is untouched
            QCOMPARE(sim->isVisible(), how == u"cancel" || how == u"wait");
        }
        qputenv("PATH", path);
    }
};

QTEST_MAIN(SimulationWindowTest)
#include "simulation_window_test.moc"
