// The main window and navigation between the windows.
#include "tests/gui/testutil.h"

#include "ui/stepwindow.h"
#include "app/document.h"
#include "app/guide.h"
#include "app/recent.h"
#include "app/unit1.h"
#include "calculators/unit3.h"
#include "app/windows.h"
#include "calculators/unit2.h"
#include "calculators/unit4.h"
#include "calculators/unit5.h"
#include "calculators/unit6.h"
#include "core/files.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <unistd.h>

using namespace korvant;

// Drives the whole program from its main window: showing and hiding calculators, the support link,
// opening designs from the command line, the menu and the recent list, and the help menu. Each
// test builds its own Program, so no window state passes from one to the next. The settings are
// shared by the whole run, though, so the tests that read the recent list clear it first.
// initTestCase turns the settings to a temporary directory and web links to openUrl. A modal box
// blocks whoever raised it, so steps that raise one run inside the answering helpers, which return
// the box's text.
class ShellTest : public QObject {
    Q_OBJECT
public slots:
    // Stands in for the browser.
    void openUrl(const QUrl &url) { opened << url; }

private:
    // Filled by openUrl and shared by the whole class, so it is cleared before each action whose
    // links are counted.
    QList<QUrl> opened;
    QTemporaryDir settings; // the program's settings here, never the user's

