// Test helpers for the simulation runs: a stand-in for ngspice put first in
// PATH, and whether a child process has ended.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace korvant::test {

inline bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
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
