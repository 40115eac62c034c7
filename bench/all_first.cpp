// korvant started the plain way, for comparison: all six windows built and
// their pictures decoded, then the main window shown.
#include "app/unit1.h"
#include "app/windows.h"
#include "ui/formbuilder.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    korvant::initApplication();
    korvant::Program program;
    korvant::showWindow(program.windows().Form1);
    return app.exec();
}
