// Test helpers for the simulation runs: a stand-in for ngspice put first in
// PATH, and whether a process has ended.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace korvant::test {

// Ended, whether or not it has been reaped: an orphan may wait long for that.
inline bool processGone(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid_t(pid), 0) != 0;
    const QByteArray s = stat.readAll();
    const qsizetype name = s.lastIndexOf(')'); // the state follows the name in parentheses
    return name >= 0 && name + 2 < s.size() && (s[name + 2] == 'Z' || s[name + 2] == 'X');
}

// ngspice replaced by a shell script put first in PATH, for as long as it lives.
class FakeNgspice {
public:
    explicit FakeNgspice(const QByteArray &script)
    {
        QFile f(dir_.filePath(QStringLiteral("ngspice")));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toLocal8Bit() + ':' + path_);
    }
    ~FakeNgspice() { qputenv("PATH", path_); }
    FakeNgspice(const FakeNgspice &) = delete;
    FakeNgspice &operator=(const FakeNgspice &) = delete;

private:
    QTemporaryDir dir_;
    QByteArray path_ = qgetenv("PATH");
};

} // namespace korvant::test
