// The file side of the calculator windows: the "Файл" menu, opening and saving
// design files, the title, files from the command line, and the report as PDF,
// on paper and on the clipboard.
#include "tests/gui/testutil.h"

#include "app/document.h"
#include "app/partslist.h"
#include "app/simmenu.h"
#include "app/unit1.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"
#include "fuzz/design_schemas.h"
#include "scenario/script.h"
#include "core/keptresults.h"
#include "ui/reportprint.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWindow>
#include <QHeaderView>
#include <QTableWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <bit>
#include <csignal>
#include <sys/resource.h>

using namespace korvant;

namespace {

StepWindow *calculator(const Windows &w, const QString &name) { return static_cast<StepWindow *>(w.find(name)); }

using test::runScript;
using test::workedExample;

using test::answering;
QString answeringOk(const std::function<void()> &action) { return answering(QMessageBox::Ok, action); }

// Two designs are the same, stored values bit for bit.
bool same(const designfile::Design &a, const designfile::Design &b) { return a == b; }

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(test::kPatience) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF's pages as pdftotext sees them: each page's lines (words on one
// baseline, left to right) with where they end, below the page's top in
// points; the page number in the bottom margin left out.
struct PdfLine {
    QString text;
    double bottom = 0;
};
struct PdfPage {
    double height = 0;
    QList<PdfLine> lines;
};
QList<PdfPage> pdfPages(const QString &pdf)
{
    QList<PdfPage> pages;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(R"re(<page width="[\d.]+" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    struct Word {
        double bottom, left;
        QString text;
    };
    QList<Word> words; // of the page being read
    const auto flush = [&] {
        if (pages.isEmpty())
            return;
        // Words whose bottoms lie within 2 pt are on one line (a bold word's may differ a little).
        std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) { return a.bottom < b.bottom; });
        for (qsizetype from = 0; from < words.size();) {
            qsizetype to = from + 1;
            while (to < words.size() && words[to].bottom - words[from].bottom < 2)
                ++to;
            QList<Word> line = words.mid(from, to - from);
            std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.left < b.left; });
            QStringList texts;
            for (const Word &w : line)
                texts << w.text;
            pages.last().lines << PdfLine{texts.join(u' '), words[to - 1].bottom};
            from = to;
        }
        words.clear();
    };
    for (const QRegularExpressionMatch &m : tag.globalMatch(html)) {
        if (!m.captured(1).isEmpty()) {
            flush();
            pages << PdfPage{m.captured(1).toDouble(), {}};
            continue;
        }
        const double bottom = m.captured(4).toDouble();
        if (pages.isEmpty() || bottom > pages.last().height - 2 / 2.54 * 72 + 6) // the page number
            continue;
        QString word = m.captured(5);
        word.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words << Word{bottom, m.captured(2).toDouble(), word};
    }
    flush();
    return pages;
}

// How a report's text falls on its pages: no page but the last ends above
// its middle, no page ends with a heading, every line of the text is whole on
// one page, and each short section (up to six printed lines, a printed line
// taken as 70 characters) is on one page with its heading. Returns what breaks
// that, empty for nothing.
QString checkPages(const QString &pdf, const report::Report &r)
{
    const QList<PdfPage> pages = pdfPages(pdf);
    if (pages.size() < 2)
        return QStringLiteral("%1 pages").arg(pages.size());
    QStringList pageTexts, headings{QStringLiteral("Моделирование"), QStringLiteral("Перечень элементов")};
    for (const report::Section &s : r.sections)
        headings << s.heading;
    for (const report::Report::Figure &f : r.figures)
        headings << f.heading;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const PdfPage &page = pages[i];
        if (page.lines.isEmpty())
            return QStringLiteral("page %1 is empty").arg(i + 1);
        if (i + 1 < pages.size() && page.lines.last().bottom < page.height / 2)
            return QStringLiteral("page %1 ends at %2 of %3 pt").arg(i + 1).arg(page.lines.last().bottom).arg(page.height);
        if (i + 1 < pages.size() && headings.contains(page.lines.last().text))
            return QStringLiteral("page %1 ends with the heading «%2»").arg(i + 1).arg(page.lines.last().text);
        QStringList texts;
        for (const PdfLine &line : page.lines)
            texts << line.text;
        pageTexts << texts.join(u' ').simplified();
    }
    const auto pageOf = [&](const QString &line) {
        for (qsizetype i = 0; i < pageTexts.size(); ++i)
            if (pageTexts[i].contains(line.simplified()))
                return int(i);
        return -1;
    };
    for (const report::Section &s : r.sections) {
        const int first = pageOf(s.heading + u' ' + s.lines.value(0).value(0).text);
        QStringList texts;
        qsizetype printed = 0;
        for (const report::Line &line : s.lines) {
            texts << QString();
            for (const report::Run &run : line)
                texts.last() += run.text;
            printed += (texts.last().size() + 69) / 70;
        }
        for (const QString &text : texts) {
            const int at = pageOf(text);
            if (at < 0)
                return QStringLiteral("«%1» is not whole on a page").arg(text);
            if (printed <= 6 && at != first)
                return QStringLiteral("«%1» is split over pages %2 and %3").arg(s.heading).arg(first + 1).arg(at + 1);
        }
    }
    // A row of a short table (up to six rows) is whole on one page: its first
    // cell on the page of every other cell's last word.
    for (const report::Report::Figure &f : r.figures)
        for (const report::Table &t : f.tables)
            for (const QStringList &row : t.rows.size() <= 6 ? t.rows : QList<QStringList>{}) {
                const int first = pageOf(row.value(0));
                for (const QString &cell : row.mid(1))
                    if (const int at = pageOf(cell.section(u' ', -1)); at != first)
                        return QStringLiteral("the row «%1» of «%2» is split over pages %3 and %4")
                            .arg(row.value(0), t.caption).arg(first + 1).arg(at + 1);
            }
    return {};
}

