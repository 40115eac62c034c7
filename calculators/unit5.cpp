#include "calculators/unit5.h"

namespace korvant {

TForm5::TForm5(QWidget *parent)
    : StepWindow(QStringLiteral("Ждущий мультивибратор"), QSize(1103, 987), MonostableProcedure::controls(), parent)
{
    setObjectName(QStringLiteral("Form5"));
    setProcedure(procedure_);
}

} // namespace korvant
