#include "mesh/core/mesh_bounds.h"

#include "mesh/core/mesh_parts.h"

#include <gp_Mat.hxx>

namespace ruvo {

namespace {

// Whether the placement turns and scales nothing: a point is then placed by
// adding the translation alone (its matrix part gives each coordinate back).
bool onlyMoves(const gp_Trsf& placement)
{
    if (placement.ScaleFactor() != 1.0)
        return false;
    const gp_Mat turn = placement.HVectorialPart();
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            if (turn.Value(row, column) != (row == column ? 1.0 : 0.0))
                return false;
    return true;
}

} // namespace

Bounds ownMeshBounds(const PolygonMesh& mesh)
{
    return polygonMeshBounds(mesh, gp_Trsf(), forEachMeshPart);
}

Bounds placedMeshBounds(const Bounds& own, const PolygonMesh& mesh, const gp_Trsf& placement)
{
    if (!onlyMoves(placement))
        return polygonMeshBounds(mesh, placement, forEachMeshPart);
    // Adding one number keeps the order of what it is added to, so the
    // smallest and largest coordinates stay the smallest and largest.
    const gp_XYZ& move = placement.TranslationPart();
    const Vec3 offset{move.X(), move.Y(), move.Z()};
    return {own.min + offset, own.max + offset};
}

} // namespace ruvo
