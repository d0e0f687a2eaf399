#pragma once

#include "drawings/generation/drawing_sheet.h"
#include "drawings/generation/furniture_drawing_views.h"

#include <functional>

namespace ruvo {

class Document;

// Generates every view of the set, checks each as a CAD drawing and combines
// them on one sheet in three columns. Cancelling (or any failure) leaves no
// partial result. For the background worker, on a copy of the project.
DrawingSheet generateFurnitureDrawingSet(const ProjectData& project, const QList<QString>& assemblies,
                                         const FurnitureDrawingOptions& options,
                                         const std::function<bool()>& isCancelled,
                                         const std::function<void(int done, int total)>& progress);

// Stores the generated views with their signatures in one undo step "Save
// furniture drawing set"; refuses the whole set when the model moved on.
void storeFurnitureViews(Document& document, const DrawingSheet& sheet);

} // namespace ruvo