void calculatorRows()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("calculator");
    QTest::newRow("astable") << "Form2" << "astable";
    QTest::newRow("controlled bias") << "Form4" << "bias_astable";
    QTest::newRow("monostable") << "Form5" << "monostable";
    QTest::newRow("emitter follower") << "Form6" << "follower_monostable";
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase() { initApplication(); }

    void fileMenuHoldsTheCommandsInOrder_data() { calculatorRows(); }
    void fileMenuHoldsTheCommandsInOrder()
    {
        QFETCH(QString, form);
        Program program;
        StepWindow *w = calculator(program.windows(), form);
        QStringList texts, keys;
        for (const QAction *a : w->fileMenu()->actions()) {
            texts << a->text();
            keys << a->shortcut().toString();
        }
        QCOMPARE(texts, (QStringList{"&Открыть…", "&Сохранить", "Сохранить &как…", "", "&Экспорт отчёта в PDF…",
                                     "&Печать…", "Пре&дварительный просмотр…", "Копировать о&тчёт", "",
                                     "Пере&чень элементов…", "", "&Закрыть"}));
        QCOMPARE(keys, (QStringList{"Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "", "", "Ctrl+P", "", "", "", "", "", "Ctrl+W"}));
        QCOMPARE(w->menuBar()->focusPolicy(), Qt::NoFocus);
    }

    // The fuzzer reads against the names and box lengths the real windows have.
    void fuzzedNamesAreTheWindowsNames_data() { calculatorRows(); }
    void fuzzedNamesAreTheWindowsNames()
    {
        QFETCH(QString, form);
        Program program;
        const designfile::Schema real = schemaOf(*calculator(program.windows(), form));
        for (const designfile::Schema &fuzzed : fuzz::designSchemas()) {
            if (fuzzed.window != form)
                continue;
            QStringList realBoxes, fuzzedBoxes;
            for (const designfile::Box &b : real.inputs)
                realBoxes << b.name + u':' + QString::number(b.maxLength); // and the lengths the boxes take
            for (const designfile::Box &b : fuzzed.inputs)
                fuzzedBoxes << b.name + u':' + QString::number(b.maxLength);
            QCOMPARE(QSet(fuzzedBoxes.begin(), fuzzedBoxes.end()), QSet(realBoxes.begin(), realBoxes.end()));
            QCOMPARE(QSet(fuzzed.results.begin(), fuzzed.results.end()), QSet(real.results.begin(), real.results.end()));
            QCOMPARE(QSet(fuzzed.stored.begin(), fuzzed.stored.end()), QSet(real.stored.begin(), real.stored.end()));
            return;
        }
        QFAIL("no fuzzed names for this window");
    }

    // A refused file changes nothing: boxes, results, stored values, file and title.
    void refusedFileLeavesTheWindowAsItWas_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");
        const QDir broken(QStringLiteral(KORVANT_TESTS "/files/broken"));
        for (const QString &name : broken.entryList({QStringLiteral("*.korvant")}))
            QTest::newRow(qPrintable(name)) << broken.filePath(name) << QString();
        QTest::newRow("longer than the box") << QString() << QStringLiteral("текст поля ввода «Edit1» длиннее, чем "
                                                                           "вмещает поле: 2 знаков, можно не больше 1.");
    }
    void refusedFileLeavesTheWindowAsItWas()
    {
        QFETCH(QString, file);
        QFETCH(QString, problem);
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("astable")));
        Document *document = Document::of(w);
        QVERIFY(document->saveAs(path(QStringLiteral("good.korvant"))));
        w->controls().edit("Edit1")->setText(QStringLiteral("20"));
        if (file.isEmpty()) { // the good file, with a box that now takes one character
            file = path(QStringLiteral("good.korvant"));
            w->controls().edit("Edit1")->setMaxLength(1);
        }
        const designfile::Design before = designOf(*w);
        const QString title = w->windowTitle();
        QVERIFY(w->isWindowModified());

        const QString text = answeringOk([&] { QVERIFY(!document->open(file)); });
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось открыть файл «%1»: ").arg(QDir::toNativeSeparators(file))),
                 qPrintable(text));
        if (!problem.isEmpty())
            QVERIFY2(text.endsWith(problem), qPrintable(text));
        QVERIFY(same(designOf(*w), before));
        QCOMPARE(w->windowTitle(), title);
        QVERIFY(w->isWindowModified());
        QCOMPARE(document->filePath(), path(QStringLiteral("good.korvant")));
        for (QWidget *other : program.windows().all())
            if (other != w && other != static_cast<QWidget *>(program.windows().Form1))
                QVERIFY(!other->isVisible());
    }

    void titleShowsTheFileAndMarksChanges()
    {
        Program program;
        StepWindow *w = program.windows().Form2;
        const QString caption = QStringLiteral("Автоколебательный мультивибратор");
        w->controls().edit("Edit5")->setText(QStringLiteral("50"));
        QCOMPARE(w->windowTitle(), caption); // no file yet
        QVERIFY(Document::of(w)->isModified());

        QVERIFY(Document::of(w)->saveAs(path(QStringLiteral("title.korvant"))));
        QCOMPARE(w->windowTitle(), QStringLiteral("title.korvant[*] — ") + caption);
        QVERIFY(!w->isWindowModified());
        QTest::keyClick(w->controls().edit("Edit5"), Qt::Key_5); // typing
        QVERIFY(w->isWindowModified());
        QTest::keyClick(w->controls().edit("Edit5"), Qt::Key_Backspace); // back as in the file
        QVERIFY(!w->isWindowModified());
        w->controls().edit("Edit2")->setText(QStringLiteral("10"));
        QVERIFY(Document::of(w)->save());
        QVERIFY(!w->isWindowModified());
        test::clickAnswering(w->controls().button("Button1")); // a step
        QVERIFY(w->isWindowModified());
        QVERIFY(Document::of(w)->save());
        QVERIFY(!w->isWindowModified());
        test::clickAnswering(w->controls().button("Button1")); // the same results again
        QVERIFY(!w->isWindowModified());
        // A failed step that stores part of its values changes the window too.
        w->controls().edit("Edit1")->setText(QStringLiteral("x"));
        QVERIFY(Document::of(w)->save());
        w->controls().edit("Edit2")->setText(QStringLiteral("20"));
        QVERIFY(!test::clickAnswering(w->controls().button("Button1")).isEmpty());
        QVERIFY(w->isWindowModified());
    }

    // Open, save, open again: the same state, stored values bit for bit, even
    // those no step can make (-0, the smallest subnormal, the largest double).
    void openingRestoresTheSavedState()
    {
        Program first;
        StepWindow *w = runScript(first.windows(), workedExample(QStringLiteral("follower_monostable")));
        w->storedValues()[0].value->restore(-0.0);
        w->storedValues()[1].value->restore(std::numeric_limits<double>::denorm_min());
        w->storedValues()[2].value->restore(-std::numeric_limits<double>::max());
        w->controls().edit("Edit1")->setText(QStringLiteral("  \"quoted\" \\ тест\t"));
        const designfile::Design saved = designOf(*w);
        QVERIFY(Document::of(w)->saveAs(path(QStringLiteral("exact.korvant"))));

        Program second;
        StepWindow *opened = Document::of(second.windows().Form2)->open(path(QStringLiteral("exact.korvant")));
        QCOMPARE(opened, static_cast<StepWindow *>(second.windows().Form6));
        QVERIFY(opened->isVisible());
        QVERIFY(same(designOf(*opened), saved));
        QCOMPARE(std::bit_cast<quint64>(opened->storedValues()[0].value->value()), std::bit_cast<quint64>(-0.0));
        QCOMPARE(opened->windowTitle(),
                 QStringLiteral("exact.korvant[*] — Ждущий мультивибратор с эмиттерным повторителем"));
        QVERIFY(!opened->isWindowModified());
        QVERIFY(!second.windows().Form2->isVisible());
    }

    // Unsaved changes of the window that takes a file are not lost without asking.
    void asksBeforeReplacingUnsavedChanges()
    {
        Program program;
        StepWindow *monostable = program.windows().Form5;
        monostable->controls().edit("Edit21")->setText(QStringLiteral("10"));
        QVERIFY(Document::of(monostable)->saveAs(path(QStringLiteral("mono.korvant"))));
        monostable->controls().edit("Edit21")->setText(QStringLiteral("11"));
        Document *from = Document::of(program.windows().Form2);

        const QString question = answering(QMessageBox::Cancel,
                                           [&] { QVERIFY(!from->open(path(QStringLiteral("mono.korvant")))); });
        QVERIFY2(question.startsWith(QStringLiteral("В окне «Ждущий мультивибратор» есть несохранённые изменения.")),
                 qPrintable(question));
        QCOMPARE(monostable->controls().edit("Edit21")->text(), QStringLiteral("11"));

        answering(QMessageBox::Discard, [&] { QCOMPARE(from->open(path(QStringLiteral("mono.korvant"))), monostable); });
        QCOMPARE(monostable->controls().edit("Edit21")->text(), QStringLiteral("10"));
        // Opened and unchanged: no question.
        QCOMPARE(answeringOk([&] { from->open(path(QStringLiteral("mono.korvant"))); }), QString());
    }

    // Ending the program does not drop a design without asking: "Отмена" keeps
    // the program and the design, "Сохранить" writes the file, "Не сохранять" ends.
    void quittingAsksAboutUnsavedDesigns()
    {
        const QString file = path(QStringLiteral("quit.korvant"));
        {
            Program program;
            const Windows &w = program.windows();
            QLineEdit *edit = w.Form2->controls().edit("Edit1");
            showWindow(w.Form1);
            edit->setText(QStringLiteral("10"));
            const QString question = answering(QMessageBox::Cancel, [&] { QVERIFY(!w.Form1->close()); });
            QVERIFY2(question.startsWith(QStringLiteral("В окне «Автоколебательный мультивибратор» есть несохранённые")),
                     qPrintable(question));
            QVERIFY(w.Form1->isVisible());
            QCOMPARE(edit->text(), QStringLiteral("10"));

            QVERIFY(Document::of(w.Form2)->saveAs(file));
            QCOMPARE(answeringOk([&] { QVERIFY(w.Form1->close()); }), QString()); // saved: no question

            showWindow(w.Form1);
            edit->setText(QStringLiteral("11"));
            answering(QMessageBox::Save, [&] { QVERIFY(w.Form1->close()); });

            showWindow(w.Form1);
            edit->setText(QStringLiteral("12"));
            answering(QMessageBox::Discard, [&] { QVERIFY(w.Form1->close()); });
        }
        Program reopened;
        QVERIFY(Document::of(reopened.windows().Form2)->open(file));
        QCOMPARE(reopened.windows().Form2->controls().edit("Edit1")->text(), QStringLiteral("11"));
    }

    // The command line: each file in its window, the last of a window wins, a
    // refused file is reported and the others still open.
    void filesGivenToTheProgramOpenInTheirWindows()
    {
        {
            Program maker;
            const Windows &w = maker.windows();
            w.Form2->controls().edit("Edit1")->setText(QStringLiteral("first"));
            QVERIFY(Document::of(w.Form2)->saveAs(path(QStringLiteral("cl-a1.korvant"))));
            w.Form2->controls().edit("Edit1")->setText(QStringLiteral("last"));
            QVERIFY(Document::of(w.Form2)->saveAs(path(QStringLiteral("cl-a2.korvant"))));
            w.Form4->controls().edit("Edit1")->setText(QStringLiteral("bias"));
            QVERIFY(Document::of(w.Form4)->saveAs(path(QStringLiteral("cl-b.korvant"))));
        }
        QFile bad(path(QStringLiteral("cl-bad.korvant")));
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("{}") == 2);
        bad.close();

        Program program{Program::MainWindowFirst{}};
        showWindow(program.windows().Form1);
        program.buildRest();
        int refused = -1;
        const QString error = answeringOk([&] {
            refused = openFiles(program.windows(), {path(QStringLiteral("cl-a1.korvant")), path(QStringLiteral("cl-bad.korvant")),
                                                    path(QStringLiteral("cl-b.korvant")), path(QStringLiteral("cl-a2.korvant"))});
        });
        QCOMPARE(refused, 1);
        QCOMPARE(error, QStringLiteral("Не удалось открыть файл «%1»: это не файл проекта Korvant.")
                            .arg(QDir::toNativeSeparators(path(QStringLiteral("cl-bad.korvant")))));
        const Windows &w = program.windows();
        QCOMPARE(w.Form2->controls().edit("Edit1")->text(), QStringLiteral("last"));
        QCOMPARE(w.Form4->controls().edit("Edit1")->text(), QStringLiteral("bias"));
        QVERIFY(w.Form1->isVisible() && w.Form2->isVisible() && w.Form4->isVisible());
        QVERIFY(!w.Form5->isVisible() && !w.Form6->isVisible());
        QVERIFY(w.Form2->windowTitle().startsWith(QStringLiteral("cl-a2.korvant[*]")));
    }

    // The PDF of each worked example: A4, fonts embedded, and every typed value
    // and every result readable as text.
    void reportPdfHoldsEveryValue_data() { calculatorRows(); }
    void reportPdfHoldsEveryValue()
    {
        QFETCH(QString, form);
        QFETCH(QString, calculator);
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(calculator));
        QCOMPARE(w->objectName(), form);
        const QString pdf = path(calculator + QStringLiteral(".pdf"));
        QVERIFY(Document::of(w)->exportPdf(pdf));

        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
        const QString title = w->controls().table()[0].text;
        QVERIFY2(text.contains(title), qPrintable(text.left(200)));
        int checked = 0;
        for (const Control &c : w->controls().table()) {
            QString value;
            if (c.kind == Kind::Input)
                value = w->controls().edit(c.name)->text().simplified();
            else if (c.kind == Kind::Result)
                value = w->controls().label(c.name)->text().simplified();
            if (value.isEmpty())
                continue;
            ++checked;
            QVERIFY2(text.contains(value), qPrintable(QStringLiteral("%1 \"%2\" not in the PDF").arg(c.name, value)));
        }
        QVERIFY(checked > 20);

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts) // name type encoding emb sub uni object ID
            QVERIFY2(font.section(u' ', -5, -5, QString::SectionSkipEmpty) == u"yes", qPrintable(font));

        // The clipboard gets the same report as text.
        Document::of(w)->copyReport();
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, report::toPlainText(reportOf(*w)));
        // Every line but the parts list's columns (a table on paper) and the
        // steps' working, which only the text gives so far.
        QStringList working;
        for (const report::Section &section : reportOf(*w).sections)
            working << section.working;
        QVERIFY(!working.isEmpty());
        bool inPartList = false;
        for (const QString &line : copied.split(u'\n')) {
            if (line == QStringLiteral("Перечень элементов"))
                inPartList = true;
            else if (line.isEmpty())
                inPartList = false;
            else if (!inPartList && !working.contains(line))
                QVERIFY2(text.contains(line.simplified()), qPrintable(line));
        }

        // The parts list is on page 1, each part's designators and value in it.
        const QString first = run(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                                                 QStringLiteral("-")}).simplified();
        const partslist::Listing listing = partslist::listOf(w);
        QVERIFY2(listing.list || form == u"Form6", qPrintable(listing.problem)); // the follower's script ends at step 12
        QCOMPARE(first.contains(QStringLiteral("Перечень элементов")), listing.list.has_value());
        for (const sim::parts::Part &p : listing.list ? listing.list->parts : QList<sim::parts::Part>()) {
            QVERIFY2(first.contains(p.designators()), qPrintable(p.designators()));
            if (p.value > 0)
                QVERIFY2(first.contains(sim::parts::valueText(p.value, p.type, decimalSeparator())), qPrintable(p.name));
        }
        // No page but the last is more than half blank, no heading or sentence torn from what follows.
        const QString pages = checkPages(pdf, reportOf(*w));
        QVERIFY2(pages.isEmpty(), qPrintable(pages));
        QVERIFY(pdfPages(pdf).size() >= 2);
    }

    // However the sections fall, the pages keep them readable: a table of
    // made-up reports whose sections, long lines and pictures put the page
    // ends in many places.
    void reportPagesKeepSectionsTogether_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<bool>("pictures");
        for (int seed : {1, 2, 3, 4})
            QTest::addRow("seed %d", seed) << seed << false;
        QTest::addRow("pictures") << 5 << true;
    }
    void reportPagesKeepSectionsTogether()
    {
        QFETCH(int, seed);
        QFETCH(bool, pictures);
        report::Report r;
        r.title = QStringLiteral("Проба вёрстки");
        r.date = QStringLiteral("15 декабря 2026 г.");
        quint32 state = quint32(seed) * 2654435761u;
        const auto next = [&state](int n) {
            state = state * 1664525u + 1013904223u;
            return int((state >> 16) % quint32(n));
        };
        for (int s = 0; s < 40; ++s) {
            report::Section section{s == 0 ? QStringLiteral("Исходные данные") : QStringLiteral("Шаг %1").arg(s), {}};
            const int lines = next(3) == 0 ? 8 + next(20) : 1 + next(6);
            for (int l = 0; l < lines; ++l) {
                QString text = QStringLiteral("Строка %1.%2: сопротивление резистора").arg(s).arg(l);
                for (int more = next(4); more > 0; --more) // up to three lines on paper
                    text += QStringLiteral(" и ещё одна проверка того, что длинное предложение не разорвано");
                section.lines << report::Line{{text + QStringLiteral(" = "), false}, {QStringLiteral("%1 Ом").arg(s * 100 + l), true}};
            }
            r.sections << section;
        }
        if (pictures) {
            for (int f = 0; f < 3; ++f) {
                QPicture picture;
                QPainter painter(&picture);
                painter.drawRect(0, 0, 600, 300 + 80 * f);
                painter.drawText(QRect(0, 0, 600, 300 + 80 * f), Qt::AlignHCenter | Qt::AlignBottom,
                                 QStringLiteral("Ось времени %1").arg(f + 1));
                painter.end();
                picture.setBoundingRect(QRect(0, 0, 600, 300 + 80 * f));
                r.figures << report::Report::Figure{QStringLiteral("Рисунок %1").arg(f + 1),
                                                    {QStringLiteral("Подпись к рисунку %1").arg(f + 1)},
                                                    QByteArray(picture.data(), picture.size()), {}};
            }
        }
        // Tables of a few rows, some cells over several lines, wherever they fall.
        for (int f = 0; f < 4; ++f) {
            report::Table table{QStringLiteral("Таблица %1").arg(f + 1), {QStringLiteral("Прогон"), QStringLiteral("Что не так")}, {}};
            for (int row = 0, rows = 2 + next(5); row < rows; ++row) {
                QString text = QStringLiteral("длительность импульса");
                for (int more = next(4); more > 0; --more)
                    text += QStringLiteral(" и ещё одно замечание о том, что строка таблицы не разрывается");
                table.rows << QStringList{QStringLiteral("Ряд%1.%2").arg(f).arg(row), text + QStringLiteral(" конец%1.%2").arg(f).arg(row)};
            }
            r.figures << report::Report::Figure{QStringLiteral("Разброс %1").arg(f + 1), {}, {}, {table}};
        }
        const QString pdf = path(QStringLiteral("pages-%1.pdf").arg(seed));
        QVERIFY(report::writePdf(r, pdf).isEmpty());
        const QString problem = checkPages(pdf, r);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The last simulation's timing diagram and the last spread analysis follow
    // the steps: their lines as text, their pictures as drawing commands (their
    // words are text in the PDF, no raster picture is added).
    void reportCarriesTheDiagramsAsVectors()
    {
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("monostable")));
        const QString plain = path(QStringLiteral("plain.pdf"));
        QVERIFY(Document::of(w)->exportPdf(plain));

        const auto drawing = [](const QString &words, QSize size) {
            QPicture picture;
            QPainter painter(&picture);
            painter.drawRect(QRect(QPoint(), size).adjusted(10, 10, -10, -10));
            painter.drawLine(20, size.height() - 20, size.width() - 20, 20);
            painter.drawText(QRect(QPoint(), size), Qt::AlignCenter, words);
            painter.end();
            picture.setBoundingRect(QRect(QPoint(), size));
            return QByteArray(picture.data(), picture.size());
        };
        w->setProperty("simulationDiagram", drawing(QStringLiteral("Осциллограмма-проба"), QSize(1100, 900)));
        w->setProperty("spreadSummary", QStringList{QStringLiteral("Монте-Карло, зерно 7: 20 прогонов."),
                                                    QStringLiteral("Выход годных: 55 %")});
        w->setProperty("spreadDiagram", drawing(QStringLiteral("Гистограмма-проба"), QSize(700, 300)));
        // Both of the design as it is (else the report would say they are of an earlier one).
        const QByteArray key = sim::designKey(*sim::extractFrom(w, *sim::circuitFor(w->objectName())).design);
        w->setProperty("simulatedDesign", key);
        w->setProperty("spreadDesign", key);
        const QString pdf = path(QStringLiteral("figures.pdf"));
        QVERIFY(Document::of(w)->exportPdf(pdf));

        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const char *words : {"Временные диаграммы моделирования", "Осциллограмма-проба", "Разброс параметров",
                                  "Выход годных: 55 %", "Гистограмма-проба"})
            QVERIFY2(text.contains(QString::fromUtf8(words)), words);
        QVERIFY(text.indexOf(QStringLiteral("Временные диаграммы")) > text.indexOf(QStringLiteral("Шаг 14")));
        const auto images = [](const QString &file) {
            return run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts).size();
        };
        QCOMPARE(images(pdf), images(plain));
        const QString pages = checkPages(pdf, reportOf(*w));
        QVERIFY2(pages.isEmpty(), qPrintable(pages));
        QVERIFY(report::toPlainText(reportOf(*w)).contains(QStringLiteral("\nРазброс параметров\nМонте-Карло, зерно 7")));
    }

    // The simulation's table and an analysis's tables are tables on paper and
    // aligned columns in the text; a row held to nothing leaves what it is held
    // to and the ratio blank. Results kept before tables were are sentences,
    // and stay so.
    void resultsReportAsTables()
    {
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("astable")));
        const QByteArray key = sim::designKey(*sim::extractFrom(w, *sim::circuitFor(w->objectName())).design);
        const report::Table judged{{},
                                   {"Величина", "Требуется", "Получено", "Отношение", "Итог"},
                                   {{"Период Т", "50 мкс ±10 %", "47,39 мкс", "0,948", "выполнено: в допуске"},
                                    {"Фронт tф", "", "13,6 нс", "", "для сведения"}}};
        const report::Table ranges{"Разброс величин",
                                   {"Величина", "Минимум", "Медиана", "Максимум", "Допуск"},
                                   {{"Период Т", "45,1 мкс", "50 мкс", "54,9 мкс", "45 мкс … 55 мкс"}}};
        const QString verdict = QStringLiteral("Соответствует расчёту. Температура 20 °C.");
        kept::setSimulation(w, kept::Simulation{key, kept::now(), {}, QStringList{verdict} + report::toLines(judged), {}, {}, {}});
        kept::setSpread(w, kept::Spread{key, kept::now(), {},
                                        QStringList{QStringLiteral("Монте-Карло, зерно 7.")} + report::toLines(ranges), {}});
        const report::Report r = reportOf(*w);
        QCOMPARE(r.simulation, QStringList{verdict});
        QCOMPARE(r.simulationTable, judged);
        QCOMPARE(r.figures.value(0).lines, QStringList{QStringLiteral("Монте-Карло, зерно 7.")});
        QCOMPARE(r.figures.value(0).tables, QList<report::Table>{ranges});
        const QString text = report::toPlainText(r);
        QVERIFY2(text.contains(QStringLiteral("\nМоделирование\n%1\n"
                                              "Величина  Требуется     Получено   Отношение  Итог\n"
                                              "Период Т  50 мкс ±10 %  47,39 мкс  0,948      выполнено: в допуске\n"
                                              "Фронт tф                13,6 нс               для сведения\n")
                                   .arg(verdict)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nРазброс параметров\nМонте-Карло, зерно 7.\n\nРазброс величин\n"
                                              "Величина  Минимум   Медиана  Максимум  Допуск\n"
                                              "Период Т  45,1 мкс  50 мкс   54,9 мкс  45 мкс … 55 мкс\n")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("— —")));
        const QString pdf = path(QStringLiteral("tables.pdf"));
        QVERIFY(Document::of(w)->exportPdf(pdf));
        const QString printed = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const char *words : {"Отношение", "47,39 мкс", "Разброс величин", "45 мкс … 55 мкс"})
            QVERIFY2(printed.contains(QString::fromUtf8(words)), words);

        // Kept before: the verdict and the rows as sentences.
        const QStringList sentences{verdict, QStringLiteral("Период Т — требование: моделирование 47,39 мкс, требуется 50 мкс "
                                                            "±10 %; выполнено: в допуске")};
        kept::setSimulation(w, kept::Simulation{key, kept::now(), {}, sentences, {}, {}, {}});
        QCOMPARE(reportOf(*w).simulation, sentences);
        QVERIFY(reportOf(*w).simulationTable.rows.isEmpty());
        QVERIFY(report::toPlainText(reportOf(*w)).contains(u'\n' + sentences.join(u'\n') + u'\n'));
    }

    // The preview shows the pages that print: as many as the PDF has; and
    // Ctrl+P stays the print dialog's.
    void previewShowsThePagesThatPrint()
    {
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("astable")));
        const QString pdf = path(QStringLiteral("previewed.pdf"));
        QVERIFY(Document::of(w)->exportPdf(pdf));
        QCOMPARE(w->findChild<QAction *>(QStringLiteral("actionPrint"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        int shown = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &watch, [&shown] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            auto *preview = dialog ? dialog->findChild<QPrintPreviewWidget *>() : nullptr;
            if (preview && preview->pageCount() > 0) {
                shown = preview->pageCount();
                dialog->reject();
            }
        });
        watch.start(20);
        w->findChild<QAction *>(QStringLiteral("actionPrintPreview"))->trigger();
        watch.stop();
        QCOMPARE(shown, int(pdfPages(pdf).size()));
    }

    // Printing goes through the same pages (here a printer that writes PDF).
    void printingLaysOutTheSameReport()
    {
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("astable")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(QStringLiteral("printed.pdf")));
        report::print(reportOf(*w), &printer);
        const QString text = run(QStringLiteral("pdftotext"), {path(QStringLiteral("printed.pdf")), QStringLiteral("-")});
        QVERIFY(text.simplified().contains(QStringLiteral("Сопротивление резисторов Rб = 25000 Ом")));

        // Only the pages chosen in the print dialog: here the second alone, numbered 2.
        QCOMPARE(pdfPages(path(QStringLiteral("printed.pdf"))).size(), 2);
        QPrinter second(QPrinter::HighResolution);
        second.setOutputFormat(QPrinter::PdfFormat);
        second.setOutputFileName(path(QStringLiteral("second.pdf")));
        second.setPrintRange(QPrinter::PageRange);
        second.setFromTo(2, 2);
        report::print(reportOf(*w), &second);
        const QString page = run(QStringLiteral("pdftotext"), {path(QStringLiteral("second.pdf")), QStringLiteral("-")});
        QCOMPARE(pdfPages(path(QStringLiteral("second.pdf"))).size(), 1);
        QVERIFY2(page.contains(QStringLiteral("Шаг 4")) && !page.contains(QStringLiteral("Исходные данные")), qPrintable(page));
        QVERIFY(page.trimmed().endsWith(u'2'));
    }

    // A report of a window part-way through: empty results left out, chosen
    // values and requirements in their sentences, steps not run only with what
    // is typed for them.
    // The parts list's dialog: a value typed as SPICE writes it is taken; one
    // that cannot be read is refused with a box and comes back in the cell to
    // be put right; every note is shown whole, a long one wrapped.
    void partsDialogTakesTypedValues()
    {
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("astable")));
        auto *action = w->findChild<QAction *>(QStringLiteral("actionPartList"));
        QVERIFY(action);
        const auto c1 = [w] { return sim::parts::find(*partslist::listOf(w).list, u"С1")->value; };
        QString cell, box, editorText;
        double taken = 0, kept = 0;
        QList<bool> whole;
        QTimer::singleShot(0, [&] {
            auto *dialog = w->findChild<QDialog *>(QStringLiteral("partsDialog"));
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("parts"));
            const auto notesWhole = [table] { // each note within the table's width, its row as high as it needs
                const QHeaderView *header = table->horizontalHeader();
                if (header->sectionViewportPosition(5) + header->sectionSize(5) > table->viewport()->width())
                    return false;
                for (int row = 0; row < table->rowCount(); ++row) {
                    const QRect needed = table->fontMetrics().boundingRect(QRect(0, 0, header->sectionSize(5) - 8, 10000),
                                                                          Qt::TextWordWrap, table->item(row, 5)->text());
                    if (needed.height() > table->rowHeight(row) || table->rowHeight(row) > needed.height() + 16)
                        return false;
                }
                return true;
            };
            // The header lays its sections out and the rows follow when the event
            // loop next gets to them: however long that takes on a loaded machine.
            const auto laidOut = [&] { return QTest::qWaitFor(notesWhole, test::kPatience); };
            whole << laidOut();
            table->item(0, 1)->setText(QStringLiteral("620p"));
            cell = table->item(0, 1)->text();
            taken = c1();
            whole << laidOut();
            box = answeringOk([&] { table->item(0, 1)->setText(QStringLiteral("шесть")); });
            kept = c1();
            auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, 1)));
            editorText = editor ? editor->text() : QStringLiteral("<no editor>");
            whole << laidOut();
            dialog->reject();
        });
        action->trigger();
        QCOMPARE(cell, QStringLiteral("620 пФ"));
        QCOMPARE(taken, 620e-12);
        QCOMPARE(box, QStringLiteral("Номинал С1 не прочитан: «шесть». Пример: «560 пФ», «3,3 нФ», «0,1 мкФ»."));
        QCOMPARE(kept, 620e-12);
        QCOMPARE(editorText, QStringLiteral("шесть"));
        QCOMPARE(whole, QList<bool>({true, true, true}));
    }

    // A value typed in the cell's own editor, as a user does, and confirmed with
    // Enter: taken or refused, without Qt warning of an editor it no longer knows.
    void partsDialogEditorCommitsCleanly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");  // the error box's text, if any
        QTest::addColumn<QString>("cell"); // what the cell then shows
        QTest::newRow("taken") << "680p" << QString() << "680 пФ";
        QTest::newRow("refused") << "шесть" << "Номинал С1 не прочитан: «шесть». Пример: «560 пФ», «3,3 нФ», «0,1 мкФ»."
                                 << "шесть";
    }
    void partsDialogEditorCommitsCleanly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, box);
        QFETCH(QString, cell);
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QStringLiteral("editor"))) // the offscreen platform's own warnings are not ours
                warnings << text;
        });
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("astable")));
        QString answered, shown;
        QTimer::singleShot(0, [&] {
            auto *dialog = w->findChild<QDialog *>(QStringLiteral("partsDialog"));
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("parts"));
            table->setCurrentCell(0, 1);
            table->editItem(table->item(0, 1));
            auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, 1)));
            if (!editor) {
                dialog->reject();
                return;
            }
            editor->setText(typed);
            answered = answeringOk([&] {
                QTest::keyClick(editor, Qt::Key_Return);
                test::runPendingEvents();
            });
            auto *again = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, 1)));
            shown = again ? again->text() : table->item(0, 1)->text();
            dialog->reject();
            test::runPendingEvents();
        });
        w->findChild<QAction *>(QStringLiteral("actionPartList"))->trigger();
        qInstallMessageHandler(previous);
        QCOMPARE(answered, box);
        QCOMPARE(shown, cell);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    void reportLeavesOutWhatIsNotComputed()
    {
        Program program;
        StepWindow *w = program.windows().Form2;
        const std::pair<const char *, const char *> typed[] = {
            {"Edit1", "10"}, {"Edit2", "10"}, {"Edit5", "50"}, {"Edit6", "10000"}, {"Edit7", "40"}, {"Edit8", "12"}, {"Edit10", "1"}};
        for (const auto &[box, text] : typed)
            w->controls().edit(box)->setText(QString::fromUtf8(text));
        test::clickAnswering(w->controls().button("Button1"));
        const QString expected = QStringLiteral(
            "Расчёт автоколебательного мультивибратора\n"
            "1 марта 2026 г.\n"
            "\n"
            "Исходные данные\n"
            "Амплитуда положительного выходного импульса Uк1и = 10 В\n"
            "Длительность импульса tи1 = 10 мкс\n"
            "Период следования импульсов Т = 50 мкс\n"
            "Сопротивление нагрузки Rн = 10000 Ом\n"
            "Максимальная температура окружающей среды tокр = + 40 С\n"
            // The block of the transistors' data shows nothing yet: which
            // transistors and which form of the circuit go with the requirements.
            "Транзисторы: данные введены вручную; схема p-n-p, как на рисунке.\n"
            "\n"
            "Шаг 1\n"
            "Скважность импульса Q = 5\n"
            "Граничная частота коэфф. передачи тока транзисторов f21б, не менее: 2 МГц\n"
            "Напряжение источника питания Ек = 11...12 В\n"
            // How each result was obtained, after the step's results.
            "Q = Т / tи1 = 50 мкс / 10 мкс = 5\n"
            "fh21б ≥ 5 · (Q − 1) / tи1 = 5 · (5 − 1) / 10 мкс = 2 МГц\n"
            "Ек = 1,1 · Uк1и … 1,2 · Uк1и = 1,1 · 10 В … 1,2 · 10 В = 11 … 12 В\n"
            "Примем Ек = 12 В\n"
            "\n"
            "Шаг 3\n"
            "Максимально допустимый импульсный ток коллектора = 1 А\n");
        QCOMPARE(report::toPlainText(reportOf(*w, QDate(2026, 3, 1))), expected);
    }

    // A failed export is reported and leaves no file, nor a cut-off one over an old report.
    void failedExportLeavesNothingHalfWritten()
    {
        Program program;
        StepWindow *w = runScript(program.windows(), workedExample(QStringLiteral("monostable")));
        const QString missing = path(QStringLiteral("no-folder/report.pdf"));
        const QString error = answeringOk([&] { QVERIFY(!Document::of(w)->exportPdf(missing)); });
        QCOMPARE(error, QStringLiteral("Не удалось сохранить отчёт «%1»: папки «%2» нет.")
                            .arg(QDir::toNativeSeparators(missing), QDir::toNativeSeparators(path("no-folder"))));

        const QString old = path(QStringLiteral("old.pdf"));
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old report") == 10);
        f.close();
        const auto handler = std::signal(SIGXFSZ, SIG_IGN); // a disk with room for 1000 bytes per file
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        small.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &small);
        const QString full = answeringOk([&] { QVERIFY(!Document::of(w)->exportPdf(old)); });
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, handler);
        QVERIFY2(full.contains(QStringLiteral("файл не записан, прежний файл не изменён")), qPrintable(full));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old report"));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("old.pdf*")}, QDir::Files), QStringList{"old.pdf"});
    }

    // Texts a file brings (the window's name, a name, a box's text) and the
    // file's own name reach the user as the characters they are, never as
    // markup: "<img src=/dev/zero>" would read that device until memory runs out.
    void textFromFilesIsPlainText_data()
    {
        QTest::addColumn<QString>("text");
        int row = 0;
        for (const QString &text : test::hostileTexts())
            QTest::newRow(qPrintable(QStringLiteral("text %1").arg(++row))) << text;
    }
    void textFromFilesIsPlainText()
    {
        QFETCH(QString, text);
        Program program;
        StepWindow *w = program.windows().Form2;
        QVERIFY(Document::of(w)->saveAs(path(QStringLiteral("plain.korvant"))));
        QFile good(path(QStringLiteral("plain.korvant")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(good.readAll()).object();
        const auto writeWith = [&](const QString &name, const std::function<void(QJsonObject &)> &change) {
            QJsonObject changed = root;
            change(changed);
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(changed).toJson());
        };
        writeWith(QStringLiteral("window.korvant"), [&](QJsonObject &o) { o[QStringLiteral("window")] = text; });
        writeWith(QStringLiteral("name.korvant"), [&](QJsonObject &o) {
            QJsonObject inputs = o[QStringLiteral("inputs")].toObject();
            inputs[text] = QStringLiteral("1");
            o[QStringLiteral("inputs")] = inputs;
        });
        writeWith(QStringLiteral("box.korvant"), [&](QJsonObject &o) {
            QJsonObject inputs = o[QStringLiteral("inputs")].toObject();
            for (const QString &box : inputs.keys())
                inputs[box] = text.left(w->controls().edit(box.toLatin1().constData())->maxLength());
            o[QStringLiteral("inputs")] = inputs;
        });
        // A file name is the text with no folder separators.
        const QString named = path(QString(text.left(200)).replace(u'/', u'|') + QStringLiteral(".korvant"));

        const auto shownPlain = [&](const std::function<void()> &action, const QString &part) {
            const auto box = scenario::runAnswering(action);
            QVERIFY2(box.has_value(), "no box");
            QCOMPARE(box->format, Qt::PlainText);
            QVERIFY2(box->text.contains(part), qPrintable(box->text.left(300)));
        };
        const QString start = text.left(20);
        shownPlain([&] { Document::of(w)->open(path(QStringLiteral("window.korvant"))); }, start);
        shownPlain([&] { Document::of(w)->open(path(QStringLiteral("name.korvant"))); }, start);
        shownPlain([&] { Document::of(w)->open(named); }, QString(start).replace(u'/', u'|'));
        QCOMPARE(Document::of(w)->open(path(QStringLiteral("box.korvant"))), w);
        shownPlain([&] { w->controls().button("Button1")->click(); }, start);
        // The question before replacing unsaved changes names the file too.
        w->controls().edit("Edit2")->setText(QStringLiteral("7"));
        QVERIFY(QFile::copy(path(QStringLiteral("box.korvant")), named));
        QString asked;
        answering(QMessageBox::Cancel, [&] {
            QTimer::singleShot(0, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    asked = box->textFormat() == Qt::PlainText ? box->text() : QStringLiteral("<not plain>");
            });
            Document::of(w)->open(named);
        });
        QVERIFY2(asked.contains(QString(start).replace(u'/', u'|')), qPrintable(asked.left(300)));
    }

    // A file's name in the title is its name: "[*]" in it is not where the changes mark goes.
    void titleShowsAnyFileNameAsItIs()
    {
        Program program;
        StepWindow *w = program.windows().Form2;
        w->show();
        QVERIFY(Document::of(w)->saveAs(path(QStringLiteral("<b>v[*]2<b>.korvant"))));
        const QString caption = QStringLiteral(" — Автоколебательный мультивибратор");
        QCOMPARE(w->windowHandle()->title(), QStringLiteral("<b>v[*]2<b>.korvant") + caption);
        w->controls().edit("Edit1")->setText(QStringLiteral("3"));
        QCOMPARE(w->windowHandle()->title(), QStringLiteral("<b>v[*]2<b>.korvant*") + caption);
    }
};

QTEST_MAIN(DocumentTest)
#include "document_test.moc"
