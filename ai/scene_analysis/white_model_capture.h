#pragma once

#include "ai/scene_answers/capture_records.h"
#include "model/document/selection_manager.h"
#include "model/records/camera_pose.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <vector>

namespace ruvo {
struct ProjectData;
}

namespace ruvo::ai_scene {

// The items in sections of at most `maximum` objects that follow the spatial
// layout; every item of one object stays in one section.
std::vector<std::vector<SelectionItem>> sectionsForItems(const std::vector<SelectionItem>& items,
                                                         const QHash<QString, Bounds>& visibleBounds,
                                                         std::size_t maximum);

// Puts the pieces of section `index` in its place, each with at most half of
// its objects (at least one), when its capture went over the triangle budget.
void splitSection(std::vector<std::vector<SelectionItem>>& sections, std::size_t index,
                  const QHash<QString, Bounds>& visibleBounds);

// The labelled capture of one section: its numbered parts with their faces,
// the part table and the image of the current view, an overview and
// thumbnails. Throws the user's message, or the observation scene's
// triangle-budget error for several objects over the budget.
WhiteModelCapture captureWhiteModel(const ProjectData& project, const std::vector<SelectionItem>& items,
                                    const QString& editContext, const CameraPose& camera, int mode,
                                    const std::atomic<bool>& cancel, bool severalSections);

} // namespace ruvo::ai_scene
