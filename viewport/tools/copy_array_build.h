#pragma once

#include "model/document/cad_task.h"
#include "model/document/selection_manager.h"
#include "model/records/project_data.h"
#include "model/records/vec3.h"

#include <memory>
#include <vector>

namespace ruvo {

struct CopyArrayResult {
    ProjectData project;
    std::vector<SelectionItem> selectionItems;
};

// The copies of what `source` selected in `before`, one at each offset: whole objects are duplicated, selected faces and edges
// become "Array geometry" objects; loose copies lying on a solid merge into it
// and touching copies are joined. Runs on the CAD worker on its own copies.
CopyArrayResult buildCopyArray(ProjectData before, const SelectionManager& source, const std::vector<Vec3>& offsets,
                               const std::shared_ptr<CadTaskProgress>& progress);

} // namespace ruvo
