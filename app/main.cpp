#include "unit1.h"
#include "windows.h"
#include "formbuilder.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("korvant: no display found. Korvant is a desktop program: run it in a graphical session\n"
                   "(DISPLAY or WAYLAND_DISPLAY set), or under a virtual X server, e.g. xvfb-run build/korvant\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    korvant::initApplication();
    korvant::Program program{korvant::Program::MainWindowFirst{}};
    korvant::showWindow(program.windows().Form1);
    return app.exec();
}
