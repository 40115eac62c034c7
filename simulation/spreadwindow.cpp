#include "simulation/spreadwindow.h"

#include "core/files.h"
#include "core/keptresults.h"
#include "core/numbers.h"
#include "core/russian.h"
#include "ui/ink.h"
#include "ui/messagebox.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPicture>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace korvant::sim {

namespace {

// What kind of thing a failure is, in words, and how the worst run fails it.
std::pair<QString, QString> failureWords(const SpreadRun &worst, const SpreadSummary::Failures &f)
{
    QString how;
    for (const SpreadFailure &one : worst.failures)
        if (one.key == f.key)
            how = one.text;
    const QString kind = f.kind == SpreadFailure::Kind::Requirement ? QStringLiteral("требование")
                         : f.kind == SpreadFailure::Kind::Limit     ? QStringLiteral("предел")
                                                                    : QStringLiteral("работа");
    return {kind, how};
}

// The words of the counts under the table: «из 201 прогона», «1 … закончен»,
// «2 … не удались», «из 21 значения».
QString ofRuns(long long n) { return russian::plural(n, u"прогона", u"прогонов", u"прогонов"); }
QString wereFinished(long long n) { return russian::plural(n, u"закончен", u"закончены", u"закончены"); }
QString didFail(long long n) { return russian::plural(n, u"не удался", u"не удались", u"не удались"); }
QString ofValues(long long n) { return russian::plural(n, u"значения", u"значений", u"значений"); }

constexpr int kWorstShown = 20;
constexpr int kWorstReported = 5; // the report's worst runs

// The fonts of the drawn results, in pixels of the page's 96 an inch: never
// under 7 pt.
QFont pixelFont(const QFont &base, int pixels, bool bold = false)
{
    QFont f = base;
    f.setPixelSize(std::max(pixels, report::kSmallestText));
    f.setBold(bold);
    return f;
}

QLineEdit *numberBox(int chars)
{
    auto *e = new QLineEdit;
    e->setMaxLength(24);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 16);
    return e;
}

QString number(double v)
{
    return shortNumber(v, decimalSeparator(), 6);
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}

// How a value of a run stands against its nominal: "+4,8 %" for parts and the
// supply, the value itself for h21э and the temperature.
QString deviation(const SpreadParameter &p, double v)
{
    const QChar sep = decimalSeparator();
    if (p.kind == SpreadParameter::Kind::Gain)
        return QStringLiteral("%1 = %2").arg(p.label, shortNumber(v, sep, 3));
    if (p.kind == SpreadParameter::Kind::Temperature)
        return QStringLiteral("%1 = %2 °C").arg(p.label, shortNumber(v, sep, 3));
    const double percent = (v / p.nominal - 1) * 100;
    return QStringLiteral("%1 %2%3 %").arg(p.label, percent < 0 ? QStringLiteral("−") : QStringLiteral("+"),
                                           shortNumber(std::fabs(percent), sep, 2));
}

} // namespace

