#include "core/sim/part.h"

#include "core/sim/deck.h"

#include <QRegularExpression>

namespace korvant::sim {

namespace {

constexpr char kSiliconGap[] = "EG";
constexpr double kSilicon = 1.11; // eV, as the catalogue's rule takes it

} // namespace

void usePart(Design &design, const catalogue::Transistor &part)
{
    design.part = part.name;
    design.model = part.model;
    design.npn = part.conduction == catalogue::Conduction::Npn;
    auto put = [&design](const char *name, const std::optional<double> &v, double scale) {
        if (v && *v > 0)
            design.values.insert(QString::fromLatin1(name), *v * scale);
    };
    put(limit::kUeb, part.uebMaxV, 1);
    put(limit::kUke, part.ukeMaxV, 1);
    if (part.ikPulseMaxmA && *part.ikPulseMaxmA > 0) {
        put(limit::kIk, part.ikPulseMaxmA, 1e-3);
        design.values.insert(QString::fromLatin1(limit::kIkPulse), 1);
    } else {
        put(limit::kIk, part.ikMaxmA, 1e-3);
    }
    if (part.model.isEmpty() && part.material == catalogue::Material::Silicon)
        design.values.insert(QString::fromLatin1(kSiliconGap), kSilicon);
}

const catalogue::Catalogue *shippedCatalogue(QString *error)
{
    static const catalogue::Read shipped = catalogue::readEmbedded();
    if (error)
        *error = shipped.error;
    return shipped.catalogue ? &*shipped.catalogue : nullptr;
}

const catalogue::Transistor *chosenPart(const QString &name)
{
    const catalogue::Catalogue *shipped = shippedCatalogue();
    if (!shipped)
        return nullptr;
    const QString key = catalogue::lookupKey(name);
    for (const catalogue::Transistor &t : shipped->entries())
        if (catalogue::lookupKey(t.name) == key)
            return &t;
    return nullptr;
}

QString modelName(const Design &design)
{
    if (!design.model.isEmpty())
        return design.model.section(u' ', 1, 1, QString::SectionSkipEmpty);
    return design.part.isEmpty() ? QStringLiteral("QP") : catalogue::lookupKey(design.part);
}

QString conductionName(bool npn)
{
    return npn ? QStringLiteral("n-p-n") : QStringLiteral("p-n-p");
}

QString modelLine(const Design &design)
{
    if (!design.model.isEmpty()) {
        // A maker's model is measured at SPICE's usual 27 °C unless it names
        // another temperature; the deck's own TNOM is that of the fitted model.
        static const QRegularExpression tnom(QStringLiteral("\\bTNOM\\s*="), QRegularExpression::CaseInsensitiveOption);
        const qsizetype close = design.model.lastIndexOf(u')');
        if (close < 0 || tnom.match(design.model).hasMatch())
            return design.model;
        return design.model.left(close) + QStringLiteral(" TNOM=27") + design.model.mid(close);
    }
    auto n = [](double v) { return spiceNumber(v); };
    const double eg = design.has(kSiliconGap) ? design.value(kSiliconGap) : model::eg;
    return QStringLiteral(".model %1 %2(IS=%3 BF=%4 BR=%5 TF=%6 TR=%7 CJE=%8 CJC=%9 RB=%10 EG=%11 XTI=%12 TNOM=%13)")
        .arg(modelName(design), design.npn ? QStringLiteral("NPN") : QStringLiteral("PNP"), n(design.value("IS")),
             n(design.value("h21e")), n(model::br), n(design.value("TF")), n(design.value("TR")), n(model::cje),
             n(model::cjc))
        .arg(n(model::rb), n(eg), n(model::xti), n(model::tnom));
}

} // namespace korvant::sim
