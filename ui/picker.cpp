#include "ui/picker.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace korvant::picker {

namespace {

class Picker : public QObject {
public:
    Picker(QLineEdit *box, std::function<QList<Choice>()> choices, const QString &empty)
        : QObject(box), box_(box), choices_(std::move(choices)), empty_(empty)
    {
        setObjectName(QStringLiteral("picker"));
        button_ = new QToolButton(box);
        button_->setObjectName(QStringLiteral("pickerButton"));
        button_->setArrowType(Qt::DownArrow);
        button_->setAutoRaise(true);
        button_->setFocusPolicy(Qt::NoFocus); // the keyboard has Alt+Down and F4
        button_->setCursor(Qt::ArrowCursor);
        button_->setToolTip(QStringLiteral("Стандартные значения (Alt+↓, F4)"));
        button_->setAccessibleName(QStringLiteral("Стандартные значения"));
        button_->hide();
        connect(button_, &QToolButton::clicked, this, &Picker::popup);
        box->installEventFilter(this);
    }

    void popup()
    {
        QMenu menu(box_);
        menu.setObjectName(QStringLiteral("pickerMenu"));
        const QList<Choice> choices = choices_();
        if (choices.isEmpty())
            menu.addAction(empty_)->setEnabled(false);
        for (const Choice &c : choices) {
            QAction *a = menu.addAction(c.label);
            a->setData(c.text);
        }
        QAction *picked = menu.exec(box_->mapToGlobal(QPoint(0, box_->height())));
        if (!picked || picked->data().isNull())
            return;
        box_->setFocus(Qt::PopupFocusReason);
        box_->selectAll();
        box_->insert(picked->data().toString()); // as typed: undo and the edit's signals
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            place();
            button_->show();
            box_->setTextMargins(0, 0, button_->width(), 0);
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
                button_->hide();
                box_->setTextMargins(0, 0, 0, 0);
            }
            break;
        case QEvent::Resize:
            place();
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier)) {
                popup();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void place()
    {
        const int w = arrowWidth(box_) - 1;
        button_->setGeometry(box_->width() - w - 1, 1, w, box_->height() - 2);
    }

    QLineEdit *box_;
    std::function<QList<Choice>()> choices_;
    QString empty_;
    QToolButton *button_;
};

} // namespace

int arrowWidth(const QLineEdit *box)
{
    return std::max(10, box->height() / 2) + 1;
}

void attach(QLineEdit *box, std::function<QList<Choice>()> choices, const QString &empty)
{
    new Picker(box, std::move(choices), empty);
}

bool open(QLineEdit *box)
{
    auto *p = dynamic_cast<Picker *>(box->findChild<QObject *>(QStringLiteral("picker"), Qt::FindDirectChildrenOnly));
    if (!p)
        return false;
    p->popup();
    return true;
}

} // namespace korvant::picker
