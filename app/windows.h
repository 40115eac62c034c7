// The program's windows and the object that owns them: the main window first,
// the other five built with it or in the first idle moment after it has painted.
// The shell hands the windows what they need of one another (the main window
// its buttons' actions, the astables the timing window), so that no window
// knows this registry.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace korvant {
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class StepWindow;

struct Windows {
    TForm1 *Form1 = nullptr;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    TForm6 *Form6 = nullptr;

    // Builds the windows not built yet; set when they are built after the main window.
    std::function<void()> buildRest;

    // The six in their order (null where not built yet), and one by its name ("Form2").
    QList<QWidget *> all() const;
    // The four calculator windows (empty until they are built).
    QList<StepWindow *> calculators() const;
    QWidget *find(const QString &name) const;
};

// Owns one complete set of windows (the program's state). The scenario driver
// and the tests make a fresh one at a time, complete on construction.
class Program {
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The program's own start: only the main window now, the other five in the
    // event loop's first idle moment after the main window has first painted,
    // so it shows sooner. Its buttons build them at once if they come first.
    struct MainWindowFirst {};
    explicit Program(MainWindowFirst);

    const Windows &windows() const { return windows_; }

    // Builds the windows not built yet, in their order.
    void buildRest();

private:
    Windows windows_;
};

// Application-wide set-up done once before any window exists.
void initApplication();

// Opens design files given to the program in their calculators' windows; the
// number of files refused.
int openFiles(const Windows &windows, const QStringList &paths);

} // namespace korvant
