#include "ui/accessible.h"

#include "core/accessible.h"

#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace korvant {

namespace {

constexpr char kResult[] = "korvantResult";
constexpr char kLink[] = "korvantLink";
constexpr char kUnread[] = "korvantUnread";
constexpr char kOrder[] = "korvantReadingOrder";
constexpr char kNotice[] = "korvantNotice";
constexpr char kQuiet[] = "korvantQuiet";

struct Piece {
    int start, end;
};

// The pieces of a text for a boundary, in order, covering it whole.
QList<Piece> pieces(const QString &text, QAccessible::TextBoundaryType boundary)
{
    const int length = int(text.size());
    QList<Piece> all;
    if (length == 0)
        return all;
    switch (boundary) {
    case QAccessible::CharBoundary:
        for (int i = 0; i < length;) {
            const int next = i + (text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate() ? 2 : 1);
            all.append({i, next});
            i = next;
        }
        break;
    case QAccessible::WordBoundary:
        for (int i = 0; i < length;) {
            const bool blank = text[i].isSpace();
            int next = i + 1;
            while (next < length && text[next].isSpace() == blank)
                ++next;
            all.append({i, next});
            i = next;
        }
        break;
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        all.append({0, length});
        break;
    }
    return all;
}

// Font and colours of a text as AT-SPI's text attributes ("name:value;").
QString fontAttributes(const QWidget *w)
{
    const QFont font = w->font();
    const QFontInfo info(font);
    QStringList attributes;
    // The bridge splits at ";" and ":" and needs a value after each name.
    if (const QString family = QString(info.family()).remove(u':').remove(u';'); !family.isEmpty())
        attributes << QStringLiteral("font-family:%1").arg(family);
    if (info.pointSizeF() > 0)
        attributes << QStringLiteral("font-size:%1pt").arg(info.pointSizeF());
    if (font.bold())
        attributes << QStringLiteral("font-weight:bold");
    attributes << QStringLiteral("font-style:%1").arg(font.italic() ? "italic" : "normal");
    const QColor text = w->palette().color(w->foregroundRole()), ground = w->palette().color(w->backgroundRole());
    attributes << QStringLiteral("color:rgb(%1,%2,%3)").arg(text.red()).arg(text.green()).arg(text.blue());
    attributes << QStringLiteral("background-color:rgb(%1,%2,%3)").arg(ground.red()).arg(ground.green()).arg(ground.blue());
    return attributes.join(u';') + u';';
}

// The text interface every accessible text of the program shares: whole runs
// of attributes, pieces that are found at once at any offset.
class PlainText : public QAccessibleTextInterface {
public:
    virtual QString whole() const = 0;
    virtual const QWidget *shownIn() const = 0;
    // Where the character at `offset` starts, in the widget's coordinates.
    virtual int characterLeft(int offset) const = 0;

    QString text(int startOffset, int endOffset) const override
    {
        const QString t = whole();
        const int from = std::clamp(startOffset, 0, int(t.size()));
        const int to = std::clamp(endOffset, from, int(t.size()));
        return t.mid(from, to - from);
    }
    int characterCount() const override { return int(whole().size()); }

