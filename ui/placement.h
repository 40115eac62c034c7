// Where windows open and how they are shown: the calculators, the main window
// and the simulation window alike. Kept apart from the rest of the toolkit,
// as the simulation plugin links it in.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace korvant {

// What a common desktop frame adds around a window's client area. The sizes in
// the window tables are outer sizes, frame included.
inline constexpr QSize kFrame(16, 39);

// Where a window whose client area is `clientSize` opens on a screen whose
// available area is `available`: its outer rectangle, frame included. At its
// design size and centred where that fits; else shrunk to the area and inside it.
QRect openingFrame(QSize clientSize, const QRect &available);

// Shows a window as the program does: not modal; on first show sized and
// placed by openingFrame on the screen of the active window; brought to the
// front when already visible.
void showWindow(QWidget *window);

// Shrinks a dialog about to open to the available area of the screen its
// owner is on (else its own), frame included, where its size would not fit.
// Qt places it over its owner and within that area when it shows.
void fitDialog(QWidget *dialog);

} // namespace korvant
