// ngspice runs in a process of their own: a good deck, the reverse current the
// model reproduces, and every way a run can end badly, each leaving no process.
#include "core/sim/circuit.h"
#include "core/sim/deck.h"
#include "core/sim/measure.h"
#include "core/sim/part.h"
#include "core/sim/runner.h"
#include "core/sim/waves.h"

#include "tests/fake_ngspice.h"
#include "tests/patience.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace korvant::sim;

Q_DECLARE_METATYPE(Design)

using korvant::test::FakeNgspice;
using korvant::test::kPatience;
using korvant::test::processGone;

namespace {

// A deck that ngspice takes seconds over: 30 ms of the astable at 0,1 µs steps.
const char kLongDeck[] = "* long\nVEK vee 0 DC -12\nRK1 vee c1 1000\nRK2 vee c2 1000\nRB1 vee b2 24000\n"
                         "RB2 vee b1 24000\nC1 c1 b2 0.6n\nC2 c2 b1 2.4n\nQ1 c1 b1 0 QP\nQ2 c2 b2 0 QP\n"
                         ".model QP PNP(IS=1u BF=50 BR=1 TF=16n)\n.options method=gear\n"
                         ".ic v(c1)=0 v(b1)=-0.3 v(c2)=-12 v(b2)=12\n.tran 0.1u 30m 0 0.1u uic\n"
                         ".control\nrun\nwrdata out.txt v(c1)\nquit\n.endc\n.end\n";

// ngspice as a wrapper script whose own child would outlive it; the child
// writes its process id to `pidFile` once it is under way. With `stubborn`,
// both ignore SIGTERM; with `session`, the child has left the process group
// for a session of its own by then; with `leave`, the script ends at once,
// leaving its child running.
QByteArray wrapperScript(const QString &pidFile, bool stubborn = false, bool session = false, bool leave = false)
{
    const QByteArray file = '"' + pidFile.toLocal8Bit() + '"';
    return QByteArray(stubborn ? "trap '' TERM\n" : "") + (session ? "setsid " : "") + "sh -c 'echo $$ > " + file +
           "; exec sleep 100' &\n" + (leave ? "while [ ! -s " + file + " ]; do sleep 0.01; done" : "wait");
}

// The process id a wrapper script wrote, once it has.
qint64 childOf(const QString &pidFile)
{
    qint64 pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            QFile f(pidFile);
            const QByteArray line = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            pid = line.endsWith('\n') ? line.trimmed().toLongLong() : 0;
            return pid > 0;
        },
        kPatience);
    return pid;
}

// The run folders left in the temporary folder.
QStringList runFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("korvant-sim-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A program holding a run, for the tests that end it by a signal: it prints
// the run's folder and ngspice's process id, and waits.
// With `busy`, its main thread is then stuck in a long piece of work.
int holdARun(int argc, char **argv, bool busy)
{
    QCoreApplication app(argc, argv);
    installTerminationCleanup();
    Runner runner;
    runner.start(QStringLiteral("* any\n.end\n"), QStringLiteral("out.txt"), 1e-5);
    QTimer::singleShot(0, &app, [&] {
        std::printf("%s %lld\n", qPrintable(runner.folder()), runner.processId());
        std::fflush(stdout);
        if (busy)
            std::this_thread::sleep_for(std::chrono::seconds(120));
    });
    return app.exec();
}

// The room check the tests put in place: what it was asked and what it says.
bool full = false;
QStringList roomAsked;
bool fakeRoomCheck(const QString &folder)
{
    roomAsked << folder;
    return full;
}

// A design as a calculator window leaves it: its stored values and boxes.
Design designOf(const char *form, const QHash<QString, double> &stored, const QHash<QString, QString> &boxes)
{
    Sources s;
    s.stored = [&](const char *n) { return std::optional<double>(stored.value(QString::fromLatin1(n))); };
    s.text = [&](const char *b) { return boxes.value(QString::fromLatin1(b)); };
    s.caption = [](const char *b) { return QString::fromLatin1(b); };
    const Extraction e = extract(*circuitFor(QString::fromLatin1(form)), s);
    if (!e.design)
        qFatal("%s", qPrintable(e.problem));
    return *e.design;
}

// The astable with the period T and the pulse tи1 on uк1 (µs); Rб·С·ln 2 sets each half.
Design astable(double T, double ti1, double rk, double fgr)
{
    const double rb = 24 * rk, k = 1e-6 / (rb * std::log(2.0));
    return designOf("Form2",
                    {{"Ek", 12}, {"Rk", rk}, {"Rb", rb}, {"C1_calc", ti1 * k}, {"C2_calc", (T - ti1) * k},
                     {"Rn", 10000}, {"ti1", ti1}, {"T", T}, {"Uk1i", 10}},
                    {{"Edit12", "50"}, {"Edit11", "1"}, {"Edit13", QString::number(fgr)}});
}

// The monostable worked example with the pulse tи and the period T (µs); С sets tи.
Design monostable(double ti, double T)
{
    return designOf("Form5",
                    {{"Ek", 15}, {"Rk2", 1000}, {"Rk1", 2500}, {"R1", 330}, {"R3", 51000}, {"R2_calc", 12064.5161290323},
                     {"Rb2", 47000}, {"C", 3.3 * ti / 100}, {"R", 13000}, {"Ri", 600}, {"Cr_lo", 1.22549019607843e-08},
                     {"Cr_hi", 1.47058823529412e-08}, {"ti", ti}, {"T", T}, {"Uki", 10}},
                    {{"Edit9", "60"}, {"Edit8", "5"}, {"Edit10", "5"}, {"Edit16", ""}});
}

// The four worked examples as their steps leave them.
Design workedExample(const QString &form)
{
    if (form == u"Form2")
        return designOf("Form2",
                        {{"Ek", 12}, {"Rk", 1000}, {"Rb", 24000}, {"C1_calc", 5.95238095238095e-10},
                         {"C2_calc", 2.38095238095238e-09}, {"Rn", 10000}, {"ti1", 10}, {"T", 50}, {"Uk1i", 10},
                         {"tf", 3.2e-8}, {"ts1", 1.36904761904762e-06}, {"ts2", 5.47619047619048e-06}},
                        {{"Edit12", "50"}, {"Edit11", "1"}, {"Edit13", "10"}});
    if (form == u"Form4")
        return designOf("Form4",
                        {{"Ek", 12}, {"Rk_p", 500}, {"Rk_pp", 500}, {"Rb", 20000}, {"C1", 4.7}, {"C2", 9.1},
                         {"Rn", 10000}, {"ti1", 100}, {"T", 300}, {"Uk1i", 10}, {"tf", 3.2e-8}, {"ts1", 1.081e-05},
                         {"ts2", 2.093e-05}},
                        {{"Edit10", "40"}, {"Edit9", ""}, {"Edit11", "10"}});
    if (form == u"Form5")
        return monostable(100, 1000);
    return designOf("Form6",
                    {{"Ek", 15}, {"Rk2", 75}, {"Rk1", 200}, {"R1", 24}, {"R3", 5600}, {"R2_calc", 1708.47457627119},
                     {"Rb2", 3300}, {"Re", 97.2535458167741}, {"C_calc", 4.93240436031704e-09}, {"Ri", 1000},
                     {"Cr_lo", 1.62760416666667e-08}, {"Cr_hi", 1.953125e-08}, {"ti", 10}, {"T", 100}, {"Uki", 10},
                     {"tf_lo", 5.6e-09}, {"tf_hi", 6.4e-09}},
                    {{"Edit9", "60"}, {"Edit8", "1"}, {"Edit10", "100"}, {"Edit16", ""}});
}

} // namespace

