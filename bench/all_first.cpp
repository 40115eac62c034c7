// korvant started the plain way, for comparison: all six windows built and
// their pictures decoded, then the main window shown.
#include "unit1.h"
#include "windows.h"
#include "formbuilder.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    korvant::initApplication();
    korvant::Program program;
    korvant::showWindow(program.windows().Form1);
    return app.exec();
}
