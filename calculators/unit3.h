// The window with the voltage timing diagrams of a free-running multivibrator.
#pragma once

#include "ui/formbuilder.h"

#include <QWidget>

namespace korvant {

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
    const Controls &controls() const { return controls_; }

private:
    Controls controls_;
};

} // namespace korvant
