#include "simulation/window.h"

#include "core/csv.h"
#include "core/files.h"
#include "core/keptresults.h"
#include "core/numbers.h"
#include "core/report.h"
#include "core/sim/parts.h"

#include "ui/ink.h"
#include "ui/messagebox.h"
#include "ui/placement.h"

#include <QApplication>
#include <QBuffer>
#include <QChartView>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QPicture>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace korvant::sim {

// Texts of the exported picture. On a PNG they are painted; for an SVG each is
// kept and written afterwards as one <text> element, whole: QSvgGenerator
// writes a text in pieces where its script changes ("u" | "к1, В").
class PictureTexts {
public:
    explicit PictureTexts(bool svg) : svg_(svg) {}

    // `text` on one line in `box`, aligned in it; `angle` −90 turns it to read upwards.
    void draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment align, qreal angle = 0)
    {
        const QFontMetricsF fm(font);
        const qreal width = fm.horizontalAdvance(text);
        const qreal lift = (fm.ascent() - fm.descent()) / 2; // from the middle of a line to its baseline
        Text t{{}, text, font, color, "middle", angle};
        if (angle != 0) {
            t.at = box.center();
        } else if (align & Qt::AlignLeft) {
            t.at = {box.left(), box.center().y() + lift};
            t.anchor = "start";
        } else if (align & Qt::AlignRight) {
            t.at = {box.right(), box.center().y() + lift};
            t.anchor = "end";
        } else {
            t.at = {box.center().x(), box.center().y() + lift};
        }
        if (svg_) {
            texts_ << t;
            return;
        }
        painter.save();
        painter.setFont(font);
        painter.setPen(color);
        if (angle != 0) {
            painter.translate(t.at);
            painter.rotate(angle);
            painter.drawText(QPointF(-width / 2, lift), text);
        } else {
            const qreal left = t.anchor == QLatin1StringView("start") ? t.at.x()
                               : t.anchor == QLatin1StringView("end") ? t.at.x() - width
                                                                       : t.at.x() - width / 2;
            painter.drawText(QPointF(left, t.at.y()), text);
        }
        painter.restore();
    }

    // The kept texts as SVG elements.
    QByteArray svg() const
    {
        QString out;
        for (const Text &t : texts_) {
            const QFontInfo info(t.font);
            const QFontMetricsF fm(t.font);
            const QString place = t.angle != 0
                                      ? QStringLiteral("x=\"0\" y=\"%1\" transform=\"translate(%2 %3) rotate(%4)\"")
                                            .arg(num((fm.ascent() - fm.descent()) / 2), num(t.at.x()), num(t.at.y()),
                                                 num(t.angle))
                                      : QStringLiteral("x=\"%1\" y=\"%2\"").arg(num(t.at.x()), num(t.at.y()));
            out += QStringLiteral("<text %1 font-family=\"%2\" font-size=\"%3\" font-weight=\"%4\" fill=\"%5\" "
                                  "text-anchor=\"%6\" xml:space=\"preserve\">%7</text>\n")
                       .arg(place, xmlText(info.family()), num(info.pixelSize()),
                            t.font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"), t.color.name(),
                            QLatin1StringView(t.anchor), xmlText(t.text));
        }
        return out.toUtf8();
    }

private:
    struct Text {
        QPointF at; // the anchor on the baseline; the middle of a turned text
        QString text;
        QFont font;
        QColor color;
        const char *anchor;
        qreal angle;
    };
    static QString num(qreal v) { return QString::number(v, 'g', 6); }

    bool svg_;
    QList<Text> texts_;
};

namespace {

// A trace's plot area is never lower than this many lines of its labels (room
// for two value labels): the traces scroll instead.
constexpr qreal kMinPlotLines = 3;
// The table shows this many rows, or all it has, before the traces grow past their least height.
constexpr int kTableRows = 8;
constexpr int kFewRows = 4; // fewer, where the traces could not keep their least height beside eight
constexpr int kMinPlotWidth = 420;   // below this the table goes under the traces
constexpr int kNarrowestNames = 120; // the table's first column, its names wrapped
constexpr qreal kChartMargin = 4;
// ngspice's words in the status line: its error lines, each cut, at most this many.
constexpr qsizetype kQuotedLines = 10;
// The log as its window shows it: lines cut, and no more of them than this.
constexpr qsizetype kLogLines = 100000, kLogWidth = 500;

QValueAxis *axis(QChartView *view, Qt::Orientation o)
{
    return static_cast<QValueAxis *>(view->chart()->axes(o).value(0));
}

// The round step next below `step`: 5 after 10, 2 after 5, 1 after 2.
double smallerStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / power;
    return (m > 4 ? 2 : m > 1.5 ? 1 : 0.5) * power;
}

// An axis's range and tick step, in the order that never asks a chart for
// more grid lines than either the old or the new setting has: it makes a line
// and a label for each.
void setAxis(QValueAxis *axis, double from, double to, double step)
{
    if (step >= axis->tickInterval()) {
        axis->setTickInterval(step);
        axis->setRange(from, to);
    } else {
        axis->setRange(from, to);
        axis->setTickInterval(step);
    }
}

// The digits after the separator a tick step needs.
int decimalsOf(double step)
{
    return std::max(0, -int(std::floor(std::log10(step) + 1e-9)));
}

// Numbers in the charts' labels: the user's separator, no group separator.
QLocale labelLocale()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// A text broken into lines no wider than `width`, at blanks.
QStringList wrapped(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// One trace: a chart whose time span is chosen with the mouse. Left button
// drag: zoom to the stretch; right button: zoom out twice.
class TraceView : public QChartView {
public:
    using QChartView::QChartView;
    std::function<void(double, double)> onZoom;
    std::function<void(double)> onZoomOut; // around this time

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const QRectF plot = chart()->plotArea();
        if (event->button() == Qt::LeftButton && plot.contains(event->position())) {
            origin_ = event->position().x();
            if (!band_)
                band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
            band_->setGeometry(QRectF(origin_, plot.top(), 1, plot.height()).toRect());
            band_->show();
            event->accept();
            return;
        }
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (band_ && band_->isVisible()) {
            const QRectF plot = chart()->plotArea();
            const qreal x = std::clamp(event->position().x(), plot.left(), plot.right());
            band_->setGeometry(QRectF(QPointF(std::min(x, origin_), plot.top()), QPointF(std::max(x, origin_), plot.bottom()))
                                   .toRect());
            event->accept();
            return;
        }
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && band_ && band_->isVisible()) {
            band_->hide();
            const QRect r = band_->geometry();
            if (r.width() > 3 && onZoom)
                onZoom(chart()->mapToValue(QPointF(r.left(), r.top())).x(),
                       chart()->mapToValue(QPointF(r.right(), r.top())).x());
            event->accept();
            return;
        }
        if (event->button() == Qt::RightButton) {
            if (onZoomOut)
                onZoomOut(chart()->mapToValue(event->position()).x());
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
    }

private:
    QRubberBand *band_ = nullptr;
    qreal origin_ = 0;
};

