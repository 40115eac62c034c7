// The cost of one step: number entry, result display, and a whole step run by
// the procedure alone and through its button, beside the C library's own
// conversions in the same run.
#include "core/numbers.h"
#include "ui/stepwindow.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "core/procedures/astable.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// Inputs and results of the astable worked example, with a few harder forms.
const char *const kEntered[] = {"10", "0,866025403784439", "1,5e-6", "-24000", "  2,38095238095238  "};
const char *const kEnteredC[] = {"10", "0.866025403784439", "1.5e-6", "-24000", "  2.38095238095238  "};
const long double kShown[] = {5.0L, 0.866025403784439L, 11.5470053837925L, 25000.0L, 5.95238095238095e-10L};

void numberEntry(benchmark::State &state)
{
    QString texts[std::size(kEntered)];
    for (std::size_t i = 0; i < std::size(kEntered); ++i)
        texts[i] = QString::fromUtf8(kEntered[i]);
    for (auto _ : state)
        for (const QString &text : texts)
            benchmark::DoNotOptimize(korvant::parseNumber(text, u','));
    state.SetItemsProcessed(state.iterations() * std::ssize(texts));
}
BENCHMARK(numberEntry);

void strtoldReference(benchmark::State &state)
{
    for (auto _ : state)
        for (const char *text : kEnteredC)
            benchmark::DoNotOptimize(std::strtold(text, nullptr));
    state.SetItemsProcessed(state.iterations() * std::ssize(kEnteredC));
}
BENCHMARK(strtoldReference);

void resultDisplay(benchmark::State &state)
{
    for (auto _ : state)
        for (long double v : kShown)
            benchmark::DoNotOptimize(korvant::formatNumber(v, u','));
    state.SetItemsProcessed(state.iterations() * std::ssize(kShown));
}
BENCHMARK(resultDisplay);

void snprintfReference(benchmark::State &state)
{
    char buf[64];
    for (auto _ : state)
        for (long double v : kShown) {
            std::snprintf(buf, sizeof buf, "%.15Lg", v);
            benchmark::DoNotOptimize(buf);
        }
    state.SetItemsProcessed(state.iterations() * std::ssize(kShown));
}
BENCHMARK(snprintfReference);

// The worked example's texts for steps 1-4 of the astable.
const std::pair<const char *, const char *> kAstableBoxes[] = {
    {"Edit1", "10"}, {"Edit2", "10"}, {"Edit5", "50"}, {"Edit6", "10000"}, {"Edit7", "40"},
    {"Edit8", "12"}, {"Edit9", "2"},  {"Edit10", "1"}, {"Edit14", "100"}};

// Step 4 of the astable procedure alone, on plain texts: three entries, a
// square root, five results made into texts.
void astableStep4Procedure(benchmark::State &state)
{
    korvant::TextIO io;
    for (const auto &[box, text] : kAstableBoxes)
        io.setBox(QString::fromLatin1(box), QString::fromLatin1(text));
    korvant::AstableProcedure procedure;
    procedure.setIO(&io);
    try {
        for (const char *button : {"Button1", "Button2", "Button3", "Button4"})
            procedure.run(button);
        for (auto _ : state)
            procedure.run("Button4");
    } catch (const korvant::CalcError &e) {
        state.SkipWithError(e.what());
        return;
    }
    if (!io.result(QStringLiteral("Label29")).startsWith(QStringLiteral("0")))
        state.SkipWithError("step 4 showed no current");
}
BENCHMARK(astableStep4Procedure);

// The same step through the window's button: the procedure, the boxes and
// the labels it shows its results in.
void astableStep4(benchmark::State &state)
{
    korvant::TForm2 form([] {});
    const korvant::Controls &c = form.controls();
    for (const auto &[box, text] : kAstableBoxes)
        c.edit(box)->setText(QString::fromLatin1(text));
    for (const char *button : {"Button1", "Button2", "Button3", "Button4"})
        c.button(button)->click(); // a fault would open an error box: checked below
    QPushButton *button = c.button("Button4");
    for (auto _ : state)
        button->click();
    if (!c.label("Label29")->text().startsWith(QStringLiteral("0")))
        state.SkipWithError("step 4 showed no current");
}
BENCHMARK(astableStep4);

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvant::initApplication();
    std::setlocale(LC_NUMERIC, "C"); // the strtold reference reads a point
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
