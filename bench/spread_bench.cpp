// A 200-run Monte Carlo of each worked example (seed 1, the window's
// defaults) against one "ngspice -b" process running the same 200 circuits in
// its own control loop ("alter", "altermod", "option temp", "tran"), the way a
// SPICE user would script it; then the corners and the Monte Carlo's figures
// for the note. Usage: korvant-spread-bench [RUNS] [ROUNDS] [DESIGN] (default 200, 3, all four):
// each design's analysis and loop alternate ROUNDS times and the medians are
// printed, as one ngspice alone varies by a quarter from one run to the next
// on the shared machine.
#include "app/document.h"
#include "app/simmenu.h"
#include "app/spreadmenu.h"
#include "app/windows.h"
#include "core/sim/deck.h"
#include "core/sim/spread.h"
#include "ui/stepwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>

#include <sys/resource.h>

using namespace korvant;
using namespace korvant::sim;

namespace {

const char *const kDesigns[] = {"astable", "bias_astable", "monostable", "follower_monostable"};

// The loop runs each circuit as the program did before its runs followed
// ngspice's error control: six periods of an astable, four triggers of a
// monostable, a largest step of 1–2 % of the shortest interval, ngspice's own
// tolerances.
const RunSettings kLoopSettings{.periods = 6, .triggers = 4, .finest = 0.01, .coarsest = 0.02, .quickStep = 1, .relTol = 0};

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// CPU seconds (user and system) of this process, or of its ended children.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the analysis to its end; its wall time in seconds.
double runToEnd(Spread &spread, Spread::Analysis analysis)
{
    QEventLoop loop;
    QObject::connect(&spread, &Spread::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    spread.start(analysis);
    if (spread.isRunning())
        loop.exec();
    return double(clock.nsecsElapsed()) / 1e9;
}

// The control block that runs each Monte Carlo run of `spread` in one ngspice:
// every element, the supply, the model and the temperature set, then tran.
QString controlLoop(const Spread &spread)
{
    static const QRegularExpression element(QStringLiteral("^([RCV]\\w*) \\S+ \\S+ (?:DC )?(\\S+)$"));
    static const QRegularExpression model(QStringLiteral("^\\.model (\\w+) \\w+\\((.*)\\)$"));
    QString out = QStringLiteral(".control\n");
    QString tran;
    for (int i = 1; i < spread.total(); ++i) {
        const Deck deck = buildDeck(spread.circuit(), spread.designOf(i), spread.temperatureOf(i), 1, kLoopSettings);
        for (const QString &line : deck.netlist.split(u'\n')) {
            if (const QRegularExpressionMatch m = element.match(line); m.hasMatch() && !line.startsWith(QStringLiteral("VTR")))
                out += line.startsWith(u'V') ? QStringLiteral("alter %1 dc = %2\n").arg(m.captured(1), m.captured(2))
                                             : QStringLiteral("alter %1 = %2\n").arg(m.captured(1), m.captured(2));
            if (const QRegularExpressionMatch m = model.match(line); m.hasMatch() && m.captured(1) == u"QP")
                for (const QString &p : m.captured(2).split(u' '))
                    if (p.startsWith(QStringLiteral("BF=")) || p.startsWith(QStringLiteral("IS=")))
                        out += QStringLiteral("altermod QP %1\n").arg(QString(p).replace(u'=', QStringLiteral(" = ")));
            if (line.startsWith(QStringLiteral(".tran")))
                tran = line.mid(1);
        }
        out += QStringLiteral("option temp = %1\n%2\ndestroy all\n").arg(spiceNumber(spread.temperatureOf(i)), tran);
    }
    return out + QStringLiteral("quit\n.endc\n");
}

// One "ngspice -b" on the deck with the loop; its wall time, and the analyses it ran.
std::pair<double, int> runLoop(const Spread &spread)
{
    QTemporaryDir dir;
    const Deck deck = buildDeck(spread.circuit(), spread.designOf(0), spread.temperatureOf(0), 1, kLoopSettings);
    QFile file(dir.filePath(QStringLiteral("loop.cir")));
    file.open(QIODevice::WriteOnly);
    QString netlist = deck.netlist;
    // Only the traces the program writes are kept, as in its own runs.
    netlist.replace(QStringLiteral(".end\n"), QStringLiteral(".save %1\n.end\n").arg(deck.vectors.join(u' ')));
    file.write(withControl(netlist, controlLoop(spread)).toUtf8());
    file.close();
    QProcess ngspice;
    ngspice.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("HOME"), dir.path());
    ngspice.setProcessEnvironment(env);
    ngspice.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("loop.cir")});
    ngspice.waitForFinished(-1);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const QByteArray log = ngspice.readAllStandardOutput() + ngspice.readAllStandardError();
    return {seconds, int(log.count("No. of Data Rows"))};
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printFigures(const Spread &spread, const char *what)
{
    const SpreadSummary s = spread.summary();
    if (spread.analysis() == Spread::Analysis::WorstCase)
        std::printf("  %s: %d runs, %d of %d combinations fail, failed %d\n", what, s.runs, s.failing, s.combinations,
                    s.failed);
    else
        std::printf("  %s: %d runs, %d boards, yield %.1f %% (at nominal conditions %.1f %%), failed %d\n", what, s.runs,
                    s.boards, s.yield(), s.nominalYield(), s.failed);
    for (qsizetype i = 0; i < s.figures.size(); ++i) {
        const SpreadMeasure &m = spread.measures()[i];
        const SpreadSummary::Figures &f = s.figures[i];
        std::printf("    %-3s min %s, median %s, max %s\n", qPrintable(f.key), qPrintable(spreadFigure(m, f.min, u',')),
                    qPrintable(spreadFigure(m, f.median, u',')), qPrintable(spreadFigure(m, f.max, u',')));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    Program program;
    program.buildRest();
    Document *document = Document::of(program.windows().find(QStringLiteral("Form2")));
    std::printf("Monte Carlo of %d runs, seed 1, %d ngspice at once, medians of %d rounds; load average %.2f at the "
                "start\n",
                runs, Spread::cores(), rounds, loadAverage());
    std::printf("%-20s %9s %9s %9s %9s %9s %7s %s\n", "design", "ours", "per run", "process", "handling", "loop", "ratio",
                "(seconds; per run in ms; the rounds' ratios)");
    for (const char *name : kDesigns) {
        if (argc > 3 && qstrcmp(argv[3], name) != 0)
            continue; // one design only
        StepWindow *window = document->open(QStringLiteral(KORVANT_DESIGNS "/%1.korvant").arg(QLatin1StringView(name)), false);
        if (!window) {
            std::fprintf(stderr, "cannot open %s\n", name);
            return 1;
        }
        const Circuit &circuit = *circuitFor(window->objectName());
        const Extraction e = extractFrom(window, circuit);
        if (!e.design) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(e.problem));
            return 1;
        }
        SpreadSettings settings = defaultSpreadSettings(*e.design, spreadChoicesOf(window));
        settings.runs = runs;
        settings.seed = 1;
        settings.holdWhenNominalFails = false;
        Spread spread(circuit, *e.design, settings);
        std::vector<double> ours, loops, children, selves, handling, processes, loopCpus, ratios;
        int analyses = 0;
        QString ratioList;
        for (int round = 0; round < rounds; ++round) {
            const double self0 = cpuSeconds(RUSAGE_SELF), children0 = cpuSeconds(RUSAGE_CHILDREN);
            ours.push_back(runToEnd(spread, Spread::Analysis::MonteCarlo));
            selves.push_back(cpuSeconds(RUSAGE_SELF) - self0);
            children.push_back(cpuSeconds(RUSAGE_CHILDREN) - children0);
            handling.push_back(spread.handlingSeconds());
            double process = 0;
            for (const SpreadRun &r : spread.runs())
                process += r.seconds;
            processes.push_back(process / spread.total());
            const double loopChildren0 = cpuSeconds(RUSAGE_CHILDREN);
            const auto [loop, ran] = runLoop(spread);
            loopCpus.push_back(cpuSeconds(RUSAGE_CHILDREN) - loopChildren0);
            loops.push_back(loop);
            analyses = ran;
            ratios.push_back(ours.back() / loop);
            ratioList += QStringLiteral(" %1").arg(ratios.back(), 0, 'f', 2);
        }
        const double our = medianOf(ours), loop = medianOf(loops);
        std::printf("%-20s %9.2f %9.1f %9.1f %9.2f %9.2f %7.2f  (%s; loop ran %d analyses; %d runs again alone)\n", name,
                    our, our / runs * 1e3, medianOf(processes) * 1e3, medianOf(handling), loop, our / loop,
                    qPrintable(ratioList.trimmed()), analyses, spread.rerunCount());
        std::printf("%-20s CPU: ngspice %.2f s, the program %.2f s (handling %.2f s); the loop's ngspice %.2f s\n", "",
                    medianOf(children), medianOf(selves), medianOf(handling), medianOf(loopCpus));
        std::fflush(stdout);
        // Per circuit simulated: each board runs at every operating condition.
        std::printf("%-20s CPU per run: ours %.1f ms (ngspice and the program), the loop's %.1f ms\n", "",
                    (medianOf(children) + medianOf(selves)) / spread.total() * 1e3, medianOf(loopCpus) / analyses * 1e3);
        Spread worst(circuit, *e.design, settings);
        const double worstWall = runToEnd(worst, Spread::Analysis::WorstCase);
        if (qstrcmp(name, "monostable") == 0) {
            // The full worst case against the loop over the same vertices.
            const auto [loop, ran] = runLoop(worst);
            std::printf("%-20s worst case: ours %.2f s, the loop %.2f s over the same %d runs (%d analyses): ratio %.2f\n",
                        "", worstWall, loop, worst.total() - 1, ran, worstWall / loop);
        }
        std::printf("%s\n", name);
        printFigures(worst, "worst case");
        printFigures(spread, "Monte Carlo, seed 1");
    }
    std::printf("load average %.2f at the end\n", loadAverage());
    return 0;
}