    // Qt lists hidden top-level widgets too, so a second copy of a window would raise this count
    // even if it were never shown.
    static int topLevelCount() { return int(QApplication::topLevelWidgets().size()); }

private slots:
    void initTestCase()
    {
        // The paths are set before initApplication() because setPath has no effect on QSettings
        // objects that already exist. Both formats are redirected, so settings land in the
        // temporary directory whichever of the two is used.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        initApplication();
        // Qt finds the handler by its name at run time, which is why openUrl has to be a slot.
        // Both schemes are taken, so no web link in these tests starts a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }
    void cleanupTestCase()
    {
        // The handlers point at this object, so they are withdrawn before it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void windowsHaveTheirExactCaptions()
    {
        Program program;
        const Windows &w = program.windows();
        QCOMPARE(w.Form1->windowTitle(), QStringLiteral("Korvant"));
        QCOMPARE(w.Form2->windowTitle(), QStringLiteral("Автоколебательный мультивибратор"));
        QCOMPARE(w.Form3->windowTitle(), QStringLiteral("Временные диаграммы"));
        // The space at the end belongs to the title; trimming it in the form or here would fail
        // the comparison.
        QCOMPARE(w.Form4->windowTitle(), QStringLiteral("Автоколебательный мультивибратор с управляемым смещением "));
        QCOMPARE(w.Form5->windowTitle(), QStringLiteral("Ждущий мультивибратор"));
        QCOMPARE(w.Form6->windowTitle(), QStringLiteral("Ждущий мультивибратор с эмиттерным повторителем"));
        // On some platforms Qt adds a separately set display name to the end of window titles.
        // Equal names mean there is no different one to add to the captions checked above.
        QVERIFY(QApplication::applicationDisplayName() == QApplication::applicationName());
        // The casts give the list a single element type. Both windows can be minimised but offer
        // no maximise button.
        for (QWidget *form : {static_cast<QWidget *>(w.Form1), static_cast<QWidget *>(w.Form2)}) {
            QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        }
    }

    void onlyTheMainWindowShowsAtStart()
    {
        Program program;
        showWindow(program.windows().Form1);
        // One comparison covers both faults: a main window that stayed hidden and any other window
        // that came up with it. The calculators already exist here, as a plain Program builds
        // every window at once.
        for (QWidget *w : QApplication::topLevelWidgets())
            QCOMPARE(w->isVisible(), w == program.windows().Form1);
    }

    void buttonsShowTheirWindowsOnce_data()
    {
        test::mainButtonRows();
    }
    // The button is clicked twice. The number of top-level widgets must stay the same, so a click
    // shows the window that already exists instead of making another, and the second click neither
    // hides it nor brings up a different one.
    void buttonsShowTheirWindowsOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, form);
        Program program;
        TForm1 *main = program.windows().Form1;
        showWindow(main);
        const int windows = topLevelCount();
        main->controls().button(qPrintable(button))->click();
        main->controls().button(qPrintable(button))->click();
        QCOMPARE(topLevelCount(), windows);
        int visible = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main) {
                ++visible;
                QCOMPARE(w->objectName(), form);
            }
        QCOMPARE(visible, 1);
        QVERIFY(main->isVisible());
    }

    void closingACalculatorHidesItWithItsState()
    {
        Program program;
        TForm1 *main = program.windows().Form1;
        TForm2 *form = program.windows().Form2;
        showWindow(main);
        main->Button1Click();
        form->controls().edit("Edit8")->setText(QStringLiteral("12"));
        form->controls().button("Button2")->click();
        // Closing must not ask about the changed Edit8: no helper stands round this call, so a
        // question box would wait here with nobody to answer it.
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        QVERIFY(main->isVisible());
        main->Button1Click();
        QVERIFY(form->isVisible());
        QCOMPARE(form->controls().edit("Edit8")->text(), QStringLiteral("12"));
        // The label was filled by Button2 before the window closed and has not been calculated
        // again since, so it shows that closing keeps results as well as typed text.
        QCOMPARE(form->controls().label("Label17")->text(), QStringLiteral("24 B"));
        // The stored value survived too: step 6 divides by it without a fault.
        form->controls().edit("Edit11")->setText(QStringLiteral("1"));
        form->controls().edit("Edit16")->setText(QStringLiteral("12000"));
        form->controls().button("Button6")->click();
        QCOMPARE(form->controls().label("Label42")->text(), QStringLiteral("0,00025"));
    }

    void closingTheMainWindowEndsTheProgram()
    {
        Program program;
        const Windows &w = program.windows();
        showWindow(w.Form1);
        w.Form1->Button1Click();
        w.Form1->Button3Click();
        w.Form2->controls().button("Button8")->click();
        // The close is queued so that it runs once exec() below has started; closed earlier, there
        // would be no loop to end. Other windows are still open at that moment, and Qt by itself
        // ends the loop only after the last one closes, so the main window has to end the program
        // for them all.
        QTimer::singleShot(0, w.Form1, [&] { w.Form1->close(); });
        // A hung loop fails, not hangs. The guard goes with this test: left running,
        // it would end whatever event loop runs when it fires, a later test's box.
        QTimer guard;
        guard.setSingleShot(true);
        // exec() returns the code given to exit(), so 99 marks a timeout and fails the comparison
        // with 0.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(test::kPatience);
        QCOMPARE(QApplication::exec(), 0);
    }

    void mainWindowTabOrder()
    {
        Program program;
        TForm1 *main = program.windows().Form1;
        // Button1 stands at both ends: five steps from it must come back to it, which proves that
        // the chain is closed and holds no further stop.
        const QStringList expected = {"Button1", "Button2", "Button3", "Button4", "Label5", "Button1"};
        QCOMPARE(test::tabChain(main, main->controls().widget("Button1"), 5), expected);
    }

    void supportLinkOpensTheSupportPage()
    {
        Program program;
        TForm1 *main = program.windows().Form1;
        showWindow(main);
        QLabel *link = main->controls().label("Label5");
        QCOMPARE(link->text(), QStringLiteral("korvant.org"));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        opened.clear();
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://korvant.org/"))});

        // From the keyboard, as a browser's links open, and by a screen reader's press.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            // Cleared for each key, so the count of 1 below means that this key opened the page,
            // and opened it once; a key handled twice would give 2.
            opened.clear();
            link->setFocus(Qt::TabFocusReason);
            QTest::keyClick(link, key);
            QCOMPARE(opened.size(), 1);
        }
        // Qt keeps ownership of the accessible interface, so it is not deleted here.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(face->role(), QAccessible::Link);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("korvant.org"));
        QVERIFY(!face->text(QAccessible::Description).isEmpty());
        opened.clear();
        // QVERIFY leaves the test function when it fails, so the next line never calls through a
        // null action interface.
        QVERIFY(face->actionInterface());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(opened.size(), 1);
    }

    void mainWindowTexts()
    {
        Program program;
        const Controls &c = program.windows().Form1->controls();
        QCOMPARE(c.label("Label1")->text(),
                 QStringLiteral("\"Korvant\" - программа инженерного расчёта схем мультивибраторов"));
        // Only the beginning and the end of this label are fixed; the text between them may change
        // without failing the test.
        QVERIFY(c.label("Label2")->text().startsWith(QStringLiteral("Источник: ")));
        QVERIFY(c.label("Label2")->text().endsWith(QStringLiteral(". Расчёт электронных устройств")));
        QCOMPARE(c.label("Label3")->text(),
                 QStringLiteral("на транзисторах. МРБ выпуск 963. Москва, \"Энергия\", 1978 г. "));
        QVERIFY(c.label("Label4")->text().endsWith(QStringLiteral("Поддержать проект:")));
        // The spoken names carry the full window titles. For Button2 that is Form4's caption
        // without its closing space.
        QCOMPARE(c.button("Button3")->accessibleName(), QStringLiteral("Ждущий мультивибратор"));
        QCOMPARE(c.button("Button2")->accessibleName(),
                 QStringLiteral("Автоколебательный мультивибратор с управляемым смещением"));
    }

    // However many files one command line refuses, one box names them, each
    // with its reason, a long list cut; the good files among them still open.
    void refusedFilesShareOneBox_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("tail"); // the box's last line
        QTest::newRow("two") << 1 << QString();
        // With the broken file there are 1001 refusals. The box has twelve lines: the heading, ten
        // files, and this tail for the other 1001 - 10 = 991. In the row above, two refusals give
        // a heading and two files, with no tail.
        QTest::newRow("a thousand") << 1000 << QStringLiteral("… и ещё 991.");
    }
    void refusedFilesShareOneBox()
    {
        QFETCH(int, missing);
        QFETCH(QString, tail);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.korvant")), broken = dir.filePath(QStringLiteral("broken.korvant"));
        QVERIFY(QFile::copy(QStringLiteral(KORVANT_TEST_DATA "/designs/astable.korvant"), good));
        QFile file(broken);
        // "{}" is well-formed JSON but holds no design, so the file is refused for its content,
        // not because it cannot be read. It is closed before the program opens it, so both bytes
        // are on disk by then.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
        file.close();
        QStringList paths{broken};
        for (int i = 0; i < missing; ++i)
            paths << dir.filePath(QStringLiteral("missing-%1.korvant").arg(i));
        // The good file goes into the middle, with refused ones on both sides: one missing file
        // gives broken, good, missing-0. Stopping at the first refusal would leave the good design
        // unopened.
        paths.insert(paths.size() / 2, good);
        const auto named = [](const QString &path) { return quotedFromFile(QDir::toNativeSeparators(path)); };

        // The main window is built and shown first, and buildRest() adds the calculators
        // afterwards, so files are opened here after a start in two stages and not after a plain
        // Program.
        Program program{Program::MainWindowFirst{}};
        showWindow(program.windows().Form1);
        program.buildRest();
        // A count is never negative, so -1 left here would show that openFiles did not run.
        int refused = -1;
        const QStringList boxes = test::answeringEvery([&] { refused = openFiles(program.windows(), paths); });
        QCOMPARE(refused, missing + 1);
        QCOMPARE(boxes.size(), 1);
        const QStringList lines = boxes[0].split(u'\n');
        QCOMPARE(lines[0], QStringLiteral("Не удалось открыть файлы (%1):").arg(missing + 1));
        QCOMPARE(lines[1], named(broken) + QStringLiteral(": это не файл проекта Korvant"));
        // A full list ends in a full stop after its last file. A cut list goes on to the tail,
        // which has its own, so the second file then ends without one.
        const QString stop = tail.isEmpty() ? QStringLiteral(".") : QString(); // after the box's last line
        QCOMPARE(lines[2], named(dir.filePath(QStringLiteral("missing-0.korvant"))) + QStringLiteral(": файл не найден") + stop);
        QCOMPARE(lines.size(), tail.isEmpty() ? 3 : 12);
        if (!tail.isEmpty())
            QCOMPARE(lines.last(), tail);
        StepWindow *astable = program.windows().Form2;
        QVERIFY(astable->isVisible());
        QCOMPARE(astable->controls().edit("Edit8")->text(), QStringLiteral("12"));
        QVERIFY(astable->windowTitle().startsWith(QStringLiteral("good.korvant[*]")));
    }

    // A name whose bytes are not UTF-8 reaches the program with U+FFFD in
    // their place: the file still opens, named as shown, and as no save can
    // reach that name the window keeps no file and says so. Two such names
    // shown alike are refused with that reason.
    void fileNamesNotInUtf8()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QFile design(QStringLiteral(KORVANT_TEST_DATA "/designs/astable.korvant"));
        QVERIFY(design.open(QIODevice::ReadOnly));
        const QByteArray bytes = design.readAll();
        // The first name decodes to two U+FFFD and is like no other. The second and third hold one
        // different bad byte each, so both decode to a single U+FFFD and cannot be told apart once
        // they are text.
        const char *const names[] = {"/\xff\xfe.korvant", "/\xff.korvant", "/\xfe.korvant"};
        // Made before the files, so they go even when a check below leaves the test early. It is
        // also declared after dir and so runs before dir is destroyed, which leaves the directory
        // free of these names when Qt removes it.
        const auto remove = qScopeGuard([&] { // Qt's own removal cannot reach them
            for (const char *name : names)
                ::unlink((folder + name).constData());
        });
        for (const char *name : names) {
            // The C library takes the name as raw bytes. QFile would encode it from a QString,
            // which cannot hold these bytes.
            std::FILE *f = std::fopen((folder + name).constData(), "wb");
            QVERIFY(f);
            QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
            // Buffered bytes may be written only at the close, so a failed write can first show in
            // this result.
            QCOMPARE(std::fclose(f), 0);
        }
        // As Qt hands the command line on.
        const QString shown = QFile::decodeName(folder + "/\xff\xfe.korvant");
        QCOMPARE(shown, dir.path() + QStringLiteral("/\uFFFD\uFFFD.korvant"));

        Program program{Program::MainWindowFirst{}};
        showWindow(program.windows().Form1);
        program.buildRest();
        StepWindow *astable = program.windows().Form2;
        Document *document = Document::of(astable);
        QVERIFY(document->saveAs(dir.filePath(QStringLiteral("before.korvant")))); // a file the window then lets go
        int refused = -1;
        QStringList boxes = test::answeringEvery([&] { refused = openFiles(program.windows(), {shown}); });
        // The design did open, so it does not count as refused although a box came up.
        QCOMPARE(refused, 0);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Имя файла «%1» не в кодировке UTF-8: проект открыт").arg(shown)),
                 qPrintable(boxes[0]));
        QCOMPARE(astable->controls().edit("Edit8")->text(), QStringLiteral("12"));
        // The window had before.korvant as its file until now. If it kept that path, the next save
        // would put the newly opened design over the earlier one. The title therefore falls back
        // to the bare caption, and the design counts as unmodified.
        QVERIFY(document->filePath().isEmpty());
        QCOMPARE(astable->windowTitle(), astable->caption());
        QVERIFY(!document->isModified());

        // The file menu's way in takes it the same.
        astable->controls().edit("Edit8")->setText(QStringLiteral("15"));
        boxes = test::answeringEvery([&] { QCOMPARE(document->open(shown, false), astable); });
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(astable->controls().edit("Edit8")->text(), QStringLiteral("12"));

        // Two files in the folder decode to this same text, so the program cannot know which is
        // meant; it has to refuse and open neither.
        const QString alike = QFile::decodeName(folder + "/\xff.korvant");
        boxes = test::answeringEvery([&] { refused = openFiles(program.windows(), {alike}); });
        QCOMPARE(refused, 1);
        QCOMPARE(boxes, QStringList{QStringLiteral("Не удалось открыть файл «%1»: имя файла не в кодировке UTF-8, и так же "
                                                   "показывается имя другого файла этой папки: переименуйте файл.")
                                        .arg(alike)});
    }

    // «Файл → Открыть…» of the main window: the file dialog, then the design
    // in its own calculator, exactly as the file holds it, and first in the
    // recent list.
    void mainWindowOpensADesignInItsCalculator_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("form");
        QTest::newRow("astable") << "astable" << "Form2";
        QTest::newRow("controlled bias") << "bias_astable" << "Form4";
        QTest::newRow("monostable") << "monostable" << "Form5";
        QTest::newRow("emitter follower") << "follower_monostable" << "Form6";
    }
    void mainWindowOpensADesignInItsCalculator()
    {
        QFETCH(QString, design);
        QFETCH(QString, form);
        recent::clear();
        const QString path = QStringLiteral(KORVANT_TEST_DATA "/designs/%1.korvant").arg(design);
        Program program{Program::MainWindowFirst{}}; // the calculators not built yet
        TForm1 *main = program.windows().Form1;
        showWindow(main);
        QAction *open = main->findChild<QAction *>(QStringLiteral("actionOpen"));
        QVERIFY(open);
        QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QStringList boxes;
        // The outer helper picks the path in the file dialog, the inner one gathers message boxes.
        // The list must stay empty, as a sound design opens without a word.
        test::choosingFile(path, [&] { boxes = test::answeringEvery([&] { open->trigger(); }); });
        QCOMPARE(boxes, QStringList());

        auto *window = qobject_cast<StepWindow *>(program.windows().find(form));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->windowTitle().startsWith(design + QStringLiteral(".korvant[*]")));
        // The file is read a second time apart from the window, with the schemas of all the
        // calculators, so the window is compared with what is on disk and not with its own record
        // of it.
        QList<designfile::Schema> schemas;
        for (StepWindow *w : program.windows().calculators())
            schemas.append(schemaOf(*w));
        const designfile::Read read = designfile::readFile(path, schemas);
        QVERIFY(read.design);
        QCOMPARE(designOf(*window).inputs, read.design->inputs);
        QCOMPARE(designOf(*window).results, read.design->results);
        QCOMPARE(recent::designs(), QStringList{QFileInfo(path).absoluteFilePath()});
        // The design must bring up its own calculator and leave the others hidden.
        for (StepWindow *w : program.windows().calculators())
            QCOMPARE(w->isVisible(), w == window);
    }

    // Opening from the main window treats a broken file and a window with
    // unsaved changes as the calculator's own «Открыть…» does.
    void mainWindowOpeningRefusesAndAsksAsCalculatorsDo()
    {
        recent::clear();
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.korvant"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
        file.close();
        Program program;
        const Windows &w = program.windows();
        showWindow(w.Form1);
        // openRecent takes a path directly, so no file dialog is needed. The path need not be in
        // the list, and a refused file must not enter it either.
        const QString refused = test::answering(QMessageBox::Ok, [&] { w.Form1->openRecent(broken); });
        QCOMPARE(refused, QStringLiteral("Не удалось открыть файл «%1»: это не файл проекта Korvant.").arg(broken));
        QVERIFY(recent::designs().isEmpty());

        const QString path = QStringLiteral(KORVANT_TEST_DATA "/designs/astable.korvant");
        w.Form2->controls().edit("Edit8")->setText(QStringLiteral("7"));
        // Cancel is tried first: the typed 7 must survive it. Discard on the same path then
        // replaces it with the file's 12, so the two answers are told apart by one field.
        const QString question = test::answering(QMessageBox::Cancel, [&] { w.Form1->openRecent(path); });
        QVERIFY(question.startsWith(QStringLiteral("В окне «Автоколебательный мультивибратор» есть несохранённые изменения.")));
        QCOMPARE(w.Form2->controls().edit("Edit8")->text(), QStringLiteral("7"));
        test::answering(QMessageBox::Discard, [&] { w.Form1->openRecent(path); });
        QCOMPARE(w.Form2->controls().edit("Edit8")->text(), QStringLiteral("12"));
    }

    // Saves and opens in any calculator go to the front of the list, once
    // each; it keeps the newest eight, and the menu shows them in that order.
    void recentListKeepsTheNewestFirst()
    {
        recent::clear();
        QTemporaryDir dir;
        Program program;
        const Windows &w = program.windows();
        const QList<StepWindow *> calculators = w.calculators();
        QStringList expected; // newest first
        for (int i = 0; i < 10; ++i) {
            const QString path = dir.filePath(QStringLiteral("design-%1.korvant").arg(i));
            // The saves go round four calculators in turn, so the list has to be one for all of
            // them. Ten saves overrun the limit of eight, which leaves design-9 down to design-2.
            QVERIFY(Document::of(calculators[i % 4])->saveAs(path));
            expected.prepend(path);
        }
        QCOMPARE(recent::designs(), expected.mid(0, recent::kLimit));

        // Opening an older one brings it first, and no copy stays behind.
        const QString older = expected[5];
        // With the newest first, index 5 is design-4, which is still among the eight. Opening it
        // must move it and not add it again: 4, 9, 8, 7, 6, 5, 3, 2.
        QVERIFY(Document::of(w.Form5)->open(older, false));
        expected.removeAll(older);
        expected.prepend(older);
        QCOMPARE(recent::designs(), expected.mid(0, recent::kLimit));

        // A list left longer by another program is read to the limit.
        QSettings().setValue(QStringLiteral("recentDesigns"), expected);
        QCOMPARE(recent::designs(), expected.mid(0, recent::kLimit));

        // The menu is never popped up in this test, so it is filled by hand.
        w.Form1->fillRecentMenu();
        QStringList shown;
        // The menu also holds separators and the clearing entry, which are skipped. The full path
        // is in the tooltip; the text has only a number and the file name, here "&1
        // design-4.korvant", where the ampersand makes 1 the access key.
        for (QAction *a : w.Form1->recentMenu()->actions())
            if (!a->isSeparator() && a->objectName() != u"actionClearRecent")
                shown << a->toolTip();
        QCOMPARE(shown, expected.mid(0, recent::kLimit));
        QCOMPARE(w.Form1->recentMenu()->actions().constFirst()->text(), QStringLiteral("&1 ") + QFileInfo(older).fileName());

        // «Очистить список» empties it, in the settings too.
        QAction *clear = w.Form1->findChild<QAction *>(QStringLiteral("actionClearRecent"));
        QVERIFY(clear && clear->isEnabled());
        clear->trigger();
        QVERIFY(recent::designs().isEmpty());
        // Clearing takes the key itself out of the settings and does not leave an empty list
        // behind.
        QVERIFY(!QSettings().contains(QStringLiteral("recentDesigns")));
        // Looked up afresh, as a refill of the menu may have deleted the action found before.
        clear = w.Form1->findChild<QAction *>(QStringLiteral("actionClearRecent"));
        QVERIFY(clear && !clear->isEnabled());
    }

    // A design no longer where it was is said so and dropped; the others stay,
    // and no calculator opens.
    void recentFileGoneIsDroppedWithAMessage()
    {
        recent::clear();
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("kept.korvant")), gone = dir.filePath(QStringLiteral("gone.korvant"));
        Program program;
        const Windows &w = program.windows();
        showWindow(w.Form1);
        QVERIFY(Document::of(w.Form2)->saveAs(kept));
        // Saved after the other design, so it stands first in the list and the menu's first entry
        // is the one whose file is then removed.
        QVERIFY(Document::of(w.Form5)->saveAs(gone));
        QVERIFY(QFile::remove(gone));
        w.Form1->fillRecentMenu();
        QAction *entry = w.Form1->recentMenu()->actions().constFirst();
        // Filling the menu does not weed out lost files: the entry is still there, and the loss
        // comes to light only when it is chosen.
        QCOMPARE(entry->toolTip(), gone);
        const QString text = test::answering(QMessageBox::Ok, [&] { entry->trigger(); });
        QCOMPARE(text, QStringLiteral("Файл «%1» не найден: он убран из списка последних проектов.").arg(gone));
        QCOMPARE(recent::designs(), QStringList{kept});
        QVERIFY(!w.Form5->isVisible());
        // fillRecentMenu() is not called again here, so the menu must have refreshed itself. The
        // action is fetched anew because the old entry may be gone with the refill.
        QCOMPARE(w.Form1->recentMenu()->actions().constFirst()->toolTip(), kept);
    }

    // «Справка»: the guide in one read-only window, and the program's version.
    void helpMenuShowsTheGuideAndTheVersion()
    {
        Program program;
        TForm1 *main = program.windows().Form1;
        showWindow(main);
        QAction *guide = main->findChild<QAction *>(QStringLiteral("actionGuide"));
        QVERIFY(guide);
        guide->trigger();
        // The second trigger must bring back the same guide window; the search below counts the
        // windows under the main one and would find two otherwise.
        guide->trigger();
        const QList<QWidget *> windows = main->findChildren<QWidget *>(QStringLiteral("guideWindow"));
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows[0]->isWindow());
        // Waits for the window, as it need not be on screen as soon as trigger() returns.
        QTRY_VERIFY_WITH_TIMEOUT(windows[0]->isVisible(), test::kPatience);
        auto *text = windows[0]->findChild<QTextBrowser *>();
        QVERIFY(text && text->isReadOnly());
        const QString plain = text->toPlainText();
        for (const QString &words :
             {QStringLiteral("Автоколебательный мультивибратор"), QStringLiteral("с управляемым смещением"),
              QStringLiteral("Ждущий мультивибратор"), QStringLiteral("с эмиттерным повторителем"),
              QStringLiteral("«Шаг 1»"), QStringLiteral("«Примем»"), QStringLiteral("Ctrl+O"), QStringLiteral("*.korvant"),
              QStringLiteral("«Документы»"), QStringLiteral("~/.config")})
            QVERIFY2(plain.contains(words, Qt::CaseInsensitive), qPrintable(words));

        QAction *about = main->findChild<QAction *>(QStringLiteral("actionAbout"));
        QVERIFY(about);
        const QString said = test::answering(QMessageBox::Ok, [&] { about->trigger(); });
        // Checked first, because with an empty version the next comparison would still pass on a
        // box that names none.
        QVERIFY(!QCoreApplication::applicationVersion().isEmpty());
        QVERIFY(said.startsWith(QStringLiteral("Korvant ") + QCoreApplication::applicationVersion() + u'\n'));
        QVERIFY(said.contains(QStringLiteral("MIT")));
    }

    void resultsOfOneCalculatorStayWhenAnotherRuns()
    {
        Program program;
        const Windows &w = program.windows();
        w.Form2->controls().edit("Edit8")->setText(QStringLiteral("12"));
        w.Form2->controls().button("Button2")->click();
        // Runs every step of Form4, picked by the word its button begins with. Its fields were not
        // filled in, so steps may put up fault boxes, which clickAnswering is there to answer.
        for (QPushButton *b : w.Form4->findChildren<QPushButton *>())
            if (b->text().startsWith(QStringLiteral("Шаг")))
                test::clickAnswering(b);
        QCOMPARE(w.Form2->controls().label("Label17")->text(), QStringLiteral("24 B"));
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
