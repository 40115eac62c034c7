#include "core/sim/runner.h"

#include "core/files.h"
#include "core/russian.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korvant::sim {

namespace {

constexpr int kCancelGraceMs = 1000;
constexpr auto kEndingGrace = std::chrono::seconds(1); // for the event loop to end the program on a signal

const char kFolderPrefix[] = "korvant-sim-";
const char kLockName[] = "owner.lock";
// Each run's processes carry this variable, set to the run folder's name:
// what a run started is found by it, even when it has left the process group.
const char kMarker[] = "KORVANT_RUN";

// A number as SPICE writes it: 2.5, 1e-6, 0.1u, 30ms, 1meg.
std::optional<double> spiceValue(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?)(meg|mil|[tgkmunpf])?[a-z]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    static const QHash<QString, double> scales{{"t", 1e12}, {"g", 1e9},  {"meg", 1e6}, {"k", 1e3},
                                               {"m", 1e-3}, {"mil", 25.4e-6}, {"u", 1e-6}, {"n", 1e-9},
                                               {"p", 1e-12}, {"f", 1e-15}};
    return m.captured(1).toDouble() * scales.value(m.captured(2).toLower(), 1);
}

// Alive: running or stopped, not ended and waiting to be reaped.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype name = s.lastIndexOf(')'); // the state follows the program's name in parentheses
    return name >= 0 && name + 2 < s.size() && s[name + 2] != 'Z' && s[name + 2] != 'X';
}

int signalPipe[2] = {-1, -1};
std::atomic<int> endingCode = 0; // 128 + the signal that asked the program to end; 0 while none did

bool (*roomCheck)(const QString &) = noRoomIn;

// SIGKILL to every process of this user whose environment holds one of the
// markers, again until none is left (one may start another meanwhile).
void killMarked(const QByteArrayList &markers)
{
    if (markers.isEmpty())
        return;
    QByteArrayList wanted;
    for (const QByteArray &m : markers)
        wanted << QByteArray(kMarker) + '=' + m + '\0';
    const uid_t me = ::getuid();
    for (int round = 0; round < 10; ++round) {
        bool found = false;
        DIR *proc = ::opendir("/proc");
        if (!proc)
            return;
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end || pid == ::getpid())
                continue;
            const QByteArray dir = QByteArray("/proc/") + entry->d_name;
            struct stat info {};
            if (::stat(dir.constData(), &info) != 0 || info.st_uid != me)
                continue;
            // An ended process (a zombie) has an empty environment.
            const FileBytes env = readRegularFile(QString::fromLatin1(dir + "/environ"), 4 << 20);
            const QByteArray all = '\0' + env.bytes;
            for (const QByteArray &w : std::as_const(wanted)) {
                if (all.contains('\0' + w) && ::kill(pid_t(pid), SIGKILL) == 0) {
                    found = true;
                    break;
                }
            }
        }
        ::closedir(proc);
        if (!found)
            return;
    }
}

// The run folders in use and their process groups (0 while none runs), for
// the program's end should the event loop not come to end them.
struct LiveRuns {
    std::mutex mutex;
    QHash<QString, qint64> groups;
};

LiveRuns &liveRuns()
{
    static LiveRuns *live = new LiveRuns; // never destroyed: the signal thread may use it to the last
    return *live;
}

// From the signal thread, when the program has not ended in time: every
// run's processes are killed and its folder removed, then the program ends.
[[noreturn]] void endNow(int code)
{
    LiveRuns &live = liveRuns();
    const std::lock_guard lock(live.mutex); // and the main thread waits, should it come to a run meanwhile
    QByteArrayList markers;
    for (auto it = live.groups.cbegin(); it != live.groups.cend(); ++it) {
        if (it.value() > 0)
            ::kill(-pid_t(it.value()), SIGKILL);
        markers << QFile::encodeName(QFileInfo(it.key()).fileName());
    }
    killMarked(markers);
    for (auto it = live.groups.cbegin(); it != live.groups.cend(); ++it)
        QDir(it.key()).removeRecursively();
    ::_exit(code);
}

void onSignal(int signal)
{
    const int saved = errno;
    const char c = char(signal);
    if (::write(signalPipe[1], &c, 1) < 0) {
        // the pipe is full: a signal is already on its way
    }
    errno = saved;
}

} // namespace

