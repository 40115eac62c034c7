#include "fonts.h"

#include <QStringList>

namespace korvant {

void installFontSubstitutes()
{
    // Qt consults substitutes only when the family itself is missing.
    // Liberation Sans keeps Tahoma's widths within a few per cent; DejaVu Sans
    // is the Verdana-like design that "MS Reference Sans Serif" belongs to.
    const QStringList forTahoma = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                   QStringLiteral("DejaVu Sans")};
    const QStringList forReferenceSans = {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QString::fromLatin1(kTahoma), forTahoma);
    QFont::insertSubstitutions(QString::fromLatin1(kReferenceSans), forReferenceSans);
}

static QFont make(const char *family, int pixelSize, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont tahoma(int pixelSize, bool bold) { return make(kTahoma, pixelSize, bold); }
QFont referenceSans(int pixelSize, bool bold) { return make(kReferenceSans, pixelSize, bold); }

} // namespace korvant
