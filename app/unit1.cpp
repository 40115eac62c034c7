#include "app/unit1.h"

#include "app/document.h"
#include "app/guide.h"
#include "app/recent.h"
#include "core/files.h"
#include "ui/ink.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>

#include <functional>

namespace korvant {

namespace {

// Host and path of the support page, without the scheme and the final "/".
QString supportPageShort()
{
    const QUrl url(QString::fromLatin1(kSupportPage));
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    return url.host() + path;
}

// Calls `then` whenever the application's palette changes: a new desktop theme.
class PaletteWatcher : public QObject {
public:
    PaletteWatcher(QObject *parent, std::function<void()> then) : QObject(parent), then_(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            then_();
        return false;
    }

private:
    std::function<void()> then_;
};

const Control kForm1[] = {
    {Kind::Heading, "Label1", 18, 18, 625, 19, "\"Korvant\" - программа инженерного расчёта схем мультивибраторов"},
    {Kind::Text, "Label2", 24, 42, 612, 18,
     "Источник: Л. Н. Бочаров, С. К. Жебряков и И. Ф. Колесников. Расчёт электронных устройств"},
    {Kind::Text, "Label3", 96, 60, 436, 18, "на транзисторах. МРБ выпуск 963. Москва, \"Энергия\", 1978 г. "},
    {Kind::BigButton, "Button1", 40, 96, 271, 61, "Автоколебательный мультивибратор", 0},
    {Kind::BigButton, "Button3", 346, 96, 271, 61, "Ждущий мультивибратор", 2},
    {Kind::BigButton, "Button2", 40, 168, 271, 61, "Автоколебательный мультивибратор с управляемым смещением", 1},
    {Kind::BigButton, "Button4", 346, 168, 271, 61, "Ждущий мультивибратор с эмиттерным повторителем", 3},
    {Kind::Text, "Label4", 42, 248, 468, 18, "© Команда Korvant, 2026. Поддержать проект:"},
    {Kind::Link, "Label5", 518, 248, 86, 18, "", 4},
};

} // namespace

TForm1::TForm1(MainWindowActions actions, QWidget *parent) : QWidget(parent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("Form1"));
    setupFrame(this, QStringLiteral("Korvant"), QSize(683, 325));
    fitColours();
    setAutoFillBackground(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    controls_ = Controls(content, kForm1);
    QLabel *link = controls_.label("Label5");
    link->setText(supportPageShort());
    link->adjustSize();
    link->setAccessibleDescription(QStringLiteral("Страница поддержки проекта, открывается в браузере"));
    connect(link, &QLabel::linkActivated, this, &TForm1::Label5Click);
    // Wider stand-in fonts must not cut the longest line off.
    const int margin = controls_.widget("Label1")->x();
    if (controls_.extent().width() + margin > width())
        resize(controls_.extent().width() + margin, height());
    // Made smaller than its design (a small screen), the window scrolls.
    content->setFixedSize(size());
    scrollInside(this, content);
    addMenus();
    new PaletteWatcher(this, [this] { fitColours(); }); // the desktop's theme may change
    connect(controls_.button("Button1"), &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(controls_.button("Button2"), &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(controls_.button("Button3"), &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(controls_.button("Button4"), &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::addMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    QMenu *file = menuBar_->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *open = file->addAction(QStringLiteral("&Открыть…"), this, &TForm1::openChosen);
    open->setObjectName(QStringLiteral("actionOpen"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    recentMenu_ = file->addMenu(QStringLiteral("&Последние проекты"));
    recentMenu_->setObjectName(QStringLiteral("recentMenu"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &TForm1::fillRecentMenu);
    fillRecentMenu(); // an empty list shows as such before it opens
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("&Выход"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("actionQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *help = menuBar_->addMenu(QStringLiteral("&Справка"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction *guide = help->addAction(QStringLiteral("&Руководство"), this, [this] { showGuide(this); });
    guide->setObjectName(QStringLiteral("actionGuide"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    QAction *about = help->addAction(QStringLiteral("&О программе"), this, [this] { showAbout(this); });
    about->setObjectName(QStringLiteral("actionAbout"));

    layout()->setMenuBar(menuBar_);
    // The window grows by the menu bar, so the scrolled form keeps its size.
    resize(width(), height() + menuBar_->sizeHint().height());
}

void TForm1::fillRecentMenu()
{
    recentMenu_->clear();
    const QStringList paths = recent::designs();
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        // "&" in a file's name is text, not the mark of a key.
        QString name = QFileInfo(path).fileName().replace(u'&', QStringLiteral("&&"));
        if (i < 9)
            name = QStringLiteral("&%1 %2").arg(i + 1).arg(name);
        QAction *action = recentMenu_->addAction(name, this, [this, path] { openRecent(path); });
        action->setToolTip(plainToolTip(QDir::toNativeSeparators(path))); // a file name is never markup
        action->setStatusTip(QDir::toNativeSeparators(path));
    }
    recentMenu_->setToolTipsVisible(true);
    if (paths.isEmpty())
        recentMenu_->addAction(QStringLiteral("(список пуст)"))->setEnabled(false);
    recentMenu_->addSeparator();
    QAction *clear = recentMenu_->addAction(QStringLiteral("&Очистить список"), this, [this] {
        recent::clear();
        fillRecentMenu();
    });
    clear->setObjectName(QStringLiteral("actionClearRecent"));
    clear->setEnabled(!paths.isEmpty());
}

void TForm1::openChosen()
{
    // Where the latest design lies, else the documents folder the calculators start in.
    const QStringList paths = recent::designs();
    const QString path = chooseDesign(this, exportFolder(paths.isEmpty() ? QString() : paths.first()));
    if (!path.isEmpty() && actions_.openDesign)
        actions_.openDesign(path);
}

void TForm1::openRecent(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        recent::forget(path);
        fillRecentMenu();
        showErrorBox(this, QStringLiteral("Файл %1 не найден: он убран из списка последних проектов")
                               .arg(u'«' + QDir::toNativeSeparators(path) + u'»'));
        return;
    }
    if (actions_.openDesign)
        actions_.openDesign(path);
}

void TForm1::fitColours()
{
    // The colour of an inactive window title on the desktop the design comes
    // from; the theme's text colour on it where that reads (a light theme's),
    // else black (a dark theme's light text would barely show).
    const QColor ground(0xBF, 0xCD, 0xDB);
    const QColor themeText = QApplication::palette(this).color(QPalette::WindowText);
    const QColor text = contrastRatio(themeText, ground) >= kReadableContrast ? themeText : QColor(Qt::black);
    if (palette().color(QPalette::Window) == ground && palette().color(QPalette::WindowText) == text)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Window, ground);
    p.setColor(QPalette::WindowText, text);
    setPalette(p);
}


void TForm1::Button1Click() { actions_.openCircuit(0); }
void TForm1::Button2Click() { actions_.openCircuit(1); }
void TForm1::Button3Click() { actions_.openCircuit(2); }
void TForm1::Button4Click() { actions_.openCircuit(3); }

void TForm1::Label5Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kSupportPage))); // a failure is not reported
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, whatever else is open, once
    // the user has settled any unsaved design.
    if (actions_.mayQuit && !actions_.mayQuit()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace korvant
