// korvant-shot: saves a picture of one window, for the README and for checking
// layouts by eye. Usage: korvant-shot FormN OUT.png [SCROLL_Y]
#include "../app/formbuilder.h"
#include "../app/unit1.h"
#include "../app/unit3.h"
#include "../app/windows.h"
#include "../calculators/unit2.h"
#include "../calculators/unit4.h"
#include "../calculators/unit5.h"
#include "../calculators/unit6.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: korvant-shot FormN OUT.png [SCROLL_Y]\n", stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvant::initApplication();
    korvant::Program program;
    const korvant::Windows &w = program.windows();
    QWidget *forms[] = {w.Form1, w.Form2, w.Form3, w.Form4, w.Form5, w.Form6};
    QWidget *target = nullptr;
    for (QWidget *f : forms)
        if (f->objectName() == QString::fromLocal8Bit(argv[1]))
            target = f;
    if (!target) {
        std::fprintf(stderr, "unknown window %s\n", argv[1]);
        return 2;
    }
    korvant::showWindow(target);
    (void)QTest::qWaitForWindowExposed(target);
    if (argc > 3)
        if (auto *scroll = target->findChild<QScrollArea *>())
            scroll->verticalScrollBar()->setValue(std::atoi(argv[3]));
    QTest::qWait(100);
    return target->grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
