// korvant-shot: saves a picture of one window, for the README and for checking
// layouts by eye, or the PDF report of a design file.
// Usage: korvant-shot FormN OUT.png [SCROLL_Y]
//        korvant-shot --report DESIGN.korvant OUT.pdf
#include "app/document.h"
#include "ui/formbuilder.h"
#include "app/windows.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: korvant-shot FormN OUT.png [SCROLL_Y]\n"
                   "       korvant-shot --report DESIGN.korvant OUT.pdf\n", stderr);
        return 2;
    }
    // Without a display: offscreen, on a screen that holds every window at its design size.
    QTemporaryFile screen;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && screen.open()) {
        screen.write(R"({"screens": [{"name": "shot", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    }
    QApplication app(argc, argv);
    korvant::initApplication();
    korvant::Program program;
    if (argc == 4 && QByteArrayView(argv[1]) == "--report") {
        korvant::Document *any = korvant::Document::of(program.windows().find(QStringLiteral("Form2")));
        korvant::StepWindow *w = any->open(QString::fromLocal8Bit(argv[2]), false);
        return w && korvant::Document::of(w)->exportPdf(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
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
