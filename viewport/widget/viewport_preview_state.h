#pragma once

#include "geometry/exact/face_frame.h"
#include "model/document/selection_manager.h"
#include "model/records/vec3.h"
#include "viewport/widget/viewport_pick.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// The running operation: its picked points and element, its operands, and the
// preview that the commit turns into one undo step.
struct ViewportPreviewState {
    std::optional<Vec3> firstPoint;
    std::optional<Vec3> currentPoint;
    std::optional<Vec3> secondPoint; // Arc/Ellipse second click, Rotate start direction, Revolve axis end
    QList<QString> operandIds;
    bool geometryPreview = false;
    QList<QString> previewResultIds;
    QString previewLabel;
    std::vector<SelectionItem> previewHighlights;
    bool selectHighlightsOnCommit = false;
    std::vector<SelectionItem> selectedItems;
    bool wholeObjectsOnly = false;
    QSet<QString> wholeOperandIds;
    ViewportPick pickedElement;
    std::optional<FaceFrame> pickFrame;
    QPointF cursorPoint;
    double dragDistance = 0.0;
    bool committing = false;
    bool exactPreviewPending = false;
};

} // namespace ruvo
