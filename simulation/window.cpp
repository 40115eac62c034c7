#include "simulation/window.h"

#include "ui/messagebox.h"
#include "core/files.h"

#include <QApplication>
#include <QBuffer>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace korvant::sim {

namespace {

QValueAxis *axis(QChartView *view, Qt::Orientation o)
{
    return static_cast<QValueAxis *>(view->chart()->axes(o).value(0));
}

} // namespace

SimulationWindow::SimulationWindow(QWidget *calculator) : QWidget(calculator, Qt::Window)
{
    setObjectName(QStringLiteral("SimulationWindow"));
    resize(1240, 780);
    runner_ = new Runner(this);
    connect(runner_, &Runner::progress, this, [this](double f) { progress_->setValue(int(f * 1000)); });
    connect(runner_, &Runner::finished, this, &SimulationWindow::onFinished);

    temperature_ = new QComboBox;
    temperature_->setObjectName(QStringLiteral("temperature"));
    connect(temperature_, &QComboBox::activated, this, [this] { run(); });
    auto *temperatureLabel = new QLabel(QStringLiteral("&Температура:"));
    temperatureLabel->setBuddy(temperature_);
    wholePlot_ = new QPushButton(QStringLiteral("Весь &график"));
    connect(wholePlot_, &QPushButton::clicked, this, &SimulationWindow::resetZoom);
    auto *top = new QHBoxLayout;
    top->addWidget(temperatureLabel);
    top->addWidget(temperature_);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Выделите участок мышью, чтобы увеличить; правая кнопка уменьшает.")));
    top->addWidget(wholePlot_);

    model_ = new QLabel;
    model_->setObjectName(QStringLiteral("model"));
    model_->setWordWrap(true);
    model_->setTextFormat(Qt::PlainText);
    model_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    charts_ = new QWidget;
    charts_->setObjectName(QStringLiteral("charts"));
    auto *chartsLayout = new QVBoxLayout(charts_);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartsLayout->setSpacing(0);

    table_ = new QTableWidget(0, 4);
    table_->setObjectName(QStringLiteral("results"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Величина"), QStringLiteral("По расчёту"),
                                       QStringLiteral("Моделирование"), QStringLiteral("Отношение")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    auto *splitter = splitter_ = new QSplitter;
    splitter->addWidget(charts_);
    splitter->addWidget(table_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({740, 480});

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText); // it holds ngspice's own words
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    log_button_ = new QPushButton(QStringLiteral("&Журнал ngspice…"));
    connect(log_button_, &QPushButton::clicked, this, &SimulationWindow::showLog);
    progress_ = new QProgressBar;
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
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
            const QString path = QFileDialog::getSaveFileName(this, title, design_.form + suffix, filter);
            if (!path.isEmpty())
                (this->*saveAs)(path);
        });
        return b;
    };
    saveNetlist_ = fileButton(QStringLiteral("Сохранить &схему…"), QStringLiteral("Сохранить схему для SPICE"),
                              QStringLiteral("Схема SPICE (*.cir)"), QStringLiteral(".cir"), &SimulationWindow::saveNetlist);
    saveCsv_ = fileButton(QStringLiteral("Сохранить &CSV…"), QStringLiteral("Сохранить осциллограммы"),
                          QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"), &SimulationWindow::saveCsv);
    savePicture_ = fileButton(QStringLiteral("Сохранить &рисунок…"), QStringLiteral("Сохранить рисунок"),
                              QStringLiteral("PNG (*.png);;SVG (*.svg)"), QStringLiteral(".png"),
                              &SimulationWindow::savePicture);
    auto *close = new QPushButton(QStringLiteral("&Закрыть"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveNetlist_);
    buttons->addWidget(saveCsv_);
    buttons->addWidget(savePicture_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(model_);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);
    layout->addLayout(buttons);
}

void SimulationWindow::simulate(const Circuit &circuit, const Design &design, const QString &caption)
{
    circuit_ = &circuit;
    design_ = design;
    setWindowTitle(QStringLiteral("Моделирование — %1").arg(caption.trimmed()));
    temperature_->clear();
    temperature_->addItem(QStringLiteral("20 °C"), 20.0);
    if (design.has("tokr") && design.value("tokr") != 20)
        temperature_->addItem(QStringLiteral("%1 °C (tокр)").arg(shortNumber(design.value("tokr"), decimalSeparator())),
                              design.value("tokr"));
    temperature_->setEnabled(temperature_->count() > 1);
    temperature_->setToolTip(temperature_->count() > 1
                                 ? QString()
                                 : QStringLiteral("Введите максимальную температуру окружающей среды в окне расчёта."));

    if (views_.isEmpty())
        makeCharts();
    run();
}

// One chart per trace, stacked, zoomed together along the time axis.
void SimulationWindow::makeCharts()
{
    // The plot takes three fifths of the width the window was given.
    splitter_->setSizes({width() * 3 / 5, width() * 2 / 5});
    for (size_t i = 0; i < circuit_->traces.size(); ++i) {
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setMargins(QMargins(4, 2, 4, 2));
        auto *series = new QLineSeries;
        series->setUseOpenGL(false);
        // A cosmetic pen one pixel wide is drawn without stroking: thousands of points paint fast.
        QPen pen(QColor(0x1f, 0x5f, 0xb0), 0);
        pen.setCosmetic(true);
        series->setPen(pen);
        chart->addSeries(series);
        auto *x = new QValueAxis, *y = new QValueAxis;
        x->setLabelFormat(QStringLiteral("%g"));
        y->setLabelFormat(QStringLiteral("%g"));
        y->setTitleText(QStringLiteral("%1, В").arg(QString::fromUtf8(circuit_->traces[i].label)));
        const bool last = i + 1 == circuit_->traces.size();
        x->setLabelsVisible(last);
        if (last)
            x->setTitleText(QStringLiteral("t, мкс"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto *view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->setRubberBand(QChartView::HorizontalRubberBand);
        view->setMinimumHeight(110);
        connect(x, &QValueAxis::rangeChanged, this, [this, x](qreal lo, qreal hi) {
            if (syncing_)
                return;
            syncing_ = true;
            for (QChartView *v : std::as_const(views_))
                if (QValueAxis *other = axis(v, Qt::Horizontal); other != x)
                    other->setRange(lo, hi);
            syncing_ = false;
        });
        static_cast<QVBoxLayout *>(charts_->layout())->addWidget(view, 1);
        views_ << view;
    }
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
    model_->setText(describeModel(design_, decimalSeparator()) +
                    QStringLiteral(" Температура %1 °C.").arg(shortNumber(temperature(), decimalSeparator())));
    waves_ = {};
    rows_.clear();
    log_.clear();
    failure_.clear();
    table_->setRowCount(0);
    for (QChartView *v : std::as_const(views_))
        static_cast<QLineSeries *>(v->chart()->series().value(0))->clear();
    setStatus(QStringLiteral("Идёт моделирование…"), false);
    progress_->setValue(0);
    runner_->start(runnable(deck_), deck_.file, deck_.stop);
    progress_->setVisible(true);
    cancel_->setEnabled(true);
    log_button_->setEnabled(false);
    saveCsv_->setEnabled(false);
    savePicture_->setEnabled(false);
    emit busyChanged(true);
}

void SimulationWindow::onFinished(const Runner::Result &result)
{
    progress_->setVisible(false);
    cancel_->setEnabled(false);
    log_ = result.log;
    log_button_->setEnabled(!log_.isEmpty());
    QStringList details = result.errors;
    if (result.outcome != Runner::Outcome::Done) {
        failure_ = result.message;
    } else {
        QString error;
        if (auto waves = parseWaves(result.output, deck_.vectors, &error)) {
            waves_ = std::move(*waves);
            const Measurement m = measure(*circuit_, design_, waves_, decimalSeparator());
            rows_ = tabulate(*circuit_, design_, m, decimalSeparator());
            failure_ = m.failure;
            showTable();
            emit tableFilled();
            plot();
        } else {
            failure_ = QStringLiteral("Результаты ngspice не прочитаны: %1.").arg(error);
        }
    }
    if (failure_.isEmpty()) {
        const auto outside = std::count_if(rows_.begin(), rows_.end(), [](const TableRow &r) { return r.outside; });
        setStatus(outside ? QStringLiteral("Моделирование завершено; вне допуска: %1 из %2 (строки отмечены).")
                                .arg(outside)
                                .arg(rows_.size())
                          : QStringLiteral("Моделирование завершено; все величины в допуске."),
                  false);
    } else {
        if (!log_.isEmpty())
            details << QStringLiteral("Подробности — в журнале ngspice.");
        setStatus(details.isEmpty() ? failure_ : failure_ + u'\n' + details.join(u'\n'), true);
    }
    saveCsv_->setEnabled(!waves_.time.isEmpty());
    savePicture_->setEnabled(!waves_.time.isEmpty());
    emit busyChanged(false);
    emit finished();
}

void SimulationWindow::showTable()
{
    table_->setRowCount(int(rows_.size()));
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int r = 0; r < rows_.size(); ++r) {
        const TableRow &row = rows_[r];
        const QString cells[] = {row.label, row.procedure, row.simulated, row.ratio};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 0)
                item->setData(Qt::UserRole, row.key);
            item->setToolTip(row.outside ? QStringLiteral("Вне допуска (%1)").arg(row.tolerance) : row.tolerance);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.outside) {
                item->setBackground(QColor(255, 214, 214));
                item->setForeground(QColor(Qt::black));
                if (c == 3)
                    item->setIcon(warning);
            }
            table_->setItem(r, c, item);
        }
    }
    // The table gets the width its columns need (up to half the window), so
    // no column hides behind a scroll bar; the plot takes the rest.
    table_->resizeColumnsToContents();
    int need = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < table_->columnCount(); ++c)
        need += table_->columnWidth(c);
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total > 0 && sizes.value(1) < need) {
        const int tableWidth = std::min(need, total / 2);
        splitter_->setSizes({total - tableWidth, tableWidth});
    }
}

