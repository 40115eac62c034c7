#include "app/simmenu.h"

#include "app/document.h"
#include "core/keptresults.h"
#include "core/sim/part.h"
#include "app/partsettings.h"
#include "ui/stepwindow.h"

#include <QAction>
#include <QHash>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace korvant {

namespace sim {

namespace {

ViewFactory factory = nullptr;

// Each calculator's simulation window, made on its first use; it is the
// calculator's child and goes with it.
QHash<const StepWindow *, View *> &views()
{
    static QHash<const StepWindow *, View *> all;
    return all;
}

// Closes a window when its calculator has closed: whether the close went
// through is known once the calculator has handled it.
class CloseWith : public QObject {
public:
    CloseWith(QWidget *calculator, QWidget *window) : QObject(window), calculator_(calculator), window_(window)
    {
        calculator->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == calculator_ && event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] {
                if (!calculator_->isVisible())
                    window_->close();
            });
        return false;
    }

private:
    QWidget *calculator_, *window_;
};

} // namespace

void closeWithCalculator(StepWindow *window, QWidget *view)
{
    new CloseWith(window, view);
}

// A symbol of the library next to the program (the build tree), or where it is installed.
QFunctionPointer librarySymbol(StepWindow *window, const char *name, const QString &what)
{
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList errors;
    for (const QString &dir : {bin.path(), bin.filePath(QStringLiteral(KORVANT_MODULE_DIR))}) {
        QLibrary library(QDir(dir).filePath(QStringLiteral("korvant-simulation")));
        if (library.load()) {
            if (const QFunctionPointer symbol = library.resolve(name))
                return symbol; // the library stays loaded for the program's life
        }
        errors << library.errorString();
    }
    showErrorBox(window, QStringLiteral("%1 не загружено (библиотека korvant-simulation): %2\nПереустановите Korvant.")
                             .arg(what, errors.join(u'\n')));
    return nullptr;
}

