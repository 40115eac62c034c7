// One ngspice run in batch mode, in a process of its own: a crash, a hang or a
// fault of the simulator never reaches the program, and cancelling is ending
// that process. Each run has a fresh temporary folder and the C locale.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;
class QTimer;

namespace korvant::sim {

class Runner : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, NotFound, Crashed, Failed, NoOutput, Cancelled };
    struct Result {
        Outcome outcome = Outcome::Done;
        QString message;   // for the user, one line; empty when done
        QStringList errors; // ngspice's own error lines, if it gave any
        QString log;       // what ngspice printed
        QByteArray output; // the file the deck writes, when done
    };

    explicit Runner(QObject *parent = nullptr);
    ~Runner() override; // ends a running ngspice: terminate, then kill

    // Runs `deck`, which writes `outputFile` in its folder; `stop` is the
    // simulated time, for the progress. A run still going is cancelled first.
    void start(const QString &deck, const QString &outputFile, double stop);
    void cancel();
    bool isRunning() const; // from start() until finished() is emitted
    qint64 processId() const; // 0 when no process runs

    // The program started: "ngspice" looked up in PATH.
    static QString program();

signals:
    void progress(double fraction);
    void finished(const korvant::sim::Runner::Result &result);

private:
    void readProgress();
    void done(int exitCode, bool crashed);
    void finish(Result result);
    void stopProcess(int graceMs);

    QProcess *process_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    QTimer *killTimer_ = nullptr;
    QString outputFile_;
    QString log_;
    QByteArray pendingErr_;
    double stop_ = 0;
    quint64 runs_ = 0;
    bool running_ = false;
    bool cancelled_ = false;
};

// The lines of ngspice's log that report errors, at most `max`.
QStringList errorLines(const QString &log, int max = 20);

} // namespace korvant::sim
