#include "runner.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace korvant::sim {

namespace {

constexpr qint64 kMaxOutput = 512LL * 1024 * 1024;
constexpr int kCancelGraceMs = 1000;

} // namespace

QStringList errorLines(const QString &log, int max)
{
    // An error line and the two lines after it, which name the netlist line and the cause.
    static const QRegularExpression error(QStringLiteral("error|fatal|abort"), QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = log.split(u'\n');
    QStringList out;
    for (qsizetype i = 0; i < lines.size() && out.size() < max; ++i) {
        if (!error.match(lines[i]).hasMatch())
            continue;
        for (qsizetype k = i; k < std::min(i + 3, lines.size()) && out.size() < max && !lines[k].trimmed().isEmpty(); ++k)
            out << lines[k].trimmed();
        i += 2;
    }
    return out;
}

QString Runner::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("ngspice"));
}

Runner::Runner(QObject *parent) : QObject(parent)
{
    killTimer_ = new QTimer(this);
    killTimer_->setSingleShot(true);
    connect(killTimer_, &QTimer::timeout, this, [this] {
        if (process_)
            process_->kill();
    });
}

Runner::~Runner()
{
    if (process_) {
        disconnect(process_, nullptr, this, nullptr);
        process_->terminate();
        if (!process_->waitForFinished(500)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
}

bool Runner::isRunning() const
{
    return running_;
}

qint64 Runner::processId() const
{
    return process_ ? process_->processId() : 0;
}

void Runner::start(const QString &deck, const QString &outputFile, double stop)
{
    if (process_) {
        disconnect(process_, nullptr, this, nullptr);
        process_->kill();
        process_->waitForFinished(2000);
        delete process_;
        process_ = nullptr;
    }
    killTimer_->stop();
    cancelled_ = false;
    log_.clear();
    pendingErr_.clear();
    stop_ = stop;
    outputFile_ = outputFile;
    running_ = true;
    const quint64 run = ++runs_;

    // A run that ends before it starts still reports from the event loop, like any other.
    auto later = [this, run](Result r) {
        QMetaObject::invokeMethod(
            this,
            [this, run, r] {
                if (run == runs_)
                    finish(r);
            },
            Qt::QueuedConnection);
    };
    const QString ngspice = program();
    if (ngspice.isEmpty()) {
        later({Outcome::NotFound,
               QStringLiteral("Программа моделирования ngspice не найдена. Установите пакет ngspice "
                              "(sudo apt install ngspice) и повторите моделирование."),
               {}, {}, {}});
        return;
    }
    dir_ = std::make_unique<QTemporaryDir>();
    QFile file(dir_->isValid() ? dir_->filePath(QStringLiteral("deck.cir")) : QString());
    if (!dir_->isValid() || !file.open(QIODevice::WriteOnly) || file.write(deck.toUtf8()) < 0 || !file.flush()) {
        later({Outcome::Failed,
               QStringLiteral("Не удалось записать схему во временную папку: %1.")
                   .arg(dir_->isValid() ? file.errorString() : dir_->errorString()),
               {}, {}, {}});
        return;
    }
    file.close();

    process_ = new QProcess(this);
    process_->setWorkingDirectory(dir_->path());
    process_->setProgram(ngspice);
    process_->setArguments({QStringLiteral("-b"), QStringLiteral("deck.cir")});
    process_->setStandardInputFile(QProcess::nullDevice());
    // ngspice reads and prints numbers with the locale's separator, and reads
    // the user's .spiceinit from HOME: it gets the C locale and a HOME of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("HOME"), dir_->path());
    process_->setProcessEnvironment(env);
    connect(process_, &QProcess::readyReadStandardOutput, this,
            [this] { log_ += QString::fromUtf8(process_->readAllStandardOutput()); });
    connect(process_, &QProcess::readyReadStandardError, this, &Runner::readProgress);
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { done(code, status == QProcess::CrashExit); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish({Outcome::Failed,
                    QStringLiteral("Не удалось запустить ngspice (%1): %2.").arg(process_->program(), process_->errorString()),
                    {}, log_, {}});
    });
    process_->start();
}

void Runner::cancel()
{
    if (!process_ || cancelled_)
        return; // a run that never started reports its own outcome
    cancelled_ = true;
    stopProcess(kCancelGraceMs);
}

void Runner::stopProcess(int graceMs)
{
    process_->terminate();
    if (graceMs > 0)
        killTimer_->start(graceMs);
}

// Batch-mode progress comes on stderr as "Reference value : 4.07e-05" lines
// ended by carriage returns; everything else there belongs to the log.
void Runner::readProgress()
{
    pendingErr_ += process_->readAllStandardError();
    qsizetype start = 0;
    for (qsizetype i = 0; i < pendingErr_.size(); ++i) {
        if (pendingErr_[i] != '\r' && pendingErr_[i] != '\n')
            continue;
        const QByteArray line = pendingErr_.mid(start, i - start).trimmed();
        start = i + 1;
        if (line.startsWith("Reference value")) {
            bool ok = false;
            const double t = line.mid(line.indexOf(':') + 1).trimmed().toDouble(&ok);
            if (ok && stop_ > 0)
                emit progress(std::clamp(t / stop_, 0.0, 1.0));
        } else if (!line.isEmpty()) {
            log_ += QString::fromUtf8(line) + u'\n';
        }
    }
    pendingErr_.remove(0, start);
}

void Runner::done(int exitCode, bool crashed)
{
    log_ += QString::fromUtf8(process_->readAllStandardOutput());
    readProgress();
    if (!pendingErr_.trimmed().isEmpty())
        log_ += QString::fromUtf8(pendingErr_) + u'\n';
    if (cancelled_) {
        finish({Outcome::Cancelled, QStringLiteral("Моделирование прервано."), {}, log_, {}});
        return;
    }
    if (crashed) {
        finish({Outcome::Crashed, QStringLiteral("Программа ngspice завершилась аварийно."), {}, log_, {}});
        return;
    }
    const QStringList errors = errorLines(log_);
    if (exitCode != 0) {
        finish({Outcome::Failed, QStringLiteral("ngspice сообщил об ошибке (код завершения %1).").arg(exitCode), errors,
                log_, {}});
        return;
    }
    QFile out(QDir(dir_->path()).filePath(outputFile_));
    if (!out.open(QIODevice::ReadOnly) || out.size() > kMaxOutput) {
        finish({Outcome::NoOutput,
                out.exists() ? QStringLiteral("Результаты ngspice слишком велики или не читаются.")
                             : QStringLiteral("ngspice не записал результаты моделирования."),
                errors, log_, {}});
        return;
    }
    finish({Outcome::Done, {}, {}, log_, out.readAll()});
}

void Runner::finish(Result result)
{
    killTimer_->stop();
    if (process_) {
        disconnect(process_, nullptr, this, nullptr);
        process_->deleteLater();
        process_ = nullptr;
    }
    dir_.reset();
    running_ = false;
    emit finished(result);
}

} // namespace korvant::sim
