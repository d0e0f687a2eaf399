#pragma once

#include "model/records/drawing_document.h"

namespace ruvo {

struct ProjectData;

// The 2D drawing of a view: exact visible and hidden edges from the kernel's
// hidden-line removal, sections, board and automatic dimensions, electrical
// symbols, painted faces and warnings, stamped with the source signature.
// A pure function of its inputs; throws the user message (or the kernel's
// failure) and returns nothing on failure.
DrawingDocument generateDrawing(const ProjectData& project, const DrawingView& view);

} // namespace ruvo
