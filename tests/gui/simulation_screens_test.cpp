// The simulation window on screens of any size, for each worked example: it
// opens inside the screen with its buttons, the table's columns and every
// label whole; all traces share one time axis and are equally tall — on
// screen, in the PNG and in the SVG, at any window size and zoom; labels use
// the user's decimal separator and none is left from the last run while the
// next one goes. CTest runs this on several virtual screens and at scale
// factor 2 (tests/CMakeLists.txt). Needs ngspice.
#include "tests/gui/testutil.h"

#include "app/document.h"
#include "app/simmenu.h"
#include "app/spreadmenu.h"
#include "app/windows.h"
#include "simulation/spreadwindow.h"
#include "simulation/window.h"
#include "ui/formbuilder.h"
#include "ui/ink.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>

#include <cmath>
#include <memory>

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

QValueAxis *axisOf(QChartView *view, Qt::Orientation o)
{
    return static_cast<QValueAxis *>(view->chart()->axes(o).value(0));
}

// The texts the charts show now.
QStringList chartTexts(QChartView *view)
{
    QStringList texts;
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible() && !t->toPlainText().isEmpty())
            texts << t->toPlainText();
    return texts;
}

// The times of the vertical grid lines: the time axis's ticks within its range.
QList<double> ticksOf(QChartView *view)
{
    const QValueAxis *x = axisOf(view, Qt::Horizontal);
    QList<double> ticks;
    for (double k = std::ceil(x->min() / x->tickInterval() - 1e-9); k * x->tickInterval() <= x->max() + 1e-9; ++k)
        ticks << k * x->tickInterval();
    return ticks;
}

// The share of rows from `top` to `bottom` of `image` in which a grey line
// (the grid's) runs at `x`, in logical pixels; with `traces`, or a trace (blue)
// crosses it there.
double greyAt(const QImage &image, qreal x, qreal top, qreal bottom, bool traces)
{
    const qreal scale = image.devicePixelRatio();
    int rows = 0, hits = 0;
    for (int py = int(std::ceil(top * scale)) + 2; py < int(bottom * scale) - 2; ++py, ++rows) {
        bool grey = false;
        for (int px = int(std::floor((x - 1) * scale)); px <= int(std::ceil((x + 1) * scale)); ++px) {
            const QColor c = image.pixelColor(std::clamp(px, 0, image.width() - 1), py);
            const bool ink = c.red() < 248 || c.blue() < 248;
            const int lo = std::min({c.red(), c.green(), c.blue()}), hi = std::max({c.red(), c.green(), c.blue()});
            grey = grey || (ink && (traces || (hi - lo < 8 && lo <= 242)));
        }
        hits += grey;
    }
    return rows > 10 ? double(hits) / rows : 0;
}

// Every grid line of the time axis at the same column in every trace of
// `image`, where the traces' column starts at `origin`; and no line a few
// pixels beside it.
void checkGrid(const QImage &image, SimulationWindow *sim, QPointF origin, const char *where)
{
    const QList<QChartView *> &views = sim->traceViews();
    const QList<double> ticks = ticksOf(views.first());
    QVERIFY2(ticks.size() >= 2, where);
    for (double t : ticks) {
        const qreal x = origin.x() + views.first()->pos().x() + views.first()->chart()->mapToPosition(QPointF(t, 0)).x();
        const QRectF plot = views.first()->chart()->plotArea().translated(origin + views.first()->pos());
        if (x < plot.left() + 2 || x > plot.right() - 2)
            continue; // at the plot's very edge a grid line may give way to the frame
        for (QChartView *v : views) {
            const QRectF plot = v->chart()->plotArea().translated(origin + v->pos());
            const QString at = QStringLiteral("%1: t = %2 at x = %3 in %4").arg(where).arg(t).arg(x).arg(axisOf(v, Qt::Vertical)->titleText());
            QVERIFY2(greyAt(image, x, plot.top(), plot.bottom(), true) > 0.9, qPrintable(at));
            QVERIFY2(greyAt(image, x + 4, plot.top(), plot.bottom(), false) < 0.3,
                     qPrintable(at + QStringLiteral(" (beside it)")));
        }
    }
}

