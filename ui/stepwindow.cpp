/*
 * Shows a calculation as a scrolled form whose step buttons each run one step of a procedure. The
 * window is also the procedure's IO: a running step takes its input through read() and text() and
 * hands its results to setResult() or the put functions that end in it. After a run, and at each
 * edit of an input box, showFreshness() asks the procedure for the state of its steps, mutes the
 * results that are out of date and has markButton() flag their buttons. recalculate() clicks those
 * buttons in turn. The constructor builds only the form; the steps come to life in setProcedure().
 */
#include "ui/stepwindow.h"

#include "core/accessible.h"
#include "ui/accessible.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace korvant {

StepWindow::StepWindow(const QString &caption, QSize outerSize, std::span<const Control> table, QWidget *parent)
    : QWidget(parent), caption_(caption)
{
    setupFrame(this, caption, outerSize);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    fileMenu_ = menuBar_->addMenu(QStringLiteral("&Файл"));
    fileMenu_->setObjectName(QStringLiteral("fileMenu"));
    QAction *close = fileMenu_->addAction(QStringLiteral("&Закрыть"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("actionClose"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("content"));
    controls_ = Controls(content_, table);
    fitToFonts(controls_);
    // Measured after fitToFonts, so that the fixed size is that of the controls as fitted.
    // setResult() may widen it later.
    content_->setFixedSize(controls_.extent());
    scroll_ = scrollInside(this, content_);
    // Needs the window's layout to be in place already, as layout() is null on a widget without
    // one.
    layout()->setMenuBar(menuBar_);
    // The window grows by the menu bar, so the scrolled form keeps its size.
    resize(width(), height() + menuBar_->sizeHint().height());
}

// Keeps the address only: the procedure must outlive its use here. Meant to be called once, since
// a second call would connect each button again and add another menu.
void StepWindow::setProcedure(Procedure &procedure)
{
    procedure_ = &procedure;
    procedure.setIO(this);
    // Has to be filled before the loop below, as markButton() reads it through aboutStep() to
    // describe each button.
    boxesRead_ = boxesReadBySteps(procedure, this);
    for (const QString &step : procedure.buttons()) {
        QPushButton *button = controls_.button(step.toLatin1().constData());
        connect(button, &QPushButton::clicked, this, [this, step] {
            // Kept in a member because click() returns nothing: recalculate() clicks the button
            // and then looks here to learn how the step went.
            lastStepFailed_ = !runStep([this, &step] { procedure_->run(step.toLatin1().constData()); });
            if (!lastStepFailed_)
                presentResults(step);
            showFreshness();
        });
        // Its results follow it in the focus chain; Tab stops at those that show something.
        QWidget *previous = button;
        // Chains each result to the one before it: a button with results A and B gives the order
        // button, A, B.
        for (const QString &result : procedure_->results().value(step)) {
            QWidget::setTabOrder(previous, controls_.label(result.toLatin1().constData()));
            previous = controls_.label(result.toLatin1().constData());
        }
        markButton(button, {});
    }
    for (const Control &c : controls_.table())
        if (c.kind == Kind::Input)
            connect(controls_.edit(c.name), &QLineEdit::textChanged, this, &StepWindow::showFreshness);

    // The menu is added here and not in the constructor because recalculate() uses procedure_
    // without a null check.
    checkMenu_ = menuBar_->addMenu(QStringLiteral("&Проверка"));
    checkMenu_->setObjectName(QStringLiteral("checkMenu"));
    QAction *recalculate = checkMenu_->addAction(QStringLiteral("П&ересчитать"));
    recalculate->setObjectName(QStringLiteral("actionRecalculate"));
    recalculate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(recalculate, &QAction::triggered, this, &StepWindow::recalculate);
    notice_ = new QLabel(menuBar_);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setContentsMargins(0, 0, 6, 0);
    notice_->hide();
    menuBar_->setCornerWidget(notice_, Qt::TopRightCorner);
}

// Reruns the steps that are out of date, in the order of buttons(). Returns true when there was
// nothing to do or every rerun succeeded, and false at the first failure, with the later buttons
// not clicked.
bool StepWindow::recalculate()
{
    const auto statuses = procedure_->statuses();
    if (std::none_of(statuses.begin(), statuses.end(), [](const StepStatus &s) { return s.state == StepState::OutOfDate; })) {
        const QString nothing = QStringLiteral("Пересчитывать нечего: все шаги актуальны.");
        notice_->setText(nothing);
        notice_->show();
        announce(this, nothing);
        return true;
    }
    QStringList review; // choices made from results that came out anew
    for (const QString &button : procedure_->buttons()) {
        // The statuses are asked for anew for each button, since a rerun can change the state of
        // the steps after it: one that only now became out of date is still caught in this pass.
        for (const StepStatus &status : procedure_->statuses()) {
            if (status.button != button || status.state != StepState::OutOfDate)
                continue;
            // Gathered before the click, while the step still counts as out of date and its
            // changes can be told. A line that several steps share is listed once.
            for (const Change &change : status.changes)
                if (change.kind == Change::Kind::Value && !change.choice.isEmpty())
                    if (const QString line = procedure_->describe(button, change); !review.contains(line))
                        review << line;
            // Goes through the button, so that a rerun takes the same path as the user's click:
            // error handling, announcement and fresh marks included.
            controls_.button(button.toLatin1().constData())->click();
            if (lastStepFailed_)
                return false;
        }
    }
    if (!review.isEmpty())
        showNoticeBox(this, QStringLiteral("Шаги пересчитаны. Выбранные значения остались прежними, а результаты, "
                                           "из которых они выбраны, изменились: %1")
                                .arg(review.join(QStringLiteral("; "))));
    return true;
}

// Gives one line for each step that is out of date, its reasons joined by semicolons; the list is
// empty when all steps are current.
QStringList StepWindow::outOfDateInWords()
{
    QStringList lines;
    for (const StepStatus &status : procedure_->statuses()) {
        if (status.state != StepState::OutOfDate)
            continue;
        QStringList why;
        for (const Change &change : status.changes)
            why << procedure_->describe(status.button, change);
        lines << QStringLiteral("шаг %1: %2").arg(procedure_->stepNumber(status.button), why.join(QStringLiteral("; ")));
    }
    return lines;
}

// Brings the look of results and buttons in line with the procedure's statuses. It can be called
// before setProcedure(), by way of a palette change, and then does nothing.
void StepWindow::showFreshness()
{
    if (!procedure_)
        return;
    notice_->hide(); // it spoke of the window as it was
    notice_->clear();
    const QHash<QString, QStringList> &results = procedure_->results();
    // Muted: the text colour halfway to the window's, readable under any theme.
    const QPalette normal = palette();
    const QColor text = normal.color(QPalette::WindowText), ground = normal.color(QPalette::Window);
    // Black text on a white window gives 0.45 in each channel, about 115 of 255.
    const QColor muted = QColor::fromRgbF(0.55f * text.redF() + 0.45f * ground.redF(),
                                          0.55f * text.greenF() + 0.45f * ground.greenF(),
                                          0.55f * text.blueF() + 0.45f * ground.blueF());
    for (const StepStatus &status : procedure_->statuses()) {
        const bool stale = status.state == StepState::OutOfDate;
        QStringList why;
        for (const Change &change : status.changes)
            why << procedure_->describe(status.button, change);
        const QString tip = stale ? QStringLiteral("Результат устарел: %1.").arg(why.join(QStringLiteral("; "))) : QString();
        // The key holds the reasons and the muted colour, so a stale step is styled again when
        // either changes. A current step has an empty key, equal to the default for a step not yet
        // entered, so on a first pass its labels are left alone.
        const QString shown = stale ? tip + muted.name() : QString();
        const bool restyle = shownFreshness_.value(status.button) != shown; // else shown so already
        shownFreshness_.insert(status.button, shown);
        for (const QString &name : restyle ? results.value(status.button) : QStringList()) {
            QLabel *label = controls_.label(name.toLatin1().constData());
            const QuietText quiet(label); // the text stays; only its look changes
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, stale ? muted : text);
            label->setPalette(p);
            QFont font = label->font();
            font.setItalic(stale);
            label->setFont(font);
            label->setToolTip(tip);
            // Italic text can differ in width from upright text, so the label is fitted again; its
            // height stays.
            label->resize(label->sizeHint().width(), label->height());
        }
        markButton(controls_.button(status.button.toLatin1().constData()),
                   stale ? QStringLiteral("Результаты шага устарели: %1. Нажмите, чтобы пересчитать шаг.")
                               .arg(why.join(QStringLiteral("; ")))
                         : QString());
    }
}

namespace {

// The mark left of a step button whose results are out of date, in the
// margin that the buttons leave, so that it hides none of the button's text.
class StaleMark : public QWidget {
public:
    // A sibling of the button, owned by their common parent. The object name built here is the one
    // markButton() searches for, so the two must stay alike. The position is taken once, from
    // where the button is now.
    explicit StaleMark(QPushButton *button) : QWidget(button->parentWidget())
    {
        setObjectName(button->objectName() + QStringLiteral("Stale"));
        setAccessibleName(QStringLiteral("Результаты шага устарели"));
        resize(10, 10);
        // Centred on at most the top 22 pixels of the button: at a height of 40 the mark starts
        // (22 - 10) / 2 = 6 pixels below the button's top, and 14 pixels left of its edge.
        move(button->x() - width() - 4, button->y() + (std::min(button->height(), 22) - height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x7c, 0x2d, 0x12), 1)); // amber with a dark rim: seen on light and dark windows
        painter.setBrush(QColor(0xf5, 0x9e, 0x0b));
        // The half-pixel inset keeps the whole one-pixel rim inside the widget, where it would
        // otherwise be clipped.
        painter.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }
};

} // namespace

