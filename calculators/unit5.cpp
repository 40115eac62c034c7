#include "unit5.h"

namespace korvant {

TForm5::TForm5(const Windows &windows, QWidget *parent)
    : StepWindow(QStringLiteral("Ждущий мультивибратор"), QSize(1103, 987), {}, parent), windows_(windows)
{
    setObjectName(QStringLiteral("Form5"));
}

} // namespace korvant
