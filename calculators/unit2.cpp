#include "calculators/unit2.h"

namespace korvant {

TForm2::TForm2(std::function<void()> showTiming, QWidget *parent)
    : StepWindow(QStringLiteral("Автоколебательный мультивибратор"), QSize(1132, 905), AstableProcedure::controls(), parent),
      showTiming_(std::move(showTiming))
{
    setObjectName(QStringLiteral("Form2"));
    setProcedure(procedure_);
    onClick("Button8", &TForm2::Button8Click);
}

void TForm2::Button8Click()
{
    showTiming_();
}

} // namespace korvant