// Sets or clears a step button's mark; an empty `why` means that its results are current. Repeated
// calls are harmless: an existing mark is found by name and only gets a new tip, and deleting a
// null one does nothing.
void StepWindow::markButton(QPushButton *button, const QString &why)
{
    QWidget *mark = button->parentWidget()->findChild<QWidget *>(button->objectName() + QStringLiteral("Stale"),
                                                                Qt::FindDirectChildrenOnly);
    const QString about = aboutStep(button->objectName());
    if (why.isEmpty()) {
        delete mark;
        button->setToolTip({});
        button->setAccessibleDescription(about);
        return;
    }
    if (!mark)
        mark = new StaleMark(button);
    mark->setToolTip(why);
    mark->show();
    button->setToolTip(why);
    button->setAccessibleDescription(why + u' ' + about);
}

QString StepWindow::aboutStep(const QString &button)
{
    QStringList results, boxes;
    for (const QString &label : procedure_->results().value(button))
        results << controls_.widget(label.toLatin1().constData())->accessibleName();
    // What its last run read, once it has run whole; before that, the dry run's.
    QStringList read = boxesRead_.value(button);
    // Walks all runs, so the last successful one in the list wins; a failed run leaves the boxes
    // found before it in place.
    for (const StepRun &run : procedure_->runs())
        if (run.button == button && !run.failed) {
            read.clear();
            for (const auto &box : run.boxes)
                read << box.first;
        }
    for (const Control &c : controls_.table()) // in the form's order, as a reader meets them
        if (c.kind == Kind::Input && read.contains(QLatin1StringView(c.name)))
            boxes << controls_.widget(c.name)->accessibleName();
    return stepAbout(results, boxes);
}