// The traces' column: the window lays them out whenever its size changes.
class TraceStack : public QWidget {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (onResize)
            onResize();
    }
};

// The time axis's labels, under the traces and outside their scroll area, so
// that they stay in sight however far the traces scroll.
class TimeStrip : public QWidget {
public:
    std::function<void(QPainter &)> onPaint;

    QSize sizeHint() const override { return {0, int(std::ceil(fontMetrics().height() * 1.6))}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (onPaint)
            onPaint(painter);
    }
};

} // namespace

SimulationWindow::SimulationWindow(QWidget *calculator) : QWidget(calculator, Qt::Window)
{
    setObjectName(QStringLiteral("SimulationWindow"));
    resize(1240, 780); // the size it asks for; showWindow fits it into the screen
    runner_ = new Runner(this);
    connect(runner_, &Runner::progress, this, [this](double f) { progress_->setValue(int(f * 1000)); });
    connect(runner_, &Runner::finished, this, &SimulationWindow::onFinished);

    temperature_ = new QComboBox;
    temperature_->setObjectName(QStringLiteral("temperature"));
    connect(temperature_, &QComboBox::activated, this, [this] { run(); });
    auto *temperatureLabel = new QLabel(QStringLiteral("&Температура:"));
    temperatureLabel->setBuddy(temperature_);
    // Standard values, as the parts list gives them, unless the procedure's own are asked for.
    computed_ = new QCheckBox(QStringLiteral("&Рассчитанные значения"));
    computed_->setObjectName(QStringLiteral("computedValues"));
    computed_->setToolTip(QStringLiteral("Моделировать с рассчитанными значениями элементов, а не со стандартными "
                                         "из перечня элементов"));
    connect(computed_, &QCheckBox::toggled, this, [this](bool on) {
        if (parentWidget())
            parentWidget()->setProperty("computedValues", on);
        runAgain();
    });
    run_ = new QPushButton(QStringLiteral("&Запустить"));
    run_->setObjectName(QStringLiteral("run"));
    run_->setToolTip(QStringLiteral("Прочитать расчёт снова и смоделировать схему (F5)"));
    connect(run_, &QPushButton::clicked, this, &SimulationWindow::runAgain);
    wholePlot_ = new QPushButton(QStringLiteral("Весь &график"));
    wholePlot_->setObjectName(QStringLiteral("wholePlot"));
    connect(wholePlot_, &QPushButton::clicked, this, &SimulationWindow::showWholeRun);
    auto *hint = new QLabel(QStringLiteral("Участок графика: выделите мышью; правая кнопка уменьшает."));
    hint->setWordWrap(true);
    auto *top = new QHBoxLayout;
    top->addWidget(temperatureLabel);
    top->addWidget(temperature_);
    top->addWidget(computed_);
    top->addWidget(run_);
    top->addSpacing(12);
    top->addWidget(wholePlot_);
    top->addWidget(hint, 1);

    verdict_ = new QLabel;
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setWordWrap(true);
    verdict_->setTextFormat(Qt::PlainText); // it may quote a failure in ngspice's words
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = verdict_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    verdict_->setFont(bold);

    auto *stack = new TraceStack;
    stack->onResize = [this] { layoutTraces(); };
    charts_ = stack;
    charts_->setObjectName(QStringLiteral("charts"));
    plotScroll_ = new QScrollArea;
    plotScroll_->setObjectName(QStringLiteral("traces"));
    plotScroll_->setFrameShape(QFrame::NoFrame);
    plotScroll_->setWidgetResizable(true);
    plotScroll_->setWidget(charts_);
    auto *strip = new TimeStrip;
    strip->setObjectName(QStringLiteral("timeAxis"));
    strip->onPaint = [this, strip](QPainter &painter) {
        painter.setPen(palette().color(QPalette::WindowText));
        for (const auto &[box, text, align] : timeLabels(strip))
            painter.drawText(box, int(align | Qt::AlignVCenter), text);
    };
    timeStrip_ = strip;
    auto *plotPane = new QWidget;
    auto *plotLayout = new QVBoxLayout(plotPane);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->setSpacing(0);
    plotLayout->addWidget(plotScroll_, 1);
    plotLayout->addWidget(timeStrip_);

    table_ = new QTableWidget(0, 6);
    table_->setObjectName(QStringLiteral("results"));
    // The columns say what they hold, for whoever reads the table by meaning.
    const std::pair<const char *, const char *> columns[] = {
        {"Величина", "quantity"},  {"Моделирование", "simulated"}, {"Требуется", "procedure"},
        {"Отношение", "ratio"},    {"Итог", "verdict"},           {"Пояснение", "judgement"}};
    for (int c = 0; c < 6; ++c) {
        auto *header = new QTableWidgetItem(QString::fromUtf8(columns[c].first));
        header->setData(Qt::UserRole, QString::fromLatin1(columns[c].second));
        table_->setHorizontalHeaderItem(c, header);
    }
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(int(std::ceil(fontMetrics().height() * 1.5)));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->resizeColumnsToContents();

    model_ = new QLabel;
    model_->setObjectName(QStringLiteral("model"));
    model_->setWordWrap(true);
    model_->setTextFormat(Qt::PlainText);
    model_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its longest word never narrows the table beside it: the words wrap in the width left.
    model_->setMinimumWidth(1);
    model_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    side_ = new QWidget;
    auto *sideLayout = new QVBoxLayout(side_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(table_, 1);
    sideLayout->addWidget(model_, 0, Qt::AlignTop);

    splitter_ = new QSplitter;
    splitter_->setChildrenCollapsible(false);
    // While there is nothing to plot, a line in the traces' place says why.
    placeholder_ = new QLabel;
    placeholder_->setObjectName(QStringLiteral("noTraces"));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setTextFormat(Qt::PlainText);
    plotPages_ = new QStackedWidget;
    plotPages_->addWidget(plotPane);
    plotPages_->addWidget(placeholder_);
    splitter_->addWidget(plotPages_);
    splitter_->addWidget(side_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->installEventFilter(this);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText); // it holds ngspice's own words
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    log_button_ = new QPushButton(QStringLiteral("&Журнал ngspice…"));
    log_button_->setObjectName(QStringLiteral("log"));
    connect(log_button_, &QPushButton::clicked, this, &SimulationWindow::showLog);
    progress_ = new QProgressBar;
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(160);
    cancel_ = new QPushButton(QStringLiteral("&Отменить"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, runner_, &Runner::cancel);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(log_button_);
    statusRow->addWidget(progress_);
    statusRow->addWidget(cancel_);

    auto fileButton = [this](const QString &text, const QString &title, const QString &filter, const QString &suffix,
                             bool (SimulationWindow::*saveAs)(const QString &)) {
        auto *b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, [=, this] {
            const QString path = QFileDialog::getSaveFileName(this, title, suggestedName(suffix), filter);
            if (!path.isEmpty())
                (this->*saveAs)(path);
        });
        return b;
    };
    saveNetlist_ = fileButton(QStringLiteral("Сохранить &схему…"), QStringLiteral("Сохранить схему для ngspice"),
                              QStringLiteral("Схема SPICE (*.cir)"), QStringLiteral(".cir"), &SimulationWindow::saveNetlist);
    saveCsv_ = fileButton(QStringLiteral("Сохранить &CSV…"), QStringLiteral("Сохранить осциллограммы"),
                          QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"), &SimulationWindow::saveCsv);
    savePicture_ = fileButton(QStringLiteral("Сохранить &рисунок…"), QStringLiteral("Сохранить рисунок"),
                              QStringLiteral("PNG (*.png);;SVG (*.svg)"), QStringLiteral(".png"),
                              &SimulationWindow::savePicture);
    auto *close = new QPushButton(QStringLiteral("&Закрыть"));
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveNetlist_);
    buttons->addWidget(saveCsv_);
    buttons->addWidget(savePicture_);
    buttons->addStretch();
    buttons->addWidget(close);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, &SimulationWindow::runAgain);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(verdict_);
    layout->addWidget(splitter_, 1);
    layout->addLayout(statusRow);
    layout->addLayout(buttons);
    setVerdict(QString(), Tone::Neutral);
}