// --- ngspice's output streams -------------------------------------------------

Streams::Streams(double stop, qsizetype limit) : stop_(stop), limit_(std::max<qsizetype>(limit, 1)) {}

void Streams::keep(QByteArrayView text)
{
    if (text.size() >= limit_) {
        log_ = text.last(limit_).toByteArray();
        cut_ = true;
        return;
    }
    log_ += text;
    if (log_.size() > 2 * limit_) { // dropped in steps, so that a long log costs linear time
        log_.remove(0, log_.size() - limit_);
        cut_ = true;
    }
}

void Streams::output(QByteArrayView chunk)
{
    received_ += chunk.size();
    while (!chunk.isEmpty()) {
        const qsizetype room = kLineLimit - column_;
        const qsizetype end = chunk.first(std::min(chunk.size(), room + 1)).indexOf('\n');
        if (end >= 0) {
            keep(chunk.first(end + 1));
            chunk = chunk.sliced(end + 1);
            column_ = 0;
        } else if (chunk.size() <= room) {
            keep(chunk);
            column_ += chunk.size();
            break;
        } else { // the line is over the limit: this much of it goes now
            keep(chunk.first(room));
            keep("\n");
            chunk = chunk.sliced(room);
            column_ = 0;
        }
    }
}

std::optional<double> Streams::error(QByteArrayView chunk)
{
    received_ += chunk.size();
    std::optional<double> progress;
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    const char *at = chunk.begin();
    while (at != chunk.end()) {
        const char *end = std::find_if(at, chunk.end(), isEnd);
        const qsizetype take = std::min<qsizetype>(end - at, kLineLimit - pending_.size());
        pending_.append(at, take);
        at += take;
        if (at == chunk.end())
            break;
        if (isEnd(*at)) // else the line is over the limit: this much of it goes now
            ++at;
        endLine(progress);
    }
    return progress;
}

void Streams::endLine(std::optional<double> &progress)
{
    const QByteArray line = pending_.trimmed();
    pending_.clear();
    if (line.startsWith("Reference value")) {
        bool ok = false;
        const double fraction = line.mid(line.indexOf(':') + 1).trimmed().toDouble(&ok) / stop_;
        if (ok && stop_ > 0 && !std::isnan(fraction))
            progress = std::clamp(fraction, 0.0, 1.0);
    } else if (!line.isEmpty()) {
        keep(line + '\n');
        column_ = 0;
        if (errors_.size() + line.size() < kErrorLimit)
            errors_ += line + '\n';
    }
}

void Streams::close()
{
    std::optional<double> ignored;
    endLine(ignored);
}

QString Streams::log() const
{
    if (!cut_ && log_.size() <= limit_)
        return QString::fromUtf8(log_);
    QByteArrayView tail = QByteArrayView(log_).last(std::min(log_.size(), limit_));
    if (const qsizetype line = tail.indexOf('\n'); line >= 0 && line + 1 < tail.size())
        tail = tail.sliced(line + 1); // from the start of a line
    return QStringLiteral("… начало журнала отброшено …\n") + QString::fromUtf8(tail);
}

// --- The run ----------------------------------------------------------------

