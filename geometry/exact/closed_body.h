#pragma once

#include <TopoDS_Shape.hxx>

#include <optional>

namespace ruvo {

// Loose faces sewn into a solid, and the picked face's index in the new shape.
struct ClosedBody {
    TopoDS_Shape shape;
    int faceIndex = 0;
};

// When the picked loose face closes a body with other loose faces, those faces are
// replaced by a solid; empty when there is nothing to recover.
std::optional<ClosedBody> recoverClosedBody(const TopoDS_Shape& shape, int faceIndex);

} // namespace ruvo
