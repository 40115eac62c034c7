#include "ui/placement.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace korvant {

QRect openingFrame(QSize clientSize, const QRect &available)
{
    QRect outer(QPoint(0, 0), (clientSize + kFrame).boundedTo(available.size()));
    outer.moveCenter(available.center());
    return outer;
}

void showWindow(QWidget *window)
{
    if (!window->isVisible() && !window->property("korvantShown").toBool()) {
        window->setProperty("korvantShown", true);
        // A window opens on the screen the user works on: that of the window
        // that asked for it, else the one Qt gives it.
        const QWidget *active = QApplication::activeWindow();
        if (const QScreen *screen = active ? active->screen() : window->screen()) {
            const QRect outer = openingFrame(window->size(), screen->availableGeometry());
            window->resize(outer.size() - kFrame);
            window->move(outer.topLeft());
        }
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void fitDialog(QWidget *dialog)
{
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (const QScreen *screen = owner ? owner->screen() : dialog->screen())
        dialog->resize((dialog->size() + kFrame).boundedTo(screen->availableGeometry().size()) - kFrame);
}

} // namespace korvant