void SimulationWindow::plot()
{
    for (qsizetype i = 0; i < views_.size() && i < waves_.values.size(); ++i) {
        QList<QPointF> points;
        points.reserve(waves_.time.size());
        for (qsizetype k = 0; k < waves_.time.size(); ++k)
            points << QPointF(waves_.time[k] * 1e6, waves_.values[i][k]);
        static_cast<QLineSeries *>(views_[i]->chart()->series().value(0))->replace(points);
    }
    resetZoom();
}

void SimulationWindow::resetZoom()
{
    for (qsizetype i = 0; i < views_.size(); ++i) {
        QChart *chart = views_[i]->chart();
        chart->zoomReset();
        QValueAxis *x = axis(views_[i], Qt::Horizontal);
        x->setRange(0, deck_.stop * 1e6);
        x->applyNiceNumbers();
        if (i < waves_.values.size() && !waves_.values[i].isEmpty()) {
            const auto [lo, hi] = std::minmax_element(waves_.values[i].begin(), waves_.values[i].end());
            const double pad = std::max(0.05 * (*hi - *lo), 0.1);
            QValueAxis *y = axis(views_[i], Qt::Vertical);
            y->setRange(*lo - pad, *hi + pad);
            y->applyNiceNumbers();
        }
    }
}

void SimulationWindow::setStatus(const QString &text, bool fault)
{
    status_->setText(text);
    status_->setStyleSheet(fault ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
}

void SimulationWindow::showLog()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Журнал ngspice"));
    dialog.resize(760, 520);
    auto *text = new QPlainTextEdit(log_);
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
    event->accept();
}

