// The six windows of the program, created once at start-up in this order and
// reachable from one another through this registry.
#pragma once

#include <memory>

namespace korvant {
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

struct Windows {
    TForm1 *Form1 = nullptr;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    TForm6 *Form6 = nullptr;
};

// Owns one complete set of windows (the program's state). The program makes
// one; the scenario driver makes a fresh one per script.
class Program {
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    const Windows &windows() const { return windows_; }

private:
    Windows windows_;
};

// Application-wide set-up done once before any window exists.
void initApplication();

} // namespace korvant
