/*
 * Picks the wire by shape type and refuses other input that still contains a face before its
 * curves reach buildPathWire; the null tests come first because ShapeType cannot be read from a
 * null shape.
 */
#include "geometry/solids/profile_wire.h"

#include "geometry/solids/sweep.h"

#include <BRepTools.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <stdexcept>

namespace ruvo {

TopoDS_Wire profileWire(const TopoDS_Shape& shape)
{
    if (!shape.IsNull() && shape.ShapeType() == TopAbs_WIRE)
        return TopoDS::Wire(shape);
    if (!shape.IsNull() && shape.ShapeType() == TopAbs_FACE)
        return BRepTools::OuterWire(TopoDS::Face(shape));
    if (TopExp_Explorer(shape, TopAbs_FACE).More())
        throw std::runtime_error("請選單一個面嘅輪廓，或選曲線 / Select one face or a connected curve");
    return TopoDS::Wire(buildPathWire({shape}, false));
}

} // namespace ruvo
