// The fonts of the windows. The design fonts are Tahoma and
// "MS Reference Sans Serif"; where they are not installed, metrically close
// free fonts stand in.
#pragma once

#include <QFont>

namespace korvant {

inline constexpr char kTahoma[] = "Tahoma";
inline constexpr char kReferenceSans[] = "MS Reference Sans Serif";

QFont tahoma(int pixelSize, bool bold = false);
QFont referenceSans(int pixelSize, bool bold = false);

} // namespace korvant