bool SimulationWindow::save(const QString &path, const std::optional<QByteArray> &bytes)
{
    const QString error = bytes ? saveAtomically(path, *bytes) : QStringLiteral("файл не удалось составить");
    if (error.isEmpty())
        return true;
    showErrorBox(this, QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

bool SimulationWindow::saveNetlist(const QString &path)
{
    return save(path, deck_.netlist.toUtf8());
}

bool SimulationWindow::saveCsv(const QString &path)
{
    // Plain CSV: commas between fields, full stops in numbers, seconds and volts.
    QByteArray text = "t (s)";
    for (const Trace &t : circuit_->traces)
        text += ',' + QByteArray(t.label) + " (V)";
    text += '\n';
    for (qsizetype k = 0; k < waves_.time.size(); ++k) {
        text += QByteArray::number(waves_.time[k], 'g', 9);
        for (size_t i = 0; i < circuit_->traces.size(); ++i)
            text += ',' + QByteArray::number(waves_.values[qsizetype(i)][k], 'g', 9);
        text += '\n';
    }
    return save(path, text);
}

bool SimulationWindow::savePicture(const QString &path)
{
    // The picture is made whole in memory first: a failure leaves no cut file behind.
    const bool svg = QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool made = false;
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(charts_->size());
        generator.setViewBox(charts_->rect());
        generator.setTitle(windowTitle());
        QPainter painter;
        if (painter.begin(&generator)) {
            charts_->render(&painter);
            made = painter.end();
        }
    } else {
        QImageWriter writer(&buffer, "png");
        made = writer.write(charts_->grab().toImage());
    }
    return save(path, made ? std::optional<QByteArray>(bytes) : std::nullopt);
}

} // namespace korvant::sim
