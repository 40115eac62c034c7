// The least a Qt Widgets program can do to show korvant's main window: one
// empty window of its size; with --text, one line of text and one button in
// it, the least that brings in the fonts and the widget style. Built with
// KORVANT_REFERENCE_SIX it first also creates five hidden windows of the
// other windows' sizes, each holding one of the five pictures decoded from its
// JPEG, as a program that builds everything before showing anything would.
#include "ui/jpeg.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <cstring>

#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Inner sizes: the outer sizes less a common desktop frame (16 x 39).
    QWidget main;
    main.resize(683 - 16, 325 - 39);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        (new QLabel(QStringLiteral("Korvant"), &main))->move(18, 18);
        (new QPushButton(QStringLiteral("Шаг 1"), &main))->move(40, 96);
    }
#ifdef KORVANT_REFERENCE_SIX
    struct Hidden {
        int width, height;
        const char *picture;
    };
    const Hidden hidden[] = {
        {1132, 905, "astable.jpg"}, {388, 537, "timing.jpg"},         {1045, 985, "bias_astable.jpg"},
        {1103, 987, "monostable.jpg"}, {1086, 956, "follower_monostable.jpg"},
    };
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const Hidden &h : hidden) {
        auto window = std::make_unique<QWidget>();
        window->resize(h.width - 16, h.height - 39);
        auto *label = new QLabel(window.get());
        label->setPixmap(QPixmap::fromImage(
            korvant::loadJpeg(QStringLiteral(KORVANT_PICTURES "/") + QString::fromLatin1(h.picture))));
        windows.push_back(std::move(window));
    }
#endif
    main.show();
    return app.exec();
}
