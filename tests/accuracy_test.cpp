// The program's runs against a reference ten to a hundred times finer: every
// worked example in both polarities, and a design of each circuit a thousand
// times slower and one ten times faster, simulated by ngspice at the
// program's settings and at a largest step of 1/2000 of the shortest
// interval timed (5 ns for the astable worked example) with tolerances a
// hundred times tighter than ngspice's own, the astables over six periods. Every figure of
// the judgement table must agree within 0,3 % (the edge and recovery times,
// estimates only shown beside the handbook's, within 5 %) and every verdict
// must be the same. The table of figures is printed for the record.
#include "core/procedures/all.h"
#include "core/designfile.h"
#include "core/sim/circuit.h"
#include "core/sim/deck.h"
#include "core/sim/judgement.h"
#include "core/sim/measure.h"
#include "core/sim/waves.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace korvant;
using namespace korvant::sim;

namespace {

struct Example {
    const char *name; // the design file in tests/data/designs
    double scale;     // every capacitance and time multiplied by it
    bool npn;
};

// The stored values that are capacitances or times, in each window's own
// units: scaling them all scales the circuit's timing and the procedure's.
const QStringList kScaled = {"C1_calc", "C2_calc", "C1", "C2", "C", "C_calc", "Cr_lo", "Cr_hi", "ti1", "ti", "T",
                             "ts1", "ts2", "tf_lo", "tf_hi"};

// The design a worked example's file holds, as the simulation window takes it.
std::pair<const Circuit *, Design> load(const Example &example)
{
    const QString path = QStringLiteral(KORVANT_DESIGNS "/%1.korvant").arg(QLatin1StringView(example.name));
    QList<designfile::Schema> schemas;
    for (const char *window : {"Form2", "Form4", "Form5", "Form6"}) {
        const std::unique_ptr<Procedure> p = procedureFor(QString::fromLatin1(window));
        schemas << schemaOf(QString::fromLatin1(window), p->table(), *p);
    }
    const designfile::Read read = designfile::readFile(path, schemas);
    if (!read.design)
        qFatal("%s: %s", qPrintable(path), qPrintable(read.error));
    const designfile::Design &file = *read.design;
    QHash<QString, double> stored;
    for (const auto &[name, value] : file.stored)
        stored.insert(name, kScaled.contains(name) ? value * example.scale : value);
    QHash<QString, QString> boxes;
    for (const auto &[name, text] : file.inputs)
        boxes.insert(name, text);
    Sources sources;
    sources.stored = [&](const char *n) { return std::optional<double>(stored.value(QString::fromLatin1(n))); };
    sources.text = [&](const char *b) { return boxes.value(QString::fromLatin1(b)); };
    sources.caption = [](const char *b) { return QString::fromLatin1(b); };
    const Circuit *circuit = circuitFor(file.window);
    Extraction e = extract(*circuit, sources);
    if (!e.design)
        qFatal("%s: %s", qPrintable(path), qPrintable(e.problem));
    e.design->npn = example.npn;
    return {circuit, *e.design};
}

// One ngspice run of the deck; what it measures.
Measurement simulate(const Circuit &circuit, const Design &design, const RunSettings &settings)
{
    const Deck deck = buildDeck(circuit, design, 20, 1, settings);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("run.cir")));
    if (!file.open(QIODevice::WriteOnly) || file.write(runnable(deck).toUtf8()) < 0)
        qFatal("cannot write the deck");
    file.close();
    QProcess ngspice;
    ngspice.setWorkingDirectory(dir.path());
    ngspice.setStandardInputFile(QProcess::nullDevice());
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("run.cir")});
    if (!ngspice.waitForFinished(300'000)) {
        ngspice.kill();
        ngspice.waitForFinished();
        qFatal("ngspice did not finish %s", qPrintable(deck.netlist));
    }
    QFile traces(dir.filePath(deck.file));
    QString error;
    const std::optional<Waves> waves =
        traces.open(QIODevice::ReadOnly) ? parseWaves(traces.readAll(), deck.vectors, &error) : std::nullopt;
    if (!waves)
        qFatal("no traces: %s\n%s", qPrintable(error), ngspice.readAllStandardOutput().constData());
    return measure(circuit, design, *waves, u',');
}

// The reference: the largest step 1/2000 of the shortest interval timed, and
// ngspice's tolerances a hundred times tighter.
RunSettings reference(const Circuit &circuit, const Design &design)
{
    RunSettings fine;
    fine.periods = 6;
    fine.step = shortestInterval(circuit, design) / 2000;
    fine.relTol = 1e-5;
    fine.vnTol = 1e-7;
    fine.absTol = 1e-13;
    return fine;
}

// The edge times: estimates, shown beside the handbook's and never judged.
bool isEdge(const QString &key)
{
    return key == u"tf" || key == u"tc" || key == u"tc1" || key == u"tc2" || key == u"tv";
}

constexpr double kWithin = 0.003, kEdgesWithin = 0.05;

class AccuracyTest : public ::testing::TestWithParam<Example> {};

TEST_P(AccuracyTest, FiguresAndVerdictsAsAFinerRunGivesThem)
{
    const Example &example = GetParam();
    const auto [circuit, design] = load(example);
    const Measurement ours = simulate(*circuit, design, RunSettings{});
    const Measurement fine = simulate(*circuit, design, reference(*circuit, design));
    std::printf("%s ×%g %s: step %s s against %s s\n", example.name, example.scale, example.npn ? "n-p-n" : "p-n-p",
                qPrintable(spiceNumber(buildDeck(*circuit, design, 20).step)),
                qPrintable(spiceNumber(reference(*circuit, design).step)));
    for (auto it = fine.values.constBegin(); it != fine.values.constEnd(); ++it) {
        const QString &key = it.key();
        if (key.endsWith(u"_q"))
            continue; // which transistor: two alike may change places
        ASSERT_TRUE(ours.values.contains(key)) << key.toStdString();
        const double f = it.value(), o = ours.values.value(key);
        const double difference = f != 0 ? (o - f) / std::fabs(f) : o;
        std::printf("  %-7s %-14.7g %-14.7g %+.3f %%\n", qPrintable(key), o, f, difference * 100);
        std::fflush(stdout);
        EXPECT_LE(std::fabs(difference), isEdge(key) ? kEdgesWithin : kWithin) << key.toStdString();
    }
    const QList<Judgement> a = judge(*circuit, design, ours), b = judge(*circuit, design, fine);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].verdict, b[i].verdict) << a[i].key.toStdString() << ": " << a[i].value.toStdString() << " against "
                                              << b[i].value.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Designs, AccuracyTest,
    ::testing::Values(Example{"astable", 1, false}, Example{"astable", 1, true}, Example{"astable", 1000, false},
                      Example{"astable", 0.1, false}, Example{"bias_astable", 1, false},
                      Example{"bias_astable", 1, true}, Example{"bias_astable", 1000, false},
                      Example{"bias_astable", 0.1, false}, Example{"monostable", 1, false},
                      Example{"monostable", 1, true}, Example{"monostable", 1000, false},
                      Example{"monostable", 0.1, false}, Example{"follower_monostable", 1, false},
                      Example{"follower_monostable", 1, true}, Example{"follower_monostable", 1000, false},
                      Example{"follower_monostable", 0.1, false}),
    [](const auto &info) {
        const Example &e = info.param;
        return std::string(e.name) + (e.npn ? "_npn" : "") +
               (e.scale > 1 ? "_slow" : e.scale < 1 ? "_fast" : "");
    });

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
