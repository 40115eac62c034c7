#include "calculators/unit4.h"

namespace korvant {

TForm4::TForm4(std::function<void()> showTiming, QWidget *parent)
    : StepWindow(QStringLiteral("Автоколебательный мультивибратор с управляемым смещением "), QSize(1045, 985), BiasAstableProcedure::controls(),
                 parent),
      showTiming_(std::move(showTiming))
{
    setObjectName(QStringLiteral("Form4"));
    setProcedure(procedure_);
    onClick("Button1", &TForm4::Button1Click);
}

void TForm4::Button1Click()
{
    showTiming_();
}

} // namespace korvant
