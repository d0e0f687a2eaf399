#pragma once

#include <QImage>
#include <QString>

namespace ruvo {

// Writes an exported presentation image as PNG with its texts and colour
// space, all at once or not at all; false with the reason.
bool writePresentationPng(const QImage& image, const QString& path, QString& error);

} // namespace ruvo
