#pragma once

#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "viewport/display/display_object.h"

#include <QString>

#include <atomic>
#include <map>
#include <vector>

namespace ruvo {

// The entities a model scene shows of a project just read, world-placed in
// scene order, with no group being edited.
std::vector<Entity> openedSceneEntities(const ProjectData& project, bool showHiddenObjects);

// Their display objects built on every core, keyed by id, ready to be handed
// to the model scene as prepared objects. Stops early once `cancelled` is set;
// an object that fails to build is left out, so the scene's own rebuild meets
// and reports its fault as it would without this.
std::map<QString, DisplayObject> prepareOpenedScene(const std::vector<Entity>& entities,
                                                    const std::atomic<bool>& cancelled);

} // namespace ruvo