SpreadWindow::SpreadWindow(QWidget *calculator) : QWidget(calculator, Qt::Window)
{
    setObjectName(QStringLiteral("SpreadWindow"));
    resize(1180, 820);

    notes_ = new QLabel;
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::PlainText);

    // Which values are analysed is the user's choice here, whatever the simulation window takes.
    valuesBox_ = new QComboBox;
    valuesBox_->setObjectName(QStringLiteral("values"));
    valuesBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(valuesBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < values_.size())
            design_ = values_[i].design;
    });
    auto *valuesLabel = new QLabel(QStringLiteral("Анализируемые &значения деталей:"));
    valuesLabel->setBuddy(valuesBox_);
    auto *valuesRow = new QHBoxLayout;
    valuesRow->addWidget(valuesLabel);
    valuesRow->addWidget(valuesBox_);
    valuesRow->addStretch();

    auto *settings = new QGroupBox(QStringLiteral("Что разбрасывается"));
    auto *grid = new QGridLayout(settings);
    auto check = [](const QString &text, const char *name) {
        auto *c = new QCheckBox(text);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto named = [](QLineEdit *e, const char *name) {
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto label = [](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    useTemperature_ = check(QStringLiteral("&Температура от"), "useTemperature");
    tLow_ = named(numberBox(6), "temperatureLow");
    tHigh_ = named(numberBox(6), "temperatureHigh");
    useR_ = check(QStringLiteral("&Резисторы ±"), "useResistors");
    rTol_ = named(numberBox(6), "resistorTolerance");
    useC_ = check(QStringLiteral("&Конденсаторы ±"), "useCapacitors");
    cTol_ = named(numberBox(6), "capacitorTolerance");
    useH21e_ = check(QStringLiteral("&h21э от"), "useH21e");
    hLow_ = named(numberBox(6), "h21eLow");
    hHigh_ = named(numberBox(6), "h21eHigh");
    useSupply_ = check(QStringLiteral("&Питание Ек ±"), "useSupply");
    supplyTol_ = named(numberBox(6), "supplyTolerance");
    ikbo_ = check(QStringLiteral("&Iкбо следует за температурой (по модели транзистора)"), "ikboFollows");
    // What a screen reader calls each box: the check box beside it says it only to the eye.
    for (auto [edit, name] : {std::pair{tLow_, "Наименьшая температура, °C"}, {tHigh_, "Наибольшая температура, °C"},
                              {rTol_, "Допуск резисторов, %"}, {cTol_, "Допуск конденсаторов, %"},
                              {hLow_, "Наименьший h21э"}, {hHigh_, "Наибольший h21э"}, {supplyTol_, "Допуск питания, %"}})
        edit->setAccessibleName(QString::fromUtf8(name));
    int row = 0;
    grid->addWidget(useTemperature_, row, 0);
    grid->addWidget(tLow_, row, 1);
    grid->addWidget(label(QStringLiteral("до"), tHigh_), row, 2);
    grid->addWidget(tHigh_, row, 3);
    grid->addWidget(new QLabel(QStringLiteral("°C")), row++, 4);
    grid->addWidget(useR_, row, 0);
    grid->addWidget(rTol_, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("%")), row++, 2);
    grid->addWidget(useC_, row, 0);
    grid->addWidget(cTol_, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("%")), row++, 2);
    grid->addWidget(useH21e_, row, 0);
    grid->addWidget(hLow_, row, 1);
    grid->addWidget(label(QStringLiteral("до"), hHigh_), row, 2);
    grid->addWidget(hHigh_, row++, 3);
    grid->addWidget(useSupply_, row, 0);
    grid->addWidget(supplyTol_, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("%")), row++, 2);
    grid->addWidget(ikbo_, row++, 0, 1, 5);
    grid->setColumnStretch(5, 1);
    for (auto [box, fields] : {std::pair<QCheckBox *, QList<QWidget *>>{useTemperature_, {tLow_, tHigh_}},
                               {useR_, {rTol_}}, {useC_, {cTol_}}, {useH21e_, {hLow_, hHigh_}}, {useSupply_, {supplyTol_}}})
        connect(box, &QCheckBox::toggled, this, [fields](bool on) {
            for (QWidget *w : fields)
                w->setEnabled(on);
        });

    auto *runsBox = new QGroupBox(QStringLiteral("Прогоны"));
    auto *form = new QFormLayout(runsBox);
    distribution_ = new QComboBox;
    distribution_->setObjectName(QStringLiteral("distribution"));
    distribution_->addItem(QStringLiteral("равномерное в допуске"), int(Distribution::Uniform));
    distribution_->addItem(QStringLiteral("нормальное, σ = допуск/3"), int(Distribution::Gaussian));
    runs_ = new QSpinBox;
    runs_->setObjectName(QStringLiteral("runs"));
    runs_->setRange(1, 100000);
    runs_->setValue(200);
    seed_ = named(numberBox(20), "seed");
    seed_->setText(QStringLiteral("1"));
    parallel_ = new QSpinBox;
    parallel_->setObjectName(QStringLiteral("parallel"));
    parallel_->setRange(1, Spread::cores());
    parallel_->setValue(Spread::cores());
    form->addRow(QStringLiteral("&Распределение:"), distribution_);
    form->addRow(QStringLiteral("&Число плат (Монте-Карло):"), runs_);
    form->addRow(QStringLiteral("&Зерно случайных чисел:"), seed_);
    form->addRow(QStringLiteral("Процессов &ngspice одновременно:"), parallel_);

    auto *defaults = new QPushButton(QStringLiteral("По &умолчанию"));
    defaults->setObjectName(QStringLiteral("defaults"));
    connect(defaults, &QPushButton::clicked, this, [this] { showSettings(defaults_); });
    worstCase_ = new QPushButton(QStringLiteral("&Наихудший случай"));
    worstCase_->setObjectName(QStringLiteral("worstCase"));
    worstCase_->setToolTip(QStringLiteral("Все сочетания краёв допусков (до %1): каждое значение на нижнем или верхнем "
                                          "краю, условия работы тоже")
                               .arg(kMaxVertices));
    monteCarlo_ = new QPushButton(QStringLiteral("&Монте-Карло"));
    monteCarlo_->setObjectName(QStringLiteral("monteCarlo"));
    monteCarlo_->setToolTip(QStringLiteral("Случайные платы из деталей в допуске; каждая проверяется при номинальных "
                                           "условиях и на краях диапазона температуры и питания"));
    connect(worstCase_, &QPushButton::clicked, this, [this] { start(true); });
    connect(monteCarlo_, &QPushButton::clicked, this, [this] { start(false); });
    // Under the settings and outside their scroll area: in sight on any screen.
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(worstCase_);
    startRow->addWidget(monteCarlo_);
    startRow->addWidget(defaults);
    startRow->addStretch();

    settingsRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    settingsRow_->addWidget(settings, 3);
    settingsRow_->addWidget(runsBox, 2);

    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(QString());
    progress_->setValue(0);
    timeLeft_ = new QLabel;
    timeLeft_->setObjectName(QStringLiteral("timeLeft"));
    cancel_ = new QPushButton(QStringLiteral("&Отменить"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, &SpreadWindow::cancel);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(timeLeft_);
    progressRow->addWidget(cancel_);

    results_ = new QWidget;
    results_->setObjectName(QStringLiteral("results"));
    results_->setAutoFillBackground(true);
    yield_ = new QLabel;
    yield_->setObjectName(QStringLiteral("yield"));
    yield_->setTextFormat(Qt::PlainText);
    QFont big = yield_->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    yield_->setFont(big);
    counts_ = new QLabel;
    counts_->setObjectName(QStringLiteral("counts"));
    counts_->setWordWrap(true);
    counts_->setTextFormat(Qt::PlainText);
    summary_ = new QTableWidget(0, 7);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setHorizontalHeaderLabels({QStringLiteral("Величина"), QStringLiteral("Минимум"), QStringLiteral("Медиана"),
                                         QStringLiteral("Максимум"), QStringLiteral("Требование"),
                                         QStringLiteral("Минимум при"), QStringLiteral("Максимум при")});
    summary_->verticalHeader()->hide();
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    summary_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *chartsBox = new QWidget;
    charts_ = new QGridLayout(chartsBox);
    charts_->setContentsMargins(0, 0, 0, 0);
    charts_->setColumnStretch(0, 1);
    charts_->setColumnStretch(1, 1);
    auto *worstTitle = new QLabel(QStringLiteral("Худшие прогоны (двойной щелчок открывает прогон в окне моделирования):"));
    worst_ = new QTableWidget(0, 4);
    worst_->setObjectName(QStringLiteral("worst"));
    worstTitle->setBuddy(worst_);
    worst_->setHorizontalHeaderLabels({QStringLiteral("Прогон"), QStringLiteral("Величины"), QStringLiteral("Итог"),
                                       QStringLiteral("Значения прогона")});
    worst_->verticalHeader()->hide();
    worst_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    worst_->setSelectionBehavior(QAbstractItemView::SelectRows);
    worst_->setWordWrap(true);
    worst_->horizontalHeader()->setStretchLastSection(true);
    worst_->horizontalHeader()->setResizeContentsPrecision(2 * kWorstShown);
    worst_->setMinimumHeight(320);
    connect(worst_, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int) { openRun(worst_->item(r, 0)->data(Qt::UserRole).toInt()); });
    connect(new QShortcut(QKeySequence(Qt::Key_Return), worst_, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated,
            this, [this] {
                if (worst_->currentRow() >= 0)
                    openRun(worst_->item(worst_->currentRow(), 0)->data(Qt::UserRole).toInt());
            });
    failures_ = new QLabel;
    failures_->setObjectName(QStringLiteral("failures"));
    failures_->setWordWrap(true);
    failures_->setTextFormat(Qt::PlainText);
    failures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *resultsLayout = new QVBoxLayout(results_);
    resultsLayout->addWidget(yield_);
    resultsLayout->addWidget(counts_);
    resultsLayout->addWidget(failures_);
    resultsLayout->addWidget(summary_);
    resultsLayout->addWidget(chartsBox);
    resultsLayout->addWidget(worstTitle);
    resultsLayout->addWidget(worst_);

    auto *scroll = scroll_ = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inside = new QWidget;
    auto *insideLayout = new QVBoxLayout(inside);
    insideLayout->addLayout(valuesRow);
    insideLayout->addWidget(notes_);
    insideLayout->addLayout(settingsRow_);
    insideLayout->addWidget(results_, 1);
    scroll->setWidget(inside);

    auto fileButton = [this](const QString &text, const QString &title, const QString &filter, const QString &suffix,
                             bool (SpreadWindow::*saveAs)(const QString &)) {
        auto *b = new QPushButton(text);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [=, this] {
            const QString path = QFileDialog::getSaveFileName(this, title, suggestedName(suffix), filter);
            if (!path.isEmpty())
                (this->*saveAs)(path);
        });
        return b;
    };
    saveCsv_ = fileButton(QStringLiteral("Сохранить &CSV…"), QStringLiteral("Сохранить прогоны"), QStringLiteral("CSV (*.csv)"),
                          QStringLiteral(".csv"), &SpreadWindow::saveCsv);
    savePicture_ = fileButton(QStringLiteral("Сохранить р&исунок…"), QStringLiteral("Сохранить рисунок"),
                              QStringLiteral("PNG (*.png);;SVG (*.svg)"), QStringLiteral(".png"), &SpreadWindow::savePicture);
    auto *close = new QPushButton(QStringLiteral("&Закрыть"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveCsv_);
    buttons->addWidget(savePicture_);
    buttons->addStretch();
    buttons->addWidget(close);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(startRow);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
}

