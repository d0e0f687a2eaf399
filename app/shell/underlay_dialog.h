#pragma once

#include "model/records/pdf_underlay.h"

#include <QString>

class QWidget;

namespace ruvo {

// The page, name, calibration and placement of one PDF underlay, edited on a
// working copy. True when the user accepted: the underlay then holds the
// edited, validated values. `path` is the source PDF, empty when an existing
// underlay is edited (its page cannot change then); `pageCount` its pages.
// Throws std::runtime_error when the accepted values are invalid.
bool underlayDialog(QWidget* parent, PdfUnderlay& underlay, const QString& path, int pageCount);

} // namespace ruvo
