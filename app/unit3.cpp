#include "unit3.h"

namespace korvant {

namespace {
const Control kForm3[] = {
    {Kind::Picture, "Image1", 0, 0, 369, 497, ":/pictures/timing.jpg"},
};
} // namespace

TForm3::TForm3(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setupFrame(this, QStringLiteral("Временные диаграммы напряжений мультивибратора"), QSize(388, 537));
    controls_ = Controls(this, kForm3);
}

} // namespace korvant
