// The library that holds the simulation window, loaded on first use.
#include "simulation/spreadwindow.h"
#include "simulation/window.h"

extern "C" Q_DECL_EXPORT korvant::sim::View *korvant_simulation_view(QWidget *calculator)
{
    return new korvant::sim::SimulationWindow(calculator);
}

extern "C" Q_DECL_EXPORT korvant::sim::SpreadView *korvant_spread_view(QWidget *calculator)
{
    return new korvant::sim::SpreadWindow(calculator);
}
