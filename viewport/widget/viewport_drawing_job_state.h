#pragma once

#include "geometry/exact/face_frame.h"
#include "model/document/selection_manager.h"
#include "model/records/entity.h"
#include "viewport/display/display_object.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

// A stroke drawn on a face of an existing object, pending in the preview or
// queued to be imprinted on the CAD worker; the preview is shown in its place.
struct DrawingJob {
    QString ownerId;
    QString label;
    std::int32_t faceIndex = 0;
    FaceFrame faceFrame;
    QByteArray strokeBrep;
    bool openStroke = false;
    Entity preview;
    double queuedAtMs = 0.0; // steady-clock ms; 0 while only pending
};

// What a finished drawing job hands back: the object list after the
// imprint, the owner's display object and the stroke's edges on it.
struct DrawingResult {
    std::vector<Entity> objects;
    DisplayObject display;
    std::vector<SelectionItem> selection;
};
struct RunningDrawingJob {
    std::shared_ptr<std::future<DrawingResult>> result;
    std::uint64_t revision = 0; // document revision the job started from
};

// Background drawing jobs: the pending stroke, the queue committed in order
// and the one running on the CAD worker.
struct ViewportDrawingJobState {
    std::deque<DrawingJob> drawingJobs;
    QTimer drawingJobTimer;
    std::vector<Entity> drawingJobScene;
    std::optional<DrawingJob> pendingDrawingWork;
    std::optional<RunningDrawingJob> runningDrawingJob;
    bool queueingDrawingJob = false;
    bool waitingForDrawingJobs = false;
    bool committingDrawingJob = false;
    QString drawingJobError;
};

} // namespace ruvo