// The traces' one time axis as the charts map it: each time at one column,
// each plot area equally tall.
void checkOneAxis(SimulationWindow *sim, const char *where)
{
    const QList<QChartView *> &views = sim->traceViews();
    const auto [from, to] = sim->shownSpan();
    for (double t : {from, (2 * from + to) / 3, to}) {
        const qreal x = views.first()->pos().x() + views.first()->chart()->mapToPosition(QPointF(t, 0)).x();
        for (QChartView *v : views)
            QVERIFY2(std::abs(v->pos().x() + v->chart()->mapToPosition(QPointF(t, 0)).x() - x) < 1e-6,
                     qPrintable(QStringLiteral("%1: t = %2 in %3").arg(where).arg(t).arg(axisOf(v, Qt::Vertical)->titleText())));
    }
    for (QChartView *v : views)
        QVERIFY2(std::abs(v->chart()->plotArea().height() - views.first()->chart()->plotArea().height()) < 1e-6, where);
    for (QChartView *v : views) {
        // The value labels stay: at least two on each trace.
        const QStringList texts = chartTexts(v);
        QVERIFY2(texts.size() >= 3, qPrintable(QStringLiteral("%1: %2").arg(where, texts.join(u' '))));
    }
}

} // namespace

class SimulationScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> program;
    QHash<QString, SimulationWindow *> windows;

    // The worked example's design opened and simulated, its window's run ended.
    SimulationWindow *simulated(const QString &design)
    {
        if (SimulationWindow *sim = windows.value(design)) {
            sim->showWholeRun();
            return sim;
        }
        Document *any = Document::of(program->windows().find(QStringLiteral("Form2")));
        StepWindow *calculator = any->open(QStringLiteral(KORVANT_TEST_DATA "/designs/%1.korvant").arg(design), false);
        if (!calculator)
            return nullptr;
        // The procedure's own values, as the handbook's examples give them.
        calculator->setProperty("computedValues", true);
        QAction *action = calculator->findChild<QAction *>(QStringLiteral("actionSimulate"));
        const auto box = scenario::runAnswering([action] { action->trigger(); });
        if (box)
            qWarning("%s", qPrintable(box->text));
        auto *sim = calculator->findChild<SimulationWindow *>();
        if (!sim || !QTest::qWaitFor([sim] { return !sim->busy(); }, test::kPatience))
            return nullptr;
        // The monostable's T1 falls just short of saturation in the pulse with a
        // germanium Uбэ at h21э min: the window says so and shows the run all the same.
        if (!sim->failure().isEmpty() && !sim->failure().contains(QStringLiteral("транзисторы не насыщаются"))) {
            qWarning("%s: %s", qPrintable(design), qPrintable(sim->failure()));
            return nullptr;
        }
        windows.insert(design, sim);
        return sim;
    }

