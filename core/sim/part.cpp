#include "core/sim/part.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/sim/deck.h"

#include <stdexcept>

namespace korvant::sim {

namespace {

constexpr char kSiliconGap[] = "EG";

} // namespace

QString usePart(Design &design, const catalogue::Transistor &part)
{
    if (!catalogue::validName(part.name))
        return QStringLiteral("Имя транзистора %1 не годится для модели: в нём допустимы только русские и латинские "
                              "буквы, цифры, пробелы и дефисы.")
            .arg(quotedFromFile(part.name));
    std::optional<ModelCard> card;
    if (!part.model.isEmpty()) {
        const ModelRead read = parseModel(part.model);
        if (!read.card)
            return QStringLiteral("Модель транзистора %1 не годится для моделирования: %2.")
                .arg(quotedFromFile(part.name), read.error);
        const bool npn = part.conduction == catalogue::Conduction::Npn;
        if (read.card->kind != (npn ? ModelCard::Kind::Npn : ModelCard::Kind::Pnp))
            return QStringLiteral("Модель транзистора %1 не годится для моделирования: нужна модель %2.")
                .arg(quotedFromFile(part.name), npn ? QStringLiteral("NPN") : QStringLiteral("PNP"));
        card = read.card;
    }
    design.part = part.name;
    design.model = card;
    design.npn = part.conduction == catalogue::Conduction::Npn;
    auto put = [&design](const char *name, const std::optional<double> &v, double scale) {
        if (v && *v > 0)
            design.values.insert(QString::fromLatin1(name), *v * scale);
    };
    put(limit::kUeb, part.uebMaxV, 1);
    put(limit::kUke, part.ukeMaxV, 1);
    put(limit::kUkb, part.ukbMaxV, 1);
    put(limit::kIk, part.ikMaxmA, 1e-3);
    put(limit::kIkPulse, part.ikPulseMaxmA, 1e-3);
    if (!card && part.material == catalogue::Material::Silicon)
        design.values.insert(QString::fromLatin1(kSiliconGap), model::egSilicon);
    return {};
}

void useBaseDiode(Design &design, const diodes::Diode *diode)
{
    design.values.remove(QString::fromLatin1(limit::kUd));
    design.baseDiode.reset();
    if (!diode)
        return;
    design.baseDiode = Design::BaseDiode{diode->name, diode->model};
    if (diode->urMaxV)
        design.values.insert(QString::fromLatin1(limit::kUd), diode->urMaxV->value);
}

QString baseDiodeInWords(const Circuit &circuit, const diodes::Diode &diode, QChar separator)
{
    QStringList refs, bases;
    for (const char *q : circuit.diodeBases) {
        refs << QStringLiteral("VD%1").arg(refs.size() + 1);
        bases << QStringLiteral("Т") + QString::fromLatin1(q).mid(1);
    }
    QString text = QStringLiteral("Диод в цепи базы: %1 — %2 последовательно с базой %3, против обратного напряжения на "
                                  "эмиттерном переходе.")
                       .arg(refs.join(QStringLiteral(", ")), diode.name, bases.join(QStringLiteral(", ")));
    if (diode.urMaxV)
        text += QStringLiteral(" Uобр max %1 В (%2: %3).")
                    .arg(shortNumber(diode.urMaxV->value, separator), diodes::kindInWords(diode.urMaxV->kind),
                         diode.urMaxV->source);
    else
        text += QStringLiteral(" Uобр max не указан.");
    return text + QStringLiteral(" Модель: %1.").arg(diode.modelSource);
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
    if (design.model)
        return design.model->name;
    return design.part.isEmpty() ? QStringLiteral("QP") : catalogue::lookupKey(design.part);
}

QString conductionName(bool npn)
{
    return npn ? QStringLiteral("n-p-n") : QStringLiteral("p-n-p");
}

ModelCard fittedModel(const Design &design)
{
    model::Figures f;
    f.npn = design.npn;
    f.silicon = design.has(kSiliconGap) && design.value(kSiliconGap) > model::egGermanium;
    f.bf = design.value("h21e");
    f.ft = design.value("fgr");
    f.ikbo = design.value("Ikbo");
    return model::derive(modelName(design), f);
}

ModelCard modelOf(const Design &design)
{
    return design.model ? *design.model : fittedModel(design);
}

QString modelLine(const Design &design)
{
    ModelCard card = modelOf(design);
    // A maker's model is measured at SPICE's usual 27 °C unless it names
    // another temperature; the deck's own TNOM is that of the fitted model.
    if (design.model && !card.value(u"TNOM"))
        card.set(QStringLiteral("TNOM"), 27);
    if (!plainModelName(card.name))
        throw std::logic_error("model name ngspice cannot take: " + card.name.toStdString());
    return card.line();
}

} // namespace korvant::sim
