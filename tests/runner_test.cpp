// ngspice runs in a process of their own: a good deck, the reverse current the
// model reproduces, and every way a run can end badly, each leaving no process.
#include "circuit.h"
#include "deck.h"
#include "measure.h"
#include "runner.h"
#include "waves.h"

#include "fake_ngspice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <optional>

using namespace korvant::sim;

Q_DECLARE_METATYPE(Design)

using korvant::test::FakeNgspice;
using korvant::test::processGone;

namespace {

// A deck that ngspice takes seconds over: 30 ms of the astable at 0,1 µs steps.
const char kLongDeck[] = "* long\nVEK vee 0 DC -12\nRK1 vee c1 1000\nRK2 vee c2 1000\nRB1 vee b2 24000\n"
                         "RB2 vee b1 24000\nC1 c1 b2 0.6n\nC2 c2 b1 2.4n\nQ1 c1 b1 0 QP\nQ2 c2 b2 0 QP\n"
                         ".model QP PNP(IS=1u BF=50 BR=1 TF=16n)\n.options method=gear\n"
                         ".ic v(c1)=0 v(b1)=-0.3 v(c2)=-12 v(b2)=12\n.tran 0.1u 30m 0 0.1u uic\n"
                         ".control\nrun\nwrdata out.txt v(c1)\nquit\n.endc\n.end\n";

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

} // namespace

class RunnerTest : public QObject {
    Q_OBJECT

    std::optional<Runner::Result> run(Runner &runner, const QString &deck, const QString &file, double stop)
    {
        std::optional<Runner::Result> result;
        connect(&runner, &Runner::finished, this, [&](const Runner::Result &r) { result = r; });
        runner.start(deck, file, stop);
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000))
            return std::nullopt;
        disconnect(&runner, nullptr, this, nullptr);
        return result;
    }

private slots:
    void initTestCase()
    {
        if (Runner::program().isEmpty())
            QSKIP("ngspice is not installed");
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
    // worked example gives 0,94 of the procedure's tи.
    void simulatesSlowFastAndHighDutyDesigns_data()
    {
        QTest::addColumn<Design>("design");
        QTest::addColumn<double>("low");  // the least and most simulated tи against the procedure's
        QTest::addColumn<double>("high"); // (and T, for astables); NaN: not compared
        const double none = std::nan("");
        QTest::newRow("astable 1 Hz") << astable(1e6, 5e5, 1000, 10) << 0.9 << 1.1;
        QTest::newRow("astable 1 MHz") << astable(1, 0.5, 100, 300) << 0.9 << 1.1;
        QTest::newRow("astable, pulse T/1000") << astable(1000, 1, 100, 100) << none << none;
        QTest::newRow("monostable, times x100") << monostable(10000, 100000) << 0.9 << 0.97;
        QTest::newRow("monostable, pulse T/1000") << monostable(100, 100000) << 0.9 << 0.97;
    }

    void simulatesSlowFastAndHighDutyDesigns()
    {
        QFETCH(Design, design);
        QFETCH(double, low);
        QFETCH(double, high);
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
        QVERIFY2(m.failure.isEmpty(), qPrintable(m.failure));
        const bool astable = circuit.kind == Kind::Astable;
        const double ti = m.values.value("ti") / design.value(astable ? "ti1" : "ti");
        QVERIFY2(ti >= low && ti <= high, qPrintable(QString::number(ti)));
        if (astable) {
            const double T = m.values.value("T") / design.value("T");
            QVERIFY2(T >= low && T <= high, qPrintable(QString::number(T)));
        }
    }

    // The model's IS gives back the typed Iкбо at 20 °C: collector-base
    // junction reverse-biased, emitter open.
    void modelReproducesTheReverseCurrent()
    {
        const double ikbo = 3e-6, bf = 80;
        const QString deck = QStringLiteral("* reverse current\nVCB c 0 DC -5\nQ1 c 0 e QP\nRE e 0 1e12\n"
                                            ".model QP PNP(IS=%1 BF=%2 BR=1 TNOM=20)\n.options tnom=20\n.temp 20\n"
                                            ".control\nop\nwrdata icbo.txt i(vcb)\nquit\n.endc\n.end\n")
                                 .arg(spiceNumber(saturationCurrent(ikbo, bf)), spiceNumber(bf));
        Runner runner;
        const auto r = run(runner, deck, QStringLiteral("icbo.txt"), 0);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::Done);
        const QList<QByteArray> f = r->output.simplified().split(' ');
        QCOMPARE(f.size(), 2);
        QVERIFY2(qAbs(f[1].toDouble() / ikbo - 1) < 1e-3, f[1].constData());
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

    void cancelEndsTheProcess()
    {
        Runner runner;
        double seen = 0;
        connect(&runner, &Runner::progress, this, [&](double f) { seen = f; });
        std::optional<Runner::Result> result;
        connect(&runner, &Runner::finished, this, [&](const Runner::Result &r) { result = r; });
        runner.start(QString::fromLatin1(kLongDeck), QStringLiteral("out.txt"), 30e-3);
        QVERIFY(QTest::qWaitFor([&] { return seen > 0; }, 20000)); // progress reported while it runs
        QVERIFY(seen < 1);
        const qint64 pid = runner.processId();
        QVERIFY(pid > 0);
        runner.cancel();
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        QCOMPARE(result->outcome, Runner::Outcome::Cancelled);
        QCOMPARE(result->message, QStringLiteral("Моделирование прервано."));
        QVERIFY(processGone(pid));
    }

    void destroyingTheRunnerEndsTheProcess()
    {
        auto runner = std::make_unique<Runner>();
        runner->start(QString::fromLatin1(kLongDeck), QStringLiteral("out.txt"), 30e-3);
        QVERIFY(QTest::qWaitFor([&] { return runner->processId() > 0; }, 5000));
        const qint64 pid = runner->processId();
        QTest::qWait(100);
        runner.reset();
        QVERIFY(processGone(pid));
    }

    void startingAgainReplacesTheRun()
    {
        Runner runner;
        runner.start(QString::fromLatin1(kLongDeck), QStringLiteral("out.txt"), 30e-3);
        QVERIFY(QTest::qWaitFor([&] { return runner.processId() > 0; }, 5000));
        const qint64 first = runner.processId();
        const auto r = run(runner, QStringLiteral("* no output\nR1 a 0 1k\nV1 a 0 1\n.op\n.end\n"),
                           QStringLiteral("out.txt"), 0);
        QVERIFY(r);
        QCOMPARE(r->outcome, Runner::Outcome::NoOutput);
        QVERIFY(processGone(first));
    }
};

QTEST_GUILESS_MAIN(RunnerTest)
#include "runner_test.moc"
