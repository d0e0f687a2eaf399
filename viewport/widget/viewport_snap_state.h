#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/vec3.h"
#include "viewport/snapping/inference_reference.h"
#include "viewport/snapping/snap_result.h"
#include "viewport/snapping/snap_settings.h"
#include "viewport/widget/viewport_pick.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// An alignment line of the current snap: kind 1, 2, 3 along world X, Y, Z.
struct InferenceGuide {
    Vec3 origin;
    Vec3 direction;
    int kind = 0;
};

// Snapping and inference: the held snap and its Tab list, the acquired
// references, axis locks and the plane the drawing tools draw on.
struct ViewportSnapState {
    SnapSettings snapSettings;
    // The snap the cursor holds on to until it clearly leaves it, and the Tab list.
    std::optional<SnapResult> heldSnap;
    std::vector<SnapResult> snapCycle;
    int snapCandidateIndex = 0;
    int snapCandidateCount = 0;
    QString currentSnapObjectId;
    std::optional<Vec3> currentSnapUnprojected;
    bool snapped = false;
    QString snapLabel;
    std::optional<Vec3> snapReferencePoint;
    std::vector<InferenceGuide> inferenceGuides;
    std::vector<InferenceReference> inferenceReferences; // oldest first, at most 4
    std::optional<InferenceReference> pendingReference;
    QElapsedTimer referenceHoverTimer;
    ViewportPick referencePick;
    std::optional<Vec3> inferenceAnchor;
    int axisLock = 0; // 0 free, 1 X, 2 Y, 3 Z
    bool axisTracking = false;
    bool axisSnapped = false;
    std::optional<FaceFrame> drawingFaceFrame;
    ViewportPick drawingPlaneFace; // the face `drawingFaceFrame` came from, if any

    // A new view or cut puts the held point elsewhere on screen, or out of sight.
    void forgetHeldSnap()
    {
        heldSnap.reset();
        snapCycle.clear();
    }
};

// Drops the snap shown at the cursor: its label, reference point, guides and Tab count.
void clearSnapState(ViewportSnapState& snap);

} // namespace ruvo
