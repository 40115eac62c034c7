// Helpers for the GUI tests, which run on Qt's offscreen platform.
#pragma once

#include "app/windows.h"
#include "scenario/errorbox.h"
#include "scenario/script.h"
#include "tests/patience.h"
#include "ui/stepwindow.h"

#include "core/report.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace korvant::test {

// Object names of the widgets that the Tab key visits, one per press,
// starting with the focus on `first`.
inline QStringList tabChain(QWidget *window, QWidget *first, int presses)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, kPatience))
        return {QStringLiteral("<window not active>")};
    first->setFocus(Qt::TabFocusReason);
    QStringList names{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return names;
}

// Lets what the event loop holds now run, and what that posts in turn: posted
// events (a layout's request, a deferred delete) and timers already due. A zero
// timer started now fires after those; false if it never does.
inline bool runPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QObject marker;
    bool ran = false;
    QTimer::singleShot(0, &marker, [&ran] { ran = true; });
    if (!QTest::qWaitFor([&ran] { return ran; }, kPatience))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// Top-level windows, leaving out pop-ups such as the windows' menus.
inline int windowCount()
{
    int n = 0;
    for (const QWidget *w : QApplication::topLevelWidgets())
        n += w->windowType() != Qt::Popup;
    return n;
}

// Data rows: each button of the main window and the window it shows.
inline void mainButtonRows()
{
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("form");
        QTest::newRow("astable") << "Button1" << "Form2";
        QTest::newRow("controlled bias") << "Button2" << "Form4";
        QTest::newRow("monostable") << "Button3" << "Form5";
        QTest::newRow("emitter follower") << "Button4" << "Form6";
}

// Clicks a button and answers an error box it opens with OK; returns the
// box's text, or an empty string when none opened.
inline QString clickAnswering(QPushButton *button)
{
    const auto box = scenario::clickAnswering(button);
    return box ? box->text : QString();
}

// Runs an action and answers every message box it opens with OK, one after
// another; returns their texts in turn.
inline QStringList answeringEvery(const std::function<void()> &action)
{
    QStringList texts;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start();
    action();
    return texts;
}

// Runs an action and answers a message box it opens with `answer`; returns
// the box's text, or an empty string when none opened.
inline QString answering(QMessageBox::StandardButton answer, const std::function<void()> &action)
{
    QString text;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->button(answer)->click();
        }
    });
    watcher.start();
    action();
    return text;
}

// Runs an action and picks `path` in the file dialog it opens; an empty
// `path` cancels the dialog.
inline void choosingFile(const QString &path, const std::function<void()> &action)
{
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
            }
        }
    });
    watcher.start();
    action();
}

// Runs the show, set and click lines of an acceptance script (error boxes
// answered with OK); returns the last calculator shown.
inline StepWindow *runScript(const Windows &windows, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    StepWindow *current = nullptr;
    for (const QString &text : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const auto words = scenario::splitLine(text).words;
        if (words.size() == 2 && words[0].text == u"show")
            current = qobject_cast<StepWindow *>(windows.find(words[1].text));
        else if (words.size() == 3 && words[0].text == u"set" && current)
            current->controls().edit(words[1].text.toLatin1().constData())->setText(words[2].text);
        else if (words.size() == 2 && words[0].text == u"click" && current)
            clickAnswering(current->controls().button(words[1].text.toLatin1().constData()));
    }
    return current;
}

// The acceptance script of a calculator's worked example.
inline QString workedExample(const QString &calculator)
{
    return QStringLiteral(KORVANT_TESTS "/scenarios/%1/worked_example.ks").arg(calculator);
}

// Texts from files, boxes and other programs that try to be markup: each must
// be shown as the characters it is.
inline QStringList hostileTexts()
{
    return {QStringLiteral("<img src=\"/dev/zero\">"), QStringLiteral("<b><font size=7 color=red>ОШИБКА</font></b>"),
            QStringLiteral("&lt;1&gt;"), QStringLiteral("<a href=\"file:///etc/passwd\">1</a>"),
            QStringLiteral("<img src=\"/dev/zero\">").repeated(3000)};
}

// What keeps a user from the buttons of `window` as it stands on screen,
// one line each: a button outside the window or cut by what holds it where
// no scroll area can bring it whole into view, one without its text or
// squeezed below the size its text needs, a dialog's button box that scrolls.
// Scroll areas are left scrolled to the last button checked.
inline QStringList unreachableButtons(QWidget *window)
{
    QStringList problems;
    const auto cut = [window](QWidget *w) { // the part of `w` the window shows
        QRect seen = w->rect();
        for (QWidget *p = w; p != window && !seen.isEmpty(); p = p->parentWidget())
            seen = seen.translated(p->pos()) & p->parentWidget()->rect();
        return seen.size() != w->size();
    };
    const auto scrollAreas = [window](QWidget *w) { // innermost first
        QList<QScrollArea *> areas;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                areas << area;
        return areas;
    };
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!(qobject_cast<QPushButton *>(b) || qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) ||
            b->window() != window || !b->isVisibleTo(window))
            continue;
        const QString name = b->objectName().isEmpty() ? b->text() : b->objectName();
        if (b->text().trimmed().isEmpty())
            problems << QStringLiteral("%1: no text").arg(name);
        const QSize need = b->minimumSizeHint();
        if (b->width() < need.width() || b->height() < need.height())
            problems << QStringLiteral("%1: %2x%3, needs %4x%5")
                            .arg(name).arg(b->width()).arg(b->height()).arg(need.width()).arg(need.height());
        for (QScrollArea *area : scrollAreas(b))
            area->ensureWidgetVisible(b, 0, 0);
        if (cut(b))
            problems << QStringLiteral("%1: not whole in sight").arg(name);
    }
    for (QDialogButtonBox *box : window->findChildren<QDialogButtonBox *>())
        if (box->window() == window && box->isVisibleTo(window) && (!scrollAreas(box).isEmpty() || cut(box)))
            problems << QStringLiteral("button box: not always in sight");
    return problems;
}

// A paint device that draws nothing and keeps the height of the smallest text
// drawn on it, in its pixels (96 an inch), as each lands after every transform.
class TextSizes : public QPaintDevice {
public:
    double smallest = std::numeric_limits<double>::infinity();
    int texts = 0;
    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextSizes *device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            const QFont f = item.font();
            const double pixels = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96 / 72;
            const double scale = std::sqrt(std::abs(painter()->combinedTransform().determinant()));
            device_->smallest = std::min(device_->smallest, pixels * scale);
            ++device_->texts;
        }
        Type type() const override { return User; }

    private:
        TextSizes *device_;
    };
    mutable Engine engine_{this};
};

// The smallest text of a picture for the report (a QPicture's data) as the
// page shows it at 100 %, in points: the picture scaled into the page's box
// as the report scales it. Infinity when it draws no text.
inline double smallestTextOnPage(const QByteArray &data)
{
    QPicture picture;
    picture.setData(data.constData(), uint(data.size()));
    const QRect box = picture.boundingRect();
    if (box.isEmpty())
        return 0;
    const double scale =
        std::min({1.0, report::kPictureWidth / box.width(), report::kPictureHeight / box.height()});
    TextSizes device;
    QPainter painter(&device);
    painter.scale(scale, scale);
    painter.drawPicture(-box.topLeft(), picture);
    painter.end();
    return device.smallest * 72 / 96;
}

} // namespace korvant::test
