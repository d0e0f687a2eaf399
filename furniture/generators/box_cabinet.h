#pragma once

#include "furniture/generators/box_cabinet_layout.h"
#include "furniture/generators/box_front.h"
#include "furniture/generators/quick_cabinet.h"

namespace ruvo {

struct Entity;

// The cabinet that replaces `box`: a furniture group and its boards in the
// frame of `front`, with inset doors, the box's finish, layer and phase, and
// the layout's door profile. Throws std::runtime_error with the user message.
QuickCabinetResult buildBoxCabinet(const Entity& box, const BoxFront& front, const BoxCabinetLayout& layout);

// Cuts profile 1 (recessed frame) or 2 (vertical grooves) into a door board
// and stores it as exact geometry; any other profile leaves it as it is.
void applyDoorProfile(Entity& door, int profile);

} // namespace ruvo
