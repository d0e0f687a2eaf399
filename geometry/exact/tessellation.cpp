/*
 * Offers entry points to tessellateFaces with different options, and computes display normals from
 * a stored triangulation. Snapshot calls pass the old face data in and collect the new data in a
 * fresh object.
 */
#include "geometry/exact/tessellation.h"

#include <Poly_Triangulation.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace ruvo {

Mesh tessellateShapeWithFlags(const TopoDS_Shape& shape, bool edges, bool smoothNormals)
{
    return tessellateFaces(shape, false, nullptr, nullptr, edges, smoothNormals);
}

Mesh tessellateWithSnapshot(const TopoDS_Shape& shape, const std::shared_ptr<const TessellationSnapshot>& previous,
                            std::shared_ptr<const TessellationSnapshot>& next)
{
    auto snapshot = std::make_shared<TessellationSnapshot>();
    Mesh mesh = tessellateFaces(shape, false, previous, &snapshot->faces, true, false);
    // Published last, after the previous snapshot has been used, so a caller may pass one pointer
    // as both arguments.
    next = std::move(snapshot);
    return mesh;
}

Vec3 triangulationNodeNormal(const Poly_Triangulation& triangulation, const TopLoc_Location& location,
                             const Vec3& reference, int node)
{
    gp_Vec3f stored;
    triangulation.Normal(node, stored);
    gp_Vec normal(stored.x(), stored.y(), stored.z());
    normal.Transform(location.Transformation());
    const double length = normal.Magnitude();
    // The negated comparison also catches NaN, and the second test catches infinity.
    if (!(length >= 1e-12) || !std::isfinite(length))
        return reference;
    if (normal.X() * reference.x + normal.Y() * reference.y + normal.Z() * reference.z < 0.0)
        normal.Reverse();
    // Reversing keeps the magnitude, so the length measured earlier still applies.
    return Vec3{normal.X() / length, normal.Y() / length, normal.Z() / length};
}

}  // namespace ruvo