void SimulationWindow::simulate(const Circuit &circuit, const Design &design, const QString &caption)
{
    circuit_ = &circuit;
    design_ = design;
    caption_ = caption.trimmed();
    setWindowTitle(QStringLiteral("Моделирование — %1").arg(caption_));
    // The temperature chosen stays chosen when the same design comes again.
    double chosen = temperature_->count() ? temperature() : 20.0;
    temperature_->clear();
    temperature_->addItem(QStringLiteral("20 °C"), 20.0);
    if (design.has("tokr") && design.value("tokr") != 20)
        temperature_->addItem(QStringLiteral("%1 °C (tокр)").arg(shortNumber(design.value("tokr"), decimalSeparator())),
                              design.value("tokr"));
    if (asked_) {
        if (temperature_->findData(*asked_) < 0)
            temperature_->addItem(QStringLiteral("%1 °C").arg(shortNumber(*asked_, decimalSeparator())), *asked_);
        chosen = *std::exchange(asked_, std::nullopt);
    }
    temperature_->setCurrentIndex(std::max(0, temperature_->findData(chosen)));
    {
        const QSignalBlocker quiet(computed_);
        computed_->setChecked(design.valueMode == QStringLiteral("рассчитанные"));
    }
    // The column says which values were simulated (the model line says it too).
    table_->horizontalHeaderItem(2)->setToolTip(
        design.valueMode.isEmpty() ? QString() : QStringLiteral("Значения элементов: %1").arg(design.valueMode));
    temperature_->setEnabled(temperature_->count() > 1);
    temperature_->setToolTip(temperature_->count() > 1
                                 ? QString()
                                 : QStringLiteral("Введите максимальную температуру окружающей среды в окне расчёта."));

    if (views_.isEmpty())
        makeCharts();
    run();
}

void SimulationWindow::simulateAt(const Circuit &circuit, const Design &design, const QString &caption, double t)
{
    asked_ = t;
    simulate(circuit, design, caption);
}

void SimulationWindow::runAgain()
{
    if (request_)
        request_(); // the calculator reads its design and calls simulate()
    else
        run();
}

// One chart per trace, stacked, zoomed together along the time axis.
void SimulationWindow::makeCharts()
{
    const QLocale locale = labelLocale();
    for (size_t i = 0; i < circuit_->traces.size(); ++i) {
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setMargins(QMargins());
        chart->setBackgroundRoundness(0);
        chart->setLocalizeNumbers(true);
        chart->setLocale(locale);
        auto *series = new QLineSeries;
        series->setUseOpenGL(false);
        // A cosmetic pen one pixel wide is drawn without stroking: thousands of points paint fast.
        QPen pen(QColor(0x1f, 0x5f, 0xb0), 0);
        pen.setCosmetic(true);
        series->setPen(pen);
        chart->addSeries(series);
        auto *x = new QValueAxis, *y = new QValueAxis;
        for (QValueAxis *a : {x, y}) {
            a->setTickType(QValueAxis::TicksDynamic);
            a->setTickAnchor(0);
            a->setTickInterval(1);
        }
        y->setTitleText(QStringLiteral("%1, В").arg(QString::fromUtf8(circuit_->traces[i].label)));
        x->setLabelsVisible(false); // the time strip under the traces holds the labels
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto *view = new TraceView(chart, charts_);
        view->setRenderHint(QPainter::Antialiasing);
        view->setBackgroundBrush(chart->backgroundBrush()); // the chart's ground under its margins too
        view->onZoom = [this](double from, double to) { zoomTo(from, to); };
        view->onZoomOut = [this](double at) {
            const double span = shown_.second - shown_.first;
            zoomTo(at - span, at + span);
        };
        view->show();
        views_ << view;
    }
    layoutTraces();
}

double SimulationWindow::temperature() const
{
    return temperature_->currentData().toDouble();
}

void SimulationWindow::run()
{
    if (!circuit_)
        return;
    deck_ = buildDeck(*circuit_, design_, temperature());
    showModel();
    rows_.clear();
    log_.clear();
    failure_.clear();
    table_->setRowCount(0);
    // Nothing of the last run stays on show: no trace, no label.
    dropTraces();
    showTraces(QStringLiteral("Идёт моделирование…"));
    setStatus(QStringLiteral("Идёт моделирование…"), false);
    setVerdict(QStringLiteral("Идёт моделирование…"), Tone::Neutral);
    progress_->setValue(0);
    runner_->start(runnable(deck_), deck_.file, deck_.stop);
    progress_->setVisible(true);
    cancel_->setEnabled(true);
    log_button_->setEnabled(false);
    saveCsv_->setEnabled(false);
    savePicture_->setEnabled(false);
    emit busyChanged(true);
}

void SimulationWindow::showModel()
{
    const QChar sep = decimalSeparator();
    QString text = describeModel(design_, sep) + QStringLiteral(" Температура %1 °C.").arg(shortNumber(temperature(), sep));
    if (deck_.span > 1)
        text += QStringLiteral(" Моделируемое время продлено до %1 мкс: схема медленнее расчётной.")
                    .arg(shortNumber(deck_.stop * 1e6, sep));
    model_->setText(text);
}

bool SimulationWindow::extend(double span)
{
    Deck longer = buildDeck(*circuit_, design_, temperature(), span);
    const QString deck = runnable(longer);
    if (stepsAsked(deck) > runner_->limits().steps)
        return false;
    deck_ = std::move(longer);
    showModel();
    setStatus(QStringLiteral("Схема медленнее расчётной: моделирование продлено до %1 мкс…")
                  .arg(shortNumber(deck_.stop * 1e6, decimalSeparator())),
              false);
    progress_->setValue(0);
    progress_->setVisible(true);
    cancel_->setEnabled(true);
    runner_->start(deck, deck_.file, deck_.stop);
    return true;
}

