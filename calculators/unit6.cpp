#include "calculators/unit6.h"

namespace korvant {

TForm6::TForm6(QWidget *parent)
    : StepWindow(QStringLiteral("Ждущий мультивибратор с эмиттерным повторителем"), QSize(1086, 956), FollowerMonostableProcedure::controls(), parent)
{
    setObjectName(QStringLiteral("Form6"));
    setProcedure(procedure_);
}

} // namespace korvant
