#pragma once

#include "furniture/generators/box_front.h"
#include "furniture/generators/quick_cabinet.h"

namespace ruvo {

struct Entity;
struct ProjectData;

// Replaces the box in `project` by the cabinet group (taking the box's id,
// parent and place in the list) and its boards. Refuses, leaving `project`
// as it was, when the box changed since `box` was copied, is locked, lies in
// a component, or has a dimension that cannot be resolved.
void convertBoxToCabinet(ProjectData& project, const Entity& box, const BoxFront& front,
                         const QuickCabinetResult& cabinet);

} // namespace ruvo
