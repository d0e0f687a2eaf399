#pragma once

#include "model/records/vec3.h"

#include <QString>
#include <Message_ProgressRange.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// Operation ids as the direct tools and the workbench pass them; stored as ints.
enum class SurfaceOperation : int {
    Join = 0,
    Fill = 1,
    Loft = 2,
    Sweep = 3,
    TwoRail = 4,
    Project = 5,
    Split = 6,
    Trim = 7,
    Extend = 8,
    Sew = 9,
    Offset = 10,
    Thicken = 11,
    Cap = 12,
    Inspect = 13,
    CornerPatch = 14,
    Extrude = 15,
    ToNurbs = 16,
};

// Every parameter of every operation; each operation reads only its own.
struct SurfaceOptions {
    double distance = 10.0;
    bool solid = false;
    bool ruled = false;
    bool tangent = false;
    std::int32_t direction = 2; // 0 X, 1 Y, 2 Z, 3 face normal, -1 automatic
    std::int32_t side = 0;      // Extend: 0 +U, 1 -U, 2 +V, 3 -V
    std::int32_t region = 1;    // Trim: piece to keep from 1; 0 keeps all
    bool alignProfile = false;
    std::optional<Vec3> viewDirection;
    std::optional<std::pair<Vec3, Vec3>> cutPlane; // origin, unit normal
    std::vector<Vec3> corners;
    std::optional<Vec3> extrudeDirection;
};

// The external name of an operation ("join", "two_rail", …); empty for the
// operations that have none (corner patch, extrude).
QString surfaceOperationName(SurfaceOperation operation);

// The operation of an external name; empty for an unknown name.
std::optional<SurfaceOperation> surfaceOperationFromName(const QString& name);

// Checks the inputs, runs the operation and validates its result. Split and
// Trim store their piece count in regionCount when it is given. Throws the
// user message; kernel failures become "幾何運算失敗 / Geometry operation failed".
TopoDS_Shape computeSurfaceOperation(SurfaceOperation operation, const std::vector<TopoDS_Shape>& inputs,
                                     const SurfaceOptions& options, int* regionCount,
                                     const Message_ProgressRange& progress);

// One shape for a list of results: the element itself for one, a compound
// for several; an empty list is refused.
TopoDS_Shape shapeOrCompound(const std::vector<TopoDS_Shape>& shapes);

} // namespace ruvo
