// The main window: the program's title page and the four circuit buttons.
#pragma once

#include "formbuilder.h"
#include "windows.h"

#include <QWidget>

namespace korvant {

// The project's support page; the link label shows it without the scheme.
inline constexpr char kSupportPage[] = "https://korvant.org/";

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const Windows &windows, QWidget *parent = nullptr);

    const Controls &controls() const { return controls_; }

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Label5Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Windows &built() const;
    // Its own light ground, with text that reads on it whatever the theme.
    void fitColours();

    const Windows &windows_;
    Controls controls_;
};

} // namespace korvant
