#include "core/sim/deck.h"

#include "core/numbers.h"
#include "core/sim/limits.h"
#include "core/sim/mirror.h"
#include "core/sim/part.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace korvant::sim {

namespace {

double needed(const Design &design, const QString &name)
{
    const auto it = design.values.constFind(name);
    if (it == design.values.constEnd())
        throw std::logic_error("design value missing: " + name.toStdString());
    return *it;
}

// Replaces {Q} and {-Q} by the design's values.
QString expand(const char *text, const Design &design)
{
    static const QRegularExpression field(QStringLiteral("\\{(-?)(\\w+)\\}"));
    QString in = QString::fromUtf8(text), out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : field.globalMatch(in)) {
        out += in.mid(at, m.capturedStart() - at);
        const double v = needed(design, m.captured(2));
        out += spiceNumber(m.captured(1).isEmpty() ? v : -v);
        at = m.capturedEnd();
    }
    return out + in.mid(at);
}

} // namespace

QString spiceNumber(double v)
{
    return QString::number(v, 'g', 12); // QString::number ignores the locale
}

double shortestInterval(const Circuit &circuit, const Design &design)
{
    const double pulse = design.value(circuit.kind == Kind::Astable ? "ti1" : "ti");
    return circuit.kind == Kind::Astable ? std::min(pulse, design.value("T") - pulse) : pulse;
}

double triggerDelay(const Design &design, double span)
{
    return kTriggerDelay * design.value("T") * span;
}

Deck buildDeck(const Circuit &circuit, const Design &given, double temperature, double span, const RunSettings &settings)
{
    Deck deck;
    deck.span = span;
    Design design = given;
    const double period = needed(design, QStringLiteral("T"));
    // A chosen part's base–emitter junction breaks down a little above its rating.
    const double breakdownAt = design.value(limit::kUeb) * kBreakdownMargin;
    const bool breakdown = breakdownAt > 0;
    if (circuit.kind == Kind::Astable) {
        const double ek = needed(design, QStringLiteral("Ek"));
        // With the base diode the diode takes the reverse drive, not the junction.
        const bool clamped = breakdown && !hasBaseDiode(circuit, design, u"Q2");
        design.values.insert(QStringLiteral("Ub2"), clamped ? std::min(ek, breakdownAt) : ek);
        needed(design, QStringLiteral("ti1"));
        deck.stop = settings.periods * period * span;
    } else {
        // The trigger source repeats at Tr, from Td on.
        design.values.insert(QStringLiteral("Td"), triggerDelay(design, span));
        design.values.insert(QStringLiteral("Tr"), period * span);
        needed(design, QStringLiteral("ti"));
        deck.stop = triggerDelay(design, span) + settings.triggers * period * span;
    }
    const double shortest = shortestInterval(circuit, design);
    const ModelCard card = modelOf(design);
    const double switching = card.value(u"BF").value_or(100) * card.value(u"TF").value_or(0);
    const double part = switching > shortest / kQuickPulse ? settings.quickStep : 1;
    deck.step = settings.step > 0 ? settings.step
                                  : std::clamp(deck.stop / kStepTarget, part * settings.finest * shortest,
                                               part * settings.coarsest * shortest);

    QStringList lines;
    lines << QStringLiteral("* Korvant: %1").arg(QString::fromLatin1(circuit.title));
    // The transistors take the design's model; an n-p-n design is the mirror of the p-n-p tables.
    const auto polarity = [&design](const QString &line) { return design.npn ? mirroredLine(line) : line; };
    const QList<TransistorNodes> plain = transistorsOf(circuit), own = transistorsOf(circuit, design);
    for (const Element &e : circuit.elements) {
        const QString value = qstrcmp(e.value, "QP") == 0 ? modelName(design) : expand(e.value, design);
        QString nodes = QString::fromLatin1(e.nodes);
        for (qsizetype n = 0; n < plain.size(); ++n)
            if (plain[n].name == QLatin1StringView(e.name))
                nodes = QStringLiteral("%1 %2 %3").arg(own[n].collector, own[n].base, own[n].emitter);
        lines << polarity(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(e.name), nodes, value));
    }
    // The base diode: in the p-n-p form the base current leaves the base, so
    // the anode is at the base; the capacitor's reverse drive then closes it.
    for (qsizetype n = 0; n < plain.size(); ++n)
        if (plain[n].base != own[n].base)
            lines << polarity(QStringLiteral("DB%1 %2 %3 %4")
                                  .arg(plain[n].name.mid(1), own[n].base, plain[n].base, design.baseDiode->model.name));
    // The breakdown: a diode across each junction, reverse to it, too small to
    // conduct forward; its series resistance is the slope measured junctions
    // show past the knee.
    if (breakdown)
        for (const TransistorNodes &t : own)
            lines << polarity(QStringLiteral("DBE%1 %2 %3 DEBO").arg(t.name.mid(1), t.emitter, t.base));
    if (!design.model)
        for (const char *name : {"h21e", "fgr", "Ikbo"})
            needed(design, QString::fromLatin1(name));
    lines << modelLine(design);
    if (*circuit.models) {
        const ModelRead diode = parseModel(QString::fromLatin1(circuit.models));
        if (!diode.card)
            throw std::logic_error("circuit model refused: " + diode.error.toStdString());
        lines << diode.card->line();
    }
    if (design.baseDiode)
        lines << design.baseDiode->model.line();
    if (breakdown)
        lines << QStringLiteral(".model DEBO D(IS=1e-25 BV=%1 IBV=10u RS=10)")
                     .arg(spiceNumber(breakdownAt));
    // Gear integration: the trapezoidal rule rings on the edges.
    QString options = QStringLiteral(".options method=gear");
    for (const auto &[name, value] : {std::pair{"reltol", settings.relTol}, {"vntol", settings.vnTol}, {"abstol", settings.absTol}})
        if (value > 0)
            options += QStringLiteral(" %1=%2").arg(QLatin1StringView(name), spiceNumber(value));
    lines << options + QStringLiteral(" tnom=%1").arg(spiceNumber(model::tnom));
    lines << QStringLiteral(".temp %1").arg(spiceNumber(temperature));
    if (*circuit.initial) {
        lines << polarity(expand(circuit.initial, design));
        lines << QStringLiteral(".tran %1 %2 0 %1 uic").arg(spiceNumber(deck.step), spiceNumber(deck.stop));
    } else {
        lines << QStringLiteral(".tran %1 %2 0 %1").arg(spiceNumber(deck.step), spiceNumber(deck.stop));
    }
    lines << QStringLiteral(".end");
    deck.netlist = lines.join(u'\n') + u'\n';

    deck.file = QStringLiteral("traces.txt");
    for (const Trace &t : circuit.traces)
        deck.vectors << QStringLiteral("v(%1)").arg(QString::fromLatin1(t.node));
    for (const char *node : circuit.measured)
        deck.vectors << QStringLiteral("v(%1)").arg(QString::fromLatin1(node));
    deck.vectors << limitVectors(circuit, design);
    // ngspice keeps only the written vectors, and writes them with 16
    // significant digits: with its usual 9, late in a long run two time points
    // print alike. In batch mode a control block that runs must end in quit,
    // or the analysis runs a second time.
    deck.control = QStringLiteral(".control\nset wr_singlescale\nset wr_vecnames\nset numdgt=15\nsave %2\nrun\n"
                                  "wrdata %1 %2\nquit\n.endc\n")
                       .arg(deck.file, deck.vectors.join(u' '));
    return deck;
}

