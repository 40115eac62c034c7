#include "unit6.h"

namespace korvant {

TForm6::TForm6(const Windows &windows, QWidget *parent)
    : StepWindow(QStringLiteral("Ждущий мультивибратор с эмиттерным повторителем"), QSize(1086, 956), {}, parent), windows_(windows)
{
    setObjectName(QStringLiteral("Form6"));
}

} // namespace korvant
