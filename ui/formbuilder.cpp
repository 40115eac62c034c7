#include "ui/formbuilder.h"

#include "core/accessible.h"
#include "ui/accessible.h"
#include "ui/fonts.h"
#include "ui/jpeg.h"
#include "ui/messagebox.h"
#include "ui/picker.h"

#include <QColor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

namespace korvant {

namespace {

// Breaks a caption into lines that fit `width`, for word-wrapped buttons.
QString wrapped(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ')) {
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    lines << line;
    return lines.join(u'\n');
}

// On a high-DPI screen the drawing rendered at twice the size (NAME@2x.jpg),
// shown at the same logical size; else, or if that one is missing or damaged,
// the drawing itself. A damaged drawing gives an empty pixmap.
QPixmap picturePixmap(const QString &path, qreal screenRatio)
{
    const QImage image = loadPicture(path, screenRatio);
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    return pixmap;
}

// A push button that Return and Enter press as well as Space, as desktop users
// expect of the focused button.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat()) // holding the key down presses once
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// An input box. It takes a text of any length: number entry judges it. The
// keypad's decimal key types the user's decimal separator, whatever the
// keyboard layout makes of it, as spreadsheet programs do. When the user is
// not typing in it, it shows the beginning of its text: a number cut at its
// start would read as another number.
class InputBox : public QLineEdit {
public:
    explicit InputBox(QWidget *parent) : QLineEdit(parent)
    {
        setMaxLength(kInputMaxLength);
        // A text the user types comes with textEdited first; one the program puts in, without.
        connect(this, &QLineEdit::textEdited, this, [this] { typed_ = true; });
        connect(this, &QLineEdit::textChanged, this, [this] {
            if (!std::exchange(typed_, false))
                setCursorPosition(0);
        });
    }

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason) // a menu over it: still being edited
            setCursorPosition(0);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool decimalKey = (event->modifiers() & Qt::KeypadModifier)
                                && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
        if (decimalKey) {
            QKeyEvent separator(event->type(), event->key(), event->modifiers(), QString(decimalSeparator()),
                                event->isAutoRepeat(), ushort(event->count()));
            QLineEdit::keyPressEvent(&separator);
            event->setAccepted(separator.isAccepted());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    bool typed_ = false;
};

// A result label. Painting it lays out its text anew, which Qt's text control
// would report to screen readers as the text deleted and inserted again.
class ResultLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QuietText quiet(this);
        QLabel::paintEvent(event);
    }
};

// The support link: Return, Enter, Space and a click open it, as a browser's
// links do; the focus shows around it.
class LinkLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat())
                emit linkActivated(text());
            return;
        }
        QLabel::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            emit linkActivated(text());
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (!hasFocus())
            return;
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(backgroundRole());
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
};

QWidget *create(QWidget *parent, std::span<const Control> table, const Control &c)
{
    const QString text = QString::fromUtf8(c.text);
    QWidget *w = nullptr;
    switch (c.kind) {
    case Kind::Heading:
    case Kind::Caption:
    case Kind::Result:
    case Kind::Spacer:
    case Kind::Text:
    case Kind::Link: {
        auto *label = c.kind == Kind::Link     ? new LinkLabel(text, parent)
                      : c.kind == Kind::Result ? new ResultLabel(text, parent)
                                               : new QLabel(text, parent);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
        label->setFont(c.kind == Kind::Heading   ? referenceSans(15, true)
                       : c.kind == Kind::Caption ? referenceSans(15)
                       : c.kind == Kind::Result  ? tahoma(15, true)
                       : c.kind == Kind::Spacer  ? tahoma(13)
                                                 : tahoma(15));
        if (c.kind == Kind::Result) {
            // Results can be selected and copied (Ctrl+C). Tab reaches them
            // once they show something (see StepWindow::setResult).
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            label->setFocusPolicy(Qt::ClickFocus);
            markResult(label);
        }
        if (c.kind == Kind::Link) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, Qt::blue);
            label->setPalette(p);
            label->setCursor(Qt::PointingHandCursor);
            label->setFocusPolicy(Qt::StrongFocus);
            markLink(label);
        }
        if (c.kind == Kind::Spacer || (c.kind != Kind::Result && c.kind != Kind::Link && text.isEmpty()))
            hideFromReaders(label); // nothing to read in it
        w = label;
        break;
    }
    case Kind::Input: {
        auto *edit = new InputBox(parent);
        edit->setFont(tahoma(15));
        w = edit;
        break;
    }
    case Kind::Button:
    case Kind::BigButton: {
        auto *button = new PushButton(parent);
        button->setAutoDefault(false);
        if (c.kind == Kind::BigButton) {
            button->setFont(referenceSans(15));
            button->setText(wrapped(text, button->font(), c.w - 12));
            button->setAccessibleName(text);
        } else {
            button->setFont(tahoma(15));
            button->setText(text);
        }
        w = button;
        break;
    }
    case Kind::Picture: {
        auto *picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setPixmap(picturePixmap(text, picture->devicePixelRatioF()));
        picture->setAccessibleName(pictureName(table, c));
        w = picture;
        break;
    }
    }
    w->setObjectName(QString::fromLatin1(c.name));
    w->setGeometry(c.x, c.y, c.w, c.h);
    if (auto *label = qobject_cast<QLabel *>(w); label && c.kind != Kind::Picture && !label->text().isEmpty())
        label->resize(label->sizeHint().width(), c.h);
    return w;
}

} // namespace