SpreadWindow::~SpreadWindow() = default;

void SpreadWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Side by side the groups would be wider than the window: one above the other, so nothing scrolls sideways.
    int wide = settingsRow_->spacing();
    for (int i = 0; i < settingsRow_->count(); ++i)
        wide += settingsRow_->itemAt(i)->widget()->minimumSizeHint().width();
    const QMargins around = scroll_->widget()->layout()->contentsMargins();
    const int room = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right() -
                     around.left() - around.right() - scroll_->verticalScrollBar()->sizeHint().width();
    settingsRow_->setDirection(wide <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool SpreadWindow::busy() const
{
    return spread_ && spread_->isRunning();
}

void SpreadWindow::setDesign(const Circuit &circuit, const QList<SpreadValues> &values, int chosen,
                             const SpreadSettings &defaults, const QStringList &notes, const QString &caption)
{
    circuit_ = &circuit;
    values_ = values;
    const QSignalBlocker quiet(valuesBox_);
    valuesBox_->clear();
    for (const SpreadValues &v : values)
        valuesBox_->addItem(v.mode);
    valuesBox_->setCurrentIndex(std::clamp(chosen, 0, int(values.size()) - 1));
    design_ = values.value(valuesBox_->currentIndex()).design;
    defaults_ = defaults;
    caption_ = caption.trimmed();
    setWindowTitle(QStringLiteral("Разброс параметров — %1").arg(caption_));
    notes_->setText(QStringLiteral("По умолчанию: %1.").arg(notes.join(QStringLiteral("; "))));
    if (fresh_)
        showSettings(defaults);
    fresh_ = false;
}

void SpreadWindow::showSettings(const SpreadSettings &s)
{
    const auto put = [](QCheckBox *box, bool on, std::initializer_list<std::pair<QLineEdit *, double>> fields) {
        box->setChecked(on);
        for (auto [edit, v] : fields) {
            edit->setText(number(v));
            edit->setEnabled(on);
        }
    };
    put(useTemperature_, s.temperature, {{tLow_, s.temperatureLow}, {tHigh_, s.temperatureHigh}});
    put(useR_, s.resistors, {{rTol_, s.resistorTolerance}});
    put(useC_, s.capacitors, {{cTol_, s.capacitorTolerance}});
    put(useH21e_, s.h21e, {{hLow_, s.h21eLow}, {hHigh_, s.h21eHigh}});
    put(useSupply_, s.supply, {{supplyTol_, s.supplyTolerance}});
    ikbo_->setChecked(s.ikboFollowsTemperature);
    distribution_->setCurrentIndex(distribution_->findData(int(s.distribution)));
}

QLineEdit *SpreadWindow::boxOf(const SpreadField &field) const
{
    const std::pair<double SpreadSettings::*, QLineEdit *> boxes[] = {
        {&SpreadSettings::temperatureLow, tLow_}, {&SpreadSettings::temperatureHigh, tHigh_},
        {&SpreadSettings::resistorTolerance, rTol_}, {&SpreadSettings::capacitorTolerance, cTol_},
        {&SpreadSettings::h21eLow, hLow_}, {&SpreadSettings::h21eHigh, hHigh_},
        {&SpreadSettings::supplyTolerance, supplyTol_}};
    for (const auto &[value, box] : boxes)
        if (value == field.value)
            return box;
    return nullptr;
}

std::optional<SpreadSettings> SpreadWindow::readSettings()
{
    SpreadSettings s = defaults_;
    QStringList faults;
    QLineEdit *first = nullptr;
    const QChar sep = decimalSeparator();
    s.temperature = useTemperature_->isChecked();
    s.resistors = useR_->isChecked();
    s.capacitors = useC_->isChecked();
    s.h21e = useH21e_->isChecked();
    s.supply = useSupply_->isChecked();
    for (const SpreadField &f : kSpreadFields) {
        QLineEdit *edit = boxOf(f);
        if (!(s.*f.on))
            continue;
        try {
            s.*f.value = toDouble(parseNumber(edit->text().trimmed(), sep));
        } catch (const CalcError &) {
            faults << QStringLiteral("%1: «%2» — нужно число от %3 до %4")
                          .arg(QString::fromUtf8(f.what), edit->text(), number(f.low), number(f.high));
            if (!first)
                first = edit;
        }
    }
    s.ikboFollowsTemperature = ikbo_->isChecked();
    s.distribution = Distribution(distribution_->currentData().toInt());
    s.runs = runs_->value();
    s.parallel = parallel_->value();
    bool seedOk = false;
    s.seed = seed_->text().trimmed().toULongLong(&seedOk);
    if (!seedOk) {
        faults << QStringLiteral("зерно: «%1» — нужно целое число от 0 до 18446744073709551615").arg(seed_->text());
        if (!first)
            first = seed_;
    }
    // The ranges and their order are the analysis's own: the defaults always pass them.
    if (faults.isEmpty()) {
        for (const SpreadFault &fault : spreadFaults(s, sep)) {
            faults << fault.text;
            if (!first)
                first = boxOf(*fault.field);
        }
    }
    if (faults.isEmpty())
        return s;
    showErrorBox(this, QStringLiteral("Анализ не начат. Исправьте: %1.").arg(faults.join(QStringLiteral("; "))));
    if (first)
        first->setFocus();
    return std::nullopt;
}

bool SpreadWindow::start(bool worstCase)
{
    if (!circuit_ || busy())
        return false;
    const std::optional<SpreadSettings> s = readSettings();
    if (!s)
        return false;
    spread_ = std::make_unique<Spread>(*circuit_, design_, *s);
    analysed_ = designKey(design_);
    connect(spread_.get(), &Spread::nominalFailed, this, &SpreadWindow::askAboutNominal, Qt::QueuedConnection);
    failedToList_.clear();
    failedListed_ = 0;
    worst_->setRowCount(0);
    connect(spread_.get(), &Spread::runFinished, this, [this](int index) {
        if (spread_->runs()[index].failed)
            failedToList_ << index;
    });
    auto *refresh = new QTimer(spread_.get());
    refresh->setSingleShot(true);
    refresh->setInterval(400);
    connect(refresh, &QTimer::timeout, this, &SpreadWindow::showResults);
    connect(spread_.get(), &Spread::progress, this, [this, refresh] {
        onProgress();
        if (!refresh->isActive())
            refresh->start();
    });
    connect(spread_.get(), &Spread::finished, this, [this] {
        onProgress();
        showResults();
        // Once the new histograms are laid out and shown.
        QTimer::singleShot(0, this, &SpreadWindow::reportToCalculator);
        emit finished();
    });
    worstCase_->setEnabled(false);
    monteCarlo_->setEnabled(false);
    valuesBox_->setEnabled(false);
    cancel_->setEnabled(true);
    saveCsv_->setEnabled(false);
    savePicture_->setEnabled(false);
    yield_->setText(QStringLiteral("Идёт анализ…"));
    yield_->setStyleSheet(QString());
    spread_->start(worstCase ? Spread::Analysis::WorstCase : Spread::Analysis::MonteCarlo);
    onProgress();
    return true;
}

void SpreadWindow::cancel()
{
    if (spread_)
        spread_->cancel();
}

void SpreadWindow::onProgress()
{
    const bool running = busy();
    progress_->setFormat(QStringLiteral("%v из %m"));
    progress_->setRange(0, std::max(1, spread_->total()));
    progress_->setValue(spread_->finishedCount());
    const double left = spread_->secondsLeft();
    timeLeft_->setText(!running ? QString()
                       : left < 0 ? QStringLiteral("оценка времени…")
                                  : QStringLiteral("осталось около %1 с").arg(int(std::ceil(left))));
    worstCase_->setEnabled(!running);
    monteCarlo_->setEnabled(!running);
    valuesBox_->setEnabled(!running);
    cancel_->setEnabled(running);
}

void SpreadWindow::askAboutNominal()
{
    if (!spread_ || !spread_->holding())
        return;
    QStringList why;
    const SpreadRun &nominal = spread_->runs().first();
    for (const SpreadFailure &f : nominal.failures)
        why << f.text;
    if (nominal.failed)
        why << nominal.failure;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Korvant"),
                                boxText(QStringLiteral("Номинальный вариант (%1) уже не проходит проверку:\n%2\n\n"
                                                       "Провести анализ разброса всё равно (%3)?")
                                            .arg(design_.valueMode.isEmpty() ? QStringLiteral("расчётные значения")
                                                                             : design_.valueMode,
                                                 quotedOutput(why.join(u'\n'), 8))
                                            .arg(russian::counted(spread_->total() - 1, u"прогон", u"прогона", u"прогонов"))),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("nominalFails"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *go = box->addButton(QStringLiteral("Продолжить анализ"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Остановить"), QMessageBox::RejectRole);
    box->setDefaultButton(go);
    const Spread *asked = spread_.get();
    connect(box, &QMessageBox::finished, this, [this, box, go, asked] {
        if (spread_.get() != asked)
            return;
        if (box->clickedButton() == go)
            spread_->proceed();
        else
            spread_->cancel();
    });
    box->open();
}

void SpreadWindow::showResults()
{
    if (!spread_)
        return;
    const Spread &s = *spread_;
    const SpreadSummary sum = s.summary();
    const QChar sep = decimalSeparator();
    const bool running = s.isRunning();
    const bool worstCase = s.analysis() == Spread::Analysis::WorstCase;
    const bool whole = !running && !s.cancelled() && !s.stoppedAfterNominal();
    // Without a run ngspice simulated there is nothing to judge: the runs failed, and the first says why.
    Ink tone = Ink::Failure;
    if (running)
        yield_->setText(s.holding() ? QStringLiteral("Номинальный вариант не проходит проверку") : QStringLiteral("Идёт анализ…"));
    else if (!sum.hasYield())
        yield_->setText(sum.runs == 0 ? QStringLiteral("Проверить нечего: ни один прогон не закончен")
                                      : QStringLiteral("Проверить нечего: ни один прогон не удалось промоделировать"));
    else if (worstCase && sum.combinations == 0)
        yield_->setText(QStringLiteral("Сочетания не проверены: анализ остановлен после номинального прогона"));
    else if (worstCase && sum.failing == 0) {
        yield_->setText(whole ? QStringLiteral("В допуске при всех сочетаниях")
                              : QStringLiteral("В допуске при %1 из %2")
                                    .arg(russian::counted(sum.combinations, u"проверенном сочетании", u"проверенных сочетаниях",
                                                          u"проверенных сочетаниях"))
                                    .arg(s.total() - 1));
        tone = whole ? Ink::Good : Ink::Warning;
    } else if (worstCase)
        yield_->setText(QStringLiteral("Не в допуске: %1 из %2")
                            .arg(russian::counted(sum.failing, u"сочетание", u"сочетания", u"сочетаний"))
                            .arg(sum.combinations));
    else if (sum.boards == 0)
        yield_->setText(QStringLiteral("Ни одна плата не проверена: анализ остановлен после номинального прогона"));
    else {
        yield_->setText(QStringLiteral("Выход годных: %1 при всех условиях работы, %2 при номинальных")
                            .arg(percentText(sum.yield(), sep), percentText(sum.nominalYield(), sep)));
        tone = sum.yield() >= 99.95 ? Ink::Good : sum.yield() >= 90 ? Ink::Warning : tone;
    }
    setInk(yield_, running ? Ink::Plain : tone);
    QString counts;
    if (worstCase) {
        const qsizetype values = s.parameters().size();
        counts = QStringLiteral("Наихудший случай: %1 из %2 %3 (номинал и %4 краёв допусков%5), %6 %7.")
                     .arg(sum.runs)
                     .arg(s.total())
                     .arg(ofRuns(s.total()) + u' ' + wereFinished(sum.runs))
                     .arg(russian::counted(s.total() - 1, u"сочетание", u"сочетания", u"сочетаний"))
                     .arg(s.total() - 1 < (1LL << std::min<qsizetype>(values, 62))
                              ? QStringLiteral(", выбранных случайно из %1 %2").arg(values).arg(ofValues(values))
                              : QStringLiteral(", все для %1 %2").arg(values).arg(ofValues(values)))
                     .arg(sum.failed)
                     .arg(didFail(sum.failed));
    } else {
        counts = QStringLiteral("Монте-Карло, зерно %1: %2 из %3 %4, каждая при %5; "
                                "%6 из %7 %8, %9 %10. Номинальный прогон в выход годных не входит.")
                     .arg(s.settings().seed)
                     .arg(sum.boards)
                     .arg(s.settings().runs)
                     .arg(russian::plural(s.settings().runs, u"платы", u"плат", u"плат") + u' '
                          + russian::plural(sum.boards, u"проверена", u"проверены", u"проверены"))
                     .arg(russian::counted(s.conditionCount(), u"условии работы", u"условиях работы", u"условиях работы"))
                     .arg(sum.runs)
                     .arg(s.total())
                     .arg(ofRuns(s.total()) + u' ' + wereFinished(sum.runs))
                     .arg(sum.failed)
                     .arg(didFail(sum.failed));
    }
    if (!running && s.cancelled())
        counts += QStringLiteral(" Анализ отменён; показаны законченные прогоны.");
    if (!running && !sum.hasYield() && sum.runs > 0)
        counts += QStringLiteral(" Прогоны не удались: %1").arg(quotedOutput(sum.failure, 3));
    else if (!running && !s.runs().first().within) {
        QStringList why;
        for (const SpreadFailure &f : s.runs().first().failures)
            why << f.text;
        counts += QStringLiteral(" Номинальный прогон: %1").arg(quotedOutput(s.runs().first().failed ? s.runs().first().failure
                                                                                                   : why.join(QStringLiteral("; ")),
                                                                         3));
    }
    if (!running && s.stoppedAfterNominal())
        counts += QStringLiteral(" Остальные прогоны не запускались: они кончились бы так же.");
    counts_->setText(breakable(counts)); // ngspice's words, cut and breakable like the simulation window's
    failures_->setText(failuresText());
    failures_->setVisible(!failures_->text().isEmpty());

    summary_->setRowCount(int(sum.figures.size()));
    for (int i = 0; i < sum.figures.size(); ++i) {
        const SpreadMeasure &m = s.measures()[i];
        const SpreadSummary::Figures &f = sum.figures[i];
        const auto figure = [&](double v) { return f.count ? spreadFigure(m, v, sep) : QStringLiteral("—"); };
        summary_->setItem(i, 0, cell(m.label));
        summary_->setItem(i, 1, cell(figure(f.min), Qt::AlignRight | Qt::AlignVCenter));
        summary_->setItem(i, 2, cell(figure(f.median), Qt::AlignRight | Qt::AlignVCenter));
        summary_->setItem(i, 3, cell(figure(f.max), Qt::AlignRight | Qt::AlignVCenter));
        summary_->setItem(i, 4, cell(m.low && m.high ? QStringLiteral("%1 … %2").arg(spreadFigure(m, *m.low, sep), spreadFigure(m, *m.high, sep))
                                                    : QStringLiteral("для сравнения")));
        summary_->setItem(i, 5, cell(f.minRun >= 0 ? valuesOf(s.runs()[f.minRun]) : QString()));
        summary_->setItem(i, 6, cell(f.maxRun >= 0 ? valuesOf(s.runs()[f.maxRun]) : QString()));
    }
    summary_->setFixedHeight(summary_->horizontalHeader()->height() + summary_->rowHeight(0) * summary_->rowCount() + 4);

    // The histograms, each with the requirement's band behind its bars.
    for (QChartView *v : std::as_const(histograms_))
        delete v; // not from within its own events: the refresh timer or the analysis calls here
    histograms_.clear();
    for (int i = 0; !worstCase && sum.hasYield() && i < sum.figures.size(); ++i) {
        const SpreadMeasure &m = s.measures()[i];
        QList<double> v;
        for (const SpreadRun &r : s.runs())
            if (r.done && !r.failed && r.measures.contains(m.key))
                v << r.measures.value(m.key) * m.scale;
        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setTitle(m.label);
        chart->setTitleFont(pixelFont(font(), 13, true)); // the same words on the page as here
        chart->setMargins(QMargins(4, 4, 4, 4)); // the plot, not the frame, takes the room on a page
        chart->setBackgroundRoundness(0);
        chart->setLocalizeNumbers(true);
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        chart->setLocale(locale);
        double lo = v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end());
        double hi = v.isEmpty() ? 1 : *std::max_element(v.begin(), v.end());
        const bool band = m.low && m.high;
        if (band) {
            lo = std::min(lo, *m.low * m.scale);
            hi = std::max(hi, *m.high * m.scale);
        }
        const double pad = (hi - lo) * 0.05 + (hi == lo ? std::fabs(hi) * 0.05 + 1e-12 : 0);
        lo -= pad;
        hi += pad;
        const int bins = std::clamp(int(std::sqrt(double(v.size()))), 5, 30);
        QList<int> counts(bins, 0);
        for (double x : v)
            ++counts[std::clamp(int((x - lo) / (hi - lo) * bins), 0, bins - 1)];
        const int most = v.isEmpty() ? 1 : *std::max_element(counts.begin(), counts.end());
        auto *x = new QValueAxis, *y = new QValueAxis;
        x->setRange(lo, hi);
        // Ticks at round values, about five of them.
        const double tick = niceStep(hi - lo, 5);
        x->setTickType(QValueAxis::TicksDynamic);
        x->setTickAnchor(std::ceil(lo / tick) * tick);
        x->setTickInterval(tick);
        x->setTitleText(m.unit.trimmed());
        x->setLabelFormat(QStringLiteral("%.%1f").arg(std::max(0, -int(std::floor(std::log10(tick) + 1e-9)))));
        // Whole counts on the axis, about five of them.
        const int step = std::max(1, (most + 4) / 5);
        y->setRange(0, (most / step + 1) * step);
        y->setTickType(QValueAxis::TicksDynamic);
        y->setTickAnchor(0);
        y->setTickInterval(step);
        y->setLabelFormat(QStringLiteral("%.0f"));
        y->setTitleText(QStringLiteral("прогонов"));
        for (QValueAxis *axis : {x, y}) {
            axis->setLabelsFont(pixelFont(font(), 11));
            axis->setTitleFont(pixelFont(font(), 11));
        }
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        if (band) {
            // An area series does not own its lines: the chart does.
            auto *upper = new QLineSeries(chart), *lower = new QLineSeries(chart);
            const double top = (most / std::max(1, (most + 4) / 5) + 1) * std::max(1, (most + 4) / 5);
            *upper << QPointF(*m.low * m.scale, top) << QPointF(*m.high * m.scale, top);
            *lower << QPointF(*m.low * m.scale, 0) << QPointF(*m.high * m.scale, 0);
            auto *area = new QAreaSeries(upper, lower);
            area->setName(QStringLiteral("допуск"));
            area->setBrush(QColor(0x2e, 0x9e, 0x3e, 60));
            area->setPen(QPen(QColor(0x2e, 0x9e, 0x3e), 1.5));
            chart->addSeries(area);
            area->attachAxis(x);
            area->attachAxis(y);
        }
        auto *outline = new QLineSeries(chart);
        const double width = (hi - lo) / bins;
        *outline << QPointF(lo, 0);
        for (int b = 0; b < bins; ++b)
            *outline << QPointF(lo + b * width, counts[b]) << QPointF(lo + (b + 1) * width, counts[b]);
        *outline << QPointF(hi, 0);
        auto *bars = new QAreaSeries(outline);
        bars->setBrush(QColor(0x1f, 0x5f, 0xb0, 170));
        bars->setPen(QPen(QColor(0x1f, 0x5f, 0xb0), 1));
        chart->addSeries(bars);
        bars->attachAxis(x);
        bars->attachAxis(y);
        auto *view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(320, 260);
        view->setObjectName(QStringLiteral("histogram_%1").arg(m.key));
        charts_->addWidget(view, i / 2, i % 2);
        histograms_ << view;
    }
    fillWorst();
    saveCsv_->setEnabled(!running && sum.runs > 0);
    savePicture_->setEnabled(!running && sum.runs > 0);
}

void SpreadWindow::reportToCalculator()
{
    // The calculator's report states the last analysis: what ran, the yield,
    // each measure's spread, and the histograms as drawing commands.
    QWidget *calculator = parentWidget();
    if (!calculator || !spread_)
        return;
    const Spread &s = *spread_;
    const SpreadSummary sum = s.summary();
    if (sum.runs == 0)
        return;
    QStringList lines{QString(counts_->text()).remove(QChar(0x200B)), yield_->text()};
    for (const report::Table &t : resultTables())
        lines += report::toLines(t);
    kept::Spread result{analysed_, kept::now(), s.nominal().valueMode, lines, {}};
    // The histograms drawn for the page, as drawing commands.
    if (sum.hasYield() && !histograms_.isEmpty()) {
        QPicture picture;
        QPainter painter;
        if (painter.begin(&picture)) {
            const qreal height = paintResults(painter, report::kPictureWidth, false);
            if (painter.end()) {
                picture.setBoundingRect(QRect(0, 0, int(report::kPictureWidth), int(std::ceil(height))));
                result.picture = QByteArray(picture.data(), picture.size());
            }
        }
    }
    kept::setSpread(calculator, result);
}

QString SpreadWindow::failuresText() const
{
    const Spread &s = *spread_;
    const SpreadSummary sum = s.summary();
    if (sum.failures.isEmpty())
        return QString();
    const bool worstCase = s.analysis() == Spread::Analysis::WorstCase;
    QStringList lines{worstCase ? QStringLiteral("Что не выполняется (число сочетаний; худшее из них и его значения):")
                                : QStringLiteral("Что не выполняется (число плат; худший прогон и его значения):")};
    for (const SpreadSummary::Failures &f : sum.failures) {
        const SpreadRun &r = s.runs()[f.worstRun];
        const auto [kind, how] = failureWords(r, f);
        lines << QStringLiteral("• %1, %2: %3; худший — %4: %5; при %6")
                     .arg(kind, f.label)
                     .arg(f.count)
                     .arg(r.name, quotedOutput(how, 3), valuesOf(r));
    }
    return lines.join(u'\n');
}

QString SpreadWindow::valuesOf(const SpreadRun &run) const
{
    QStringList parts;
    for (qsizetype p = 0; p < spread_->parameters().size() && p < run.values.size(); ++p)
        parts << deviation(spread_->parameters()[p], run.values[p]);
    return parts.join(QStringLiteral(", "));
}

void SpreadWindow::fillWorst()
{
    const Spread &s = *spread_;
    // Failed runs are added as they come and stay; only the worst of the
    // others, a few rows, are made anew. Rebuilding the whole table at every
    // refresh cost time in proportion to the failures.
    if (s.stoppedAfterNominal()) { // only the nominal run is left
        failedListed_ = 0;
        failedToList_ = {0};
    }
    worst_->setRowCount(failedListed_);
    QList<int> shown = failedToList_;
    failedListed_ += int(failedToList_.size());
    failedToList_.clear();
    shown << s.worstRuns(kWorstShown, false);
    const int from = worst_->rowCount();
    worst_->setRowCount(from + int(shown.size()));
    for (int i = 0; i < shown.size(); ++i) {
        const SpreadRun &r = s.runs()[shown[i]];
        const int row = from + i;
        QTableWidgetItem *name = cell(r.name);
        name->setData(Qt::UserRole, r.index);
        worst_->setItem(row, 0, name);
        const QStringList cells = runCells(r);
        worst_->setItem(row, 1, cell(cells[1]));
        QTableWidgetItem *verdict = cell(cells[2]);
        if (!r.within)
            verdict->setForeground(inkOn(Ink::Failure, worst_->palette().color(QPalette::Base)));
        worst_->setItem(row, 2, verdict);
        worst_->setItem(row, 3, cell(cells[3]));
    }
    worst_->resizeColumnsToContents(); // from a few rows, however many there are

    worst_->setColumnWidth(2, std::min(worst_->columnWidth(2), 360));
    for (int row = from; row < worst_->rowCount(); ++row)
        worst_->resizeRowToContents(row);
}

QStringList SpreadWindow::runCells(const SpreadRun &r) const
{
    const QChar sep = decimalSeparator();
    QStringList figures;
    for (const SpreadMeasure &m : spread_->measures())
        if (r.measures.contains(m.key))
            figures << QStringLiteral("%1 = %2").arg(m.key, spreadFigure(m, r.measures.value(m.key), sep));
    QStringList why;
    for (const SpreadFailure &f : r.failures)
        why << f.text;
    return {r.name, figures.join(QStringLiteral(", ")),
            r.failed   ? QStringLiteral("не удался: %1").arg(quotedOutput(r.failure, 3))
            : r.within ? QStringLiteral("в допуске")
                       : quotedOutput(why.join(QStringLiteral("; ")), 3),
            valuesOf(r)};
}

QList<report::Table> SpreadWindow::resultTables() const
{
    if (!spread_)
        return {};
    const Spread &s = *spread_;
    const SpreadSummary sum = s.summary();
    const SpreadSettings &set = s.settings();
    const QChar sep = decimalSeparator();
    const bool worstCase = s.analysis() == Spread::Analysis::WorstCase;
    QList<report::Table> tables;

    report::Table used{QStringLiteral("Допуски"), {QStringLiteral("Что разбрасывается"), QStringLiteral("Пределы")}, {}};
    const auto within = [](double tolerance) { return QStringLiteral("±%1 %").arg(number(tolerance)); };
    const auto range = [](double low, double high, const QString &unit) {
        return QStringLiteral("от %1 до %2%3").arg(number(low), number(high), unit);
    };
    if (set.temperature)
        used.rows << QStringList{QStringLiteral("Температура"), range(set.temperatureLow, set.temperatureHigh, QStringLiteral(" °C"))};
    if (set.resistors)
        used.rows << QStringList{QStringLiteral("Сопротивления резисторов"), within(set.resistorTolerance)};
    if (set.capacitors)
        used.rows << QStringList{QStringLiteral("Ёмкости конденсаторов"), within(set.capacitorTolerance)};
    if (set.h21e)
        used.rows << QStringList{QStringLiteral("h21э транзисторов"), range(set.h21eLow, set.h21eHigh, QString())};
    if (set.supply)
        used.rows << QStringList{QStringLiteral("Напряжение питания"), within(set.supplyTolerance)};
    if (!worstCase)
        used.rows << QStringList{QStringLiteral("Распределение"), set.distribution == Distribution::Gaussian
                                                                      ? QStringLiteral("нормальное, σ = допуск / 3")
                                                                      : QStringLiteral("равномерное")};
    if (!used.rows.isEmpty())
        tables << used;

    report::Table ranges{QStringLiteral("Разброс величин"),
                         {QStringLiteral("Величина"), QStringLiteral("Минимум"), QStringLiteral("Медиана"),
                          QStringLiteral("Максимум"), QStringLiteral("Допуск")},
                         {}};
    for (int i = 0; i < sum.figures.size(); ++i) {
        const SpreadMeasure &m = s.measures()[i];
        const SpreadSummary::Figures &f = sum.figures[i];
        const auto figure = [&](double v) { return f.count ? spreadFigure(m, v, sep) : QStringLiteral("—"); };
        ranges.rows << QStringList{m.label, figure(f.min), figure(f.median), figure(f.max),
                                   m.low && m.high ? QStringLiteral("%1 … %2").arg(spreadFigure(m, *m.low, sep),
                                                                                  spreadFigure(m, *m.high, sep))
                                                   : QStringLiteral("для сравнения")};
    }
    if (!ranges.rows.isEmpty())
        tables << ranges;

    report::Table worst{worstCase ? QStringLiteral("Худшие сочетания") : QStringLiteral("Худшие прогоны"),
                        {QStringLiteral("Прогон"), QStringLiteral("Величины"), QStringLiteral("Итог"),
                         QStringLiteral("Значения прогона")},
                        {}};
    for (int index : s.worstRuns(kWorstReported))
        worst.rows << runCells(s.runs()[index]);
    if (!worst.rows.isEmpty())
        tables << worst;

    report::Table failing{QStringLiteral("Что не выполняется"),
                          {QStringLiteral("Требование"), worstCase ? QStringLiteral("Сочетаний") : QStringLiteral("Плат"),
                           QStringLiteral("Худший прогон"), QStringLiteral("Как")},
                          {}};
    for (const SpreadSummary::Failures &f : sum.failures) {
        const SpreadRun &r = s.runs()[f.worstRun];
        const auto [kind, how] = failureWords(r, f);
        failing.rows << QStringList{QStringLiteral("%1, %2").arg(kind, f.label), QString::number(f.count), r.name,
                                    quotedOutput(how, 3)};
    }
    if (!failing.rows.isEmpty())
        tables << failing;
    return tables;
}

qreal SpreadWindow::paintResults(QPainter &painter, qreal width, bool whole)
{
    const QFont text = pixelFont(font(), 12), bold = pixelFont(font(), 12, true), big = pixelFont(font(), 16, true);
    constexpr qreal pad = 4, gap = 8;
    const QColor ink(0x20, 0x21, 0x24), rule(0xb0, 0xb4, 0xba);
    qreal y = 0;
    const auto paragraph = [&](const QString &words, const QFont &f, const QColor &color) {
        const QRectF box = QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, words);
        painter.setFont(f);
        painter.setPen(color);
        painter.drawText(QRectF(0, y, width, box.height()), Qt::TextWordWrap, words);
        y += box.height() + gap;
    };
    // A table across the width: a column gets what its widest cell needs,
    // the wide ones share what the narrow leave; a cell's words wrap.
    const auto table = [&](const report::Table &t) {
        paragraph(t.caption, bold, ink);
        const QList<QStringList> rows = QList<QStringList>{t.heading} + t.rows;
        const qsizetype n = t.heading.size();
        QList<qreal> widths(n, 0);
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (qsizetype c = 0; c < n; ++c)
                widths[c] = std::max(widths[c], QFontMetricsF(r ? text : bold).horizontalAdvance(rows[r].value(c)) + 2 * pad + 1);
        qreal total = 0, narrow = 0, wide = 0;
        for (qreal w : widths)
            total += w;
        if (total > width) {
            for (qreal w : widths)
                (w <= width / qreal(n) ? narrow : wide) += w;
            for (qreal &w : widths)
                if (w > width / qreal(n))
                    w = w / wide * (width - narrow);
        }
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QFont &f = r ? text : bold;
            qreal height = 0;
            for (qsizetype c = 0; c < n; ++c)
                height = std::max(height, QFontMetricsF(f).boundingRect(QRectF(0, 0, widths[c] - 2 * pad, 1e6), Qt::TextWordWrap,
                                                                        rows[r].value(c)).height());
            height += 2 * pad;
            qreal x = 0;
            for (qsizetype c = 0; c < n; ++c) {
                const QRectF cell(x, y, widths[c], height);
                painter.fillRect(cell, r ? QColor(Qt::white) : QColor(0xee, 0xef, 0xf1));
                painter.setPen(rule);
                painter.drawRect(cell);
                painter.setFont(f);
                painter.setPen(ink);
                painter.drawText(cell.adjusted(pad, pad, -pad, -pad), Qt::TextWordWrap, rows[r].value(c));
                x += widths[c];
            }
            y += height;
        }
        y += gap;
    };
    if (whole) {
        paragraph(yield_->text(), big, ink);
        paragraph(QString(counts_->text()).remove(QChar(0x200B)), text, ink);
        for (const report::Table &t : resultTables())
            table(t);
    }
    // The histograms two abreast, each chart laid out at its size here for the while.
    const qreal w = (width - gap) / 2;
    const qsizetype rows = (histograms_.size() + 1) / 2;
    const qreal h = whole ? 260 : std::min(230.0, (report::kPictureHeight - gap * qreal(rows - 1)) / qreal(std::max<qsizetype>(rows, 1)));
    painter.fillRect(QRectF(0, y, width, qreal(rows) * (h + gap)), Qt::white); // the picture's bounds, whatever the charts draw
    for (qsizetype i = 0; i < histograms_.size(); ++i) {
        QChart *chart = histograms_[i]->chart();
        const QSizeF shown = chart->size();
        chart->resize(w, h);
        chart->layout()->activate();
        const QRectF target((i % 2) * (w + gap), y + qreal(i / 2) * (h + gap), w, h);
        chart->scene()->render(&painter, target, QRectF(chart->pos(), QSizeF(w, h)));
        chart->resize(shown);
        chart->layout()->activate();
    }
    y += qreal(rows) * (h + gap);
    return y;
}

void SpreadWindow::openRun(int index)
{
    if (!spread_ || !open_ || index < 0 || index >= spread_->total())
        return;
    // A run other than the nominal one has values of its own: the simulation says so wherever it names them.
    Design design = spread_->designOf(index);
    if (index > 0) {
        const QString name = spread_->runs().value(index).name;
        design.valueMode = name.startsWith(u'№') ? QStringLiteral("прогон %1").arg(name)
                                                 : QStringLiteral("прогон «%1»").arg(name);
    }
    open_(spread_->circuit(), design, spread_->temperatureOf(index));
}

void SpreadWindow::closeEvent(QCloseEvent *event)
{
    cancel();
    event->accept();
}

QString SpreadWindow::suggestedName(const QString &suffix) const
{
    const QString base = (designFile_.isEmpty() ? QString::fromLatin1(circuit_ ? circuit_->name : "spread")
                                                : QFileInfo(designFile_).completeBaseName()) +
                         QStringLiteral("-spread");
    return QDir(exportFolder(designFile_)).filePath(base + suffix);
}

bool SpreadWindow::saveCsv(const QString &path)
{
    return saveOrReport(this, path, spread_ ? std::optional<QByteArray>(spread_->csv()) : std::nullopt);
}

bool SpreadWindow::savePicture(const QString &path)
{
    // The results as they stand in the window, made whole in memory first.
    if (!spread_)
        return saveOrReport(this, path, std::nullopt);
    // Drawn as the report draws it, not grabbed from the window: no scroll
    // bar, no selection, every row whole.
    const bool svg = QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    constexpr int width = 960, margin = 16;
    QPicture drawn;
    QPainter painter;
    bool made = painter.begin(&drawn);
    const qreal height = made ? paintResults(painter, width, true) : 0;
    made = made && painter.end();
    const QSize size(width + 2 * margin, int(std::ceil(height)) + 2 * margin);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const auto paint = [&](QPaintDevice *device) {
        QPainter p;
        if (!p.begin(device))
            return false;
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(QPoint(), size), Qt::white);
        p.drawPicture(margin, margin, drawn);
        return p.end();
    };
    if (made && svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(), size));
        generator.setTitle(windowTitle());
        made = paint(&generator);
    } else if (made) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        made = paint(&image) && QImageWriter(&buffer, "png").write(image);
    }
    return saveOrReport(this, path, made ? std::optional<QByteArray>(bytes) : std::nullopt);
}

} // namespace korvant::sim
