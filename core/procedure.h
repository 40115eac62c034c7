// A calculator's design procedure without a window: the values its steps store,
// and one function per step. A step reads the boxes the user typed into and
// shows its results through a StepIO, which the calculator window implements
// with its widgets and a test or a benchmark with plain texts.
#pragma once

#include "core/controls.h"
#include "core/designfile.h"
#include "core/freshness.h"
#include "core/numbers.h"
#include "core/working.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>

namespace korvant {

// What a step needs of the place it runs in.
class StepIO {
public:
    virtual ~StepIO() = default;
    // Number entry from an input box; throws CalcError when its text is not a number.
    virtual Ext read(const char *box) = 0;
    // Result display into a result label, with an optional unit suffix.
    virtual void put(const char *label, Ext value, const char *suffix) = 0;
    // Range display into a result label.
    virtual void putRange(const char *label, Ext lo, Ext hi, const char *suffix) = 0;
    // Rounded whole number into a result label.
    virtual void putRounded(const char *label, Ext value) = 0;
    // The text an input box or a result label holds now.
    virtual QString text(const char *name) = 0;
};

// One value a procedure's steps store, by its name in the code.
struct StoredRef {
    const char *name;
    Stored *value;
};

class Procedure {
public:
    Procedure() = default;
    Procedure(const Procedure &) = delete; // its steps and records point into it
    Procedure &operator=(const Procedure &) = delete;
    virtual ~Procedure() = default;

    // One step: the button that runs it, and the step.
    struct Step {
        const char *button;
        std::function<void()> run;
    };
    virtual QList<Step> steps() = 0;
    // Every value the steps store, in declaration order.
    virtual QList<StoredRef> storedValues() = 0;
    // One of them by name; null when there is none of that name.
    Stored *storedValue(QStringView name);

    // The window's description: its controls as laid out.
    virtual std::span<const Control> table() const = 0;

    // The formulas the steps compute, beside the steps, and how each stored
    // value they name is written (core/working.h).
    virtual std::span<const Formula> formulas() const = 0;
    virtual std::span<const Symbol> symbols() const = 0;

    // Where the steps read their boxes and show their results.
    void setIO(StepIO *io) { io_ = io; }
    // Runs the step of `button`; false when no step has that button. A fault
    // of the step is thrown (CalcError), leaving what it stored so far. The run
    // is recorded, faulty or not (see core/freshness.h).
    bool run(const char *button);

    // The step buttons in the procedure's order.
    const QStringList &buttons();
    // The result labels each step shows (see resultsOf).
    const QHash<QString, QStringList> &results();
    // The number a step's button shows ("5" for "Шаг 5").
    QString stepNumber(const QString &button) const;
    // The last run of each step that has run, in the procedure's order.
    const QList<StepRun> &runs() const { return runs_; }
    // Runs kept in a design file; other steps count as not run.
    void setRuns(QList<StepRun> runs) { runs_ = std::move(runs); }
    // For a design kept without its runs: the steps that show a result are taken
    // as run with what the window holds now (each run again unseen, its stored
    // values put back bit for bit), the others as not run.
    void assumeRunsUpToDate();
    // Each step's status against the boxes and stored values now, in order.
    QList<StepStatus> statuses();
    // The out-of-date steps' buttons, in order.
    QStringList outOfDate();
    // A cause of a step's being out of date, in words: "изменено «Примем Rк» после шага 5".
    QString describe(const QString &button, const Change &change);

protected:
    Ext read(const char *box) const
    {
        if (recorder_)
            recorder_->box(QString::fromLatin1(box), io_->text(box));
        return io_->read(box);
    }
    void put(const char *label, Ext value, const char *suffix = "") const { io_->put(label, value, suffix); }
    void putRange(const char *label, Ext lo, Ext hi, const char *suffix) const { io_->putRange(label, lo, hi, suffix); }
    void putRounded(const char *label, Ext value) const { io_->putRounded(label, value); }

private:
    // Runs one step with its run recorded; `io` stands in for the window's while it runs.
    void runRecorded(const Step &step, StepIO *io);

    // What the window's description gives, worked out on first use.
    struct Layout {
        QStringList buttons;
        QHash<QString, QString> choices;
        QHash<QString, QStringList> results;
        QHash<const Stored *, QString> names;
    };
    const Layout &layout();

    StepIO *io_ = nullptr;
    std::optional<Layout> layout_;
    QList<StepRun> runs_;
    RunRecorder *recorder_ = nullptr;
};

// The texts a step shows: a number with its unit suffix, a range, a rounded
// whole number, with the given decimal separator.
QString shownNumber(Ext value, const char *suffix, QChar separator);
QString shownRange(Ext lo, Ext hi, const char *suffix, QChar separator);
QString shownRounded(Ext value, QChar separator);

// Steps run on plain texts, without a window: boxes are set by name, results
// read by name, exactly as a window would show them.
class TextIO : public StepIO {
public:
    explicit TextIO(QChar separator = u',') : separator_(separator) {}
    void setBox(const QString &box, const QString &text) { boxes_[box] = text; }
    QString result(const QString &label) const { return results_.value(label); }
    const QHash<QString, QString> &results() const { return results_; }

    Ext read(const char *box) override;
    void put(const char *label, Ext value, const char *suffix) override;
    void putRange(const char *label, Ext lo, Ext hi, const char *suffix) override;
    void putRounded(const char *label, Ext value) override;
    QString text(const char *name) override;

private:
    QChar separator_;
    QHash<QString, QString> boxes_, results_;
};

// What a design file of a calculator holds: the boxes and results of its
// description and the values its procedure stores.
designfile::Schema schemaOf(const QString &window, std::span<const Control> table, Procedure &procedure);

} // namespace korvant
