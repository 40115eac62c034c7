// JPEG decoding through libjpeg. A damaged or missing picture gives a null
// image instead of ending the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace korvant {

QImage decodeJpeg(const QByteArray &data);
QImage loadJpeg(const QString &path); // a file or a ":/" resource

} // namespace korvant
