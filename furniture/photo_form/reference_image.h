#pragma once

#include <QImage>
#include <QString>

namespace ruvo {

// Reads a local PNG, JPEG or WebP photo, its format taken from the content
// and its orientation tag applied. Refuses, before decoding, a photo whose
// decoded pixels would pass the image reader's allocation limit.
QImage loadReferenceImage(const QString& path);

} // namespace ruvo