void SimulationWindow::onFinished(const Runner::Result &result)
{
    progress_->setVisible(false);
    cancel_->setEnabled(false);
    log_ = result.log;
    log_button_->setEnabled(!log_.isEmpty());
    // ngspice's words, whatever it printed, cut to what a status line can show.
    const QString details = quotedOutput(result.errors.join(u'\n'), kQuotedLines);
    parts::Stresses stresses;
    if (result.outcome == Runner::Outcome::Cancelled) {
        // The user asked for it: said as such, and not as a fault.
        failure_ = QStringLiteral("Моделирование отменено.");
        setStatus(failure_, false);
        setVerdict(QStringLiteral("Моделирование отменено. «Запустить» (F5) начнёт его снова."), Tone::Neutral);
    } else {
        if (result.outcome != Runner::Outcome::Done) {
            failure_ = quotedOutput(result.message, kQuotedLines);
        } else {
            QString error;
            if (auto waves = parseWaves(result.output, deck_.vectors, &error)) {
                // A circuit slower than designed is run again for longer, not called dead.
                if (const SpanCheck enough = checkSpan(*circuit_, design_, *waves, deck_.span);
                    enough.next == SpanCheck::Extend && extend(enough.span))
                    return;
                waves_ = std::move(*waves);
                // The calculator's parts list rates its parts by what they went through here.
                const Measurement m = measure(*circuit_, design_, waves_, decimalSeparator(), deck_.span);
                // Averaged over the periods run: an astable's as measured, a monostable's trigger period.
                const double period = m.values.value(QStringLiteral("T"), design_.value("T") * deck_.span);
                stresses.peak = parts::largestVoltages(*circuit_, design_, deck_.vectors, waves_.values);
                stresses.rms = parts::rmsVoltages(*circuit_, design_, deck_.vectors, waves_.time, waves_.values, period);
                rows_ = sim::judge(*circuit_, design_, m, decimalSeparator());
                failure_ = m.failure;
                showTable();
                emit tableFilled();
                plot();
            } else {
                failure_ = quotedOutput(QStringLiteral("Результаты ngspice не прочитаны: %1.").arg(error), kQuotedLines);
            }
        }
        if (failure_.isEmpty()) {
            const auto outside =
                std::count_if(rows_.begin(), rows_.end(), [](const Judgement &j) { return j.verdict == Verdict::Fail; });
            const QString values = design_.valueMode.isEmpty()
                                       ? QString()
                                       : QStringLiteral(" (значения элементов: %1)").arg(design_.valueMode);
            setStatus(outside ? QStringLiteral("Моделирование завершено%1; не выполнено: %2 из %3 (строки отмечены).")
                                    .arg(values)
                                    .arg(outside)
                                    .arg(rows_.size())
                              : QStringLiteral("Моделирование завершено%1; все величины в допуске.").arg(values),
                      false);
        } else {
            QStringList status{failure_};
            if (!details.isEmpty())
                status << details;
            if (!log_.isEmpty())
                status << QStringLiteral("Подробности — в журнале ngspice.");
            setStatus(status.join(u'\n'), true);
        }
        judge();
    }
    if (waves_.time.isEmpty())
        showTraces(result.outcome == Runner::Outcome::Cancelled ? QStringLiteral("Моделирование отменено.")
                                                                 : QStringLiteral("Графиков нет: моделирование не завершено."));
    saveCsv_->setEnabled(!waves_.time.isEmpty());
    savePicture_->setEnabled(!waves_.time.isEmpty());
    // The calculator's report states the last simulation: its verdict, with the
    // temperature and the values simulated, and its table.
    if (parentWidget() && result.outcome != Runner::Outcome::Cancelled) {
        QStringList summary{QStringLiteral("%1 Температура %2 °C%3.")
                                .arg(verdict_->text(), shortNumber(temperature(), decimalSeparator()),
                                     design_.valueMode.isEmpty()
                                         ? QString()
                                         : QStringLiteral(", значения элементов: %1").arg(design_.valueMode))};
        summary += report::toLines(judgementTable(rows_));
        kept::setSimulation(parentWidget(), kept::Simulation{designKey(design_), kept::now(), design_.valueMode, summary,
                                                             waves_.time.isEmpty() ? QByteArray() : diagram(), stresses.peak,
                                                             stresses.rms});
    }
    emit busyChanged(false);
    emit finished();
}

// The verdict above the table: whether the simulated circuit meets the
// procedure's figures, and where not, which rows and by how much.
void SimulationWindow::judge()
{
    if (rows_.isEmpty()) {
        setVerdict(QStringLiteral("Моделирование не завершено: %1").arg(failure_), Tone::Bad);
        return;
    }
    // Estimates are shown, never held against the design.
    const QString misses = failures(rows_);
    if (!failure_.isEmpty())
        setVerdict(QStringLiteral("Не соответствует расчёту. %1").arg(failure_) +
                       (misses.isEmpty() ? QString() : QStringLiteral(" Не выполнено: %1.").arg(misses)),
                   Tone::Bad);
    else if (!misses.isEmpty())
        setVerdict(QStringLiteral("Не соответствует расчёту: %1.").arg(misses), Tone::Bad);
    else
        setVerdict(QStringLiteral("Соответствует расчёту: все проверенные величины в допуске."), Tone::Good);
}

void SimulationWindow::setVerdict(const QString &text, Tone tone)
{
    verdict_->setText(breakable(text));
    verdict_->setVisible(!text.isEmpty());
    verdict_->setProperty("tone", tone == Tone::Good ? "good" : tone == Tone::Bad ? "bad" : "neutral");
    // Its own ground and ink, dark on light, whatever the palette: it reads
    // the same under a light and a dark theme.
    const char *style = tone == Tone::Good  ? "background: #dcefd9; color: #143d17; border: 1px solid #8cc08a;"
                        : tone == Tone::Bad ? "background: #f9d8d8; color: #5c1010; border: 1px solid #d99494;"
                                            : "background: #e8eaed; color: #202124; border: 1px solid #c4c7cc;";
    verdict_->setStyleSheet(QStringLiteral("QLabel { %1 border-radius: 3px; padding: 5px 8px; }").arg(QLatin1StringView(style)));
}

