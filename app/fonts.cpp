#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvant {

namespace {

// Liberation Sans keeps Tahoma's widths within a few per cent; DejaVu Sans is
// the Verdana-like design that "MS Reference Sans Serif" belongs to.
QStringList standInsForTahoma()
{
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
}

QStringList standInsForReferenceSans() { return {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}; }

// Asked for a family that is not installed, Qt first has the system list its
// fallback fonts (milliseconds for each font made), and only then tries the
// substitutes; so fonts are made with the first installed family at once.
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

void installFontSubstitutes()
{
    // Qt consults substitutes only when the family itself is missing.
    QFont::insertSubstitutions(QString::fromLatin1(kTahoma), standInsForTahoma());
    QFont::insertSubstitutions(QString::fromLatin1(kReferenceSans), standInsForReferenceSans());
}

QFont tahoma(int pixelSize, bool bold)
{
    static const QString family = firstInstalled(kTahoma, standInsForTahoma());
    return make(family, pixelSize, bold);
}

QFont referenceSans(int pixelSize, bool bold)
{
    static const QString family = firstInstalled(kReferenceSans, standInsForReferenceSans());
    return make(family, pixelSize, bold);
}

} // namespace korvant
