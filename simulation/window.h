// The simulation window: the verdict, the circuit's traces against one time
// axis, the table that compares the simulated pulse with the procedure's, the
// model used, the temperature, progress and cancel, running again, and the
// exports.
#pragma once

#include "core/sim/deck.h"
#include "core/sim/judgement.h"
#include "core/sim/runner.h"
#include "simulation/view.h"

#include <QWidget>

#include <optional>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QValueAxis;

namespace korvant::sim {

class PictureTexts;

class SimulationWindow : public QWidget, public View {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString failure READ failure)
public:
    explicit SimulationWindow(QWidget *calculator);

    QWidget *widget() override { return this; }
    void simulate(const Circuit &circuit, const Design &design, const QString &caption) override;
    void simulateAt(const Circuit &circuit, const Design &design, const QString &caption, double temperature) override;
    void setRunRequest(std::function<void()> request) override { request_ = std::move(request); }
    void setDesignFile(const QString &path) override { designFile_ = path; }

    bool busy() const { return runner_->isRunning(); }
    Runner *runner() const { return runner_; }
    // The last outcome's message for the user; empty after a run that went well.
    const QString &failure() const { return failure_; }
    const QList<Judgement> &rows() const { return rows_; }
    // The traces, top to bottom.
    const QList<QChartView *> &traceViews() const { return views_; }
    // The time span the traces show, in microseconds.
    std::pair<double, double> shownSpan() const { return shown_; }
    // The time axis's labels where they stand in widget `in`, under the traces.
    struct Label {
        QRectF box;
        QString text;
        Qt::Alignment align;
    };
    QList<Label> timeLabels(const QWidget *in) const;
    QWidget *timeStrip() const { return timeStrip_; }
    // Where the exported picture puts the top left of the traces' column.
    QPointF pictureTraces() const;
    // The name an export is offered under: the design file's, else the
    // circuit's, with the temperature when it is not 20 °C ("astable-40C.png").
    QString suggestedName(const QString &suffix) const;

public slots:
    // The exports; each reports a failure in the error box and returns false.
    bool saveNetlist(const QString &path);
    bool saveCsv(const QString &path);
    bool savePicture(const QString &path); // PNG, or SVG by the extension
    // "Запустить" and F5: the calculator's design read again, or the one held.
    void runAgain();
    // Shows the traces from `from` to `to` µs, within the run; "Весь график".
    void zoomTo(double from, double to);
    void showWholeRun();

signals:
    void busyChanged(bool busy);
    void tableFilled();
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Tone { Neutral, Good, Bad };

    void makeCharts();
    void run();
    // Runs the design again over `span` times the usual time (Deck::span);
    // false when such a run would ask for more steps than a run may take.
    bool extend(double span);
    void showModel();
    void onFinished(const Runner::Result &result);
    void showTable();
    void plot();
    // Puts into each trace's series the points worth drawing of the span shown
    // at the plot's width; done again only when either has changed.
    void fillTraces();
    // Lets go of the last run's traces: nothing of them is shown or kept.
    void dropTraces();
    void setStatus(const QString &text, bool fault);
    void setVerdict(const QString &text, Tone tone);
    void judge();
    void showLog();
    double temperature() const;
    // Lays the traces out so that every plot area has the same left and right
    // edges and the same height, whatever their labels need.
    void layoutTraces();
    // The least height of a trace's plot area.
    qreal minPlotHeight() const;
    void setTimeTicks();
    void setValueTicks(double plotHeight);
    // The traces, or in their place `instead`, when it is not empty.
    void showTraces(const QString &instead);
    void arrangePanes(bool force);
    int tableWidthNeeded() const;
    int columnWidthNeeded(int column) const;
    // The picture export, drawn on `painter` in logical pixels; `texts` says
    // how its words are written.
    QSize pictureSize() const;
    QList<qreal> pictureColumns() const;
    QPointF pictureTraces(qreal width) const;
    void paintPicture(QPainter &painter, PictureTexts &texts);
    // The traces drawn for the report's page, as a QPicture's data: the
    // picture without the verdict and the table (the report has them) and
    // the model's note, at the page's width; its caption is the report's.
    QByteArray diagram();
    bool forPage_ = false; // the picture being drawn is diagram()'s

    const Circuit *circuit_ = nullptr;
    Design design_;
    QString caption_, designFile_;
    std::function<void()> request_;
    std::optional<double> asked_; // the temperature simulateAt() asks for
    Deck deck_;
    Waves waves_;
    QList<Judgement> rows_;
    QList<std::pair<double, double>> valueRanges_; // each trace's, padded
    std::pair<double, double> whole_{0, 0}, shown_{0, 0};
    double timeStep_ = 0;
    std::pair<double, double> filledSpan_{0, 0}; // what the series hold: this span,
    qsizetype filledColumns_ = 0;                // at this many pixel columns (0: nothing)
    QString failure_, log_;

    Runner *runner_;
    QComboBox *temperature_;
    QCheckBox *computed_;
    QLabel *model_, *status_, *verdict_;
    QWidget *charts_, *timeStrip_;
    QScrollArea *plotScroll_;
    QStackedWidget *plotPages_;
    QLabel *placeholder_;
    QWidget *side_;
    QSplitter *splitter_;
    QList<QChartView *> views_;
    QTableWidget *table_;
    QProgressBar *progress_;
    QPushButton *run_, *cancel_, *log_button_, *saveNetlist_, *saveCsv_, *savePicture_, *wholePlot_;
    bool laying_ = false;
    int paneWidth_ = -1;  // the table's width the panes were last arranged for
    int paneHeight_ = -1; // and the splitter's height
};

} // namespace korvant::sim
