#include "app/spreadmenu.h"

#include "app/document.h"
#include "app/partsettings.h"
#include "app/simmenu.h"
#include "core/numbers.h"
#include "core/sim/part.h"
#include "core/sim/parts.h"
#include "ui/messagebox.h"
#include "ui/placement.h"
#include "ui/stepwindow.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace korvant {

namespace sim {

namespace {

SpreadViewFactory spreadFactory = nullptr;

// Each calculator's analysis window, made on first use; the calculator's child.
QHash<const StepWindow *, SpreadView *> &spreadViews()
{
    static QHash<const StepWindow *, SpreadView *> all;
    return all;
}

SpreadView *spreadViewOf(StepWindow *window)
{
    if (SpreadView *view = spreadViews().value(window))
        return view;
    if (!spreadFactory)
        spreadFactory = reinterpret_cast<SpreadViewFactory>(
            librarySymbol(window, "korvant_spread_view", QStringLiteral("Окно анализа разброса")));
    const SpreadViewFactory make = spreadFactory;
    if (!make)
        return nullptr;
    SpreadView *view = make(window);
    spreadViews().insert(window, view);
    closeWithCalculator(window, view->widget());
    QObject::connect(window, &QObject::destroyed, [window] { spreadViews().remove(window); });
    // A run opened from the analysis goes to the calculator's simulation window.
    view->setOpenRun([window](const Circuit &circuit, const Design &design, double temperature) {
        runGuarded(window, [&] {
            if (View *simulation = viewOf(window, circuit)) {
                showWindow(simulation->widget());
                simulation->simulateAt(circuit, design, window->caption(), temperature);
            }
        });
    });
    return view;
}

void analyse(StepWindow *window, const Circuit &circuit)
{
    if (!upToDate(window))
        return;
    const SpreadDesigns designs = spreadDesignsOf(window, circuit);
    if (designs.choices.isEmpty()) {
        showErrorBox(window, designs.problem);
        return;
    }
    SpreadView *view = spreadViewOf(window);
    if (!view)
        return;
    QStringList notes;
    const SpreadSettings defaults =
        defaultSpreadSettings(designs.choices[designs.chosen].design, spreadChoicesOf(window), &notes);
    const Document *document = Document::of(window);
    view->setDesignFile(document ? document->filePath() : QString());
    view->setDesign(circuit, designs.choices, designs.chosen, defaults, notes, window->caption());
    showWindow(view->widget());
}

} // namespace

void setSpreadViewFactory(SpreadViewFactory factory)
{
    spreadFactory = factory;
}

SpreadDesigns spreadDesignsOf(StepWindow *window, const Circuit &circuit)
{
    // As extractFrom() reads the design, once for each set of values.
    const Sources sources = sourcesOf(window);
    Extraction e = extract(circuit, sources);
    if (!e.design)
        return {{}, 0, e.problem};
    const QString partName = window->property("transistor").toString();
    if (!partName.isEmpty())
        if (const catalogue::Transistor *t = chosenPart(partName))
            if (const QString refused = usePart(*e.design, *t); !refused.isEmpty())
                return {{}, 0, refused};
    partsettings::applyBaseDiode(window, *e.design);
    SpreadDesigns out;
    Design computed = *e.design;
    computed.valueMode = QStringLiteral("расчётные");
    out.choices << SpreadValues{computed.valueMode, computed};
    parts::Settings settings = partsettings::settingsOf(window);
    const QString series =
        QStringLiteral("стандартные (%1, %2)").arg(eseries::name(settings.resistors), eseries::name(settings.capacitors));
    const parts::List own = parts::build(circuit, *e.design, sources, settings);
    QStringList owned;
    for (const parts::Part &p : own.parts)
        if (p.own)
            owned << QStringLiteral("%1 %2").arg(p.designators(), parts::valueText(p.value, p.type, decimalSeparator()));
    settings.values.clear();
    Design standard = parts::withPartValues(*e.design, parts::build(circuit, *e.design, sources, settings));
    standard.valueMode = series;
    out.choices << SpreadValues{series, standard};
    if (!owned.isEmpty()) {
        Design mine = parts::withPartValues(*e.design, own);
        mine.valueMode = QStringLiteral("свои значения: %1").arg(owned.join(QStringLiteral(", ")));
        out.choices << SpreadValues{mine.valueMode, mine};
    }
    // What the simulation takes now: the computed values, or the parts list's with the own values in it.
    out.chosen = partsettings::computedValues(window) ? 0 : int(out.choices.size()) - 1;
    return out;
}

SpreadChoices spreadChoicesOf(const StepWindow *window)
{
    return {eseries::name(partsettings::resistors(window)), eseries::name(partsettings::capacitors(window)),
            window->property("transistor").toString()};
}

} // namespace sim

void addSpreadMenu(StepWindow *window)
{
    const sim::Circuit *circuit = sim::circuitFor(window->objectName());
    if (!circuit)
        return;
    QAction *action = window->checkMenu()->addAction(QStringLiteral("Ра&зброс параметров…"));
    action->setObjectName(QStringLiteral("actionSpread"));
    action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    QObject::connect(action, &QAction::triggered, window,
                     [window, circuit] { runGuarded(window, [&] { sim::analyse(window, *circuit); }); });
}

} // namespace korvant
