#pragma once

#include <cstdint>

namespace ruvo {

// The viewport's tools; the values are stored in settings and sent by the shell.
enum class Tool : std::int32_t {
    Select = 0, Line = 1, Rectangle = 2, Circle = 3, Arc = 4, Polygon = 5, PushPull = 6, Offset = 7, Fillet = 8,
    Move = 9, Rotate = 10, Scale = 11, TapeMeasure = 12, Dimension = 13, FollowMe = 14, Eraser = 15, SetPivot = 16,
    Orbit = 17, Pan = 18, ZoomView = 19, Curve = 20, Trim = 21, Extend = 22, Divide = 23, LassoSelect = 24,
    PaintBucket = 25, InfiniteGuide = 26, ElectricalPoint = 27, Board = 28, Sphere = 29, Revolve = 30, Ellipse = 31,
    Surface = 32, Pull = 33, TurnProfile = 34, RestoreFillets = 35
};

bool isProfileTool(int tool);
bool isPushTool(int tool);
bool isTransformTool(int tool);
// Navigation and selection tools are never suspended for Space.
bool isNavigationOrSelectTool(int tool);

} // namespace ruvo
