#include "stepwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvant {

QChar decimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

void showErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Korvant"), errorBoxText(message), QMessageBox::Ok, parent);
    box.exec();
}

void runGuarded(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const CalcError &e) {
        showErrorBox(parent, e.message());
    } catch (const std::exception &e) {
        showErrorBox(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showErrorBox(parent, QStringLiteral("Unexpected error"));
    }
}

StepWindow::StepWindow(const QString &caption, QSize outerSize, std::span<const Control> table, QWidget *parent)
    : QWidget(parent)
{
    setupFrame(this, caption, outerSize);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setObjectName(QStringLiteral("scrollArea"));
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("content"));
    controls_ = Controls(content_, table);
    fitToFonts(controls_);
    content_->setFixedSize(controls_.extent());
    scroll_->setWidget(content_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
}

Ext StepWindow::read(const char *edit) const
{
    return parseNumber(controls_.edit(edit)->text(), decimalSeparator());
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
    setResult(label, formatNumber(value.value(), decimalSeparator()) + QString::fromUtf8(suffix));
}

void StepWindow::putRange(const char *label, Ext lo, Ext hi, const char *suffix)
{
    setResult(label, formatRange(lo.value(), hi.value(), QString::fromUtf8(suffix), decimalSeparator()));
}

void StepWindow::putRounded(const char *label, Ext value)
{
    setResult(label, formatNumber(static_cast<long double>(roundToInt(value)), decimalSeparator()));
}

} // namespace korvant