// Reads a step's results out as one announcement. Blank results are skipped, and with none left
// nothing is announced.
void StepWindow::presentResults(const QString &button)
{
    QStringList spoken;
    for (const QString &name : procedure_->results().value(button)) {
        QLabel *label = controls_.label(name.toLatin1().constData());
        if (!label->text().trimmed().isEmpty())
            spoken << spokenResult(label->accessibleName(), label->text());
    }
    if (!spoken.isEmpty())
        announce(this, QStringLiteral("Шаг %1: %2").arg(procedure_->stepNumber(button), spoken.join(QStringLiteral("; "))));
}

void StepWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) { // a new theme: the colours follow it
        shownFreshness_.clear();
        showFreshness();
    }
}

// Looks for an input box first, then for a label; a name that is neither gives an empty string.
QString StepWindow::text(const char *name)
{
    if (QLineEdit *box = controls_.edit(name))
        return box->text();
    if (QLabel *label = controls_.label(name))
        return label->text();
    return {};
}

// Parses a box's number or throws CalcError. For invalid text the box is noted in unreadBox_
// before the throw, so that runStep() can name it and take the user there; other kinds of error
// pass through without a box.
Ext StepWindow::read(const char *edit)
{
    QLineEdit *box = controls_.edit(edit);
    // Without the property this is an empty string, and an empty box then goes to parseNumber()
    // like any other text.
    const QString part = box->property(kLeftEmptyByPart).toString();
    if (box->text().isEmpty() && !part.isEmpty()) {
        unreadBox_ = box;
        QString field = fieldInWords(box);
        field[0] = field[0].toUpper();
        throw CalcError(CalcError::Kind::InvalidText,
                        QStringLiteral("%1 пусто: в данных транзистора %2 этой величины нет, введите её сами").arg(field, part));
    }
    try {
        return parseNumber(box->text(), decimalSeparator());
    } catch (const CalcError &e) {
        if (e.kind() == CalcError::Kind::InvalidText)
            unreadBox_ = box;
        throw;
    }
}

