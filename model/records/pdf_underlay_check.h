#pragma once

#include "model/records/pdf_underlay.h"

namespace ruvo {

// Throws std::runtime_error with the first broken rule of an underlay: identity and
// PNG data, placement numbers, dimensions and plane, image size (read from the header).
void validatePdfUnderlay(const PdfUnderlay& underlay);

} // namespace ruvo
