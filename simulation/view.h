// The simulation window as a calculator sees it. The window lives in a library
// of its own (it needs Qt Charts), loaded the first time a user asks for it.
#pragma once

#include "core/sim/circuit.h"

#include <functional>

class QWidget;

namespace korvant::sim {

class View {
public:
    virtual ~View() = default;
    virtual QWidget *widget() = 0;
    // Simulates `design` of `circuit` at 20 °C; the caller shows the window.
    virtual void simulate(const Circuit &circuit, const Design &design, const QString &caption) = 0;
    // The same at `temperature` °C, offered beside 20 °C and tокр: a run of the
    // spread analysis opened in the window.
    virtual void simulateAt(const Circuit &circuit, const Design &design, const QString &caption, double temperature) = 0;
    // What "Запустить" and F5 in the window do: the calculator reads its design
    // again and simulates it. Without one the window runs the design it holds.
    virtual void setRunRequest(std::function<void()> request) = 0;
    // The design file the calculator was last saved to or opened from (empty:
    // none), which names the exports.
    virtual void setDesignFile(const QString &path) = 0;
};

// Makes the window of one calculator (its parent, so it ends with it).
using ViewFactory = View *(*)(QWidget *calculator);

} // namespace korvant::sim

// The library's one entry point.
extern "C" korvant::sim::View *korvant_simulation_view(QWidget *calculator);