void SimulationWindow::showTable()
{
    table_->setRowCount(int(rows_.size()));
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int r = 0; r < rows_.size(); ++r) {
        const Judgement &row = rows_[r];
        const QString cells[] = {row.what, row.value, row.against, row.ratio, verdictText(row.verdict), row.why};
        const bool outside = row.verdict == Verdict::Fail;
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The driver reads the rows by key, kind and verdict.
            if (c == 0) {
                item->setData(Qt::UserRole, row.key);
                item->setData(Qt::UserRole + 1, QString::fromLatin1(kindKey(row.kind)));
                item->setToolTip(QStringLiteral("%1; %2").arg(kindText(row.kind), row.how));
            } else if (c == 4) {
                item->setData(Qt::UserRole, QString::fromLatin1(verdictKey(row.verdict)));
            }
            if (c == 1 || c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (outside) {
                item->setBackground(QColor(255, 214, 214));
                item->setForeground(QColor(Qt::black));
                if (c == 5)
                    item->setIcon(warning);
            }
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
    arrangePanes(true);
}

// The table's width with every column whole.
int SimulationWindow::tableWidthNeeded() const
{
    int need = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < table_->columnCount(); ++c)
        need += columnWidthNeeded(c);
    return need;
}

int SimulationWindow::columnWidthNeeded(int column) const
{
    return std::max(table_->horizontalHeader()->sectionSizeHint(column),
                    static_cast<const QAbstractItemView *>(table_)->sizeHintForColumn(column));
}

// Side by side where the traces keep most of the width beside the whole
// table; else the table under the traces, as high as its rows.
void SimulationWindow::arrangePanes(bool force)
{
    const int whole = tableWidthNeeded();
    const int total = splitter_->width();
    // The traces read best wide: the table goes beside them only where they
    // keep three fifths of the width.
    const bool wide = total - whole - splitter_->handleWidth() >= std::max(kMinPlotWidth, total * 3 / 5);
    // Narrower than the whole table, the quantities' names take two lines.
    const int names = columnWidthNeeded(0);
    const int squeeze = wide ? 0 : std::clamp(whole - total, 0, std::max(0, names - kNarrowestNames));
    const int need = whole - squeeze;
    const Qt::Orientation orientation = wide ? Qt::Horizontal : Qt::Vertical;
    if (!force && orientation == splitter_->orientation() && need == paneWidth_ && splitter_->height() == paneHeight_)
        return;
    paneWidth_ = need;
    paneHeight_ = splitter_->height();
    splitter_->setOrientation(orientation);
    table_->setColumnWidth(0, names - squeeze);
    table_->setWordWrap(squeeze > 0);
    for (int r = 0; r < table_->rowCount(); ++r)
        table_->setRowHeight(r, std::max(table_->verticalHeader()->defaultSectionSize(),
                                         squeeze > 0 ? static_cast<const QAbstractItemView *>(table_)->sizeHintForRow(r) : 0));
    // Beside the traces the model's words go under the table; under the
    // traces, beside it where it leaves them a fair width.
    const bool besideTable = !wide && total - need >= 260;
    auto *sideLayout = static_cast<QBoxLayout *>(side_->layout());
    sideLayout->setDirection(besideTable ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    table_->setMaximumWidth(besideTable ? need : QWIDGETSIZE_MAX);
    if (wide) {
        splitter_->setSizes({total - need, need});
    } else {
        // The table and the model's words under the traces: as high as all
        // the rows where the traces keep their least height; else the traces
        // at their least and the table the rest, with its first rows or at
        // least a few; where even that is more than there is, the two share
        // the height in proportion to what they need.
        const int height = splitter_->height() - splitter_->handleWidth();
        const int modelHeight = model_->heightForWidth(besideTable ? total - need : total);
        const auto sideFor = [&](int rows) {
            int h = table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
            for (int r = 0; r < rows; ++r)
                h += table_->rowHeight(r);
            if (need > total)
                h += table_->horizontalScrollBar()->sizeHint().height();
            return besideTable ? std::max(h, modelHeight) : h + modelHeight + sideLayout->spacing();
        };
        const int all = sideFor(table_->rowCount());
        const int first = sideFor(std::min(table_->rowCount(), kTableRows));
        const int few = sideFor(std::min(table_->rowCount(), kFewRows));
        const int traces = charts_->minimumHeight() + timeStrip_->sizeHint().height();
        const int sideHeight = height >= traces + all   ? all
                               : height >= traces + few ? std::min(height - traces, std::max(first, height * 9 / 20))
                                                        : int(qint64(height) * first / std::max(1, traces + first));
        splitter_->setSizes({height - sideHeight, sideHeight});
    }
}

void SimulationWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangePanes(false);
}

bool SimulationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The verdict and the status take more lines or fewer as their texts
    // change: the height left for the panes is shared anew.
    if (watched == splitter_ && event->type() == QEvent::Resize)
        arrangePanes(false);
    return QWidget::eventFilter(watched, event);
}

void SimulationWindow::plot()
{
    valueRanges_.clear();
    for (qsizetype i = 0; i < views_.size() && i < waves_.values.size(); ++i) {
        const auto [lo, hi] = std::minmax_element(waves_.values[i].begin(), waves_.values[i].end());
        valueRanges_ << std::pair(*lo, *hi);
    }
    // The time axis spans the run: its first time point to its last. The
    // axes get their ranges and steps before the points, which would stretch
    // them over the run with the last run's steps.
    whole_ = shown_ = {waves_.time.first() * 1e6, waves_.time.last() * 1e6};
    setTimeTicks();
    setValueTicks(views_.first()->chart()->plotArea().height());
    filledColumns_ = 0;
    showTraces(QString());
    layoutTraces(); // and with it the series
}

void SimulationWindow::fillTraces()
{
    if (views_.isEmpty() || waves_.time.isEmpty())
        return;
    // A point or so for each pixel the screen has along the plot: a million
    // points in a series would cost seconds to draw and a lot of memory to hold.
    const qreal width = views_.first()->chart()->plotArea().width() * devicePixelRatioF();
    const qsizetype columns = std::max<qsizetype>(1, qsizetype(std::ceil(width)));
    if (filledColumns_ == columns && filledSpan_ == shown_)
        return;
    filledColumns_ = columns;
    filledSpan_ = shown_;
    for (qsizetype i = 0; i < views_.size() && i < waves_.values.size(); ++i) {
        const QList<double> &v = waves_.values[i];
        const QList<qsizetype> shown = shownPoints(waves_.time, v, shown_.first * 1e-6, shown_.second * 1e-6, columns);
        QList<QPointF> points;
        points.reserve(shown.size());
        for (const qsizetype k : shown)
            points << QPointF(waves_.time[k] * 1e6, v[k]);
        static_cast<QLineSeries *>(views_[i]->chart()->series().value(0))->replace(points);
    }
}

void SimulationWindow::dropTraces()
{
    waves_ = {};
    valueRanges_.clear();
    whole_ = shown_ = {0, 0};
    filledColumns_ = 0;
    for (QChartView *v : std::as_const(views_))
        static_cast<QLineSeries *>(v->chart()->series().value(0))->clear();
}

void SimulationWindow::showWholeRun()
{
    zoomTo(whole_.first, whole_.second);
}

