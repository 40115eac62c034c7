// The common ground of the calculator windows: a scrolled form built from a
// control table, the step helpers that read input boxes and fill result labels,
// and the guard that turns a failed step into the error box.
#pragma once

#include "core/procedure.h"
#include "ui/formbuilder.h"
#include "ui/messagebox.h"
#include "core/numbers.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QMenu;
class QMenuBar;
class QScrollArea;

namespace korvant {

// A box's property naming the chosen transistor whose data left it empty: a
// step that needs the box says so in words rather than refusing the empty text.
inline constexpr char kLeftEmptyByPart[] = "leftEmptyByPart";

class StepWindow : public QWidget, public StepIO {
    Q_OBJECT
public:
    StepWindow(const QString &caption, QSize outerSize, std::span<const Control> table, QWidget *parent = nullptr);

    const Controls &controls() const { return controls_; }
    QWidget *content() const { return content_; }
    QScrollArea *scrollArea() const { return scroll_; }

    // The menu bar above the form, and its "Файл" menu (ending in "Закрыть").
    QMenuBar *menuBar() const { return menuBar_; }
    QMenu *fileMenu() const { return fileMenu_; }

    // The caption the window was designed with (the title without a file name).
    const QString &caption() const { return caption_; }

    // The procedure whose steps the window's step buttons run.
    Procedure &procedure() const { return *procedure_; }
    // Every value the steps of this calculator store, in declaration order.
    QList<StoredRef> storedValues() const { return procedure_->storedValues(); }
    // One of them by name; null when there is none of that name.
    Stored *storedValue(QStringView name) const { return procedure_->storedValue(name); }

    // Shows a text in a result label, widening the label and the form to fit.
    void setResult(const char *label, const QString &text);

    // The "Проверка" menu: "Пересчитать" (Ctrl+R), and what other parts add.
    QMenu *checkMenu() const { return checkMenu_; }
    // Runs every out-of-date step in the procedure's order, each as its button
    // does; stops at the first error box. False when a step failed. With none
    // out of date it says so at the menu bar's right end ("notice").
    bool recalculate();
    // The out-of-date steps in words, one line each: "шаг 5: изменено «Примем Rк» после шага 5".
    QStringList outOfDateInWords();
    // Shows which results are out of date: muted results with the reason in
    // their tooltip, a mark on the step's button. Called after every change.
    void showFreshness();

protected:
    // Connects a button to a handler of the derived window, run under the guard.
    template <class W>
    void onClick(const char *button, void (W::*handler)())
    {
        W *self = static_cast<W *>(this);
        connect(controls_.button(button), &QPushButton::clicked, this,
                [this, self, handler] { runStep([self, handler] { (self->*handler)(); }); });
    }

    // Runs its steps from their buttons, with this window's boxes and labels.
    void setProcedure(Procedure &procedure);

    // Number entry from an input box. A box whose text is not a number gets
    // the focus, its text selected, once the error box is closed.
    Ext read(const char *edit) override;
    // Result display into a result label, with an optional unit suffix.
    void put(const char *label, Ext value, const char *suffix) override;
    // Range display into a result label.
    void putRange(const char *label, Ext lo, Ext hi, const char *suffix) override;
    // Rounded whole number into a result label.
    void putRounded(const char *label, Ext value) override;
    // The text of an input box or a result label.
    QString text(const char *name) override;

    void changeEvent(QEvent *event) override;

private:
    // Runs a step under the guard, then takes the user to the box it could not
    // read; false when the step failed.
    bool runStep(const std::function<void()> &step);
    void markButton(QPushButton *button, const QString &why);
    // What a step computes and which boxes it reads, for screen readers.
    QString aboutStep(const QString &button);
    // After a step: its results announced at once, in one notice.
    void presentResults(const QString &button);

    QPointer<QLineEdit> unreadBox_; // the box whose text the step could not read
    Procedure *procedure_ = nullptr;
    QHash<QString, QStringList> boxesRead_; // each step's boxes, from a run on made-up numbers

    QString caption_;
    QMenuBar *menuBar_ = nullptr;
    QMenu *fileMenu_ = nullptr;
    QMenu *checkMenu_ = nullptr;
    QLabel *notice_ = nullptr; // a short word at the menu bar's right end
    bool lastStepFailed_ = false;
    QHash<QString, QString> shownFreshness_; // by step: what its results show of it; empty when up to date
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    Controls controls_;
};

} // namespace korvant