    // The text is one run: one font, one colour, from its first character to its last.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return fontAttributes(shownIn());
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return textPiece(whole(), atCaret(offset), boundary, -1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return textPiece(whole(), atCaret(offset), boundary, 0, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return textPiece(whole(), atCaret(offset), boundary, 1, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const QWidget *w = shownIn();
        const QString t = whole();
        const int at = std::clamp(offset, 0, int(t.size()));
        const int left = characterLeft(at);
        const QFontMetrics fm(w->font());
        const int width = at < t.size() ? fm.horizontalAdvance(t.mid(at, 1)) : fm.averageCharWidth();
        const int top = (w->height() - fm.height()) / 2;
        return QRect(w->mapToGlobal(QPoint(left, top)), QSize(width, fm.height()));
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QWidget *w = shownIn();
        const QPoint local = w->mapFromGlobal(point);
        if (!w->rect().contains(local))
            return -1;
        const int count = characterCount();
        for (int i = 0; i < count; ++i)
            if (local.x() < characterLeft(i + 1))
                return i;
        return count;
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        Q_UNUSED(startIndex);
        Q_UNUSED(endIndex);
    }

private:
    // Offset -2 stands for the caret.
    int atCaret(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

// An input box: its sentence's words as its name, its text as its value and
// text, editable by a screen reader as by typing.
class BoxAccessible : public QAccessibleWidget, public PlainText, public QAccessibleEditableTextInterface {
public:
    explicit BoxAccessible(QLineEdit *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit *box() const { return static_cast<QLineEdit *>(object()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty() || !box()->parentWidget())
            return own;
        // A box of a dialog: the label it is the buddy of, else what it shows while empty.
        for (const QLabel *label : box()->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == box())
                return QString(label->text()).remove(u'&');
        return box()->placeholderText();
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            replaceText(0, characterCount(), text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box()->isReadOnly();
        s.readOnly = box()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString whole() const override { return box()->text(); }
    const QWidget *shownIn() const override { return box(); }
    int characterLeft(int offset) const override
    {
        // From the caret, where the box has scrolled its text to.
        const QString t = box()->text();
        const QFontMetrics fm(box()->font());
        const int caret = box()->cursorPosition();
        const int caretX = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        return caretX + fm.horizontalAdvance(t.left(offset)) - fm.horizontalAdvance(t.left(caret));
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && box()->hasSelectedText()) {
            *startOffset = box()->selectionStart();
            *endOffset = *startOffset + box()->selectionLength();
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int count = characterCount();
        const int from = std::clamp(startOffset, 0, count), to = std::clamp(endOffset, 0, count);
        box()->setSelection(from, to - from);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(std::clamp(position, 0, characterCount())); }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    // As if typed over a selection: the box's length limit, undo and the
    // signals of an edit all hold.
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (box()->isReadOnly())
            return;
        const int count = characterCount();
        const int from = std::clamp(std::min(startOffset, endOffset), 0, count);
        const int to = std::clamp(std::max(startOffset, endOffset), 0, count);
        box()->setSelection(from, to - from);
        if (!text.isEmpty())
            box()->insert(text);
        else if (to > from)
            box()->del();
    }
};

// A result label: "caption: result" as its name, the result as its value and
// text; out of date, the reason as its description (the tooltip).
class ResultAccessible : public QAccessibleWidget, public PlainText {
public:
    explicit ResultAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QLabel *label() const { return static_cast<QLabel *>(object()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return label()->property(kQuiet).toBool() ? nullptr : static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return spokenResult(label()->accessibleName(), label()->text());
        if (t == QAccessible::Value)
            return label()->text().trimmed();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.selectableText = true;
        return s;
    }

    QString whole() const override { return label()->text(); }
    const QWidget *shownIn() const override { return label(); }
    int characterLeft(int offset) const override
    {
        return label()->contentsRect().left() + label()->margin()
               + QFontMetrics(label()->font()).horizontalAdvance(label()->text().left(offset));
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && label()->hasSelectedText()) {
            *startOffset = label()->selectionStart();
            *endOffset = *startOffset + int(label()->selectedText().size());
        }
    }
    int selectionCount() const override { return label()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            label()->setSelection(0, 0);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const int count = characterCount();
        const int from = std::clamp(startOffset, 0, count), to = std::clamp(endOffset, 0, count);
        label()->setSelection(std::min(from, to), std::abs(to - from));
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int position) override { Q_UNUSED(position); }
};

// The support link: a link a screen reader can press.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QLabel *label() const { return static_cast<QLabel *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            emit label()->linkActivated(label()->text());
        else
            QAccessibleWidget::doAction(action);
    }
};

// A form of controls laid out over each other: its children in reading order,
// without those that hold nothing to read.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget *form) : QAccessibleWidget(form, QAccessible::Client) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(children().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> children() const
    {
        QList<QWidget *> all;
        for (QObject *o : widget()->property(kOrder).value<QObjectList>())
            if (auto *w = qobject_cast<QWidget *>(o); w && w->parentWidget() == widget() && !w->property(kUnread).toBool())
                all.append(w);
        for (QObject *o : widget()->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && !all.contains(w)
                && !w->property(kUnread).toBool())
                all.append(w);
        return all;
    }
};

// The window's notice: a notification whose name is the last thing announced.
class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QWidget *notice) : QAccessibleWidget(notice, QAccessible::Notification) {}
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == u"QLineEdit") {
        auto *box = static_cast<QLineEdit *>(object);
        if (box->echoMode() == QLineEdit::Normal)
            return new BoxAccessible(box);
    } else if (className == u"QLabel") {
        if (object->property(kResult).toBool())
            return new ResultAccessible(static_cast<QLabel *>(object));
        if (object->property(kLink).toBool())
            return new LinkAccessible(static_cast<QLabel *>(object));
    } else if (className == u"QWidget") {
        // The program's windows are plain widgets: a reader should meet a window.
        if (static_cast<QWidget *>(object)->isWindow())
            return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
        if (object->property(kOrder).isValid())
            return new FormAccessible(static_cast<QWidget *>(object));
        if (object->property(kNotice).toBool())
            return new NoticeAccessible(static_cast<QWidget *>(object));
    }
    return nullptr;
}

} // namespace