void SimulationWindow::zoomTo(double from, double to)
{
    const double whole = whole_.second - whole_.first;
    if (!(whole > 0) || !std::isfinite(from) || !std::isfinite(to))
        return;
    if (from > to)
        std::swap(from, to);
    // Never narrower than a ten-thousandth of the run, never beyond it.
    const double span = std::min(std::max(to - from, whole * 1e-4), whole);
    from = std::clamp((from + to - span) / 2, whole_.first, whole_.second - span);
    shown_ = {from, span == whole ? whole_.second : from + span};
    layoutTraces();
}

void SimulationWindow::showTraces(const QString &instead)
{
    placeholder_->setText(instead);
    plotPages_->setCurrentIndex(instead.isEmpty() ? 0 : 1);
    timeStrip_->update();
}

// Round times along the traces, as many as fit with room between their labels.
void SimulationWindow::setTimeTicks()
{
    if (!(shown_.second > shown_.first))
        return;
    const double span = shown_.second - shown_.first;
    const QFontMetricsF fm(timeStrip_->font());
    const QLocale locale = labelLocale();
    const qreal width = views_.first()->chart()->plotArea().width();
    double step = niceStep(span, 10);
    for (int round = 0; round < 3; ++round) { // the labels' width depends on the digits the step needs
        const int decimals = decimalsOf(step);
        const qreal label = std::max(fm.horizontalAdvance(locale.toString(shown_.first, 'f', decimals)),
                                     fm.horizontalAdvance(locale.toString(shown_.second, 'f', decimals)));
        step = niceStep(span, std::max(2, int(width / (label + 2 * fm.height()))));
    }
    timeStep_ = step;
    for (QChartView *v : std::as_const(views_))
        setAxis(axis(v, Qt::Horizontal), shown_.first, shown_.second, step);
    timeStrip_->update();
}

QList<SimulationWindow::Label> SimulationWindow::timeLabels(const QWidget *in) const
{
    QList<Label> labels;
    if (!(shown_.second > shown_.first) || !(timeStep_ > 0) || views_.isEmpty() || valueRanges_.isEmpty())
        return labels;
    const QChartView *view = views_.first();
    const QFontMetricsF fm(timeStrip_->font());
    const QLocale locale = labelLocale();
    const int decimals = decimalsOf(timeStep_);
    const qreal height = timeStrip_->sizeHint().height();
    const auto x = [&](double t) {
        return QPointF(view->mapTo(in->window(), QPoint(0, 0)) - in->mapTo(in->window(), QPoint(0, 0))).x() +
               view->chart()->mapToPosition(QPointF(t, 0)).x();
    };
    const double first = std::ceil(shown_.first / timeStep_ - 1e-9), last = std::floor(shown_.second / timeStep_ + 1e-9);
    for (double k = first; k <= last; ++k) {
        const QString text = locale.toString(k * timeStep_, 'f', decimals);
        const qreal w = fm.horizontalAdvance(text);
        labels << Label{QRectF(x(k * timeStep_) - w / 2, 0, w, height), text, Qt::AlignHCenter};
    }
    // The unit where the voltage labels stand, left of the time axis and of its first label.
    const QString unit = QStringLiteral("t, мкс");
    const qreal w = fm.horizontalAdvance(unit);
    const qreal right = std::min(x(shown_.first), labels.isEmpty() ? x(shown_.first) : labels.first().box.left()) -
                        fm.height() / 2;
    labels << Label{QRectF(right - w, 0, w, height), unit, Qt::AlignRight};
    return labels;
}

// Each trace's voltage axis: its values with a margin, in round steps that
// leave room between the labels of a plot `plotHeight` high.
void SimulationWindow::setValueTicks(double plotHeight)
{
    for (qsizetype i = 0; i < views_.size() && i < valueRanges_.size(); ++i) {
        QValueAxis *y = axis(views_[i], Qt::Vertical);
        const auto [lo, hi] = valueRanges_[i];
        const double pad = std::max(0.05 * (hi - lo), 0.1);
        const int most = std::max(2, int(plotHeight / (2.2 * QFontMetricsF(y->labelsFont()).height())));
        double step = niceStep(hi - lo + 2 * pad, most);
        // At least two labels, however the range falls between round values.
        for (int i = 0; i < 8 && std::floor((hi + pad) / step) - std::ceil((lo - pad) / step) < 1; ++i)
            step = smallerStep(step);
        setAxis(y, lo - pad, hi + pad, step);
        y->setLabelFormat(QStringLiteral("%.%1f").arg(decimalsOf(step)));
    }
}

qreal SimulationWindow::minPlotHeight() const
{
    // Two value labels, and the trace's name whole along its axis.
    qreal least = kMinPlotLines * QFontMetricsF(font()).height();
    for (QChartView *v : views_) {
        const QValueAxis *y = axis(v, Qt::Vertical);
        least = std::max({least, kMinPlotLines * QFontMetricsF(y->labelsFont()).height(),
                          QFontMetricsF(y->titleFont()).horizontalAdvance(y->titleText()) + 8});
    }
    return std::ceil(least);
}

void SimulationWindow::layoutTraces()
{
    if (views_.isEmpty() || laying_)
        return;
    laying_ = true;
    const int width = charts_->width();
    const qreal available = charts_->height();
    const qsizetype n = views_.size();
    // What each chart's axes take around its plot area, measured with the
    // labels it will show; the labels depend on the plot's height, which
    // depends on what the axes take: twice round settles it.
    struct Room {
        qreal left, right, top, bottom;
    };
    QList<Room> rooms;
    qreal left = 0, right = 0, top = 0;
    // On the page the traces share half its height: they may be lower there.
    const qreal lowest = forPage_ ? minPlotHeight() / 2 : minPlotHeight();
    qreal plot = std::max(lowest, available / qreal(n) - 40);
    for (int pass = 0; pass < 2; ++pass) {
        setValueTicks(plot);
        setTimeTicks();
        rooms.clear();
        for (QChartView *v : std::as_const(views_)) {
            QChart *chart = v->chart();
            chart->layout()->setContentsMargins(0, 0, 0, 0);
            v->setGeometry(0, 0, width, 300);
            chart->layout()->activate();
            const QRectF area = chart->plotArea();
            rooms << Room{area.left(), chart->size().width() - area.right(), area.top(),
                          chart->size().height() - area.bottom()};
        }
        left = right = top = 0;
        for (const Room &r : std::as_const(rooms)) {
            left = std::max(left, r.left);
            right = std::max(right, r.right);
            top = std::max(top, r.top);
        }
        // Room for the time labels under the plots: half the last beyond the
        // right edge, the unit and half the first left of the left one.
        const QFontMetricsF fm(timeStrip_->font());
        const QLocale locale = labelLocale();
        const int decimals = timeStep_ > 0 ? decimalsOf(timeStep_) : 0;
        const qreal half = std::max(fm.horizontalAdvance(locale.toString(shown_.first, 'f', decimals)),
                                    fm.horizontalAdvance(locale.toString(shown_.second, 'f', decimals))) / 2;
        right = std::max(right, half + 2);
        left = std::max(left, half + fm.height() / 2 + fm.horizontalAdvance(QStringLiteral("t, мкс")) + 2);
        qreal frames = 0;
        for (const Room &r : std::as_const(rooms))
            frames += 2 * kChartMargin + top + r.bottom;
        plot = std::max(lowest, std::floor((available - frames) / qreal(n)));
    }
    // Every plot area from `left` to `width - right`, `plot` high, `top` under its chart's edge.
    int y = 0, least = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const Room &r = rooms[i];
        const qreal exact = 2 * kChartMargin + top + plot + r.bottom;
        const int height = int(std::ceil(exact));
        QChart *chart = views_[i]->chart();
        chart->layout()->setContentsMargins(kChartMargin + left - r.left, kChartMargin + top - r.top,
                                            kChartMargin + right - r.right, kChartMargin + height - exact);
        views_[i]->setGeometry(0, y, width, height);
        chart->layout()->activate();
        y += height;
        least += int(std::ceil(2 * kChartMargin + top + lowest + r.bottom));
    }
    // The column is never lower than the traces at their lowest: the scroll area scrolls then.
    if (charts_->minimumHeight() != least)
        charts_->setMinimumSize(kMinPlotWidth / 2, least);
    fillTraces();
    laying_ = false;
}