class RunnerTest : public QObject {
    Q_OBJECT

    // A run to its end, in an event loop of its own: it reads ngspice's
    // output as fast as the program does (a polling wait would not).
    std::optional<Runner::Result> run(Runner &runner, const QString &deck, const QString &file, double stop)
    {
        std::optional<Runner::Result> result;
        QEventLoop loop;
        connect(&runner, &Runner::finished, &loop, [&](const Runner::Result &r) {
            result = r;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a guard against hanging
        runner.start(deck, file, stop);
        loop.exec();
        disconnect(&runner, nullptr, &loop, nullptr);
        return result;
    }

    std::optional<QTemporaryDir> tmp_; // the temporary folder of the runs, this test's own
    QByteArray tmpdir_ = qgetenv("TMPDIR");

    // A run of a worked example, measured and tabulated as the window does.
    struct Simulated {
        Waves waves;
        Measurement m;
        QHash<QString, TableRow> rows;
    };
    std::optional<Simulated> simulate(const Design &design)
    {
        const Circuit &circuit = *circuitFor(design.form);
        const Deck deck = buildDeck(circuit, design, 20);
        Runner runner;
        const auto r = run(runner, runnable(deck), deck.file, deck.stop);
        if (!r || r->outcome != Runner::Outcome::Done)
            return std::nullopt;
        QString error;
        auto waves = parseWaves(r->output, deck.vectors, &error);
        if (!waves)
            return std::nullopt;
        Simulated out{*waves, measure(circuit, design, *waves, u','), {}};
        for (const TableRow &row : tabulate(circuit, design, out.m, u','))
            out.rows.insert(row.key, row);
        return out;
    }

private slots:
    void initTestCase()
    {
        if (Runner::program().isEmpty())
            QSKIP("ngspice is not installed");
        tmp_.emplace();
        qputenv("TMPDIR", tmp_->path().toLocal8Bit());
    }

    void cleanupTestCase()
    {
        qputenv("TMPDIR", tmpdir_);
    }

    // Every run, however it ends, takes its folder with it.
    void cleanup()
    {
        QCOMPARE(runFolders(), QStringList());
    }

    // The n-p-n form of each worked example (the mirrored deck, the same fitted
    // model as n-p-n) gives the figures of its p-n-p twin, judged alike, with
    // its traces the other way up. ngspice's time steps fall a little
    // differently on the two (peaks on the edges differ by up to 1 %, the
    // edges of some 12 ns by up to 3 %), so the figures agree within 2 %, the
    // edges within 5 %, well inside every tolerance of the table.
    void npnTwinSimulatesAsItsPnpTwin_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *form : {"Form2", "Form4", "Form5", "Form6"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }
    void npnTwinSimulatesAsItsPnpTwin()
    {
        QFETCH(QString, form);
        const Design pnp = workedExample(form);
        Design npn = pnp;
        npn.npn = true;
        const auto a = simulate(pnp), b = simulate(npn);
        QVERIFY(a && b);
        // Judged alike: the monostable's T1 falls just short of saturation in both.
        QCOMPARE(a->m.failure.isEmpty(), b->m.failure.isEmpty());
        QVERIFY2(a->m.failure.isEmpty() || form == u"Form5", qPrintable(a->m.failure));
        for (auto it = a->m.values.cbegin(); it != a->m.values.cend(); ++it) {
            QVERIFY2(b->m.values.contains(it.key()), qPrintable(it.key()));
            const double x = *it, y = b->m.values[it.key()];
            const bool edge = QStringList{"tf", "tc", "tc1", "tc2"}.contains(it.key());
            QVERIFY2(std::fabs(y - x) <= (edge ? 0.05 : 0.02) * std::fabs(x) + 1e-12,
                     qPrintable(QStringLiteral("%1: %2 p-n-p, %3 n-p-n").arg(it.key()).arg(x).arg(y)));
        }
        for (const TableRow &row : std::as_const(a->rows)) {
            QCOMPARE(b->rows[row.key].outside, row.outside);
        }
        // uк1 (the first trace of every circuit but the monostables', whose first is the input)
        const qsizetype c1 = form == u"Form2" || form == u"Form4" ? 0 : 1;
        const auto [lo, hi] = std::minmax_element(a->waves.values[c1].begin(), a->waves.values[c1].end());
        const auto [nlo, nhi] = std::minmax_element(b->waves.values[c1].begin(), b->waves.values[c1].end());
        QVERIFY(*lo < -0.5 * pnp.value("Ek") && *hi < 1);
        QVERIFY(*nhi > 0.5 * pnp.value("Ek") && *nlo > -1);
    }

    // The astable worked example drives each base about Ек in reverse: a
    // silicon part's Uэб max (5 V for the 2N3906, 4 V for the КТ361Б) is
    // exceeded, and its junction breaks down at 1,3 times that, holding the
    // base near 6,5 V (more at the current's peak); МП42's data give no Uэб
    // max, so its base goes the whole way and its row is shown, not marked.
    void astableReverseVoltageAgainstThePart_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("2N3906") << QStringLiteral("2N3906") << true << 6.5 << 10.0;
        QTest::newRow("МП42") << QStringLiteral("МП42") << false << 10.0 << 12.5;
    }
    void astableReverseVoltageAgainstThePart()
    {
        QFETCH(QString, part);
        QFETCH(bool, marked);
        QFETCH(double, low);
        QFETCH(double, high);
        Design design = workedExample(QStringLiteral("Form2"));
        QCOMPARE(usePart(design, *chosenPart(part)), QString());
        const auto s = simulate(design);
        QVERIFY(s);
        const TableRow ube = s->rows[QStringLiteral("ube")];
        qInfo("%s: %s, limit %s, %s", qPrintable(part), qPrintable(ube.simulated), qPrintable(ube.procedure),
              qPrintable(ube.judgement));
        QVERIFY2(s->m.values["ube"] > low && s->m.values["ube"] < high, qPrintable(ube.simulated));
        QCOMPARE(ube.outside, marked);
    }

    void runsTheAstableWorkedExample()
    {
        Sources s;
        const QHash<QString, double> stored{{"Ek", 12}, {"Rk", 1000}, {"Rb", 24000}, {"C1_calc", 5.95238095238095e-10},
                                            {"C2_calc", 2.38095238095238e-09}, {"Rn", 10000}, {"ti1", 10}, {"T", 50},
                                            {"Uk1i", 10}};
        const QHash<QString, QString> boxes{{"Edit12", "50"}, {"Edit11", "1"}, {"Edit13", "10"}};
        s.stored = [&](const char *n) { return std::optional<double>(stored.value(QString::fromLatin1(n))); };
        s.text = [&](const char *b) { return boxes.value(QString::fromLatin1(b)); };
        s.caption = [](const char *b) { return QString::fromLatin1(b); };
        const Circuit &circuit = *circuitFor(u"Form2");
        const Extraction e = extract(circuit, s);
        QVERIFY(e.design);
        const Deck deck = buildDeck(circuit, *e.design, 20);
        Runner runner;
        const auto r = run(runner, runnable(deck), deck.file, deck.stop);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::Done);
        QString error;
        const auto waves = parseWaves(r->output, deck.vectors, &error);
        QVERIFY2(waves, qPrintable(error));
        const Measurement m = measure(circuit, *e.design, *waves, u',');
        QVERIFY2(m.failure.isEmpty(), qPrintable(m.failure));
        QVERIFY(qAbs(m.values["T"] / 50e-6 - 1) < 0.1);
        QVERIFY(qAbs(m.values["ti"] / 10e-6 - 1) < 0.15);
        QVERIFY(!runner.isRunning());
    }

