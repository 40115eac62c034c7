// The cost of a simulation: from "Моделирование схемы…" to the window's table
// filled, and the runner alone, against ngspice alone (`ngspice -b`) on the same deck, in
// turns. Usage: korvant-simulation-bench [RUNS] (default 21); prints medians.
#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "core/sim/deck.h"
#include "app/simmenu.h"
#include "core/sim/runner.h"
#include "simulation/window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char **environ;

using namespace korvant;
using namespace korvant::sim;

namespace {

struct Example {
    const char *name;
    const char *form;
    std::vector<std::pair<const char *, const char *>> boxes;
    std::vector<const char *> buttons;
};

const Example kExamples[] = {
    {"astable", "Form2",
     {{"Edit1", "10"}, {"Edit2", "10"}, {"Edit5", "50"}, {"Edit6", "10000"}, {"Edit7", "40"}, {"Edit8", "12"},
      {"Edit9", "2"}, {"Edit10", "1"}, {"Edit14", "100"}, {"Edit15", "1000"}, {"Edit12", "50"}, {"Edit11", "1"},
      {"Edit16", "24000"}, {"Edit13", "10"}},
     {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button9"}},
    {"controlled-bias astable", "Form4",
     {{"Edit1", "10"}, {"Edit2", "100"}, {"Edit3", "300"}, {"Edit4", "10000"}, {"Edit5", "40"}, {"Edit6", "12"},
      {"Edit7", "2"}, {"Edit8", "0,5"}, {"Edit12", "100"}, {"Edit13", "1000"}, {"Edit14", "0,5"}, {"Edit15", "500"},
      {"Edit16", "500"}, {"Edit10", "40"}, {"Edit17", "20000"}, {"Edit18", "4,7"}, {"Edit19", "9,1"},
      {"Edit11", "10"}},
     {"Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8", "Button9", "Button10"}},
    {"monostable", "Form5",
     {{"Edit21", "10"}, {"Edit22", "100"}, {"Edit23", "1000"}, {"Edit24", "50"}, {"Edit25", "15"}, {"Edit26", "1,3"},
      {"Edit5", "0,3"}, {"Edit8", "5"}, {"Edit9", "60"}, {"Edit10", "5"}, {"Edit11", "85"}, {"Edit12", "1000"},
      {"Edit13", "2500"}, {"Edit14", "330"}, {"Edit15", "51000"}, {"Edit17", "47000"}, {"Edit18", "3,3"},
      {"Edit19", "13000"}, {"Edit20", "600"}},
     {"Button15", "Button16", "Button17", "Button18", "Button5", "Button6", "Button7", "Button8", "Button9", "Button10",
      "Button11", "Button12", "Button13", "Button14"}},
    {"follower monostable", "Form6",
     {{"Edit1", "10"}, {"Edit2", "10"}, {"Edit3", "100"}, {"Edit4", "50"}, {"Edit5", "15"}, {"Edit6", "1,3"},
      {"Edit7", "0,2"}, {"Edit8", "1"}, {"Edit9", "60"}, {"Edit10", "100"}, {"Edit11", "85"}, {"Edit12", "75"},
      {"Edit13", "200"}, {"Edit14", "24"}, {"Edit15", "5600"}, {"Edit17", "3300"}, {"Edit18", "1000"}},
     {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8", "Button9", "Button10",
      "Button11", "Button12", "Button13"}},
};

View *makeView(QWidget *calculator)
{
    return new SimulationWindow(calculator);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `ngspice -b deck.cir` in `dir`, output discarded, as a shell would run it; ms.
double ngspiceAlone(const QString &program, const QString &dir)
{
    const QByteArray ngspice = program.toLocal8Bit(), deck = (dir + QStringLiteral("/deck.cir")).toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.toLocal8Bit().constData());
    char *argv[] = {const_cast<char *>("ngspice"), const_cast<char *>("-b"), const_cast<char *>(deck.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, ngspice.constData(), &actions, nullptr, argv, environ) == 0)
        waitpid(pid, &status, 0);
    const double ms = timer.nsecsElapsed() / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_NUMERIC", "C"); // ngspice alone runs as our runner runs it
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    initApplication();
    setViewFactory(&makeView);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const QString ngspice = Runner::program();
    if (ngspice.isEmpty()) {
        std::fputs("ngspice is not installed\n", stderr);
        return 1;
    }
    Program program;
    std::printf("%-26s %12s %12s %12s %10s %8s\n", "design", "ngspice -b", "run alone", "to the table", "overhead",
                "ratio");
    for (const Example &ex : kExamples) {
        auto *w = static_cast<StepWindow *>(program.windows().find(QString::fromLatin1(ex.form)));
        w->show();
        for (const auto &[box, text] : ex.boxes)
            w->controls().edit(box)->setText(QString::fromUtf8(text));
        for (const char *b : ex.buttons)
            w->controls().button(b)->click();
        QAction *action = w->findChild<QAction *>(QStringLiteral("actionSimulate"));
        // Painting the plot of one run is left out of the timing of the next.
        auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        };
        auto command = [&] {
            QElapsedTimer timer;
            timer.start();
            double filled = 0;
            QEventLoop loop;
            QMetaObject::Connection c;
            if (auto *sim = w->findChild<SimulationWindow *>())
                c = QObject::connect(sim, &SimulationWindow::tableFilled, &loop, [&] { filled = timer.nsecsElapsed() / 1e6; });
            action->trigger();
            auto *sim = w->findChild<SimulationWindow *>();
            if (sim->busy()) {
                QObject::connect(sim, &SimulationWindow::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            QObject::disconnect(c);
            settle();
            return filled;
        };
        command(); // the first builds the window
        auto *sim = w->findChild<SimulationWindow *>();
        if (!sim->failure().isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", ex.name, sim->failure().toUtf8().constData());
            return 1;
        }
        // The same deck, for ngspice alone.
        const Extraction e = extractFrom(w, *circuitFor(QString::fromLatin1(ex.form)));
        const Deck deck = buildDeck(*circuitFor(QString::fromLatin1(ex.form)), *e.design, 20);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("deck.cir")));
        if (!file.open(QIODevice::WriteOnly) || file.write(runnable(deck).toUtf8()) < 0)
            return 1;
        file.close();
        const QString text = runnable(deck);
        auto runnerAlone = [&] {
            Runner runner;
            QEventLoop loop;
            QObject::connect(&runner, &Runner::finished, &loop, &QEventLoop::quit);
            QElapsedTimer timer;
            timer.start();
            runner.start(text, deck.file, deck.stop);
            loop.exec();
            return timer.nsecsElapsed() / 1e6;
        };
        std::vector<double> alone, runnerOnly, ours;
        for (int i = 0; i < runs; ++i) {
            alone.push_back(ngspiceAlone(ngspice, dir.path()));
            runnerOnly.push_back(runnerAlone());
            settle();
            ours.push_back(command());
        }
        const double a = median(alone), r = median(runnerOnly), o = median(ours);
        std::printf("%-26s %9.1f ms %9.1f ms %9.1f ms %7.1f ms %7.3fx\n", ex.name, a, r, o, o - a, o / a);
    }
    return 0;
}