void SimulationWindow::setStatus(const QString &text, bool fault)
{
    status_->setText(breakable(text));
    QFont font = status_->font();
    font.setBold(fault);
    status_->setFont(font);
    setInk(status_, fault ? Ink::Failure : Ink::Plain);
}

void SimulationWindow::showLog()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Журнал ngspice"));
    dialog.resize(760, 520);
    fitDialog(&dialog);
    auto *text = new QPlainTextEdit(quotedOutput(log_, kLogLines, kLogWidth));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(box);
    dialog.exec();
}

void SimulationWindow::closeEvent(QCloseEvent *event)
{
    runner_->cancel();
    // A long run's traces take hundreds of megabytes; the window shows them
    // again only after a new run, so they go now.
    if (!busy()) {
        dropTraces();
        showTraces(QStringLiteral("Графиков нет: окно было закрыто."));
        saveCsv_->setEnabled(false);
        savePicture_->setEnabled(false);
    }
    event->accept();
}

QString SimulationWindow::suggestedName(const QString &suffix) const
{
    QString base = designFile_.isEmpty() ? QString::fromLatin1(circuit_ ? circuit_->name : "simulation")
                                         : QFileInfo(designFile_).completeBaseName();
    if (circuit_ && temperature() != 20)
        base += QStringLiteral("-%1C").arg(shortNumber(temperature(), u'.'));
    return QDir(exportFolder(designFile_)).filePath(base + suffix);
}

bool SimulationWindow::saveNetlist(const QString &path)
{
    if (!circuit_)
        return saveOrReport(this, path, std::nullopt);
    return saveOrReport(this, path, exportedDeck(*circuit_, design_, deck_).toUtf8());
}

bool SimulationWindow::saveCsv(const QString &path)
{
    // Plain CSV: commas between fields, full stops in numbers, seconds and volts.
    QByteArray text = "t (s)";
    for (const Trace &t : circuit_->traces)
        text += ',' + csvText(QString::fromUtf8(t.label) + QStringLiteral(" (V)")).toUtf8();
    text += '\n';
    for (qsizetype k = 0; k < waves_.time.size(); ++k) {
        text += QByteArray::number(waves_.time[k], 'g', 9);
        for (size_t i = 0; i < circuit_->traces.size(); ++i)
            text += ',' + QByteArray::number(waves_.values[qsizetype(i)][k], 'g', 9);
        text += '\n';
    }
    return saveOrReport(this, path, text);
}

namespace {

// The picture's margin, and the blank either side of a table cell's text.
constexpr qreal kPictureMargin = 16, kCellPadding = 5;

struct PictureFonts {
    QFont title, text, small, bold;
    explicit PictureFonts(const QFont &base)
    {
        text = base;
        text.setPixelSize(13);
        title = text;
        title.setPixelSize(17);
        title.setBold(true);
        bold = text;
        bold.setBold(true);
        small = text;
        small.setPixelSize(11);
    }
};

} // namespace

QList<qreal> SimulationWindow::pictureColumns() const
{
    const QFontMetricsF header(PictureFonts(font()).bold), text(PictureFonts(font()).text);
    QList<qreal> columns;
    for (int c = 0; c < table_->columnCount(); ++c) {
        qreal w = header.horizontalAdvance(table_->horizontalHeaderItem(c)->text());
        for (int r = 0; r < table_->rowCount(); ++r)
            if (const QTableWidgetItem *item = table_->item(r, c))
                w = std::max(w, text.horizontalAdvance(item->text()));
        columns << w + 2 * kCellPadding;
    }
    return columns;
}

QSize SimulationWindow::pictureSize() const
{
    const PictureFonts fonts(font());
    qreal tableWidth = 0;
    for (qreal c : pictureColumns())
        tableWidth += c;
    const qreal width = forPage_ ? report::kPictureWidth - 2 * kPictureMargin
                                 : std::max({qreal(charts_->width()), tableWidth, 640.0});
    const qreal row = QFontMetricsF(fonts.text).height() * 1.6;
    const int modelLines = int(wrapped(model_->text(), fonts.small, width).size());
    const qreal height = pictureTraces(width).y() + charts_->height() + timeStrip_->sizeHint().height() + 12 +
                         (forPage_ ? 0 : row * (1 + table_->rowCount()) + 8 + QFontMetricsF(fonts.small).height() * 1.2 * modelLines) +
                         kPictureMargin;
    return QSizeF(width + 2 * kPictureMargin, height).toSize();
}

// Under the title, the design's line and the verdict, `width` wide.
QPointF SimulationWindow::pictureTraces(qreal width) const
{
    const PictureFonts fonts(font());
    const qreal verdict =
        forPage_ ? 0 : QFontMetricsF(fonts.bold).height() * 1.3 * wrapped(verdict_->text(), fonts.bold, width).size();
    return {kPictureMargin, kPictureMargin + QFontMetricsF(fonts.title).height() * 1.4 +
                                QFontMetricsF(fonts.text).height() * 1.3 + verdict + 8};
}

QPointF SimulationWindow::pictureTraces() const
{
    return pictureTraces(pictureSize().width() - 2 * kPictureMargin);
}

