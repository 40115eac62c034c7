// The simulation window as a calculator sees it. The window lives in a library
// of its own (it needs Qt Charts), loaded the first time a user asks for it.
#pragma once

#include "core/sim/circuit.h"

class QWidget;

namespace korvant::sim {

class View {
public:
    virtual ~View() = default;
    virtual QWidget *widget() = 0;
    // Simulates `design` of `circuit` at 20 °C; the caller shows the window.
    virtual void simulate(const Circuit &circuit, const Design &design, const QString &caption) = 0;
};

// Makes the window of one calculator (its parent, so it ends with it).
using ViewFactory = View *(*)(QWidget *calculator);

} // namespace korvant::sim

// The library's one entry point.
extern "C" korvant::sim::View *korvant_simulation_view(QWidget *calculator);
