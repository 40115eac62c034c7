#include "windows.h"

#include "fonts.h"
#include "unit1.h"
#include "unit3.h"
#include "../calculators/unit2.h"
#include "../calculators/unit4.h"
#include "../calculators/unit5.h"
#include "../calculators/unit6.h"

#include <QApplication>
#include <QIcon>

namespace korvant {

Program::Program()
{
    windows_.Form1 = new TForm1(windows_);
    windows_.Form2 = new TForm2(windows_);
    windows_.Form3 = new TForm3;
    windows_.Form4 = new TForm4(windows_);
    windows_.Form5 = new TForm5(windows_);
    windows_.Form6 = new TForm6(windows_);
}

Program::~Program()
{
    delete windows_.Form6;
    delete windows_.Form5;
    delete windows_.Form4;
    delete windows_.Form3;
    delete windows_.Form2;
    delete windows_.Form1;
}

void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Korvant"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvant.png")));
    installFontSubstitutes();
}

} // namespace korvant