    // Periods from 1 s to 1 µs and pulses down to a thousandth of the period:
    // each run is read (ngspice writes times with enough digits to stay
    // apart late in a long run) and times the pulse as the design does. The
    // astable cannot keep a pulse of T/1000 (the large capacitor does not
    // recharge within the short half): its run is only read. The monostable
    // worked example gives 0,9 of the procedure's tи, its T1 just short of
    // saturation in the pulse (a germanium Uбэ at h21э min), which it says.
    void simulatesSlowFastAndHighDutyDesigns_data()
    {
        QTest::addColumn<Design>("design");
        QTest::addColumn<double>("low");  // the least and most simulated tи against the procedure's
        QTest::addColumn<double>("high"); // (and T, for astables); NaN: not compared
        QTest::addColumn<bool>("saturates");
        const double none = std::nan("");
        QTest::newRow("astable 1 Hz") << astable(1e6, 5e5, 1000, 10) << 0.9 << 1.1 << true;
        QTest::newRow("astable 1 MHz") << astable(1, 0.5, 100, 300) << 0.9 << 1.1 << true;
        QTest::newRow("astable, pulse T/1000") << astable(1000, 1, 100, 100) << none << none << true;
        QTest::newRow("monostable, times x100") << monostable(10000, 100000) << 0.88 << 0.95 << false;
        QTest::newRow("monostable, pulse T/1000") << monostable(100, 100000) << 0.88 << 0.95 << false;
    }

