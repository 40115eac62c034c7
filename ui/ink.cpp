#include "ui/ink.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvant {

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto linear = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkOn(Ink ink, const QColor &ground)
{
    QColor colour;
    switch (ink) {
    case Ink::Plain:
        return {};
    case Ink::Good:
        colour = QColor(0x14, 0x5c, 0x1a);
        break;
    case Ink::Warning:
        colour = QColor(0x8a, 0x5a, 0x00);
        break;
    case Ink::Failure:
        colour = QColor(0xa0, 0x00, 0x00);
        break;
    }
    // Lighter or darker in its own hue, away from the ground, until it reads;
    // black or white, whichever reads better, always does on any ground.
    const bool darkGround = contrastRatio(ground, Qt::white) > contrastRatio(ground, Qt::black);
    float h = 0, s = 0, l = 0;
    colour.getHslF(&h, &s, &l);
    for (int i = 0; i <= 20 && contrastRatio(colour, ground) < kReadableContrast; ++i)
        colour = QColor::fromHslF(h, s, darkGround ? l + (1 - l) * float(i) / 20 : l * float(20 - i) / 20);
    return colour;
}

namespace {

// Keeps a widget's coloured text readable when the theme changes its ground.
class InkKeeper : public QObject {
public:
    InkKeeper(QWidget *w, Ink ink) : QObject(w), ink_(ink)
    {
        setObjectName(QStringLiteral("inkKeeper"));
        w->installEventFilter(this);
        apply(w);
    }
    void setInk(QWidget *w, Ink ink)
    {
        ink_ = ink;
        apply(w);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            apply(static_cast<QWidget *>(watched)); // a second change only when the colour differs
        return false;
    }

private:
    void apply(QWidget *w) const
    {
        if (ink_ == Ink::Plain) {
            if (w->testAttribute(Qt::WA_SetPalette))
                w->setPalette(QPalette()); // the theme's colours again
            return;
        }
        const QColor wanted = inkOn(ink_, w->palette().color(w->backgroundRole()));
        if (w->palette().color(w->foregroundRole()) == wanted)
            return;
        QPalette p; // only the text's colour is the widget's own: the rest follows the theme
        p.setColor(w->foregroundRole(), wanted);
        w->setPalette(p);
    }

    Ink ink_;
};

} // namespace

void setInk(QWidget *w, Ink ink)
{
    if (auto *keeper = dynamic_cast<InkKeeper *>(w->findChild<QObject *>(QStringLiteral("inkKeeper"), Qt::FindDirectChildrenOnly)))
        keeper->setInk(w, ink);
    else
        new InkKeeper(w, ink);
}

} // namespace korvant
