// The file side of a calculator window: the "Файл" menu's commands (design
// files, the report as PDF, on paper and on the clipboard), the file the window
// was last saved to or opened from, and the title that shows it. Works from the
// window's control table and stored values, the same for every calculator.
#pragma once

#include "core/designfile.h"
#include "core/report.h"
#include "ui/reportprint.h"
#include "ui/stepwindow.h"

#include <QObject>

#include <functional>

#include <memory>

class QPrinter;

namespace korvant {

// What a design file of this window must hold, and the window's state as one.
designfile::Schema schemaOf(StepWindow &window);
designfile::Design designOf(StepWindow &window);
// Puts a design checked against schemaOf(window) into the window.
void applyDesign(StepWindow &window, const designfile::Design &design);
// The report of the window's current state.
report::Report reportOf(StepWindow &window, QDate date = QDate::currentDate());
// What the rest of the shell adds to every report (the parts list, the last simulation).
void setReportAddition(std::function<void(StepWindow &, report::Report &)> addition);

class Document : public QObject {
    Q_OBJECT
public:
    // Adds the file commands to the window's "Файл" menu, before "Закрыть".
    // `calculators` are the windows a design file may belong to.
    Document(StepWindow *window, QList<StepWindow *> calculators);
    ~Document() override;
    static Document *of(const QWidget *window);

    StepWindow *window() const { return window_; }
    const QString &filePath() const { return path_; }
    // The window differs from its file (or, before any file, from its state at start).
    bool isModified() const;

    // The commands with the file already chosen; each reports a failure in the
    // error box and returns false.
    bool saveAs(const QString &path);
    // Opens the file in its calculator's window (this one or another) and shows
    // that window; returns it, or null when the file was refused (the windows
    // unchanged) or the user chose to keep unsaved changes. `askFirst`: ask
    // before replacing unsaved changes of the window that takes the file.
    StepWindow *open(const QString &path, bool askFirst = true);
    // The same without a box: what opening the file came to.
    struct Opening {
        StepWindow *window = nullptr; // that took the file
        QString refusal;              // why it was refused (no final stop)
        QStringList notices;          // what the user should know about what was taken
    };
    Opening load(const QString &path, bool askFirst);
    bool exportPdf(const QString &path);
    void copyReport();

    // Asks `question` when the window has unsaved changes: "Сохранить" saves
    // them (with the file dialog when there is no file yet), "Не сохранять"
    // drops them. False when the user cancels or the save does not happen.
    bool settle(const QString &question, QWidget *parent);

    // The menu's commands, with their dialogs.
    void openChosen();
    bool save();
    bool saveChosen();
    void exportChosen();
    void printReport();
    void previewReport(); // the pages as they print, with a button that prints them

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markSaved(const QString &path);
    void updateTitle();
    QString suggestedPath(const char *suffix) const;
    QPrinter *printer();

    StepWindow *window_;
    QList<StepWindow *> calculators_;
    QString path_;
    designfile::Design saved_;
    std::unique_ptr<QPrinter> printer_; // keeps the user's print settings
    bool titlePending_ = false;
};

// Asks for a design file to open in the standard dialog, starting in
// `folder`; empty when the user cancels.
QString chooseDesign(QWidget *parent, const QString &folder);

// Gives every calculator window of the program its document.
void attachDocuments(const QList<StepWindow *> &calculators);

// Before the program ends: asks about each calculator with unsaved changes.
// False when the user chose to stay (cancelled, or a save did not happen).
bool settleBeforeQuit(const QList<StepWindow *> &calculators);

// Opens design files given to the program, each in its calculator's window
// (the last one of a window wins); the others still open when some are
// refused, and one error box then names them all. Returns the number refused.
int openFiles(const QList<StepWindow *> &calculators, const QStringList &paths);

} // namespace korvant