QStringList errorLines(const QString &log, int max)
{
    // An error line and the two lines after it, which name the netlist line and the cause.
    static const QRegularExpression error(QStringLiteral("error|fatal|abort"), QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = log.split(u'\n');
    QStringList out;
    for (qsizetype i = 0; i < lines.size() && out.size() < max; ++i) {
        if (!error.match(lines[i]).hasMatch())
            continue;
        for (qsizetype k = i; k < std::min(i + 3, lines.size()) && out.size() < max && !lines[k].trimmed().isEmpty(); ++k) {
            QString line = lines[k].trimmed();
            if (line.size() > kErrorLineLimit) { // a message quotes it, a window shows it
                line.truncate(line[kErrorLineLimit - 1].isHighSurrogate() ? kErrorLineLimit - 1 : kErrorLineLimit);
                line += u'…';
            }
            out << line;
        }
        i += 2;
    }
    return out;
}

double stepsAsked(const QString &deck)
{
    // .tran tstep tstop [tstart [tmax]] [uic]; without tmax ngspice takes the
    // smaller of tstep and a fiftieth of the span.
    static const QRegularExpression tran(QStringLiteral("^[ \\t]*\\.tran[ \\t]+([^\\n]*)"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QList<double> v;
    for (const QString &field : tran.match(deck).captured(1).split(blanks, Qt::SkipEmptyParts)) {
        const std::optional<double> x = spiceValue(field);
        if (!x)
            break;
        v << *x;
    }
    const double span = v.size() < 2 ? 0 : v[1] - v.value(2);
    if (!(span > 0))
        return 0;
    const double largest = v.value(3) > 0 ? v[3] : std::min(v[0], span / 50);
    double steps = span / largest;
    // 2,2 s over 1 µs is 2 200 000 steps, not the 2 200 000,000 000 000 5 of the division.
    if (const double whole = std::round(steps); std::fabs(steps - whole) <= 1e-9 * steps)
        steps = whole;
    return std::isfinite(steps) && steps > 0 ? steps : 0;
}

bool noRoomIn(const QString &folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    return double(fs.f_bavail) * double(fs.f_frsize) < double(1 << 20) || (fs.f_files > 0 && fs.f_favail == 0);
}

void setRoomCheck(bool (*noRoom)(const QString &folder))
{
    roomCheck = noRoom ? noRoom : noRoomIn;
}

// --- The run's folder -------------------------------------------------------

namespace {

// A file a run wrote: a regular file, not empty, within kMaxOutput.
bool writtenFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
           info.st_size <= kMaxOutput;
}

} // namespace

// A fresh folder in the temporary folder, locked while in use: a folder nobody
// holds the lock of is left over (see removeStaleRunFolders). The lock file
// gets its name only once it is held. The program's end knows of it until it goes.
class RunFolder {
public:
    RunFolder()
    {
        const QString temp = QDir::tempPath(); // empty when TMPDIR names no folder: not the current one instead
        if (temp.isEmpty())
            return;
        dir_.emplace(QDir(temp).filePath(QStringLiteral("%1%2-XXXXXX").arg(QLatin1StringView(kFolderPrefix)).arg(::getpid())));
        if (!dir_->isValid())
            return;
        {
            const std::lock_guard lock(liveRuns().mutex);
            liveRuns().groups.insert(dir_->path(), 0);
        }
        const QByteArray fresh = QFile::encodeName(dir_->filePath(QStringLiteral("owner.lock.new")));
        lock_ = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (lock_ >= 0 && ::flock(lock_, LOCK_EX) == 0)
            ::rename(fresh.constData(), QFile::encodeName(dir_->filePath(QLatin1StringView(kLockName))).constData());
    }
    ~RunFolder()
    {
        if (isValid()) {
            const std::lock_guard lock(liveRuns().mutex);
            liveRuns().groups.remove(dir_->path());
        }
        dir_.reset();
        if (lock_ >= 0)
            ::close(lock_);
    }
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    bool isValid() const { return dir_ && dir_->isValid(); }
    QString errorString() const
    {
        return dir_ ? dir_->errorString()
                    : QStringLiteral("папки %1 нет").arg(quotedFromFile(qEnvironmentVariable("TMPDIR")));
    }
    QString path() const { return dir_->path(); }
    QString filePath(const QString &name) const { return dir_->filePath(name); }
    QByteArray marker() const { return QFile::encodeName(QFileInfo(dir_->path()).fileName()); }
    // The process group of the run in it; 0 once it has ended.
    void setGroup(qint64 group)
    {
        const std::lock_guard lock(liveRuns().mutex);
        liveRuns().groups.insert(dir_->path(), group);
    }

private:
    std::optional<QTemporaryDir> dir_;
    int lock_ = -1; // held while the folder is in use
};

RunFiles::RunFiles(std::unique_ptr<RunFolder> folder, const QStringList &names)
    : folder_(std::move(folder)), names_(names)
{
}

RunFiles::~RunFiles() = default;

bool RunFiles::written(qsizetype k) const
{
    return k >= 0 && k < names_.size() && writtenFile(folder_->filePath(names_[k]));
}

QByteArray RunFiles::read(qsizetype k) const
{
    return written(k) ? readRegularFile(folder_->filePath(names_[k]), kMaxOutput).bytes : QByteArray();
}

// --- The runner -------------------------------------------------------------

QString Runner::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("ngspice"));
}

