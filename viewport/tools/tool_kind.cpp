/*
 * Sorts tool numbers into groups by fixed lists, so a tool added to the enum belongs to none of
 * them until it is listed here. Tools such as Dimension or Sphere answer false to all four
 * questions.
 */
#include "viewport/tools/tool_kind.h"

namespace ruvo {

bool isProfileTool(int tool)
{
    // The enum has a fixed underlying type, so casting a number that names no tool is well defined
    // and ends in the default branch.
    switch (static_cast<Tool>(tool)) {
    case Tool::Line: case Tool::Rectangle: case Tool::Circle: case Tool::Arc: case Tool::Polygon: case Tool::Board:
    case Tool::Ellipse:
        return true;
    default:
        return false;
    }
}

bool isPushTool(int tool)
{
    return tool == int(Tool::PushPull) || tool == int(Tool::Offset) || tool == int(Tool::Fillet);
}

bool isTransformTool(int tool)
{
    return tool == int(Tool::Move) || tool == int(Tool::Rotate) || tool == int(Tool::Scale);
}

bool isNavigationOrSelectTool(int tool)
{
    return tool == int(Tool::Select) || tool == int(Tool::Orbit) || tool == int(Tool::Pan)
        || tool == int(Tool::ZoomView) || tool == int(Tool::LassoSelect);
}

} // namespace ruvo
