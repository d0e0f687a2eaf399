#pragma once

#include "ai/photo_draft/photo_draft_result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace ruvo {

// Largest plan reply the build reads.
inline constexpr qsizetype constructionPlanLimit = 524'288;

// A construction plan's text checked and built into a grouped draft,
// re-centred and calibrated so its largest entered target (mm, 0 = not
// given) is met, with its camera. An empty `requestedScope` accepts any.
// Throws std::runtime_error with an English text; touches no document.
PhotoDraftResult buildPhotoDraft(const QByteArray& reply, double targetWidth, double targetDepth,
                                 double targetHeight, const std::atomic<bool>* cancel, const QString& requestedScope);

// The plan's camera moved by `offset` and scaled by `factor`; none when it
// is absent, out of range or too near or far.
std::optional<CameraPose> readPlanCamera(const QJsonObject& camera, const Vec3& offset, double factor);

// One plan build, shared by the worker thread that writes it once and the
// dialog that reads it after the thread has finished.
struct PlanBuild {
    QByteArray reply;
    std::shared_ptr<std::atomic<bool>> cancel;
    double targetWidth = 0.0;
    double targetDepth = 0.0;
    double targetHeight = 0.0;
    QString requestedScope;

    PhotoDraftResult result;
    QString error;
};

// The worker body: builds into `build`, leaving the failure text in `error`.
// Nothing escapes.
void runPlanBuild(PlanBuild& build);

} // namespace ruvo