Runner::Runner(QObject *parent) : QObject(parent)
{
    killTimer_ = new QTimer(this);
    killTimer_->setSingleShot(true);
    connect(killTimer_, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
    limitTimer_ = new QTimer(this);
    limitTimer_->setSingleShot(true);
    connect(limitTimer_, &QTimer::timeout, this, [this] {
        if (!process_ || cancelled_ || tooChatty_)
            return;
        timedOut_ = true;
        stop(kCancelGraceMs);
    });
}

Runner::~Runner()
{
    endProcess();
}

bool Runner::isRunning() const
{
    return running_;
}

qint64 Runner::processId() const
{
    return process_ ? process_->processId() : 0;
}

QString Runner::folder() const
{
    return folder_ && folder_->isValid() ? folder_->path() : QString();
}

// ngspice runs in a process group of its own: signals go to the whole group,
// so that a wrapper script and what it started end with it. Before the child
// has made its group, the signal goes to the child alone.
void Runner::signalGroup(int signal)
{
    if (group_ <= 0)
        return;
    if (::kill(-pid_t(group_), signal) != 0 && process_ && process_->state() != QProcess::NotRunning)
        ::kill(pid_t(group_), signal);
}

// What the run started and is still going, its group and whatever left the
// group (a new session, a daemon), found by the marker in its environment.
void Runner::endDescendants()
{
    signalGroup(SIGKILL);
    if (folder_ && folder_->isValid())
        killMarked({folder_->marker()});
}

// Ends the process and its group without a report, and removes the folder.
void Runner::endProcess()
{
    killTimer_->stop();
    limitTimer_->stop();
    if (process_) {
        disconnect(process_, nullptr, this, nullptr);
        // Nothing more is read: a simulator still printing cannot fill memory meanwhile.
        process_->closeReadChannel(QProcess::StandardOutput);
        process_->closeReadChannel(QProcess::StandardError);
        if (process_->state() != QProcess::NotRunning) {
            signalGroup(SIGTERM);
            if (!process_->waitForFinished(500)) {
                signalGroup(SIGKILL);
                process_->waitForFinished(2000);
            }
        }
        endDescendants();
        delete process_;
        process_ = nullptr;
    }
    group_ = 0;
    folder_.reset();
}

void Runner::start(const QString &deck, const QString &outputFile, double stop)
{
    endProcess();
    QList<std::pair<QString, QByteArray>> files = std::exchange(inputs_, {});
    cancelled_ = false;
    timedOut_ = false;
    tooChatty_ = false;
    streams_ = Streams(stop);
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
    const double steps = stepsAsked(deck);
    if (steps > limits_.steps) {
        const QLocale c(QLocale::Russian);
        later({Outcome::TooBig,
               QStringLiteral("Моделирование не начато: ngspice понадобилось бы %1 %2 по времени, больше предела %3 "
                              "(период схемы во много тысяч раз длиннее импульса или паузы).")
                   .arg(c.toString(std::ceil(steps), 'f', 0),
                        russian::plural(c.toString(std::ceil(steps), 'f', 0), u"шаг", u"шага", u"шагов"),
                        c.toString(limits_.steps, 'f', 0)),
               {}, {}, {}});
        return;
    }
    folder_ = std::make_unique<RunFolder>();
    files.prepend({QStringLiteral("deck.cir"), deck.toUtf8()});
    for (const auto &[name, bytes] : std::as_const(files)) {
        QFile file(folder_->isValid() ? folder_->filePath(name) : QString());
        if (folder_->isValid() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush())
            continue;
        const QString why = folder_->isValid() ? file.errorString() : folder_->errorString();
        const QString temp = QDir::tempPath();
        const bool full = file.error() == QFileDevice::ResourceError || (!temp.isEmpty() && roomCheck(temp));
        later({full ? Outcome::NoRoom : Outcome::Failed,
               full ? QStringLiteral("Во временной папке «%1» нет места: схема для ngspice не записана. Освободите "
                                     "место на диске и повторите моделирование.")
                          .arg(QDir::toNativeSeparators(temp))
                    : QStringLiteral("Не удалось записать схему во временную папку: %1.").arg(why),
               {}, {}, {}});
        return;
    }

    process_ = new QProcess(this);
    process_->setWorkingDirectory(folder_->path());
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
    env.insert(QStringLiteral("HOME"), folder_->path());
    env.insert(QString::fromLatin1(kMarker), QString::fromLatin1(folder_->marker()));
    process_->setProcessEnvironment(env);
    // In the child, before ngspice starts: a process group of its own, the
    // memory ceiling, and death with the program should the program be killed.
    const rlim_t memory = rlim_t(limits_.memory);
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([memory, parent] {
        ::setpgid(0, 0);
        const rlimit limit{memory, memory};
        ::setrlimit(RLIMIT_AS, &limit);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
        streams_.output(process_->readAllStandardOutput());
        onOutput();
    });
    connect(process_, &QProcess::readyReadStandardError, this, [this] {
        if (const std::optional<double> fraction = streams_.error(process_->readAllStandardError()))
            emit progress(*fraction);
        onOutput();
    });
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { done(code, status == QProcess::CrashExit); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish({Outcome::Failed,
                    QStringLiteral("Не удалось запустить ngspice (%1): %2.").arg(process_->program(), process_->errorString()),
                    {}, streams_.log(), {}});
    });
    process_->start();
    if (!process_)
        return; // failed to start, reported
    group_ = process_->processId();
    folder_->setGroup(group_);
    limitSeconds_ = std::ceil(std::min(limits_.seconds + steps * limits_.secondsPerStep, 1e6));
    limitTimer_->start(std::chrono::milliseconds(qint64(limitSeconds_ * 1000)));
    clock_.start();
}

