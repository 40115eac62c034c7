#include "document.h"
#include "formbuilder.h"
#include "unit1.h"
#include "windows.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

namespace {

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Инженерный расчёт схем транзисторных мультивибраторов."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("файлы"),
                                 QStringLiteral("Файлы проектов (.korvant): каждый открывается в окне своей схемы."),
                                 QStringLiteral("[ФАЙЛ.korvant…]"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Help needs no display.
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView a(argv[i]);
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all") {
            QCoreApplication app(argc, argv);
            QCommandLineParser parser;
            describe(parser);
            parser.process(app); // prints the help and ends the program
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("korvant: no display found. Korvant is a desktop program: run it in a graphical session\n"
                   "(DISPLAY or WAYLAND_DISPLAY set), or under a virtual X server, e.g. xvfb-run build/korvant\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    korvant::initApplication();
    QCommandLineParser parser; // after QApplication has taken Qt's own options (-platform, …)
    describe(parser);
    parser.process(app);
    korvant::Program program{korvant::Program::MainWindowFirst{}};
    korvant::showWindow(program.windows().Form1);
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty()) {
        program.buildRest();
        korvant::openFiles(program.windows(), files);
    }
    return app.exec();
}
