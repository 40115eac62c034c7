// Coloured texts (a verdict, a failure, a warning) that read on the ground
// they stand on, under a light and a dark theme alike.
#pragma once

#include <QColor>

class QWidget;

namespace korvant {

// How far apart two colours are in lightness, as the WCAG contrast ratio: from
// 1 (the same) to 21 (black on white). Text reads well from kReadableContrast on.
double contrastRatio(const QColor &a, const QColor &b);
inline constexpr double kReadableContrast = 4.5;

enum class Ink { Plain, Good, Warning, Failure };

// The tone's colour as it reads on `ground`: its own dark shade on a light
// ground, the same hue made lighter on a dark one, at least kReadableContrast.
// Plain gives an empty colour.
QColor inkOn(Ink ink, const QColor &ground);

// Colours the widget's text in the tone against its own ground, and again
// whenever the theme changes; Plain gives it back the theme's text colour.
void setInk(QWidget *w, Ink ink);

} // namespace korvant
