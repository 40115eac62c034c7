// JPEG decoding through libjpeg. A damaged or missing picture gives a null
// image instead of ending the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace korvant {

QImage decodeJpeg(const QByteArray &data);
QImage loadJpeg(const QString &path); // a file or a ":/" resource

// A drawing for a screen (or page) of `ratio` device pixels per logical one:
// above 1, the drawing rendered at twice the size (NAME@2x.jpg) with a device
// pixel ratio of 2, if there is one and it decodes; else the drawing itself.
QImage loadPicture(const QString &path, qreal ratio);

} // namespace korvant
