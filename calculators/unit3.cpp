#include "calculators/unit3.h"

#include <QScrollArea>

namespace korvant {

namespace {
const Control kForm3[] = {
    // The window's title is short enough for its frame; what the diagrams show is said here.
    {Kind::Text, "Label1", 8, 4, 361, 20, "Напряжения на базах и коллекторах транзисторов"},
    {Kind::Picture, "Image1", 0, 28, 369, 497, ":/pictures/timing.jpg", -1,
     "Временные диаграммы напряжений на базах и коллекторах транзисторов мультивибратора"},
};
} // namespace

TForm3::TForm3(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setupFrame(this, QStringLiteral("Временные диаграммы"), QSize(388, 565));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    controls_ = Controls(content, kForm3);
    // Made smaller than the picture, the window scrolls over it.
    content->setFixedSize(size().expandedTo(controls_.extent()));
    scrollInside(this, content);
}

} // namespace korvant