bool StepWindow::runStep(const std::function<void()> &step)
{
    // Cleared first, so that a box noted by an earlier read() is not blamed for this step's
    // failure. The lambda below looks at the member only when called, by which time read() may
    // have set it.
    unreadBox_ = nullptr;
    const bool done = runGuarded(this, step, [this] { return unreadBox_ ? fieldInWords(unreadBox_) : QString(); });
    if (QLineEdit *box = unreadBox_) {
        unreadBox_ = nullptr;
        scroll_->ensureWidgetVisible(box);
        box->setFocus(Qt::OtherFocusReason);
        // With the whole entry selected, typing replaces it.
        box->selectAll();
    }
    return done;
}

void StepWindow::setResult(const char *label, const QString &text)
{
    QLabel *l = controls_.label(label);
    // Taken before the text changes, as resultShown() is given the old text along with the label.
    const QString before = l->text();
    {
        const QuietText quiet(l);
        l->setText(text);
        l->resize(l->sizeHint().width(), l->height());
    }
    // An empty result is left out of the Tab order but can still be clicked.
    l->setFocusPolicy(text.trimmed().isEmpty() ? Qt::ClickFocus : Qt::StrongFocus);
    resultShown(l, before);
    // right() is x + width - 1: a label at 300 that is 120 wide ends at 419, so a form 400 wide
    // grows to 420. The form is never narrowed here.
    if (l->geometry().right() >= content_->width()) // let a long result scroll into view
        content_->setFixedWidth(l->geometry().right() + 1);
}

// Formats with the same decimalSeparator() that read() parses with, as do the two functions below.
void StepWindow::put(const char *label, Ext value, const char *suffix)
{
    setResult(label, shownNumber(value, suffix, decimalSeparator()));
}

void StepWindow::putRange(const char *label, Ext lo, Ext hi, const char *suffix)
{
    setResult(label, shownRange(lo, hi, suffix, decimalSeparator()));
}

void StepWindow::putRounded(const char *label, Ext value)
{
    setResult(label, shownRounded(value, decimalSeparator()));
}

} // namespace korvant