private slots:
    void initTestCase()
    {
        if (Runner::program().isEmpty())
            QSKIP("ngspice is not installed");
        initApplication();
        setViewFactory(&makeView);
        setSpreadViewFactory(&makeSpreadView);
        program = std::make_unique<Program>();
        const QScreen *screen = QGuiApplication::primaryScreen();
        qInfo("screen %dx%d, available %dx%d, scale %g", screen->size().width(), screen->size().height(),
              screen->availableGeometry().width(), screen->availableGeometry().height(), screen->devicePixelRatio());
    }
    void cleanupTestCase() { program.reset(); }

    void designs_data()
    {
        QTest::addColumn<QString>("design");
        for (const char *name : {"astable", "bias_astable", "monostable", "follower_monostable"})
            QTest::newRow(name) << name;
    }

    void opensInsideTheScreenWithEverythingWhole_data() { designs_data(); }
    void opensInsideTheScreenWithEverythingWhole()
    {
        QFETCH(QString, design);
        SimulationWindow *sim = simulated(design);
        QVERIFY(sim);
        const QRect available = sim->screen()->availableGeometry();
        const QRect frame = sim->frameGeometry();
        const QString where = QStringLiteral("at %1,%2 %3x%4 in %5x%6")
                                  .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                  .arg(available.width()).arg(available.height());
        qInfo("%s", qPrintable(where));
        QVERIFY2(available.contains(frame), qPrintable(where));
        // The size it asks for, or the screen's: nothing of it forces it larger.
        QCOMPARE(sim->size(), (QSize(1240, 780) + kFrame).boundedTo(available.size()) - kFrame);

        for (QWidget *w : sim->findChildren<QWidget *>())
            if ((qobject_cast<QPushButton *>(w) || qobject_cast<QComboBox *>(w)) && w->isVisible()) {
                const QRect r(w->mapTo(sim, QPoint(0, 0)), w->size());
                QVERIFY2(sim->rect().contains(r) && w->width() >= w->minimumSizeHint().width(),
                         qPrintable(w->objectName() + u' ' + w->property("text").toString()));
            }

        // Every column of the table whole, side by side; where the room is
        // short, the quantities' names on two lines, each row as high as they need.
        auto *table = sim->findChild<QTableWidget *>(QStringLiteral("results"));
        const auto *view = static_cast<QAbstractItemView *>(table);
        int columns = 0;
        for (int c = 0; c < table->columnCount(); ++c) {
            const int need = std::max(view->sizeHintForColumn(c), table->horizontalHeader()->sectionSizeHint(c));
            QVERIFY2(table->columnWidth(c) >= need || (c == 0 && table->wordWrap()),
                     qPrintable(table->horizontalHeaderItem(c)->text()));
            columns += table->columnWidth(c);
        }
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY2(table->rowHeight(r) >= view->sizeHintForRow(r), qPrintable(table->item(r, 0)->text()));
        QVERIFY2(columns <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(columns).arg(table->viewport()->width())));

        // No label cut short: the charts' and the time axis's.
        for (QChartView *v : sim->traceViews())
            for (const QString &text : chartTexts(v))
                QVERIFY2(!text.contains(u'…') && !text.contains(QStringLiteral("...")), qPrintable(text));
        QWidget *strip = sim->timeStrip();
        const auto labels = sim->timeLabels(strip);
        QVERIFY(labels.size() >= 3); // ticks and the unit
        qreal previous = -1;
        QList<QRectF> boxes;
        for (const auto &l : labels)
            boxes << l.box;
        std::sort(boxes.begin(), boxes.end(), [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
        for (const QRectF &box : boxes) {
            QVERIFY2(box.left() >= 0 && box.right() <= strip->width() && box.left() > previous,
                     qPrintable(QStringLiteral("%1..%2 of %3").arg(box.left()).arg(box.right()).arg(strip->width())));
            previous = box.right();
        }
    }

    // The traces and the table share the height: in a window as large as
    // 1366x768 gives, every trace whole at a readable height and the table's
    // first eight rows (or all it has; four beside five traces) in sight at
    // once; in a smaller one each keeps a share. The traces' names whole are
    // checked above.
    void tracesAndTableShareTheHeight_data() { designs_data(); }
    void tracesAndTableShareTheHeight()
    {
        QFETCH(QString, design);
        SimulationWindow *sim = simulated(design);
        QVERIFY(sim);
        QVERIFY(test::runPendingEvents());
        auto *table = sim->findChild<QTableWidget *>(QStringLiteral("results"));
        int rows = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            rows += table->viewport()->rect().contains(table->visualRect(table->model()->index(r, 0)));
        const QWidget *viewport = sim->findChild<QScrollArea *>(QStringLiteral("traces"))->viewport();
        int traces = 0;
        qreal lowest = 1e9;
        for (QChartView *v : sim->traceViews()) {
            traces += viewport->rect().contains(QRect(v->mapTo(viewport, QPoint(0, 0)), v->size()));
            lowest = std::min(lowest, v->chart()->plotArea().height());
        }
        const int all = int(sim->traceViews().size());
        const QString seen = QStringLiteral("%1 of %2 traces, %3 of %4 rows in %5 high, plots %6 high")
                                 .arg(traces).arg(all).arg(rows).arg(table->rowCount()).arg(sim->height()).arg(lowest);
        qInfo("%s", qPrintable(seen));
        const qreal line = QFontMetricsF(axisOf(sim->traceViews().first(), Qt::Vertical)->labelsFont()).height();
        QVERIFY2(lowest >= 3 * line - 1, qPrintable(seen));
        if (sim->width() >= 1200 && sim->height() >= 700)
            QVERIFY2(traces == all && rows >= std::min(table->rowCount(), all > 4 ? 4 : 8), qPrintable(seen));
        else
            QVERIFY2(traces >= 1 && rows >= 2, qPrintable(seen));
    }

    void oneTimeAxis_data() { designs_data(); }
    void oneTimeAxis()
    {
        QFETCH(QString, design);
        SimulationWindow *sim = simulated(design);
        QVERIFY(sim);
        const QSize opened = sim->size();
        const QSize available = sim->screen()->availableGeometry().size() - kFrame;
        QTemporaryDir dir;
        const auto [whole0, whole1] = sim->shownSpan();
        const struct {
            const char *name;
            QSize size;
            double from, to; // of the run
        } cases[] = {{"as opened, whole run", opened, 0, 1},
                     {"as opened, zoomed", opened, 0.137, 0.29},
                     {"whole screen", available, 0.5, 0.55},
                     {"small", QSize(760, 480).boundedTo(available), 0, 1}};
        for (const auto &c : cases) {
            sim->resize(c.size);
            QVERIFY(QTest::qWaitFor([&] { return sim->size() == c.size; }, test::kPatience));
            QVERIFY(test::runPendingEvents()); // the charts lay themselves out
            sim->zoomTo(whole0 + c.from * (whole1 - whole0), whole0 + c.to * (whole1 - whole0));
            checkOneAxis(sim, c.name);
            if (QTest::currentTestFailed())
                return;
            QWidget *charts = sim->findChild<QWidget *>(QStringLiteral("charts"));
            checkGrid(charts->grab().toImage(), sim, QPointF(0, 0), c.name);

            const QString png = dir.filePath(QStringLiteral("%1.png").arg(c.name));
            QVERIFY(sim->savePicture(png));
            QImage picture(png);
            QVERIFY(!picture.isNull());
            picture.setDevicePixelRatio(sim->devicePixelRatioF());
            checkGrid(picture, sim, sim->pictureTraces(), "PNG");

            const QString svg = dir.filePath(QStringLiteral("%1.svg").arg(c.name));
            QVERIFY(sim->savePicture(svg));
            QSvgRenderer renderer(svg);
            QVERIFY(renderer.isValid());
            QCOMPARE(renderer.defaultSize(), renderer.viewBox().size()); // pixels, not millimetres
            QImage drawn(renderer.defaultSize(), QImage::Format_ARGB32);
            drawn.fill(Qt::white);
            QPainter painter(&drawn);
            renderer.render(&painter);
            painter.end();
            checkGrid(drawn, sim, sim->pictureTraces(), "SVG");
        }
        sim->resize(opened);
    }

    // Zoomed in, the labels carry the digits the step needs, with the user's
    // separator, never more.
    void labelsInTheUsersNumbers()
    {
        SimulationWindow *sim = simulated(QStringLiteral("astable"));
        QVERIFY(sim);
        const QChar separator = decimalSeparator();
        const QChar other = separator == u',' ? u'.' : u',';
        const auto times = [sim] { // the time labels but the unit's
            QStringList texts;
            for (const auto &l : sim->timeLabels(sim->timeStrip()))
                if (l.text != QStringLiteral("t, мкс"))
                    texts << l.text;
            return texts;
        };
        sim->zoomTo(50.1, 51.3);
        QVERIFY2(times().size() >= 3, qPrintable(times().join(u' ')));
        for (const QString &t : times())
            QVERIFY2(!t.contains(other) && t.section(separator, 1).size() == 1, qPrintable(times().join(u' ')));
        sim->zoomTo(44.988, 76.0477);
        QVERIFY(times().size() >= 3);
        QCOMPARE(times().filter(separator).size(), 0); // round steps: "45", "50", ...
        for (QChartView *v : sim->traceViews())
            for (const QString &text : chartTexts(v))
                QVERIFY2(!text.contains(other), qPrintable(text));
    }

    void noLabelsOfTheLastRunDuringTheNext()
    {
        SimulationWindow *sim = simulated(QStringLiteral("follower_monostable"));
        QVERIFY(sim);
        sim->runAgain();
        QVERIFY(sim->busy());
        // In the traces' place, the words that say a run goes on.
        QVERIFY(!sim->findChild<QWidget *>(QStringLiteral("charts"))->isVisible());
        QVERIFY(!sim->timeStrip()->isVisible());
        QCOMPARE(sim->findChild<QLabel *>(QStringLiteral("noTraces"))->text(), QStringLiteral("Идёт моделирование…"));
        QVERIFY(sim->timeLabels(sim->timeStrip()).isEmpty());
        QCOMPARE(sim->findChild<QTableWidget *>(QStringLiteral("results"))->rowCount(), 0);
        QVERIFY(QTest::qWaitFor([sim] { return !sim->busy(); }, test::kPatience));
        QVERIFY(sim->findChild<QWidget *>(QStringLiteral("charts"))->isVisible());
        checkOneAxis(sim, "after the run");
        // The time axis spans the run again: 0,2·T and two periods of T = 100 µs, not a round 300.
        for (QChartView *v : sim->traceViews()) {
            QVERIFY(axisOf(v, Qt::Horizontal)->min() < 0.01);
            QCOMPARE(axisOf(v, Qt::Horizontal)->max(), 220.0);
        }
    }

    // The verdict says whether the design holds, and where not by how much, in
    // colours that read under light and dark themes alike.
    void verdict_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("text");
        QTest::newRow("holds") << "astable" << "Соответствует расчёту: все проверенные величины в допуске.";
        // With a germanium Uбэ at h21э min T1 falls just short of saturation in the pulse.
        QTest::newRow("not saturated")
            << "monostable" << "Не соответствует расчёту. Схема работает не так, как рассчитана: транзисторы не насыщаются: "
                               "Uкэ2 = -0,233 В в исходном состоянии, Uкэ1 = -0,989 В в импульсе. Не выполнено: "
                               "Длительность импульса tи — на 8,35 % меньше (100 мкс ±5 %); Т1 и Т2 насыщаются — нет "
                               "(требуется: Uкэ2 в покое и Uкэ1 в импульсе меньше 0,5 В).";
    }
    void verdict()
    {
        QFETCH(QString, design);
        QFETCH(QString, text);
        SimulationWindow *sim = simulated(design);
        QVERIFY(sim);
        auto *verdict = sim->findChild<QLabel *>(QStringLiteral("verdict"));
        QVERIFY2(verdict->text() == text, qPrintable(verdict->text()));
        QCOMPARE(verdict->textFormat(), Qt::PlainText);
        const QPalette original = QApplication::palette();
        for (const QColor &ground : {QColor(Qt::white), QColor(0x30, 0x30, 0x30)}) {
            QPalette palette = original;
            palette.setColor(QPalette::Window, ground);
            palette.setColor(QPalette::WindowText, ground.lightness() > 128 ? Qt::black : QColor(0xee, 0xee, 0xee));
            QApplication::setPalette(palette);
            QVERIFY(test::runPendingEvents());
            const QImage image = verdict->grab().toImage();
            // Its ground in the middle of its left edge, its ink the pixel furthest from that.
            const QColor back = image.pixelColor(image.width() / 200 + 4, image.height() / 2);
            QColor ink = back;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (std::abs(image.pixelColor(x, y).lightness() - back.lightness()) > std::abs(ink.lightness() - back.lightness()))
                        ink = image.pixelColor(x, y);
            QVERIFY2(contrastRatio(back, ink) >= kReadableContrast,
                     qPrintable(QStringLiteral("%1 on %2").arg(ink.name(), back.name())));
        }
        QApplication::setPalette(original);
    }

    // The analysis window opens inside the screen; its start buttons, whole
    // and with their words, need no scrolling, and nothing else is out of reach.
    void spreadWindowFits_data() { designs_data(); }
    void spreadWindowFits()
    {
        QFETCH(QString, design);
        Document *any = Document::of(program->windows().find(QStringLiteral("Form2")));
        StepWindow *calculator = any->open(QStringLiteral(KORVANT_TEST_DATA "/designs/%1.korvant").arg(design), false);
        QVERIFY(calculator);
        QAction *action = calculator->findChild<QAction *>(QStringLiteral("actionSpread"));
        QVERIFY(action);
        const auto box = scenario::runAnswering([action] { action->trigger(); });
        QVERIFY2(!box, box ? qPrintable(box->text) : "");
        auto *w = calculator->findChild<SpreadWindow *>();
        QVERIFY(w && QTest::qWaitForWindowExposed(w, test::kPatience));
        QVERIFY(test::runPendingEvents());
        const QRect available = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1x%2 at %3,%4").arg(frame.width()).arg(frame.height())
                                                           .arg(frame.x()).arg(frame.y())));
        for (const char *name : {"worstCase", "monteCarlo", "defaults"}) {
            auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(b && b->isVisible() && !b->text().isEmpty(), name);
            QWidget *scrolled = b->parentWidget();
            while (scrolled != w && !qobject_cast<QScrollArea *>(scrolled))
                scrolled = scrolled->parentWidget();
            QVERIFY2(scrolled == w, name);
        }
        const QStringList problems = test::unreachableButtons(w);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // Nothing wider than the window: no sideways scrolling.
        for (QScrollArea *area : w->findChildren<QScrollArea *>())
            QVERIFY(!area->horizontalScrollBar()->isVisible());
        w->close();
    }
};

QTEST_MAIN(SimulationScreensTest)
#include "simulation_screens_test.moc"