QString textPiece(const QString &text, int offset, QAccessible::TextBoundaryType boundary, int direction, int *start,
                  int *end)
{
    const int length = int(text.size());
    const int at = std::clamp(offset, 0, length);
    const QList<Piece> all = pieces(text, boundary);
    // The piece the offset lies in; all.size() past the last character.
    qsizetype k = 0;
    while (k < all.size() && all[k].end <= at)
        ++k;
    const bool wholeLine = boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary;
    if (k == all.size() && wholeLine && !all.isEmpty())
        k = all.size() - 1; // the caret after the last character stands in the line
    const qsizetype wanted = k + direction;
    if (wanted < 0 || wanted >= all.size()) {
        *start = *end = wanted < 0 ? 0 : length;
        return {};
    }
    *start = all[wanted].start;
    *end = all[wanted].end;
    return text.mid(*start, *end - *start);
}

void installAccessibility()
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
}

void markResult(QLabel *label) { label->setProperty(kResult, true); }
void markLink(QLabel *label) { label->setProperty(kLink, true); }
void hideFromReaders(QWidget *widget) { widget->setProperty(kUnread, true); }
void setReadable(QWidget *widget, bool readable) { widget->setProperty(kUnread, !readable); }

void readAfter(QWidget *widget, QWidget *before)
{
    QWidget *form = widget->parentWidget();
    QObjectList order = form->property(kOrder).value<QObjectList>();
    order.removeAll(widget);
    const qsizetype at = order.indexOf(before);
    order.insert(at < 0 ? order.size() : at + 1, widget);
    form->setProperty(kOrder, QVariant::fromValue(order));
}

void setReadingOrder(QWidget *form, const QList<QWidget *> &order)
{
    QObjectList objects;
    for (QWidget *w : order)
        objects.append(w);
    form->setProperty(kOrder, QVariant::fromValue(objects));
}

QuietText::QuietText(QLabel *label) : label_(label) { label->setProperty(kQuiet, true); }
QuietText::~QuietText() { label_->setProperty(kQuiet, false); }

void resultShown(QLabel *label, const QString &before)
{
    if (label->text() == before)
        return;
    QAccessibleEvent named(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleTextUpdateEvent changed(label, 0, before, label->text());
    QAccessible::updateAccessibility(&changed);
}

void announce(QWidget *window, const QString &text)
{
    if (!window->isVisible() || text.isEmpty())
        return;
    auto *notice = window->findChild<QWidget *>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new QWidget(window);
        notice->setObjectName(QStringLiteral("notice"));
        notice->setProperty(kNotice, true);
        notice->setFocusPolicy(Qt::NoFocus);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setGeometry(0, 0, 1, 1);
        notice->lower(); // under the window's content: it draws nothing
    }
    // Shown anew, a notification is spoken with its name.
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
}

QString fieldInWords(const QWidget *box)
{
    return QStringLiteral("поле «%1»").arg(box->accessibleName());
}

} // namespace korvant