void SimulationWindow::paintPicture(QPainter &painter, PictureTexts &texts)
{
    const PictureFonts fonts(font());
    const QSize size = pictureSize();
    const qreal width = size.width() - 2 * kPictureMargin;
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    qreal y = kPictureMargin;
    const auto line = [&](const QString &text, const QFont &font, const QColor &color, qreal spacing) {
        const qreal h = QFontMetricsF(font).height() * spacing;
        texts.draw(painter, QRectF(kPictureMargin, y, width, h), text, font, color, Qt::AlignLeft);
        y += h;
    };
    line(windowTitle(), fonts.title, Qt::black, 1.4);
    const QString temperatureText = QStringLiteral("Температура %1 °C.").arg(shortNumber(temperature(), decimalSeparator()));
    if (forPage_) { // the report names the design and gives the verdict itself
        line(temperatureText, fonts.text, Qt::black, 1.3);
    } else {
        const QString design = designFile_.isEmpty() ? QStringLiteral("не сохранён в файл") : QFileInfo(designFile_).fileName();
        line(QStringLiteral("Проект: %1.   %2").arg(design, temperatureText), fonts.text, Qt::black, 1.3);
        const QString tone = verdict_->property("tone").toString();
        const QColor verdictColor = tone == u"good" ? QColor(0x14, 0x5c, 0x1a) : tone == u"bad" ? QColor(0xa0, 0, 0) : Qt::black;
        for (const QString &text : wrapped(verdict_->text(), fonts.bold, width))
            line(text, fonts.bold, verdictColor, 1.3);
    }

    // The traces as the window lays them out, so the picture keeps their one
    // time axis; their words drawn whole, their lines as they are.
    const QPointF origin = pictureTraces(width);
    y = origin.y();
    for (QChartView *v : std::as_const(views_)) {
        const QPointF at = origin + v->pos();
        QList<QGraphicsTextItem *> words;
        for (QGraphicsItem *item : v->scene()->items())
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible() && !t->toPlainText().isEmpty())
                words << t;
        for (QGraphicsTextItem *t : std::as_const(words))
            t->hide();
        v->render(&painter, QRectF(at, v->size()), v->rect());
        for (QGraphicsTextItem *t : std::as_const(words)) {
            t->show();
            const QTransform turn = t->sceneTransform();
            const qreal angle = std::round(std::atan2(turn.m12(), turn.m11()) * 180 / std::numbers::pi);
            const QRectF box = t->sceneBoundingRect().translated(at + QPointF(v->mapFromScene(QPointF(0, 0))));
            texts.draw(painter, box, t->toPlainText(), t->font(), t->defaultTextColor(), Qt::AlignCenter, angle);
        }
    }
    y += charts_->height();
    for (const Label &label : timeLabels(charts_))
        texts.draw(painter, label.box.translated(origin.x(), y), label.text, timeStrip_->font(), Qt::black, label.align);
    y += timeStrip_->sizeHint().height() + 12;

    // The table, its marked rows shaded as in the window.
    if (forPage_)
        return;
    const qreal row = QFontMetricsF(fonts.text).height() * 1.6, pad = kCellPadding;
    const QList<qreal> columns = pictureColumns();
    const auto cells = [&](const QStringList &words, const QFont &font, const QColor &ground) {
        qreal x = kPictureMargin;
        for (int c = 0; c < columns.size(); ++c) {
            const QRectF cell(x, y, columns[c], row);
            painter.fillRect(cell, ground);
            painter.setPen(QColor(0xb0, 0xb4, 0xba));
            painter.drawRect(cell);
            const bool number = (c == 1 || c == 3) && font != fonts.bold;
            texts.draw(painter, cell.adjusted(pad, 0, -pad, 0), words.value(c), font, Qt::black,
                       number ? Qt::AlignRight : Qt::AlignLeft);
            x += columns[c];
        }
        y += row;
    };
    QStringList header;
    for (int c = 0; c < table_->columnCount(); ++c)
        header << table_->horizontalHeaderItem(c)->text();
    cells(header, fonts.bold, QColor(0xee, 0xef, 0xf1));
    for (int r = 0; r < table_->rowCount(); ++r) {
        QStringList words;
        for (int c = 0; c < table_->columnCount(); ++c)
            words << (table_->item(r, c) ? table_->item(r, c)->text() : QString());
        cells(words, fonts.text, rows_.value(r).verdict == Verdict::Fail ? QColor(255, 214, 214) : QColor(Qt::white));
    }
    y += 8;
    for (const QString &text : wrapped(model_->text(), fonts.small, width))
        line(text, fonts.small, QColor(0x40, 0x40, 0x40), 1.2);
}

QByteArray SimulationWindow::diagram()
{
    // Kept as drawing commands, so the report prints it as lines and text.
    // The traces are laid out for the page for the while, in the height it
    // leaves them, so that the page shows the picture at its own size.
    layoutTraces();
    const QSize shown = charts_->size();
    forPage_ = true;
    layoutTraces(); // for the least height the traces take on the page
    const int rest = pictureSize().height() - shown.height();
    plotScroll_->setWidgetResizable(false); // else it sizes the traces to itself at once
    charts_->resize(int(report::kPictureWidth - 2 * kPictureMargin),
                    std::max(int(report::kPictureHeight) - rest, charts_->minimumHeight()));
    layoutTraces();
    QPicture picture;
    PictureTexts texts(false);
    QPainter painter;
    bool made = painter.begin(&picture);
    if (made) {
        paintPicture(painter, texts);
        made = painter.end();
    }
    const QSize size = pictureSize();
    forPage_ = false;
    plotScroll_->setWidgetResizable(true);
    charts_->resize(shown);
    layoutTraces();
    if (!made)
        return {};
    picture.setBoundingRect(QRect(QPoint(), size));
    return QByteArray(picture.data(), picture.size());
}

bool SimulationWindow::savePicture(const QString &path)
{
    // The picture is made whole in memory first: a failure leaves no cut file behind.
    const bool svg = QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    layoutTraces();
    const QSize size = pictureSize();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool made = false;
    PictureTexts texts(svg);
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(), size));
        generator.setTitle(xmlText(windowTitle())); // written as it is given
        QPainter painter;
        if (painter.begin(&generator)) {
            paintPicture(painter, texts);
            made = painter.end();
        }
        buffer.close();
        const qsizetype end = bytes.lastIndexOf("</svg>");
        made = made && end >= 0;
        if (made) {
            bytes.insert(end, texts.svg());
            // Its size in pixels, as drawn, rather than in millimetres at QSvgGenerator's 72 dpi.
            static const QRegularExpression dimensions(QStringLiteral("<svg width=\"[^\"]*\" height=\"[^\"]*\""));
            bytes = QString::fromUtf8(bytes)
                        .replace(dimensions, QStringLiteral("<svg width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height()))
                        .toUtf8();
        }
    } else {
        // As sharp as the screen the window is on.
        const qreal scale = devicePixelRatioF();
        QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        QPainter painter;
        if (painter.begin(&image)) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintPicture(painter, texts);
            made = painter.end();
        }
        QImageWriter writer(&buffer, "png");
        made = made && writer.write(image);
    }
    return saveOrReport(this, path, made ? std::optional<QByteArray>(bytes) : std::nullopt);
}

} // namespace korvant::sim
