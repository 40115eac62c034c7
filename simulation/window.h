// The simulation window: the circuit's traces against one time axis, the table
// that compares the simulated pulse with the procedure's, the model used, the
// temperature, progress and cancel, and the exports.
#pragma once

#include "core/sim/deck.h"
#include "core/sim/measure.h"
#include "core/sim/runner.h"
#include "simulation/view.h"

#include <QWidget>

#include <optional>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QProgressBar;
class QSplitter;
class QPushButton;
class QTableWidget;
class QValueAxis;

namespace korvant::sim {

class SimulationWindow : public QWidget, public View {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString failure READ failure)
public:
    explicit SimulationWindow(QWidget *calculator);

    QWidget *widget() override { return this; }
    void simulate(const Circuit &circuit, const Design &design, const QString &caption) override;

    bool busy() const { return runner_->isRunning(); }
    Runner *runner() const { return runner_; }
    // The last outcome's message for the user; empty after a run that went well.
    const QString &failure() const { return failure_; }
    const QList<TableRow> &rows() const { return rows_; }

    // The exports; each reports a failure in the error box and returns false.
    bool saveNetlist(const QString &path);
    bool saveCsv(const QString &path);
    bool savePicture(const QString &path); // PNG, or SVG by the extension

signals:
    void busyChanged(bool busy);
    void tableFilled();
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeCharts();
    void run();
    void onFinished(const Runner::Result &result);
    void showTable();
    void plot();
    void resetZoom();
    void setStatus(const QString &text, bool fault);
    void showLog();
    double temperature() const;
    // Writes a made file atomically, or reports why it is not written.
    bool save(const QString &path, const std::optional<QByteArray> &bytes);

    const Circuit *circuit_ = nullptr;
    Design design_;
    Deck deck_;
    Waves waves_;
    QList<TableRow> rows_;
    QString failure_, log_;

    Runner *runner_;
    QComboBox *temperature_;
    QLabel *model_, *status_;
    QWidget *charts_;
    QSplitter *splitter_;
    QList<QChartView *> views_;
    QTableWidget *table_;
    QProgressBar *progress_;
    QPushButton *cancel_, *log_button_, *saveNetlist_, *saveCsv_, *savePicture_, *wholePlot_;
    bool syncing_ = false;
};

} // namespace korvant::sim