bool upToDate(StepWindow *window)
{
    const QStringList stale = window->outOfDateInWords();
    if (stale.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvant"),
                    boxText(QStringLiteral("Результаты некоторых шагов устарели и не следуют из введённых данных:\n%1\n\n"
                                           "Моделирование по ним проверило бы не ту схему.")
                                .arg(stale.join(u'\n'))),
                    QMessageBox::NoButton, window);
    box.setTextFormat(Qt::PlainText);
    QPushButton *recalculate = box.addButton(QStringLiteral("Пересчитать и моделировать"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(recalculate);
    box.exec();
    return box.clickedButton() == recalculate && window->recalculate() && window->outOfDateInWords().isEmpty();
}

View *viewOf(StepWindow *window, const Circuit &circuit)
{
    View *view = views().value(window);
    if (!view) {
        if (!factory)
            factory = reinterpret_cast<ViewFactory>(
                librarySymbol(window, "korvant_simulation_view", QStringLiteral("Окно моделирования")));
        const ViewFactory make = factory;
        if (!make)
            return nullptr;
        view = make(window); // a child window: it ends with the calculator
        views().insert(window, view);
        closeWithCalculator(window, view->widget());
        QObject::connect(window, &QObject::destroyed, [window] { views().remove(window); });
        // "Запустить" in the window reads the design again, as F5 here does.
        // The calculator's own circuit: `circuit` may be a spread analysis's version of it.
        view->setRunRequest([window, base = circuitFor(window->objectName()), given = &circuit] {
            runGuarded(window, [&] { simulate(window, base ? *base : *given); });
        });
    }
    const Document *document = Document::of(window);
    view->setDesignFile(document ? document->filePath() : QString());
    return view;
}

std::optional<Design> designToRun(StepWindow *window, const Circuit &circuit)
{
    if (!upToDate(window))
        return std::nullopt;
    const Extraction e = extractFrom(window, circuit);
    if (!e.design)
        showErrorBox(window, e.problem);
    return e.design;
}

void simulate(StepWindow *window, const Circuit &circuit)
{
    const std::optional<Design> design = designToRun(window, circuit);
    if (!design)
        return;
    View *view = viewOf(window, circuit);
    if (!view)
        return;
    showWindow(view->widget());
    view->simulate(circuit, *design, window->caption());
}

bool reportedForThisDesign(StepWindow *window, const char *property)
{
    const QByteArray reported = window->property(property).toByteArray();
    const Circuit *circuit = circuitFor(window->objectName());
    if (reported.isEmpty() || !circuit)
        return false;
    const Extraction e = extractFrom(window, *circuit);
    return e.design && designKey(*e.design) == reported;
}

void addToReport(StepWindow &window, report::Report &report)
{
    const auto since = [&window](const char *property, const QString &what) {
        return reportedForThisDesign(&window, property)
                   ? QStringList()
                   : QStringList{QStringLiteral("Внимание: %1 до последних изменений схемы, к ней не относится; повторите его.").arg(what)};
    };
    if (const std::optional<kept::Simulation> simulation = kept::simulationOf(&window)) {
        const QStringList simulatedEarlier = since("simulatedDesign", QStringLiteral("моделирование выполнено"));
        if (!simulation->lines.isEmpty()) {
            const report::Kept kept = report::fromLines(simulation->lines);
            report.simulation = simulatedEarlier + kept.lines;
            report.simulationTable = kept.tables.value(0);
        }
        // The diagram's caption names the design as page 1 does.
        const QString design = report.file.isEmpty() ? QStringLiteral("Проект не сохранён в файл.")
                                                     : QStringLiteral("Проект: %1.").arg(report.file);
        if (!simulation->diagram.isEmpty())
            report.figures.append({QStringLiteral("Временные диаграммы моделирования"), simulatedEarlier + QStringList{design},
                                   simulation->diagram, {}});
    }
    if (const std::optional<kept::Spread> spread = kept::spreadOf(&window)) {
        const report::Kept kept = report::fromLines(spread->lines);
        report.figures.append({QStringLiteral("Разброс параметров"),
                               since("spreadDesign", QStringLiteral("анализ разброса выполнен")) + kept.lines,
                               spread->picture, kept.tables});
    }
}

Sources sourcesOf(StepWindow *window)
{
    const Controls &controls = window->controls();
    Sources s;
    s.separator = decimalSeparator();
    s.resistors = partsettings::resistors(window);
    s.stored = [window](const char *name) -> std::optional<double> {
        if (const Stored *v = window->storedValue(QString::fromLatin1(name)))
            return v->value();
        return std::nullopt;
    };
    s.text = [&controls](const char *box) { return controls.edit(box)->text(); };
    s.caption = [&controls](const char *box) {
        for (const Control &c : controls.table())
            if (qstrcmp(c.name, box) == 0)
                if (const Control *caption = captionOf(controls.table(), c))
                    return controls.label(caption->name)->text();
        return QString::fromLatin1(box);
    };
    return s;
}

Extraction extractFrom(StepWindow *window, const Circuit &circuit)
{
    const Sources sources = sourcesOf(window);
    Extraction e = extract(circuit, sources);
    if (!e.design)
        return e;
    // The chosen catalogue part, if any (the window's property "transistor").
    const QString part = window->property("transistor").toString();
    if (!part.isEmpty())
        if (const catalogue::Transistor *t = chosenPart(part))
            if (const QString refused = usePart(*e.design, *t); !refused.isEmpty())
                return {std::nullopt, refused};
    partsettings::applyBaseDiode(window, *e.design);
    if (partsettings::computedValues(window)) {
        e.design->valueMode = QStringLiteral("рассчитанные");
        return e;
    }
    const parts::Settings settings = partsettings::settingsOf(window);
    const parts::List list = parts::build(circuit, *e.design, sources, settings);
    e.design = parts::withPartValues(*e.design, list);
    // The values typed in the parts list are named: the mode is what was simulated.
    const QString standard =
        QStringLiteral("стандартные (%1, %2)").arg(eseries::name(settings.resistors), eseries::name(settings.capacitors));
    QStringList own;
    bool allOwn = true;
    for (const parts::Part &p : list.parts) {
        if (p.own)
            own << p.refs;
        else if (!p.quantities.isEmpty())
            allOwn = false;
    }
    e.design->valueMode = own.isEmpty() ? standard
                          : allOwn      ? QStringLiteral("свои значения: %1").arg(own.join(QStringLiteral(", ")))
                                        : QStringLiteral("свои значения: %1; остальные %2").arg(own.join(QStringLiteral(", ")), standard);
    return e;
}

void setViewFactory(ViewFactory f)
{
    factory = f;
}

} // namespace sim

void addSimulationMenu(StepWindow *window)
{
    const sim::Circuit *circuit = sim::circuitFor(window->objectName());
    if (!circuit)
        return;
    QMenu *menu = window->checkMenu();
    menu->addSeparator();
    QAction *action = menu->addAction(QStringLiteral("&Моделирование схемы…"));
    action->setObjectName(QStringLiteral("actionSimulate"));
    action->setShortcut(QKeySequence(Qt::Key_F5));
    QObject::connect(action, &QAction::triggered, window,
                     [window, circuit] { runGuarded(window, [&] { sim::simulate(window, *circuit); }); });
    // The remedy for reverse base–emitter breakdown, part of the design.
    QAction *diode = menu->addAction(QStringLiteral("&Диод в цепи базы"));
    diode->setObjectName(QStringLiteral("actionBaseDiode"));
    diode->setCheckable(true);
    diode->setChecked(partsettings::baseDiode(window));
    diode->setToolTip(QStringLiteral("Диод последовательно с базой каждого транзистора, который времязадающий "
                                     "конденсатор запирает: он принимает обратное напряжение на себя"));
    QObject::connect(diode, &QAction::toggled, window, [window](bool on) { partsettings::setBaseDiode(window, on); });
}

} // namespace korvant
