// The cost of one step: number entry, result display and a whole step run
// through its button, beside the C library's own conversions in the same run.
#include "core/numbers.h"
#include "ui/stepwindow.h"
#include "app/windows.h"
#include "calculators/unit2.h"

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

// Step 4 of the astable window after steps 1-3 of the worked example: three
// entries, a square root, five results shown.
void astableStep4(benchmark::State &state)
{
    korvant::TForm2 form([] {});
    const korvant::Controls &c = form.controls();
    const auto set = [&c](const char *edit, const char *text) { c.edit(edit)->setText(QString::fromLatin1(text)); };
    set("Edit1", "10");
    set("Edit2", "10");
    set("Edit5", "50");
    set("Edit6", "10000");
    set("Edit7", "40");
    set("Edit8", "12");
    set("Edit9", "2");
    set("Edit10", "1");
    set("Edit14", "100");
    try {
        form.Button1Click();
        form.Button2Click();
        form.Button3Click();
        form.Button4Click();
    } catch (const korvant::CalcError &e) {
        state.SkipWithError(e.what()); // a fault would open an error box in the loop
        return;
    }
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
