// Calculator window Form5 (not built yet: an empty window).
#pragma once

#include "../app/stepwindow.h"
#include "../app/windows.h"

namespace korvant {

class TForm5 : public StepWindow {
    Q_OBJECT
public:
    explicit TForm5(const Windows &windows, QWidget *parent = nullptr);

private:
    const Windows &windows_;
};

} // namespace korvant
