/*
 * Links each calculator window to its design file and its report. Everything rests on one
 * snapshot, the Design that designOf reads from the live widgets: it is written to disk on saving,
 * compared with the stored copy to tell whether the window has changed, and put back by
 * applyDesign on opening. A Document belongs to one window but knows all the calculators, because
 * a file opened from one window may belong to another; load finds that target and works through
 * the target's own Document. PDF export, printing, preview and copying each build a fresh report
 * with reportOf, so they show the window as it stands and leave its saved state alone. Every
 * change of content or file ends in updateTitle or markSaved, which keep the caption in step.
 */
#include "app/document.h"

#include "app/recent.h"
#include "app/transistorchoice.h"
#include "core/files.h"
#include "core/keptresults.h"
#include "core/transistorchoice.h"
#include "core/working.h"
#include "ui/messagebox.h"
#include "app/partsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPicture>
#include <QPushButton>
#include <QTimer>

namespace korvant {

namespace {

QString quoted(const QString &path) { return u'«' + QDir::toNativeSeparators(path) + u'»'; }

const QString kDesignFilter = QStringLiteral("Проекты Korvant (*.korvant)");
const QString kPdfFilter = QStringLiteral("Документы PDF (*.pdf)");

// The path of the circuit picture of the window's description.
QString pictureOf(std::span<const Control> table)
{
    // The first Picture row wins, and its text field holds a resource path, not a caption. A table
    // without a picture gives an empty string.
    for (const Control &c : table)
        if (c.kind == Kind::Picture)
            return QString::fromUtf8(c.text);
    return {};
}

// Asks a file name in the standard dialog; empty when the user cancels.
QString chooseFile(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title, const QString &start,
                   const QString &filter, const char *suffix)
{
    QFileDialog dialog(parent, title, start, filter + QStringLiteral(";;Все файлы (*)"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Added by Qt when the typed name has no suffix, so "amp" is saved as "amp" with this suffix.
    dialog.setDefaultSuffix(QString::fromLatin1(suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// The control table and the procedure give the names. The length limits exist only in the live
// edit boxes, so they are filled in afterwards, which is why a built window is needed and not just
// its table.
designfile::Schema schemaOf(StepWindow &window)
{
    designfile::Schema schema = schemaOf(window.objectName(), window.controls().table(), window.procedure());
    for (designfile::Box &box : schema.inputs) // as long as the window's boxes take
        box.maxLength = window.controls().edit(box.name.toLatin1().constData())->maxLength();
    return schema;
}

// Serves both as what is saved and as what isModified compares. A value left out here is neither
// written to the file nor noticed as a change, so new window state has to be added here and in
// applyDesign together.
designfile::Design designOf(StepWindow &window)
{
    // The initialisers are positional: they must follow the order of Design's fields. The lists
    // and optionals start empty and are filled below.
    designfile::Design design{window.objectName(), {}, {}, {}, decimalSeparator(), std::nullopt, {}, std::nullopt,
                              std::nullopt, std::nullopt, false};
    for (const Control &c : window.controls().table()) {
        if (c.kind == Kind::Input)
            design.inputs.append({QString::fromLatin1(c.name), window.controls().edit(c.name)->text()});
        else if (c.kind == Kind::Result)
            design.results.append({QString::fromLatin1(c.name), window.controls().label(c.name)->text()});
    }
    for (const StoredRef &s : window.storedValues())
        design.stored.append({QString::fromLatin1(s.name), s.value->value()});
    design.runs = window.procedure().runs();
    design.transistor = chosenTransistor(&window);
    design.baseDiode = partsettings::baseDiode(&window);
    design.parts = partsettings::choicesOf(&window);
    design.simulation = kept::simulationOf(&window);
    design.spread = kept::spreadOf(&window);
    return design;
}

// The names in the design must be ones this window has: the boxes and stored values found by name
// are used without a null check, so the design has to be checked against schemaOf(window) first.
void applyDesign(StepWindow &window, const designfile::Design &design)
{
    partsettings::applyChoices(&window, design.parts);
    // Each setText that changes a box emits textChanged, which runs the Document's updateTitle.
    // Until markSaved is called after this function, the title is therefore compared with the old
    // saved state.
    for (const auto &[name, text] : design.inputs)
        window.controls().edit(name.toLatin1().constData())->setText(text);
    restoreTransistor(&window, design.transistor); // after the boxes: they are the part's as saved
    partsettings::setBaseDiode(&window, design.baseDiode);
    for (const auto &[name, text] : design.results)
        window.setResult(name.toLatin1().constData(), text);
    for (const auto &[name, value] : design.stored)
        window.storedValue(name)->restore(value);
    // The file's results, or none: what the window held belongs to another design.
    kept::setSimulation(&window, design.simulation);
    kept::setSpread(&window, design.spread);
    if (design.runs)
        window.procedure().setRuns(*design.runs);
    else // kept before runs were: what it shows is taken as up to date
        window.procedure().assumeRunsUpToDate();
    // Comes last, since the freshness marks depend on the runs set just above.
    window.showFreshness();
}

namespace {

// A static inside a function is built on first use, so it does not depend on the order in which
// source files are initialised. The reference lets setReportAddition assign to the same object
// that reportOf calls.
std::function<void(StepWindow &, report::Report &)> &reportAddition()
{
    static std::function<void(StepWindow &, report::Report &)> addition;
    return addition;
}

} // namespace

// Reads the widgets anew at each call. The passes below run in order over one Report: the basic
// sections, the working of each step, the transistor line, the file name and last the registered
// addition.
report::Report reportOf(StepWindow &window, QDate date)
{
    const Controls &controls = window.controls();
    // Gives the text shown now, not the table's design text: typed input, button captions and
    // results written by steps. A row with none of these widgets gives an empty string.
    const auto textOf = [&controls](const Control &c) -> QString {
        if (c.kind == Kind::Input)
            return controls.edit(c.name)->text();
        if (c.kind == Kind::Button)
            return controls.button(c.name)->text();
        if (const QLabel *label = controls.label(c.name))
            return label->text();
        return {};
    };
    report::Report report =
        report::build(controls.table(), textOf, partsettings::drawingOf(&window, pictureOf(controls.table())), date);
    report.notice = report::outOfDateNotice(window.outOfDateInWords());
    // Each step's working after its results, the section found by its button's text.
    Procedure &procedure = window.procedure();
    for (const QString &button : procedure.buttons()) {
        // simplified() trims the caption and turns line breaks and runs of blanks into single
        // spaces. A section takes the working only if its heading equals this text exactly; a step
        // with no matching section adds nothing.
        const QString heading = controls.button(button.toLatin1().constData())->text().simplified();
        for (report::Section &section : report.sections)
            if (section.heading == heading)
                for (const working::Line &line : working::ofStep(procedure, button, decimalSeparator()))
                    section.working << working::linear(line);
    }
    // Which transistors, and which form of the circuit: after the block of their data.
    if (choice::boxesFor(window.objectName()) && !report.sections.isEmpty()) {
        const report::Line line{{transistorsInWords(&window), false}};
        // Ends both loops after the first match, so the line goes in once and the list is not
        // walked further after the insertion.
        bool placed = false;
        for (report::Section &section : report.sections)
            for (qsizetype i = 0; i < section.lines.size() && !placed; ++i)
                if (!section.lines[i].isEmpty() && section.lines[i].first().text.startsWith(QStringLiteral("Параметры выбранных")))
                    section.lines.insert(i + 1, line), placed = true;
        // No line opens with the expected words, so the text goes to the end of the first section,
        // which exists because the outer condition checked for it.
        if (!placed)
            report.sections.first().lines.append(line);
    }
    if (const Document *document = Document::of(&window); document && !document->filePath().isEmpty())
        report.file = QFileInfo(document->filePath()).fileName();
    // Runs after all other parts are in place, so the addition sees the finished report and may
    // change any of it.
    if (reportAddition())
        reportAddition()(window, report);
    return report;
}

// There is one slot: a second call replaces the first addition, and an empty function switches it
// off.
void setReportAddition(std::function<void(StepWindow &, report::Report &)> addition)
{
    reportAddition() = std::move(addition);
}

// The window is the QObject parent, so it deletes the Document with itself. The snapshot taken
// here is the baseline for isModified until a file is saved or opened, so values already in the
// window at this point do not count as changes.
Document::Document(StepWindow *window, QList<StepWindow *> calculators)
    : QObject(window), window_(window), calculators_(std::move(calculators)), saved_(designOf(*window))
{
    // Document::of finds the object by this name, so the two strings must stay the same.
    setObjectName(QStringLiteral("document"));
    QMenu *menu = window->fileMenu();
    QAction *close = menu->findChild<QAction *>(QStringLiteral("actionClose"));
    // Each action is inserted directly before the close command, so the menu shows them in the
    // order of the calls below: open, save, save as, separator, export and so on.
    const auto add = [&](const char *name, const QString &text, const QKeySequence &keys, auto slot) {
        auto *action = new QAction(text, menu);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        menu->insertAction(close, action);
    };
    add("actionOpen", QStringLiteral("&Открыть…"), QKeySequence(Qt::CTRL | Qt::Key_O), &Document::openChosen);
    add("actionSave", QStringLiteral("&Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S), &Document::save);
    add("actionSaveAs", QStringLiteral("Сохранить &как…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        &Document::saveChosen);
    menu->insertSeparator(close);
    add("actionExportPdf", QStringLiteral("&Экспорт отчёта в PDF…"), QKeySequence(), &Document::exportChosen);
    add("actionPrint", QStringLiteral("&Печать…"), QKeySequence(Qt::CTRL | Qt::Key_P), &Document::printReport);
    add("actionPrintPreview", QStringLiteral("Пре&дварительный просмотр…"), QKeySequence(), &Document::previewReport);
    add("actionCopyReport", QStringLiteral("Копировать о&тчёт"), QKeySequence(), &Document::copyReport);
    menu->insertSeparator(close);

    window->installEventFilter(this);
    // Typing and steps change the window: the title's mark follows.
    for (const Control &c : window->controls().table()) {
        // Qt calls slots in the order they were connected. The title takes in a step's new results
        // at once only if the step's own click handler was connected before this one.
        if (c.kind == Kind::Input)
            connect(window->controls().edit(c.name), &QLineEdit::textChanged, this, &Document::updateTitle);
        else if (c.kind == Kind::Button)
            connect(window->controls().button(c.name), &QPushButton::clicked, this, &Document::updateTitle);
    }
}

// Defaulted here and not in the header, where QPrinter is only declared: destroying the unique_ptr
// needs the complete type.
Document::~Document() = default;

bool Document::eventFilter(QObject *watched, QEvent *event)
{
    // A simulation or an analysis reports to the window through its properties:
    // the title's mark follows them too, once for the lot.
    if (watched == window_ && event->type() == QEvent::DynamicPropertyChange && !titlePending_) {
        titlePending_ = true;
        // A zero timer fires once control is back in the event loop. If a simulation sets five
        // properties in a row, the first one starts the timer, the flag holds back the other four,
        // and the whole snapshot is compared once. With this as context, the call is dropped if
        // the Document is destroyed first.
        QTimer::singleShot(0, this, [this] {
            titlePending_ = false;
            updateTitle();
        });
    }
    // The event is only observed; the window still handles it as usual.
    return false;
}

// Searches direct children only, so a Document deeper in the object tree is not mistaken for this
// window's own. Gives null for a null window or one with no Document.
Document *Document::of(const QWidget *window)
{
    return window ? window->findChild<Document *>(QStringLiteral("document"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Compares whole snapshots instead of keeping a flag. Changing a box from "10" to "12" and back to
// "10" leaves the window unmodified again.
bool Document::isModified() const
{
    return !(designOf(*window_) == saved_);
}

// Call it only when the window already holds what the file holds, because the baseline is taken
// from the widgets at this moment. An empty path means there is no file, while the content still
// counts as unchanged.
void Document::markSaved(const QString &path)
{
    path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    saved_ = designOf(*window_);
    if (path_.isEmpty()) { // no file to save to: the designed caption
        // updateTitle returns at once for an empty path, so the mark and title left from an
        // earlier file have to be reset here.
        window_->setWindowModified(false);
        window_->setWindowTitle(window_->caption());
    }
    updateTitle();
}

void Document::updateTitle()
{
    if (path_.isEmpty())
        return; // the designed caption until a file is involved
    // "[*]" in a file's name is text, not the place of the changes mark: Qt reads "[*][*]" as "[*]".
    const QString name = QFileInfo(path_).fileName().replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // The title goes first because Qt shows the modified state in place of the "[*]" in it.
    window_->setWindowTitle(name + QStringLiteral("[*] — ") + window_->caption());
    window_->setWindowModified(isModified());
}

// The path and the baseline move on only after a successful write. On failure the window keeps its
// former file and still counts as modified, so a later close or quit asks again.
bool Document::saveAs(const QString &path)
{
    const QString error = designfile::writeFile(path, designOf(*window_));
    if (!error.isEmpty()) {
        showErrorBox(window_, QStringLiteral("Не удалось сохранить файл %1: %2").arg(quoted(path), error));
        return false;
    }
    markSaved(path);
    recent::remember(path);
    return true;
}

// Puts load's outcome into boxes. A null window with an empty refusal means the user cancelled the
// question about unsaved changes, which needs no message. Notices are added only once a window has
// taken the file, so their parent is never null.
StepWindow *Document::open(const QString &path, bool askFirst)
{
    const Opening opening = load(path, askFirst);
    if (!opening.refusal.isEmpty()) {
        // Files from the command line come through a window not shown yet: the box
        // then belongs to the window in front.
        QWidget *parent = window_->isVisible() ? window_ : QApplication::activeWindow();
        showErrorBox(parent, QStringLiteral("Не удалось открыть файл %1: %2").arg(quoted(path), opening.refusal));
    }
    for (const QString &notice : opening.notices)
        showNoticeBox(opening.window, notice);
    return opening.window;
}

// Everything that can turn the file down, including the user's answer, comes before applyDesign,
// so a refused file leaves the windows' contents as they were. After that point the file counts as
// opened, and problems become notices.
Document::Opening Document::load(const QString &path, bool askFirst)
{
    // The file may belong to any calculator, so the schemas of all of them are offered to the
    // reader.
    QList<designfile::Schema> schemas;
    for (StepWindow *w : calculators_)
        schemas.append(schemaOf(*w));
    const designfile::Read read = designfile::readFile(path, schemas);
    if (!read.design)
        return {nullptr, read.error, {}};
    designfile::Design design = *read.design;
    // A picture the report could not draw is dropped like any result that cannot be read.
    QStringList dropped = read.dropped;
    // Empty data passes, since a result may come without a picture. Data that is present but
    // leaves the QPicture null is rejected, and the caller then drops the whole result, not just
    // its picture.
    const auto drawable = [](const QByteArray &data) {
        QPicture picture;
        if (!data.isEmpty())
            picture.setData(data.constData(), uint(data.size()));
        return data.isEmpty() || !picture.isNull();
    };
    if (design.simulation && !drawable(design.simulation->diagram)) {
        design.simulation.reset();
        dropped << QStringLiteral("результаты моделирования (временные диаграммы повреждены)");
    }
    if (design.spread && !drawable(design.spread->picture)) {
        design.spread.reset();
        dropped << QStringLiteral("результаты анализа разброса (рисунок повреждён)");
    }
    // Numbers typed under another decimal separator are moved to this one.
    const QChar from = design.decimal;
    // Must come before applyDesign, so that the boxes receive numbers in the local form: "4,7"
    // becomes "4.7" where the point is in use. The count decides whether the user is told.
    const int converted = designfile::convertSeparator(design, decimalSeparator(), isNumber);
    StepWindow *target = nullptr;
    for (StepWindow *w : calculators_)
        if (w->objectName() == design.window)
            target = w;
    Document *document = of(target);
    // The question concerns the window that will be overwritten, which need not be this one, so
    // the target's Document asks and saves to its own file. This window is only the parent of the
    // box.
    if (askFirst
        && !document->settle(QStringLiteral("В окне «%1» есть несохранённые изменения. Сохранить их перед тем, как "
                                            "открыть файл %2?")
                                 .arg(target->caption().trimmed(), quoted(path)),
                             window_))
        return {};
    applyDesign(*target, design);
    Opening opening{target, {}, {}};
    // The two encodings agree when the path can be turned back into the name on disk. Otherwise
    // the path is left empty: the save command then asks for a new name, and the file is not added
    // to the recent ones. In both cases markSaved follows applyDesign, so the fresh content is the
    // baseline.
    if (nativeName(path) == QFile::encodeName(path)) {
        document->markSaved(path);
        recent::remember(path);
    } else {
        // Read by its name on disk; a save under the name Qt shows would write another file.
        document->markSaved({});
        opening.notices << QStringLiteral("Имя файла %1 не в кодировке UTF-8: проект открыт, но записать изменения "
                                          "в этот файл программа не может — сохраните их под другим именем "
                                          "(«Сохранить как…»)")
                               .arg(quoted(path));
    }
    showWindow(target);
    // Whether the transistor was accepted is learned by reading the choice back: a name in the
    // file with none chosen in the window means restoreTransistor did not find it.
    if (!design.transistor.isEmpty() && chosenTransistor(target).isEmpty())
        opening.notices << QStringLiteral("В файле %1 выбран транзистор %2, которого нет в каталоге этой программы: "
                                          "его данные в полях оставлены как свои")
                               .arg(quoted(path), quotedFromFile(design.transistor));
    if (!dropped.isEmpty())
        opening.notices << QStringLiteral("В файле %1 не удалось прочитать %2. Проект открыт без них; повторите "
                                          "моделирование или анализ разброса.")
                               .arg(quoted(path), dropped.join(QStringLiteral("; ")));
    if (converted > 0)
        opening.notices << QStringLiteral("Файл %1 записан с десятичным разделителем «%2», а здесь принят «%3»: "
                                          "в числах полей ввода и результатов «%2» заменён на «%3»")
                               .arg(quoted(path), from, decimalSeparator());
    return opening;
}

// True means the caller may replace or close the content. Discarding changes nothing here: the
// window stays modified until the caller acts.
bool Document::settle(const QString &question, QWidget *parent)
{
    if (!isModified())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvant"), boxText(question),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Own captions keep the buttons in Russian whatever translations Qt has loaded.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Сохранить"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
    box.setDefaultButton(QMessageBox::Save);
    box.setTextFormat(Qt::PlainText); // the question names a file
    const int answer = box.exec();
    // Choosing to save is not enough: save() is false when the write fails or its file dialog is
    // cancelled, and both then count as staying. Closing the box with Esc gives Cancel.
    return answer == QMessageBox::Discard || (answer == QMessageBox::Save && save());
}

// A report is not the design: neither the window's file nor its modified mark changes.
bool Document::exportPdf(const QString &path)
{
    const QString error = report::writePdf(reportOf(*window_), path);
    if (!error.isEmpty()) {
        showErrorBox(window_, QStringLiteral("Не удалось сохранить отчёт %1: %2").arg(quoted(path), error));
        return false;
    }
    return true;
}

void Document::copyReport()
{
    QGuiApplication::clipboard()->setText(report::toPlainText(reportOf(*window_)));
}

QString Document::suggestedPath(const char *suffix) const
{
    // completeBaseName drops only the last suffix: "amp.v2.korvant" suggests "amp.v2.pdf". With no
    // file yet, the trimmed window caption serves as the name.
    const QString base = path_.isEmpty() ? window_->caption().trimmed() : QFileInfo(path_).completeBaseName();
    return QDir(exportFolder(path_)).filePath(base + u'.' + QString::fromLatin1(suffix));
}

QString chooseDesign(QWidget *parent, const QString &folder)
{
    return chooseFile(parent, QFileDialog::AcceptOpen, QStringLiteral("Открыть проект"), folder, kDesignFilter,
                      designfile::kSuffix);
}

void Document::openChosen()
{
    // The chosen file may open in another calculator's window. open() then asks about that
    // window's unsaved changes, by its default argument.
    const QString path = chooseDesign(window_, exportFolder(path_));
    if (!path.isEmpty())
        open(path);
}

bool Document::save()
{
    // Without a file this becomes "save as", so a cancelled dialog makes save() false too.
    return path_.isEmpty() ? saveChosen() : saveAs(path_);
}

bool Document::saveChosen()
{
    const QString path = chooseFile(window_, QFileDialog::AcceptSave, QStringLiteral("Сохранить проект"),
                                    suggestedPath(designfile::kSuffix), kDesignFilter, designfile::kSuffix);
    return !path.isEmpty() && saveAs(path);
}

void Document::exportChosen()
{
    const QString path = chooseFile(window_, QFileDialog::AcceptSave, QStringLiteral("Экспорт отчёта в PDF"),
                                    suggestedPath("pdf"), kPdfFilter, "pdf");
    if (!path.isEmpty())
        exportPdf(path);
}

// Made on first use, then shared by printing and preview. A4 is set only at creation, so a paper
// size picked in a dialog is still there the next time.
QPrinter *Document::printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setDocName(window_->caption().trimmed());
    }
    return printer_.get();
}

void Document::printReport()
{
    // The dialog writes the user's choices into the shared printer. Calling printer() here also
    // guarantees that printer_ is set when it is used directly below.
    QPrintDialog dialog(printer(), window_);
    dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    report::print(reportOf(*window_), printer_.get());
    if (printer_->printerState() == QPrinter::Error)
        showErrorBox(window_, QStringLiteral("Не удалось напечатать отчёт"));
}

void Document::previewReport()
{
    // The same paint code as the print: the dialog's own print button prints what it shows.
    QPrintPreviewDialog dialog(printer(), window_);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр отчёта"));
    // Built once and captured by reference, so it must live until exec() returns. Qt asks for a
    // repaint on each change of page setup and again for printing; all of them draw this same
    // report.
    const report::Report shown = reportOf(*window_);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&shown](QPrinter *printer) { report::print(shown, printer); });
    dialog.exec();
}

void attachDocuments(const QList<StepWindow *> &calculators)
{
    // The window owns the new object through its parent link. Call this once for each window,
    // because every Document adds its own set of menu commands.
    for (StepWindow *w : calculators)
        new Document(w, calculators);
}

int openFiles(const QList<StepWindow *> &calculators, const QStringList &paths)
{
    // Any Document will do: load searches the shared list of calculators and does not care which
    // window it starts from.
    Document *any = Document::of(calculators.value(0));
    QList<std::pair<QString, QString>> refused; // the path and why
    QList<std::pair<StepWindow *, QStringList>> notices; // of the last file of each window
    for (const QString &path : paths) {
        // With askFirst false nobody can cancel, so a null window here always means a refusal with
        // its reason.
        Document::Opening opening = any->load(path, false);
        if (!opening.window) {
            refused.append({path, opening.refusal});
            continue;
        }
        // Two files for the same window: the second replaces the first on screen, so notices about
        // the first no longer apply. Removing and appending also keeps the list in order of
        // loading.
        notices.removeIf([&](const auto &n) { return n.first == opening.window; });
        if (!opening.notices.isEmpty())
            notices.append({opening.window, opening.notices});
    }
    // However many files one command line refuses, one box names them.
    QWidget *front = QApplication::activeWindow();
    if (refused.size() == 1) {
        showErrorBox(front, QStringLiteral("Не удалось открыть файл %1: %2").arg(quoted(refused[0].first), refused[0].second));
    } else if (refused.size() > 1) {
        // Keeps the box to a readable height: with 12 files refused, ten are listed and the last
        // line says that 2 more remain.
        constexpr qsizetype kNamed = 10;
        QString text = QStringLiteral("Не удалось открыть файлы (%1):").arg(refused.size());
        for (const auto &[path, why] : refused.mid(0, kNamed))
            text += QStringLiteral("\n%1: %2").arg(quotedFromFile(QDir::toNativeSeparators(path)), why);
        if (refused.size() > kNamed)
            text += QStringLiteral("\n… и ещё %1").arg(refused.size() - kNamed);
        showErrorBox(front, text);
    }
    QStringList said;
    for (const auto &[window, texts] : notices)
        said += texts;
    // All notices share one box, whose parent is the window whose notices were added last.
    if (!said.isEmpty())
        showNoticeBox(notices.last().first, said.join(QStringLiteral("\n\n")));
    return int(refused.size());
}

// Asks window by window and stops at the first cancel. Saves already made stay made, while windows
// whose changes were declined remain modified and are asked about again at the next attempt to
// quit.
bool settleBeforeQuit(const QList<StepWindow *> &calculators)
{
    for (StepWindow *w : calculators) {
        Document *document = w ? Document::of(w) : nullptr;
        if (!document || !document->isModified())
            continue;
        StepWindow *window = document->window();
        // Brings the window forward first, so the user sees the data the question is about.
        showWindow(window);
        const QString question =
            document->filePath().isEmpty()
                ? QStringLiteral("В окне «%1» есть несохранённые данные. Сохранить их перед выходом?")
                      .arg(window->caption().trimmed())
                : QStringLiteral("В окне «%1» есть несохранённые изменения файла %2. Сохранить их перед выходом?")
                      .arg(window->caption().trimmed(), quoted(document->filePath()));
        if (!document->settle(question, window))
            return false;
    }
    return true;
}

} // namespace korvant
