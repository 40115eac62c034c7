// The spread analysis window: the values analysed (the procedure's, the
// standard series', the user's own), the settings (temperature range,
// tolerances, h21э, supply, the distribution, boards and seed), worst case or
// Monte Carlo with progress, time left and cancel, and the results: the
// verdict (every combination within, or the failing ones; the production and
// nominal yields), each measure's extremes and the values that give them, a
// histogram per measure for Monte Carlo, the failures per requirement and
// limit, the worst and the failed runs (a double-click opens one in the
// simulation window), exported as CSV or as a picture.
#pragma once

#include "core/report.h"
#include "simulation/spreadview.h"

#include <QWidget>

#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableWidget;
class QChartView;

namespace korvant::sim {

class SpreadWindow : public QWidget, public SpreadView {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy)
public:
    explicit SpreadWindow(QWidget *calculator);
    ~SpreadWindow() override;

    QWidget *widget() override { return this; }
    void setDesign(const Circuit &circuit, const QList<SpreadValues> &values, int chosen, const SpreadSettings &defaults,
                   const QStringList &notes, const QString &caption) override;
    void setDesignFile(const QString &path) override { designFile_ = path; }
    void setOpenRun(std::function<void(const Circuit &, const Design &, double)> open) override { open_ = std::move(open); }

    bool busy() const;
    const Spread *analysis() const { return spread_.get(); }

public slots:
    // Reads the settings and starts; a setting that cannot be read is named in an error box.
    bool start(bool worstCase);
    void cancel();
    bool saveCsv(const QString &path);
    bool savePicture(const QString &path); // PNG, or SVG by the extension
    void openRun(int index);

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSettings(const SpreadSettings &s);
    std::optional<SpreadSettings> readSettings();
    QLineEdit *boxOf(const SpreadField &field) const;
    void onProgress();
    void showResults();
    void fillWorst();
    void askAboutNominal(); // the nominal design fails: go on or stop
    QString failuresText() const;
    void reportToCalculator();
    QString valuesOf(const SpreadRun &run) const;
    QStringList runCells(const SpreadRun &run) const; // a row of the worst runs' table
    // The results as the report gives them: the tolerances used, each
    // measure's range against its band, the worst runs and the failures.
    QList<report::Table> resultTables() const;
    // The results drawn `width` wide, from the top: with `whole` the yield,
    // the counts and resultTables() above the histograms, else the histograms
    // alone. Returns the height drawn.
    qreal paintResults(QPainter &painter, qreal width, bool whole);
    QString suggestedName(const QString &suffix) const;

    const Circuit *circuit_ = nullptr;
    QList<SpreadValues> values_;
    Design design_; // the chosen values' design
    QByteArray analysed_; // the key of the design the analysis ran on
    SpreadSettings defaults_;
    QString caption_, designFile_;
    bool fresh_ = true;
    std::function<void(const Circuit &, const Design &, double)> open_;
    std::unique_ptr<Spread> spread_;
    // The worst-runs table: every failed run, added as it fails and kept, then
    // the worst of the others, made anew at each refresh.
    QList<int> failedToList_;
    int failedListed_ = 0;

    QLabel *notes_;
    QComboBox *valuesBox_;
    QCheckBox *useTemperature_, *useR_, *useC_, *useH21e_, *useSupply_, *ikbo_;
    QLineEdit *tLow_, *tHigh_, *rTol_, *cTol_, *hLow_, *hHigh_, *supplyTol_, *seed_;
    QComboBox *distribution_;
    QSpinBox *runs_, *parallel_;
    QPushButton *worstCase_, *monteCarlo_, *cancel_, *saveCsv_, *savePicture_;
    QProgressBar *progress_;
    QLabel *timeLeft_, *yield_, *counts_, *failures_;
    QTableWidget *summary_, *worst_;
    QWidget *results_;
    QGridLayout *charts_;
    QBoxLayout *settingsRow_; // the two groups of settings: side by side, or one above the other where narrow
    QScrollArea *scroll_;
    QList<QChartView *> histograms_;
};

} // namespace korvant::sim