// A simulator printing without end is stopped at kPrintLimit: nothing more
// is read, and the run ends as at its time limit.
void Runner::onOutput()
{
    if (streams_.received() <= kPrintLimit || tooChatty_ || cancelled_ || timedOut_)
        return;
    tooChatty_ = true;
    process_->closeReadChannel(QProcess::StandardOutput);
    process_->closeReadChannel(QProcess::StandardError);
    stop(kCancelGraceMs);
}

void Runner::setTimeLimit(double seconds)
{
    limits_.seconds = seconds;
    limits_.secondsPerStep = 0;
    if (!process_ || cancelled_ || timedOut_ || tooChatty_)
        return;
    limitSeconds_ = std::ceil(std::clamp(seconds, 0.0, 1e6));
    limitTimer_->start(std::chrono::milliseconds(std::max<qint64>(0, qint64(limitSeconds_ * 1000) - clock_.elapsed())));
}

void Runner::cancel()
{
    if (!process_ || cancelled_ || timedOut_ || tooChatty_)
        return; // a run that never started reports its own outcome
    cancelled_ = true;
    stop(kCancelGraceMs);
}

void Runner::stop(int graceMs)
{
    signalGroup(SIGTERM);
    killTimer_->start(graceMs);
}

void Runner::done(int exitCode, bool crashed)
{
    endDescendants(); // whatever the run started ends with it
    folder_->setGroup(0);
    streams_.output(process_->readAllStandardOutput());
    streams_.error(process_->readAllStandardError());
    streams_.close();
    const QString log = streams_.log();
    // ngspice reports errors on standard error; its standard output may come
    // between an error and its cause in the log.
    const auto errorsOf = [this](const QString &whole) {
        const QStringList fromErrors = errorLines(streams_.errorStream());
        return fromErrors.isEmpty() ? errorLines(whole) : fromErrors;
    };
    // On a full disk ngspice's files are cut short, whatever it says of them.
    const bool full = !cancelled_ && roomCheck(folder_->path());
    // The files of the batch, read by whoever takes them, however the run ended.
    const QString trace = folder_->filePath(outputFile_);
    const std::shared_ptr<const RunFiles> files =
        outputs_.isEmpty() || full ? nullptr : std::shared_ptr<const RunFiles>(new RunFiles(std::move(folder_), outputs_));
    if (cancelled_) {
        finish({Outcome::Cancelled, QStringLiteral("Моделирование прервано."), {}, log, {}});
        return;
    }
    if (timedOut_) {
        finish({Outcome::TimedOut,
                QStringLiteral("Моделирование прервано: ngspice работал дольше %1 с (предел для этой схемы).")
                    .arg(limitSeconds_),
                {}, log, {}, files});
        return;
    }
    if (tooChatty_) {
        finish({Outcome::TooMuchOutput,
                QStringLiteral("Моделирование прервано: ngspice вывел больше %1 МиБ сообщений (предел); конец "
                               "вывода — в журнале.")
                    .arg(kPrintLimit >> 20),
                errorsOf(log), log, {}, files});
        return;
    }
    if (full) {
        finish({Outcome::NoRoom,
                QStringLiteral("Во временной папке «%1» нет места: результаты ngspice записаны не полностью. "
                               "Освободите место на диске и повторите моделирование.")
                    .arg(QDir::toNativeSeparators(QDir::tempPath())),
                errorsOf(log), log, {}});
        return;
    }
    static const QRegularExpression noMemory(QStringLiteral("can't allocate|cannot allocate|out of memory|bad_alloc"),
                                             QRegularExpression::CaseInsensitiveOption);
    if ((crashed || exitCode != 0) && noMemory.match(log).hasMatch()) {
        finish({Outcome::OutOfMemory,
                QStringLiteral("Моделирование прервано: ngspice не хватило памяти (предел %1 МиБ).")
                    .arg(limits_.memory >> 20),
                errorsOf(log), log, {}, files});
        return;
    }
    if (crashed) {
        finish({Outcome::Crashed, QStringLiteral("Программа ngspice завершилась аварийно."), {}, log, {}, files});
        return;
    }
    const QStringList errors = errorsOf(log);
    if (exitCode != 0) {
        finish({Outcome::Failed, QStringLiteral("ngspice сообщил об ошибке (код завершения %1).").arg(exitCode), errors,
                log, {}, files});
        return;
    }
    // A batch's trace is one of its files, read when they are.
    const FileBytes out = files ? FileBytes{} : readRegularFile(trace, kMaxOutput);
    if (files ? !writtenFile(trace) : !out.error.isEmpty()) {
        finish({Outcome::NoOutput,
                QFileInfo::exists(trace) ? QStringLiteral("Результаты ngspice слишком велики или не читаются.")
                                         : QStringLiteral("ngspice не записал результаты моделирования."),
                errors, log, {}, files});
        return;
    }
    finish({Outcome::Done, {}, {}, log, out.bytes, files});
}

