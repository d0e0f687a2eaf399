#pragma once

#include "model/records/entity.h"

#include <vector>

namespace ruvo {

struct ProjectData;

// The one gate a project passes before it becomes the document's state or reaches disk.
// Throws std::runtime_error with the message of the first broken rule. With a previous
// project, parts equal to it (panorama, materials, textures, geometry) are not
// examined again.
void validateProject(const ProjectData& project, const ProjectData* previous);
void validateProjectData(const ProjectData& project);
void validateProjectChange(const ProjectData& project, const ProjectData& previous);

// validateProject without a previous project for a reader that has just validated the
// entity list itself (the objects document does), so the geometry is not read twice.
void validateProjectRules(const ProjectData& project, const ProjectData* previous, bool objectsChecked);

// Every render material named by the entities (object and per-face) must exist.
void validateMaterialReferences(const ProjectData& project, const std::vector<Entity>& entities);

// What validateProjectChange finds when `entity` takes the place of `old` in the
// valid project `previous`, keeping its id, parent, kind and component links,
// the rest unchanged: the same verdict and message, from that entity alone.
void validateEntityChange(const ProjectData& previous, const Entity& entity, const Entity& old);

} // namespace ruvo