    void simulatesSlowFastAndHighDutyDesigns()
    {
        QFETCH(Design, design);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, saturates);
        const Circuit &circuit = *circuitFor(design.form);
        const Deck deck = buildDeck(circuit, design, 20);
        Runner runner;
        const auto r = run(runner, runnable(deck), deck.file, deck.stop);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::Done);
        QString error;
        const auto waves = parseWaves(r->output, deck.vectors, &error);
        QVERIFY2(waves, qPrintable(error));
        if (std::isnan(low))
            return;
        const Measurement m = measure(circuit, design, *waves, u',');
        if (saturates)
            QVERIFY2(m.failure.isEmpty(), qPrintable(m.failure));
        else
            QVERIFY2(m.failure.contains(QStringLiteral("транзисторы не насыщаются")), qPrintable(m.failure));
        const bool astable = circuit.kind == Kind::Astable;
        const double ti = m.values.value("ti") / design.value(astable ? "ti1" : "ti");
        QVERIFY2(ti >= low && ti <= high, qPrintable(QString::number(ti)));
        if (astable) {
            const double T = m.values.value("T") / design.value("T");
            QVERIFY2(T >= low && T <= high, qPrintable(QString::number(T)));
        }
    }

    // The rule's model gives back the typed Iкбо at 20 °C (collector-base
    // junction reverse-biased, emitter open), twice that at 30 °C, and the
    // material's Uбэ at 1 mA.
    void modelReproducesTheReverseCurrent_data()
    {
        QTest::addColumn<bool>("silicon");
        QTest::addColumn<double>("ikbo");
        QTest::addColumn<double>("ube");
        QTest::newRow("germanium") << false << 3e-6 << 0.25;
        QTest::newRow("silicon") << true << 1e-6 << 0.65;
    }
    void modelReproducesTheReverseCurrent()
    {
        QFETCH(bool, silicon);
        QFETCH(double, ikbo);
        QFETCH(double, ube);
        model::Figures f;
        f.silicon = silicon;
        f.bf = 80;
        f.ft = 1e6;
        f.ikbo = ikbo;
        const QString deck = QStringLiteral("* reverse current\n%1\n"
                                            "V20 c20 0 DC -5\nQ20 c20 0 e20 QP temp=20\nR20 e20 0 1e12\n"
                                            "V30 c30 0 DC -5\nQ30 c30 0 e30 QP temp=30\nR30 e30 0 1e12\n"
                                            "IE 0 e 1m\nQB 0 0 e QP temp=20\n.options tnom=20\n"
                                            ".control\nop\nwrdata icbo.txt i(v20) i(v30) v(e)\nquit\n.endc\n.end\n")
                                 .arg(model::derive(QStringLiteral("QP"), f).line());
        Runner runner;
        const auto r = run(runner, deck, QStringLiteral("icbo.txt"), 0);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::Done);
        const QList<QByteArray> v = r->output.simplified().split(' ');
        QCOMPARE(v.size(), 6);
        QVERIFY2(qAbs(v[1].toDouble() / ikbo - 1) < 2e-3, v[1].constData());
        QVERIFY2(qAbs(v[3].toDouble() / v[1].toDouble() - 2) < 0.01, v[3].constData());
        QVERIFY2(qAbs(v[5].toDouble() - ube) < 2e-3, v[5].constData());
    }

    void endsBadly_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("deck");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("netlist error") << QByteArray() << "* bad\nV1 a 0 1\nQ1 a 0 0 NOMODEL\n.tran 1u 10u\n.end\n"
                                       << int(Runner::Outcome::Failed) << "ngspice сообщил об ошибке (код завершения 1)."
                                       << "Error on line 3 or its substitute:\nq1 a 0 0 nomodel\n"
                                          "could not find a valid modelname";
        QTest::newRow("error, exit 0")
            << QByteArray() << "* bad\nV1 a 0 1\nR1 a 0 1k\n.tran 1u 10u\n.control\nrun\nwrdata out.txt v(zz)\nquit\n.endc\n.end\n"
            << int(Runner::Outcome::NoOutput) << "ngspice не записал результаты моделирования."
            << "Error: no such vector zz\nin term: v(zz)";
        QTest::newRow("nothing written") << QByteArray() << "* no output\nR1 a 0 1k\nV1 a 0 1\n.op\n.end\n"
                                         << int(Runner::Outcome::NoOutput)
                                         << "ngspice не записал результаты моделирования." << QString();
        QTest::newRow("crash") << QByteArray("kill -SEGV $$") << "* any\n.end\n" << int(Runner::Outcome::Crashed)
                               << "Программа ngspice завершилась аварийно." << QString();
        QTest::newRow("killed") << QByteArray("kill -KILL $$") << "* any\n.end\n" << int(Runner::Outcome::Crashed)
                                << "Программа ngspice завершилась аварийно." << QString();
        QTest::newRow("not found") << QByteArray("-") << "* any\n.end\n" << int(Runner::Outcome::NotFound)
                                   << "Программа моделирования ngspice не найдена. Установите пакет ngspice (sudo apt "
                                      "install ngspice) и повторите моделирование."
                                   << QString();
    }

    void endsBadly()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, deck);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QString, error);
        std::optional<FakeNgspice> fake;
        QByteArray path = qgetenv("PATH");
        if (script == "-")
            qputenv("PATH", "/nonexistent");
        else if (!script.isEmpty())
            fake.emplace(script);
        Runner runner;
        const auto r = run(runner, deck, QStringLiteral("out.txt"), 1e-5);
        qputenv("PATH", path);
        QVERIFY(r);
        QCOMPARE(int(r->outcome), outcome);
        QCOMPARE(r->message, message);
        if (!error.isEmpty())
            QVERIFY2(r->errors.join(u'\n').contains(error), qPrintable(r->errors.join(u'\n')));
        QVERIFY(!runner.isRunning());
    }

    // Files the deck reads are written beside it for the next run only; one
    // that cannot be written ends the run before ngspice starts.
    void inputsBesideTheDeck()
    {
        FakeNgspice fake("cat run1.cir > out.txt 2> /dev/null; true");
        Runner runner;
        std::optional<Runner::Result> result;
        connect(&runner, &Runner::finished, this, [&](const Runner::Result &r) { result = r; });
        runner.setInputs({{QStringLiteral("run1.cir"), QByteArray("* run 1\n.end\n")}});
        runner.start(QStringLiteral("* deck\n.end\n"), QStringLiteral("out.txt"), 0);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QCOMPARE(result->output, QByteArray("* run 1\n.end\n"));
        result.reset();
        runner.start(QStringLiteral("* deck\n.end\n"), QStringLiteral("out.txt"), 0);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QCOMPARE(result->outcome, Runner::Outcome::Done);
        QCOMPARE(result->output, QByteArray()); // not written again
        result.reset();
        runner.setInputs({{QStringLiteral("no/such/folder.cir"), QByteArray("* run\n")}});
        runner.start(QStringLiteral("* deck\n.end\n"), QStringLiteral("out.txt"), 0);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        QCOMPARE(result->outcome, Runner::Outcome::Failed);
        QVERIFY(result->message.startsWith(QStringLiteral("Не удалось записать схему во временную папку: ")));
        QCOMPARE(runner.processId(), 0);
        QVERIFY(runner.folder().isEmpty());
    }

    void cancelEndsTheProcess()
    {
        Runner runner;
        double seen = 0;
        connect(&runner, &Runner::progress, this, [&](double f) { seen = f; });
        std::optional<Runner::Result> result;
        connect(&runner, &Runner::finished, this, [&](const Runner::Result &r) { result = r; });
        runner.start(QString::fromLatin1(kLongDeck), QStringLiteral("out.txt"), 30e-3);
        QVERIFY(QTest::qWaitFor([&] { return seen > 0; }, kPatience)); // progress reported while it runs
        QVERIFY(seen < 1);
        const qint64 pid = runner.processId();
        QVERIFY(pid > 0);
        runner.cancel();
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, kPatience));
        QCOMPARE(result->outcome, Runner::Outcome::Cancelled);
        QCOMPARE(result->message, QStringLiteral("Моделирование прервано."));
        QVERIFY(processGone(pid));
    }

    void destroyingTheRunnerEndsTheProcess()
    {
        auto runner = std::make_unique<Runner>();
        double seen = 0;
        connect(runner.get(), &Runner::progress, this, [&](double f) { seen = f; });
        runner->start(QString::fromLatin1(kLongDeck), QStringLiteral("out.txt"), 30e-3);
        QVERIFY(QTest::qWaitFor([&] { return seen > 0; }, kPatience)); // ngspice is simulating
        const qint64 pid = runner->processId();
        QVERIFY(pid > 0);
        runner.reset();
        QVERIFY(processGone(pid));
    }

    // A limit set while the run goes counts from its start (the spread's
    // batch started before the nominal run gave its time); one already past
    // ends the run at once.
    void limitSetWhileRunning_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("later") << 1.0;
        QTest::newRow("already past") << 0.0;
    }

    void limitSetWhileRunning()
    {
        QFETCH(double, seconds);
        FakeNgspice fake("sleep 100");
        Runner runner;
        std::optional<Runner::Result> result;
        connect(&runner, &Runner::finished, this, [&](const Runner::Result &r) { result = r; });
        runner.start(QStringLiteral("* any\n.end\n"), QStringLiteral("out.txt"), 0); // 30 s allowed
        QVERIFY(QTest::qWaitFor([&] { return runner.processId() > 0; }, kPatience));
        const qint64 pid = runner.processId();
        QTest::qWait(300); // time the run has had: not a wait for anything
        runner.setTimeLimit(seconds);
        QCOMPARE(runner.limits().seconds, seconds); // and for the runs after
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, kPatience));
        QCOMPARE(result->outcome, Runner::Outcome::TimedOut);
        QVERIFY2(result->message.contains(QStringLiteral("дольше %1 с").arg(seconds)), qPrintable(result->message));
        QVERIFY(processGone(pid));
    }

    void startingAgainReplacesTheRun()
    {
        Runner runner;
        runner.start(QString::fromLatin1(kLongDeck), QStringLiteral("out.txt"), 30e-3);
        QVERIFY(QTest::qWaitFor([&] { return runner.processId() > 0; }, kPatience));
        const qint64 first = runner.processId();
        const auto r = run(runner, QStringLiteral("* no output\nR1 a 0 1k\nV1 a 0 1\n.op\n.end\n"),
                           QStringLiteral("out.txt"), 0);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::NoOutput);
        QVERIFY(processGone(first));
    }

    // Cancel, the time limit, the end of the runner and the run's own end end
    // ngspice's whole process group (here a wrapper script and its child), also
    // when they ignore the request to terminate, and what left the group for a
    // session of its own; and remove the run's folder.
    void endingARunEndsWhatItStarted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stubborn");
        QTest::addColumn<bool>("session");
        for (const char *how : {"cancel", "time limit", "destroy", "ends itself"})
            for (bool session : {false, true})
                for (bool stubborn : {false, true})
                    if (!(stubborn && session))
                        QTest::addRow("%s%s%s", how, stubborn ? ", SIGTERM ignored" : "", session ? ", new session" : "")
                            << QString::fromLatin1(how) << stubborn << session;
    }

    void endingARunEndsWhatItStarted()
    {
        QFETCH(QString, how);
        QFETCH(bool, stubborn);
        QFETCH(bool, session);
        const QString pidFile = tmp_->filePath(QStringLiteral("child.pid"));
        QFile::remove(pidFile);
        FakeNgspice fake(wrapperScript(pidFile, stubborn, session, how == u"ends itself"));
        auto runner = std::make_unique<Runner>();
        Runner::Limits limits;
        limits.seconds = how == u"time limit" ? 1 : 60;
        runner->setLimits(limits);
        std::optional<Runner::Result> result;
        connect(runner.get(), &Runner::finished, this, [&](const Runner::Result &r) { result = r; });
        runner->start(QStringLiteral("* any\n.end\n"), QStringLiteral("out.txt"), 1e-5);
        const qint64 pid = runner->processId();
        const QString folder = runner->folder();
        QVERIFY(QFileInfo::exists(folder));
        const qint64 child = childOf(pidFile);
        QVERIFY(child > 0 && pid > 0);
        if (how == u"cancel")
            runner->cancel();
        if (how == u"destroy") {
            runner.reset();
        } else {
            QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, kPatience));
            const QHash<QString, QString> messages{
                {"cancel", "Моделирование прервано."},
                {"time limit", "Моделирование прервано: ngspice работал дольше 1 с (предел для этой схемы)."},
                {"ends itself", "ngspice не записал результаты моделирования."}};
            QCOMPARE(result->message, messages[how]);
        }
        QVERIFY(QTest::qWaitFor([&] { return processGone(pid) && processGone(child); }, kPatience));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The program ended by a signal during a run: SIGTERM and SIGINT end the
    // run with it, its group and its folder. SIGKILL leaves no chance: ngspice
    // dies with the program, the folder stays until the next start removes it,
    // and the script's own child is orphaned.
    void endedProgramLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("busy");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGKILL") << SIGKILL << false;
        // The main thread stuck in a long piece of work: the signal is still
        // answered, within a second, from another thread.
        QTest::newRow("SIGTERM, program busy") << SIGTERM << true;
    }

    void endedProgramLeavesNothing()
    {
        QFETCH(int, signal);
        QFETCH(bool, busy);
        const QString pidFile = tmp_->filePath(QStringLiteral("child.pid"));
        QFile::remove(pidFile);
        FakeNgspice fake(wrapperScript(pidFile, false, signal == SIGKILL)); // a child out of the group too
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(),
                      {busy ? QStringLiteral("--hold-a-run-busy") : QStringLiteral("--hold-a-run")});
        QVERIFY(QTest::qWaitFor([&] { return program.canReadLine(); }, kPatience));
        const QList<QByteArray> line = program.readLine().trimmed().split(' ');
        QCOMPARE(line.size(), 2);
        const QString folder = QString::fromLocal8Bit(line[0]);
        const qint64 ngspice = line[1].toLongLong(), child = childOf(pidFile);
        QVERIFY(ngspice > 0 && child > 0);
        QVERIFY(QFileInfo::exists(folder));
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(kPatience));
        QVERIFY(QTest::qWaitFor([&] { return processGone(ngspice); }, kPatience));
        if (signal == SIGKILL) {
            // The folder and the script's child stay until the next start ends them.
            QVERIFY(QFileInfo::exists(folder));
            QVERIFY(!processGone(child));
            removeStaleRunFolders();
            QVERIFY(QTest::qWaitFor([&] { return processGone(child); }, kPatience));
        } else {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 128 + signal);
            QVERIFY(QTest::qWaitFor([&] { return processGone(child); }, kPatience));
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

    // At start the folders of ended programs go: those whose lock nobody
    // holds, whoever has their process id now, and those made before their
    // lock whose process has ended (reaped or not). Live runs' folders, here
    // or in a program whose processes this one cannot see, and other names stay.
    void staleRunFoldersAreRemoved()
    {
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 dead = ended.processId();
        QVERIFY(ended.waitForFinished());
        QProcess live, parent; // the parent never reaps its ended child; both live until killed below
        live.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        parent.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0 & echo $!; exec sleep 600")});
        QVERIFY(live.waitForStarted() && parent.waitForReadyRead());
        const qint64 zombie = parent.readLine().trimmed().toLongLong();
        QVERIFY(QTest::qWaitFor([&] { return processGone(zombie); }, kPatience));

        FakeNgspice fake("exec sleep 30");
        Runner runner;
        runner.start(QStringLiteral("* any\n.end\n"), QStringLiteral("out.txt"), 1e-5);
        QVERIFY(QFileInfo::exists(runner.folder()));

        enum Lock { None, Free, Held };
        struct Case {
            QString name;
            Lock lock;
            bool kept;
        };
        const QString n = QStringLiteral("korvant-sim-%1-%2");
        const QList<Case> cases{
            {n.arg(dead).arg("Ab12Cd"), None, false},
            {n.arg(zombie).arg("Ab12Cd"), None, false},
            {n.arg(live.processId()).arg("Ab12Cd"), None, true},
            {n.arg(live.processId()).arg("Ef34Gh"), Free, false},
            {n.arg(dead).arg("Ef34Gh"), Held, true},
            {QStringLiteral("korvant-sim-%1").arg(dead), None, true},
            {QStringLiteral("korvant-sim-%1-Ab12C").arg(dead), None, true},
            {QStringLiteral("other-%1-Ab12Cd").arg(dead), None, true},
        };
        const QDir temp(QDir::tempPath());
        int held = -1;
        for (const Case &c : cases) {
            QVERIFY(temp.mkdir(c.name));
            QFile deck(temp.filePath(c.name + QStringLiteral("/deck.cir")));
            QVERIFY(deck.open(QIODevice::WriteOnly));
            if (c.lock == None)
                continue;
            const int fd = ::open(QFile::encodeName(temp.filePath(c.name + QStringLiteral("/owner.lock"))).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            if (c.lock == Held && ::flock(fd, LOCK_EX) == 0)
                held = fd;
            else
                ::close(fd);
        }
        QVERIFY(held >= 0);
        removeStaleRunFolders();
        for (const Case &c : cases) {
            QVERIFY2(temp.exists(c.name) == c.kept, qPrintable(c.name));
            QDir(temp.filePath(c.name)).removeRecursively();
        }
        QVERIFY(QFileInfo::exists(runner.folder()));
        ::close(held);
        live.kill();
        parent.kill();
        live.waitForFinished();
        parent.waitForFinished();
    }

    // A chatty simulator cannot take the program's memory: the log keeps the
    // last mebibyte of either stream, starting with a line that says so, its
    // lines cut at Streams::kLineLimit, and its last lines (and the errors read
    // from them, each cut short) are still there. What the run holds stays
    // within its budget all along; one printing without end is stopped at the
    // print limit, which its message names.
    void chattySimulatorKeepsTheEndOfItsLog_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error"); // the first error line
        const int failed = int(Runner::Outcome::Failed);
        const QString last = QStringLiteral("Error: the last line");
        QTest::newRow("standard output") << QByteArray("yes 'ngspice says this again' | head -n 2000000\n"
                                                       "echo 'Error: the last line'\nexit 1")
                                         << failed << last;
        QTest::newRow("standard error") << QByteArray("yes 'ngspice says this again' | head -n 2000000 >&2\n"
                                                      "echo 'Error: the last line' >&2\nexit 1")
                                        << failed << last;
        QTest::newRow("standard error, no line ends") << QByteArray("head -c 50000000 /dev/zero | tr '\\0' x >&2\n"
                                                                    "printf '\\nError: the last line\\n' >&2\nexit 1")
                                                      << failed << last;
        QTest::newRow("standard output, a line of 600 KB")
            << QByteArray("yes 'ngspice says this again' | head -n 200000\nhead -c 600000 /dev/zero | tr '\\0' x\n"
                          "printf '\\nError: the last line\\n'\nexit 1")
            << failed << last;
        QTest::newRow("an error line of 3 MB")
            << QByteArray("printf 'Error: ' >&2\nhead -c 3000000 /dev/zero | tr '\\0' x >&2\n"
                          "printf '\\nError: the last line\\n' >&2\nexit 1")
            << failed << QStringLiteral("Error: ") + QString(kErrorLineLimit - 7, u'x') + u'…';
        QTest::newRow("without end") << QByteArray("yes 'ngspice says this again'") << int(Runner::Outcome::TooMuchOutput)
                                     << QString();
    }

    void chattySimulatorKeepsTheEndOfItsLog()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        FakeNgspice fake(script);
        Runner runner;
        qsizetype held = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { held = std::max(held, runner.held()); });
        watch.start(0);
        const auto r = run(runner, QStringLiteral("* any\n.end\n"), QStringLiteral("out.txt"), 1e-5);
        QVERIFY(r);
        QCOMPARE(int(r->outcome), outcome);
        QVERIFY2(held > 0 && held <= 2 * Streams::kLogLimit + Streams::kLineLimit,
                 qPrintable(QString::number(held)));
        QVERIFY2(r->log.size() <= Streams::kLogLimit + 100, qPrintable(QString::number(r->log.size())));
        QVERIFY(r->log.startsWith(QStringLiteral("… начало журнала отброшено …\n")));
        for (const QString &line : r->log.split(u'\n'))
            QVERIFY2(line.size() <= Streams::kLineLimit, qPrintable(QString::number(line.size())));
        for (const QString &line : r->errors)
            QVERIFY2(line.size() <= kErrorLineLimit + 1, qPrintable(QString::number(line.size())));
        QCOMPARE(r->errors.value(0), error);
        if (outcome == int(Runner::Outcome::TooMuchOutput)) {
            QCOMPARE(r->message, QStringLiteral("Моделирование прервано: ngspice вывел больше 64 МиБ сообщений (предел); "
                                                "конец вывода — в журнале."));
        } else {
            QVERIFY2(r->log.endsWith(QStringLiteral("\nError: the last line\n")), qPrintable(r->log.right(200)));
        }
    }

    // A batch's files are handed over unread, however the run ended (here also
    // at its time limit): each read on demand, only a regular file, the folder
    // kept while they are held and removed with them; none when the folder's
    // disk is full, as they may be cut short.
    void batchFilesAreReadOnDemand_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("noRoom");
        QTest::addColumn<int>("outcome");
        const QByteArray write("printf 'one' > a.raw\nmkfifo c.raw\n");
        QTest::newRow("done") << write + "exit 0" << false << int(Runner::Outcome::Done);
        QTest::newRow("time limit") << write + "exec sleep 100" << false << int(Runner::Outcome::TimedOut);
        QTest::newRow("no room") << write + "exit 0" << true << int(Runner::Outcome::NoRoom);
    }

    void batchFilesAreReadOnDemand()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, noRoom);
        QFETCH(int, outcome);
        FakeNgspice fake(script);
        full = noRoom;
        setRoomCheck(fakeRoomCheck);
        Runner runner;
        Runner::Limits limits;
        limits.seconds = 1;
        runner.setLimits(limits);
        runner.setOutputs({QStringLiteral("a.raw"), QStringLiteral("b.raw"), QStringLiteral("c.raw")});
        std::optional<Runner::Result> r = run(runner, QStringLiteral("* any\n.end\n"), QStringLiteral("a.raw"), 1e-5);
        setRoomCheck(nullptr);
        QVERIFY(r);
        QCOMPARE(int(r->outcome), outcome);
        QVERIFY(r->output.isEmpty()); // the trace is among the files
        if (noRoom) {
            QVERIFY(!r->files);
            return;
        }
        QVERIFY(r->files && r->files->size() == 3);
        QCOMPARE(runFolders().size(), 1);
        QVERIFY(r->files->written(0) && !r->files->written(1) && !r->files->written(2)); // none, a FIFO
        QCOMPARE(r->files->read(0), QByteArray("one"));
        QCOMPARE(r->files->read(2), QByteArray());
        r.reset();
        QCOMPARE(runFolders(), QStringList());
    }

    // With no room left in the temporary folder, a deck that cannot be written
    // and a trace cut short are said to be so, the folder named; ngspice
    // missing keeps its own message. Other failures to write keep theirs.
    void noRoomIsNamed_data()
    {
        QTest::addColumn<QByteArray>("script"); // "-": no ngspice
        QTest::addColumn<QString>("temp");      // what TMPDIR names: a folder, a file or nothing
        QTest::addColumn<bool>("noRoom");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message"); // its beginning; %1 the temporary folder
        const QByteArray cut("printf 'time v(a)\\n1e-6 -1' > out.txt");
        QTest::newRow("deck not written") << QByteArray("exit 0") << "file" << true << int(Runner::Outcome::NoRoom)
                                          << "Во временной папке «%1» нет места: схема для ngspice не записана. "
                                             "Освободите место на диске и повторите моделирование.";
        QTest::newRow("deck not written, room enough") << QByteArray("exit 0") << "file" << false
                                                       << int(Runner::Outcome::Failed)
                                                       << "Не удалось записать схему во временную папку: ";
        QTest::newRow("trace cut short") << cut << "folder" << true << int(Runner::Outcome::NoRoom)
                                         << "Во временной папке «%1» нет места: результаты ngspice записаны не "
                                            "полностью. Освободите место на диске и повторите моделирование.";
        QTest::newRow("trace whole") << cut << "folder" << false << int(Runner::Outcome::Done) << QString();
        // A TMPDIR that names no folder is no reason to run in the current one.
        QTest::newRow("temporary folder missing") << QByteArray("exit 0") << "missing" << false
                                                  << int(Runner::Outcome::Failed)
                                                  << "Не удалось записать схему во временную папку: папки «%1» нет.";
        QTest::newRow("ngspice missing") << QByteArray("-") << "folder" << true << int(Runner::Outcome::NotFound)
                                         << "Программа моделирования ngspice не найдена.";
    }

    void noRoomIsNamed()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, temp);
        QFETCH(bool, noRoom);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        std::optional<FakeNgspice> fake;
        const QByteArray path = qgetenv("PATH");
        if (script == "-")
            qputenv("PATH", "/nonexistent");
        else
            fake.emplace(script);
        // A file in the folder's place: no run folder can be made in it.
        QFile(tmp_->filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
        const QString folder = temp == u"folder" ? tmp_->path() : tmp_->filePath(temp);
        qputenv("TMPDIR", folder.toLocal8Bit());
        full = noRoom;
        roomAsked.clear();
        setRoomCheck(fakeRoomCheck);
        Runner runner;
        const auto r = run(runner, QStringLiteral("* any\n.end\n"), QStringLiteral("out.txt"), 1e-5);
        setRoomCheck(nullptr);
        qputenv("TMPDIR", tmp_->path().toLocal8Bit());
        qputenv("PATH", path);
        QVERIFY(r);
        QCOMPARE(int(r->outcome), outcome);
        QVERIFY2(r->message.startsWith(message.contains(u"%1") ? message.arg(folder) : message), qPrintable(r->message));
        for (const QString &asked : std::as_const(roomAsked)) // the temporary folder, or the run's in it
            QVERIFY2(asked == folder || QFileInfo(asked).path() == folder, qPrintable(asked));
        QCOMPARE(QDir().entryList({QStringLiteral("korvant-sim-*")}, QDir::Dirs), QStringList()); // none made here instead
    }

    // A run that would ask for more time steps than the trace reader takes
    // rows is refused before ngspice starts: the monostable with tи = 10 µs at
    // T = 1 s, even at its coarsest step.
    void tooLongARunIsRefused()
    {
        const Design design = monostable(10, 1e6);
        const Deck deck = buildDeck(*circuitFor(u"Form5"), design, 20);
        Runner runner;
        const auto r = run(runner, runnable(deck), deck.file, deck.stop);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::TooBig);
        QCOMPARE(r->message, QStringLiteral("Моделирование не начато: ngspice понадобилось бы 11\u00a0000\u00a0000 шагов по "
                                            "времени, больше предела 1\u00a0800\u00a0000 (период схемы во много тысяч раз "
                                            "длиннее импульса или паузы)."));
    }

    // ngspice's memory has a ceiling, and reaching it is said in words.
    void memoryCeiling()
    {
        Runner runner;
        Runner::Limits limits;
        limits.memory = qint64(256) << 20;
        runner.setLimits(limits);
        const auto r = run(runner,
                           QStringLiteral("* memory\nR1 a 0 1\nV1 a 0 1\n.control\nlet big = vector(50000000)\n"
                                          "quit\n.endc\n.end\n"),
                           QStringLiteral("out.txt"), 0);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::OutOfMemory);
        QCOMPARE(r->message, QStringLiteral("Моделирование прервано: ngspice не хватило памяти (предел 256 МиБ)."));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && (qstrcmp(argv[1], "--hold-a-run") == 0 || qstrcmp(argv[1], "--hold-a-run-busy") == 0))
        return holdARun(argc, argv, qstrcmp(argv[1], "--hold-a-run-busy") == 0);
    QCoreApplication app(argc, argv);
    RunnerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "runner_test.moc"