void Runner::finish(Result result)
{
    killTimer_->stop();
    limitTimer_->stop();
    if (process_) {
        disconnect(process_, nullptr, this, nullptr);
        process_->deleteLater();
        process_ = nullptr;
    }
    group_ = 0;
    folder_.reset();
    running_ = false;
    outputs_.clear();
    emit finished(result);
}

// --- Leftovers and the program's end ------------------------------------------

void removeStaleRunFolders()
{
    static const QRegularExpression name(QStringLiteral("^%1(\\d+)-[A-Za-z0-9]{6}$").arg(QLatin1StringView(kFolderPrefix)));
    const QDir temp(QDir::tempPath());
    const QFileInfoList folders = temp.entryInfoList({QLatin1StringView(kFolderPrefix) + u'*'},
                                                     QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    QByteArrayList stale;
    for (const QFileInfo &folder : folders) {
        const QRegularExpressionMatch m = name.match(folder.fileName());
        if (!m.hasMatch() || folder.ownerId() != ::getuid())
            continue;
        bool ended = false;
        const int fd = ::open(QFile::encodeName(QDir(folder.filePath()).filePath(QLatin1StringView(kLockName))).constData(),
                              O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0; // nobody holds it, whoever has the process id now
            ::close(fd);
        } else {
            ended = !processAlive(m.captured(1).toLongLong()); // made before its lock, or by a run that failed to lock
        }
        if (ended) {
            QDir(folder.filePath()).removeRecursively();
            stale << QFile::encodeName(folder.fileName());
        }
    }
    killMarked(stale); // what a killed program's runs started outside their group
}

int endingRequested()
{
    return endingCode;
}

void installTerminationCleanup()
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC) != 0)
        return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK); // the handler never waits
    // The handler only writes the signal's number to a pipe; a thread of its
    // own reads it and has the event loop exit, as if the last window had
    // been closed. Should the main thread be busy with a long piece of work,
    // the runs are ended from here a second later, and the program with them.
    std::thread([] {
        char c = 0;
        while (::read(signalPipe[0], &c, 1) != 1)
            if (errno != EINTR)
                return;
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            std::signal(s, SIG_DFL); // a second signal ends the program at once
        const int code = 128 + c;
        endingCode = code;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        std::this_thread::sleep_for(kEndingGrace);
        endNow(code);
    }).detach();
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}

} // namespace korvant::sim