Controls::Controls(QWidget *parent, std::span<const Control> table) : table_(table)
{
    installAccessibility();
    std::map<int, QWidget *> tabOrder;
    for (const Control &c : table_) {
        QWidget *w = create(parent, table_, c);
        byName_.insert(QByteArray(c.name), w);
        if (c.kind == Kind::Input || c.kind == Kind::Result)
            w->setAccessibleName(accessibleName(table_, c));
        if (c.tab >= 0)
            tabOrder.emplace(c.tab, w);
        else if (c.kind == Kind::Input || c.kind == Kind::Button || c.kind == Kind::BigButton)
            w->setFocusPolicy(Qt::NoFocus);
    }
    QWidget *previous = nullptr;
    for (const auto &[place, w] : tabOrder) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Captions lie under the boxes set in their blanks: keep the boxes on top,
    // whatever the table's order, so that clicks reach them.
    for (const Control &c : table_)
        if (c.kind == Kind::Input || c.kind == Kind::Button || c.kind == Kind::BigButton)
            byName_.value(QByteArray(c.name))->raise();
    // That puts the boxes after all the sentences among the form's children:
    // a screen reader reads them in the sentences' order instead.
    QList<QWidget *> order;
    for (const Control *c : readingOrder(table_))
        order.append(byName_.value(QByteArray(c->name)));
    setReadingOrder(parent, order);
}

QWidget *Controls::widget(const char *name) const
{
    QWidget *w = byName_.value(QByteArray(name));
    if (!w)
        throw std::logic_error(std::string("no control named ") + name);
    return w;
}

QLabel *Controls::label(const char *name) const { return qobject_cast<QLabel *>(widget(name)); }
QLineEdit *Controls::edit(const char *name) const { return qobject_cast<QLineEdit *>(widget(name)); }
QPushButton *Controls::button(const char *name) const { return qobject_cast<QPushButton *>(widget(name)); }

QSize Controls::extent() const
{
    QSize size(0, 0);
    for (QWidget *w : byName_)
        size = size.expandedTo(QSize(w->geometry().right() + 1, w->geometry().bottom() + 1));
    return size;
}

Span fieldRun(const QLabel *caption, const Control &design, const QRect &box)
{
    const QString text = caption->text();
    const QFontMetrics fm(caption->font());
    const int x = caption->x() + caption->contentsRect().left();
    // The box's place in the sentence, scaled from the design font to the real one.
    const int boxMiddle = x + (box.center().x() - design.x) * fm.horizontalAdvance(text) / std::max(design.w, 1);
    Span best;
    for (const BlankRun &blanks : blankRuns(text)) {
        const Span run{x + fm.horizontalAdvance(text.left(blanks.begin)), x + fm.horizontalAdvance(text.left(blanks.end))};
        const auto distance = [boxMiddle](const Span &s) { return std::abs((s.left + s.right) / 2 - boxMiddle); };
        if (best.empty() || distance(run) < distance(best))
            best = run;
    }
    return best;
}

int inkEnd(const QLabel *caption)
{
    QString text = caption->text();
    while (text.endsWith(u' '))
        text.chop(1);
    return caption->x() + caption->contentsRect().left() + QFontMetrics(caption->font()).horizontalAdvance(text);
}

namespace {

// The width at which an input box shows six digits ("100000"), or a number
// such as "4,7e3", whole, with the cursor after them, even while the value
// picker's arrow shows at its right edge.
int roomyWidth(const QLineEdit *box)
{
    constexpr int kLineEditMargin = 2; // QLineEdit's own blank on either side of its text
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const int contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width();
    const QFontMetrics fm(box->font());
    int text = fm.horizontalAdvance(QStringLiteral("4") + decimalSeparator() + QStringLiteral("7e3"));
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        text = std::max(text, 6 * fm.horizontalAdvance(QChar(digit)));
    const QMargins margins = box->textMargins();
    return box->width() - contents + margins.left() + margins.right() + 2 * kLineEditMargin + text
           + box->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, box) + picker::arrowWidth(box);
}

} // namespace

void fitToFonts(const Controls &controls)
{
    const auto table = controls.table();
    for (const Control &c : table) {
        if (c.kind != Kind::Input && c.kind != Kind::Result)
            continue;
        const Control *cap = captionOf(table, c);
        if (!cap)
            continue;
        const QLabel *caption = controls.label(cap->name);
        QWidget *w = controls.widget(c.name);
        const QRect design(c.x, c.y, c.w, c.h);
        const Span run = c.kind == Kind::Input ? fieldRun(caption, *cap, design) : Span{};
        // A box grows until what the user types shows whole: into its blanks,
        // as far as they reach, or to the right of the sentence it ends.
        const int roomy = c.kind == Kind::Input ? std::max(c.w, roomyWidth(controls.edit(c.name))) : c.w;
        if (!run.empty()) {
            const int width = std::min(roomy, std::max(c.w, run.right - run.left));
            w->resize(width, c.h);
            if (width != c.w || c.x < run.left || c.x + c.w > run.right)
                w->move((run.left + run.right - width) / 2, c.y);
        } else {
            if (c.kind == Kind::Input)
                w->resize(roomy, c.h);
            // Keep at least one blank's width after the caption's last letter.
            const int start = inkEnd(caption) + QFontMetrics(caption->font()).horizontalAdvance(u' ');
            if (c.x < start)
                w->move(start, c.y);
        }
    }
}

void setupFrame(QWidget *window, const QString &caption, QSize outerSize)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(caption);
    window->setFont(tahoma(10));
    window->resize(outerSize - kFrame);
}

QScrollArea *scrollInside(QWidget *window, QWidget *content)
{
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    // The window itself paints the ground under its content, in its own colour.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll);
    return scroll;
}

} // namespace korvant