QString runnable(const Deck &deck)
{
    return withControl(deck.netlist, deck.control);
}

QString withControl(const QString &netlist, const QString &control)
{
    QString text = netlist;
    const qsizetype end = text.lastIndexOf(QStringLiteral(".end\n"));
    return text.insert(end < 0 ? text.size() : end, control);
}

QString describeModel(const Design &design, QChar separator)
{
    auto n = [separator](double v) { return shortNumber(v, separator); };
    QString part;
    if (!design.part.isEmpty())
        part = QStringLiteral("Транзисторы: %1, %2%3. ")
                   .arg(design.part, conductionName(design.npn),
                        design.npn ? QStringLiteral(" (схема зеркальная: питание +Ек, полярности обратные)") : QString());
    if (design.value(limit::kUeb) > 0)
        part += QStringLiteral("Эмиттерный переход пробивается при %1 В (Uэб max × %2: реальные переходы пробиваются выше "
                               "своего предела). ")
                    .arg(n(design.value(limit::kUeb) * kBreakdownMargin), n(kBreakdownMargin));
    if (design.baseDiode)
        part += QStringLiteral("Последовательно с базой — диод %1, модель: %2. ")
                    .arg(design.baseDiode->name, design.baseDiode->model.line());
    if (design.model)
        return part + QStringLiteral("Модель из каталога: %1").arg(modelLine(design));
    const ModelCard card = fittedModel(design);
    auto p = [&card](const char16_t *name) { return card.value(name).value_or(0); };
    QString text = part + QStringLiteral("Модель транзисторов (%1), Гуммель — Пун, по правилу каталога: BF = %2 (h21э), "
                                         "TF = %3 нс (fгр = %4 МГц), TR = %5 нс, IS = %6 (Uбэ = %7 В при 1 мА), "
                                         "ISC = %8 мкА, NC = %9 (Iкбо = %10 мкА при %11 °C, вдвое на каждые 10 °C), ")
                              .arg(conductionName(design.npn), n(p(u"BF")), n(p(u"TF") * 1e9), n(design.value("fgr") / 1e6),
                                   n(p(u"TR") * 1e9), spiceNumber(p(u"IS")),
                                   n(p(u"EG") > model::egGermanium ? model::ubeSilicon : model::ubeGermanium),
                                   n(p(u"ISC") * 1e6), n(p(u"NC")))
                              .arg(n(design.value("Ikbo") * 1e6), n(model::tnom));
    text += QStringLiteral("BR = %1, EG = %2 эВ, XTI = %3, XTB = %4, CJE = %5 пФ, CJC = %6 пФ, RB = %7 Ом.")
                .arg(n(p(u"BR")), n(p(u"EG")), n(p(u"XTI")), n(p(u"XTB")), n(p(u"CJE") * 1e12), n(p(u"CJC") * 1e12),
                     n(p(u"RB")));
    if (!design.valueMode.isEmpty())
        text += QStringLiteral(" Значения элементов: %1.").arg(design.valueMode);
    if (!design.notes.isEmpty())
        text += QStringLiteral(" Взято по умолчанию: %1.").arg(design.notes.join(QStringLiteral(", ")));
    return text;
}

} // namespace korvant::sim
