#include "app/transistorchoice.h"

#include "app/partsettings.h"
#include "app/transistordialog.h"
#include "core/catalogue.h"
#include "core/sim/part.h"
#include "core/transistorchoice.h"
#include "ui/accessible.h"
#include "ui/stepwindow.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMenu>

namespace korvant {

namespace {

constexpr char kProperty[] = "transistor";
constexpr char kBlockCaption[] = "Параметры выбранных транзисторов";

// What a window's choice keeps: the label naming the part and the texts the
// part put into the boxes, so that a change by the user can be told apart.
class Choice : public QObject {
public:
    explicit Choice(StepWindow *window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("transistorChoice"));
        const Controls &controls = window->controls();
        QLabel *caption = nullptr;
        for (const Control &c : controls.table())
            if (c.kind == Kind::Caption && QString::fromUtf8(c.text).startsWith(QString::fromUtf8(kBlockCaption)))
                caption = controls.label(c.name);
        if (caption) {
            label_ = new QLabel(caption->parentWidget());
            label_->setObjectName(QStringLiteral("chosenTransistor"));
            label_->setTextFormat(Qt::PlainText);
            label_->setFont(caption->font());
            label_->move(caption->geometry().right() + 12, caption->y());
            label_->hide();
            setReadable(label_, false);
            readAfter(label_, caption);
        }
        const choice::Boxes *boxes = choice::boxesFor(window->objectName());
        for (const char *box : {boxes->ikPulse, boxes->ikbo, boxes->h21e, boxes->fgr, boxes->tjMax}) {
            QLineEdit *edit = controls.edit(box);
            boxes_ << edit;
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { edited(edit); });
        }
    }

    void set(const QString &name, const QHash<QLineEdit *, QString> &filled)
    {
        filled_ = filled;
        window_->setProperty(kProperty, name);
        for (QLineEdit *edit : boxes_)
            edit->setProperty(kLeftEmptyByPart,
                              !name.isEmpty() && filled.contains(edit) && filled.value(edit).isEmpty() ? name : QString());
        if (label_) {
            label_->setText(QStringLiteral("Выбран: %1").arg(name));
            label_->adjustSize();
            label_->setVisible(!name.isEmpty());
            setReadable(label_, !name.isEmpty());
        }
    }

    bool filling = false;

private:
    void edited(QLineEdit *edit)
    {
        if (filling || !filled_.contains(edit) || window_->property(kProperty).toString().isEmpty())
            return;
        // A box the part's data left empty is the user's to fill.
        if (filled_.value(edit).isEmpty())
            return;
        set(QString(), {});
    }

    StepWindow *window_;
    QLabel *label_ = nullptr;
    QList<QLineEdit *> boxes_;
    QHash<QLineEdit *, QString> filled_;
};

Choice *choiceOf(StepWindow *window)
{
    return window->findChild<Choice *>(QStringLiteral("transistorChoice"), Qt::FindDirectChildrenOnly);
}

} // namespace

void addTransistorChoice(StepWindow *window)
{
    if (!choice::boxesFor(window->objectName()))
        return;
    new Choice(window);
    QMenu *menu = window->checkMenu();
    QAction *action = menu->addAction(QStringLiteral("Подобрать &транзистор…"));
    action->setObjectName(QStringLiteral("actionChooseTransistor"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QObject::connect(action, &QAction::triggered, window, [window] {
        runGuarded(window, [window] {
            if (const catalogue::Transistor *part = TransistorDialog::choose(window))
                chooseTransistor(window, *part);
        });
    });
}

void chooseTransistor(StepWindow *window, const catalogue::Transistor &part)
{
    Choice *choice = choiceOf(window);
    const choice::Boxes *boxes = choice::boxesFor(window->objectName());
    if (!choice || !boxes)
        return;
    QHash<QLineEdit *, QString> filled;
    for (const auto &[box, text] : choice::boxTexts(*boxes, part, decimalSeparator()))
        filled.insert(window->controls().edit(box.toLatin1().constData()), text);
    // Named first, so that whatever follows the boxes' changes (the title's
    // mark, the out-of-date steps) sees the part.
    choice->set(part.name, filled);
    choice->filling = true;
    for (auto it = filled.cbegin(); it != filled.cend(); ++it)
        it.key()->setText(it.value());
    choice->filling = false;
}

bool restoreTransistor(StepWindow *window, const QString &name)
{
    Choice *choice = choiceOf(window);
    if (!choice)
        return name.isEmpty();
    const catalogue::Transistor *part = name.isEmpty() ? nullptr : sim::chosenPart(name);
    if (!part) {
        choice->set(QString(), {});
        return name.isEmpty();
    }
    // The boxes as they are now count as the part's, as they were when it was chosen.
    QHash<QLineEdit *, QString> filled;
    const choice::Boxes *boxes = choice::boxesFor(window->objectName());
    for (const auto &[box, text] : choice::boxTexts(*boxes, *part, decimalSeparator())) {
        QLineEdit *edit = window->controls().edit(box.toLatin1().constData());
        filled.insert(edit, text);
    }
    choice->set(part->name, filled);
    return true;
}

QString chosenTransistor(const StepWindow *window)
{
    return window->property(kProperty).toString();
}

QString transistorsInWords(const StepWindow *window)
{
    const QString name = chosenTransistor(window);
    const catalogue::Transistor *part = name.isEmpty() ? nullptr : sim::chosenPart(name);
    QString diode;
    if (const sim::Circuit *circuit = sim::circuitFor(window->objectName());
        circuit && partsettings::baseDiode(window) && diodes::baseDiode())
        diode = u' ' + sim::baseDiodeInWords(*circuit, *diodes::baseDiode(), decimalSeparator());
    if (!part)
        return QStringLiteral("Транзисторы: данные введены вручную; схема p-n-p, как на рисунке.") + diode;
    const bool npn = part->conduction == catalogue::Conduction::Npn;
    QString text = QStringLiteral("Транзисторы: %1 из каталога (%2); %3.")
                       .arg(part->name, sim::conductionName(npn),
                            npn ? QStringLiteral("схема — зеркальное отражение рисунка: питание +Ек, все полярности обратные")
                                : QStringLiteral("схема как на рисунке"));
    if (const QString f = choice::frequencyInWords(*part, decimalSeparator()); f.contains(u'→'))
        text += QStringLiteral(" Частота: %1.").arg(f);
    if (const QString secondary = choice::secondaryFigures(*part); !secondary.isEmpty())
        text += QStringLiteral(" Из вторичных источников: %1.").arg(secondary);
    return text + diode;
}

} // namespace korvant
