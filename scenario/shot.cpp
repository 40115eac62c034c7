// korvant-shot: saves a picture of one window, for the README and for checking
// layouts by eye. Usage: korvant-shot FormN OUT.png [SCROLL_Y]
#include "../app/formbuilder.h"
#include "../app/windows.h"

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
    QWidget *target = program.windows().find(QString::fromLocal8Bit(argv[1]));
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
