#include "document.h"
#include "formbuilder.h"
#include "unit1.h"
#include "windows.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Инженерный расчёт схем транзисторных мультивибраторов."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("файлы"), QStringLiteral("Файлы проектов (.korvant): каждый "
                                                                         "открывается в окне своей схемы."),
                                 QStringLiteral("[ФАЙЛ.korvant…]"));
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "korvant: %s\n", parser.errorText().toLocal8Bit().constData());
        return 1;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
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
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty()) {
        program.buildRest();
        korvant::openFiles(program.windows(), files);
    }
    return app.exec();
}
