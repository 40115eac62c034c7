#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvant {

namespace {

// Asked for a family that is not installed, Qt first has the system list its
// fallback fonts (milliseconds for each font made); so fonts are made with the
// first installed family of the design font and its stand-ins.
QString firstInstalled(const char *family, const QStringList &standIns)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &candidate : QStringList(QString::fromLatin1(family)) + standIns)
        if (installed.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    return QString::fromLatin1(family);
}

QFont make(const QString &family, int pixelSize, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

} // namespace

QFont tahoma(int pixelSize, bool bold)
{
    // Liberation Sans keeps Tahoma's widths within a few per cent.
    static const QString family = firstInstalled(
        kTahoma, {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    return make(family, pixelSize, bold);
}

QFont referenceSans(int pixelSize, bool bold)
{
    // DejaVu Sans is the Verdana-like design that "MS Reference Sans Serif" belongs to.
    static const QString family =
        firstInstalled(kReferenceSans, {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    return make(family, pixelSize, bold);
}

} // namespace korvant
