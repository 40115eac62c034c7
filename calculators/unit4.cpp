#include "unit4.h"

namespace korvant {

TForm4::TForm4(const Windows &windows, QWidget *parent)
    : StepWindow(QStringLiteral("Автоколебательный мультивибратор с управляемым смещением "), QSize(1045, 985), {}, parent), windows_(windows)
{
    setObjectName(QStringLiteral("Form4"));
}

} // namespace korvant
