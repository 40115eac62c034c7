// Calculator window Form4 (not built yet: an empty window).
#pragma once

#include "../app/stepwindow.h"
#include "../app/windows.h"

namespace korvant {

class TForm4 : public StepWindow {
    Q_OBJECT
public:
    explicit TForm4(const Windows &windows, QWidget *parent = nullptr);

private:
    const Windows &windows_;
};

} // namespace korvant
