/*
 * Resolves a pick to one face: kind 0 takes the whole object, kind 1 a face by index and kind 2 an
 * edge by index. Outlines and edges go through buildPathWire, and firstFace then takes the face
 * from its result or throws if there is none.
 */
#include "viewport/tools/profile_face.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sweep.h"

#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

TopoDS_Face firstFace(const TopoDS_Shape& shape)
{
    TopExp_Explorer faces(shape, TopAbs_FACE);
    if (!faces.More())
        throw std::runtime_error("請揀一個截面。 / Select one profile face or closed outline.");
    return TopoDS::Face(faces.Current());
}

} // namespace

TopoDS_Face profileFace(const Entity& worldPlaced, int kind, int index)
{
    const TopoDS_Shape shape = entityWorldShape(worldPlaced);
    if (kind == 0) {
        // Tested before the faces are counted, because a solid can have a single face, as a sphere
        // does, and would otherwise pass as a profile.
        if (TopExp_Explorer(shape, TopAbs_SOLID).More())
            throw std::runtime_error("請揀一個截面。 / Select one profile face or closed outline.");
        const int faces = subShapeCount(shape, TopAbs_FACE);
        if (faces == 1)
            return firstFace(shape);
        if (faces > 1)
            throw std::runtime_error("請揀一個截面。 / Select a single profile face.");
        return firstFace(buildPathWire({shape}, true));
    }
    if (kind == 1)
        return TopoDS::Face(subShape(shape, TopAbs_FACE, index));
    if (kind == 2)
        return firstFace(buildPathWire({subShape(shape, TopAbs_EDGE, index)}, true));
    throw std::runtime_error("請揀一個截面。 / Select one profile face or closed outline.");
}

} // namespace ruvo
