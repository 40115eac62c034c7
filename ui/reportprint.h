// The report on paper and as PDF: laid out with the windows' fonts, the circuit
// picture as sharp as it comes.
#pragma once

#include "core/report.h"

class QPagedPaintDevice;

namespace korvant::report {

// Lays the report out on the pages of a printer or a PDF writer (A4 unless the
// device says otherwise), with the fonts embedded by the device.
void print(const Report &report, QPagedPaintDevice *device);

// Writes the report as an A4 PDF, atomically: on failure nothing is left at
// `path` and an old file there is unchanged. Returns the reason (Russian, no
// final stop) or an empty string.
QString writePdf(const Report &report, const QString &path);

} // namespace korvant::report
