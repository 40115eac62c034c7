#include "windows.h"

#include "document.h"

#include "unit1.h"
#include "unit3.h"
#include "../calculators/unit2.h"
#include "../calculators/unit4.h"
#include "../calculators/unit5.h"
#include "../calculators/unit6.h"
#include "../simulation/menu.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <csignal>

namespace korvant {

namespace {

// Calls `then` from the event loop once `window` has painted for the first time.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> then) : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The zero timer fires once this paint is done; sync() hands the
            // picture to the display before the long work starts.
            QTimer::singleShot(0, parent(), [then = then_] {
                QGuiApplication::sync();
                then();
            });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

QList<QWidget *> Windows::all() const
{
    return {Form1, Form2, Form3, Form4, Form5, Form6};
}

QWidget *Windows::find(const QString &name) const
{
    for (QWidget *w : all())
        if (w && w->objectName() == name)
            return w;
    return nullptr;
}

Program::Program()
{
    windows_.Form1 = new TForm1(windows_);
    buildRest();
}

Program::Program(MainWindowFirst)
{
    windows_.Form1 = new TForm1(windows_);
    windows_.buildRest = [this] { buildRest(); };
    new AfterFirstPaint(windows_.Form1, windows_.buildRest);
}

void Program::buildRest()
{
    if (windows_.Form2)
        return;
    windows_.Form2 = new TForm2(windows_);
    windows_.Form3 = new TForm3;
    windows_.Form4 = new TForm4(windows_);
    windows_.Form5 = new TForm5;
    windows_.Form6 = new TForm6;
    attachDocuments(windows_);
    for (StepWindow *w : std::initializer_list<StepWindow *>{windows_.Form2, windows_.Form4, windows_.Form5, windows_.Form6})
        addSimulationMenu(w);
}

Program::~Program()
{
    delete windows_.Form6;
    delete windows_.Form5;
    delete windows_.Form4;
    delete windows_.Form3;
    delete windows_.Form2;
    delete windows_.Form1;
}

void initApplication()
{
    // A file size limit makes a write fail (and the save say so) instead of
    // ending the program with every unsaved window.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication::setApplicationName(QStringLiteral("Korvant"));
    // Ties the windows to the installed desktop entry (task bars, Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvant.Korvant"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvant.png")));
    // Qt's own dialogs and buttons (files, printing, edit menus) speak Russian too.
    auto *qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
}

} // namespace korvant
