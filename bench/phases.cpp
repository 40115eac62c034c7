// Times korvant's start-up phase by phase, in the program's own order: the
// main window first, shown and exposed, then the pictures and the other five
// windows. Writes one line per phase, "<name> <ms> <RSS KiB after it>", to the
// file named by its argument, or to standard output.
//
// Started by korvant-maptime, it also knows the time spent before main()
// (loading and relocating the libraries).
#include "fonts.h"
#include "formbuilder.h"
#include "jpeg.h"
#include "unit1.h"
#include "unit3.h"
#include "windows.h"
#include "../calculators/unit2.h"
#include "../calculators/unit4.h"
#include "../calculators/unit5.h"
#include "../calculators/unit6.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QTextStream>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

double monotonic()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long rssKiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Phases {
public:
    explicit Phases(FILE *out) : out_(out) { last_ = monotonic(); }
    void done(const char *name)
    {
        const double t = monotonic();
        std::fprintf(out_, "%s %.3f %ld\n", name, (t - last_) * 1e3, rssKiB());
        last_ = monotonic(); // the bookkeeping itself is not counted
    }

private:
    FILE *out_;
    double last_;
};

} // namespace

int main(int argc, char *argv[])
{
    const double entered = monotonic();
    FILE *out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (!out)
        return 1;
    if (const char *start = std::getenv("KORVANT_MAPTIME_START"))
        std::fprintf(out, "before-main %.3f %ld\n", (entered - std::atof(start)) * 1e3, rssKiB());
    Phases phases(out);

    QApplication app(argc, argv);
    phases.done("qapplication");
    korvant::initApplication();
    phases.done("icon-and-font-substitutes");
    (void)QFontMetrics(korvant::tahoma(15)).horizontalAdvance(QStringLiteral("Шаг"));
    (void)QFontMetrics(korvant::referenceSans(15)).horizontalAdvance(QStringLiteral("Шаг"));
    phases.done("font-database");

    korvant::Windows windows;
    windows.Form1 = new korvant::TForm1(windows);
    phases.done("main-window-widgets");
    korvant::showWindow(windows.Form1);
    while (!windows.Form1->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    phases.done("main-window-shown");

    for (const char *picture : {"astable", "timing", "bias_astable", "monostable", "follower_monostable"})
        (void)korvant::loadJpeg(QStringLiteral(":/pictures/%1.jpg").arg(QLatin1String(picture)));
    phases.done("five-pictures-decoded");
    windows.Form2 = new korvant::TForm2(windows);
    phases.done("Form2");
    windows.Form3 = new korvant::TForm3;
    phases.done("Form3");
    windows.Form4 = new korvant::TForm4(windows);
    phases.done("Form4");
    windows.Form5 = new korvant::TForm5(windows);
    phases.done("Form5");
    windows.Form6 = new korvant::TForm6(windows);
    phases.done("Form6");
    std::fclose(out);
    return 0;
}
