// Helpers for the GUI tests, which run on Qt's offscreen platform.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace korvant::test {

// Object names of the widgets that the Tab key visits, one per press,
// starting with the focus on `first`.
inline QStringList tabChain(QWidget *window, QWidget *first, int presses)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("<window not active>")};
    first->setFocus(Qt::TabFocusReason);
    QStringList names{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return names;
}

// Clicks a button and answers an error box it opens with OK; returns the
// box's text, or an empty string when none opened.
inline QString clickAnswering(QPushButton *button)
{
    QString text;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start();
    button->click();
    return text;
}

} // namespace korvant::test
