#include "ui/stepwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QLayout>

namespace korvant {

StepWindow::StepWindow(const QString &caption, QSize outerSize, std::span<const Control> table, QWidget *parent)
    : QWidget(parent), caption_(caption)
{
    setupFrame(this, caption, outerSize);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    fileMenu_ = menuBar_->addMenu(QStringLiteral("Файл"));
    fileMenu_->setObjectName(QStringLiteral("fileMenu"));
    QAction *close = fileMenu_->addAction(QStringLiteral("Закрыть"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("actionClose"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("content"));
    controls_ = Controls(content_, table);
    fitToFonts(controls_);
    content_->setFixedSize(controls_.extent());
    scroll_ = scrollInside(this, content_);
    layout()->setMenuBar(menuBar_);
    // The window grows by the menu bar, so the scrolled form keeps its size.
    resize(width(), height() + menuBar_->sizeHint().height());
}

void StepWindow::setProcedure(Procedure &procedure)
{
    procedure_ = &procedure;
    procedure.setIO(this);
    for (const Procedure::Step &step : procedure.steps())
        connect(controls_.button(step.button), &QPushButton::clicked, this, [this, run = step.run] { runStep(run); });
}

Ext StepWindow::read(const char *edit)
{
    QLineEdit *box = controls_.edit(edit);
    try {
        return parseNumber(box->text(), decimalSeparator());
    } catch (const CalcError &e) {
        if (e.kind() == CalcError::Kind::InvalidText)
            unreadBox_ = box;
        throw;
    }
}

void StepWindow::runStep(const std::function<void()> &step)
{
    unreadBox_ = nullptr;
    runGuarded(this, step);
    if (QLineEdit *box = unreadBox_) {
        unreadBox_ = nullptr;
        scroll_->ensureWidgetVisible(box);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
}

void StepWindow::setResult(const char *label, const QString &text)
{
    QLabel *l = controls_.label(label);
    l->setText(text);
    l->resize(l->sizeHint().width(), l->height());
    if (l->geometry().right() >= content_->width()) // let a long result scroll into view
        content_->setFixedWidth(l->geometry().right() + 1);
}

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
