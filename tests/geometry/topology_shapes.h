#pragma once

#include "tests/support/shape_measures.h"

#include "tests/support/error_text.h"

// Independent measurements of the shapes that the topology edits return.
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <functional>
#include <stdexcept>
#include <string>

namespace topology_test {

using varno_test::count;

inline double volumeOf(const TopoDS_Shape& shape)
{
    double volume = 0.0;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next()) {
        GProp_GProps props;
        // Adaptive integration: curved B-spline faces need it for a precise figure.
        BRepGProp::VolumePropertiesGK(it.Current(), props, 1e-7);
        volume += props.Mass();
    }
    return volume;
}

inline double areaOf(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props, 1e-7);
    return props.Mass();
}

inline bool isValid(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && BRepCheck_Analyzer(shape).IsValid();
}

inline TopoDS_Shape box(double dx = 100.0, double dy = 100.0, double dz = 100.0)
{
    return BRepPrimAPI_MakeBox(dx, dy, dz).Shape();
}

// 1-based vertex-map index of the vertex at p, 0 when there is none.
inline int vertexAt(const TopoDS_Shape& shape, const gp_Pnt& p, double tolerance = 1e-6)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_VERTEX, map);
    for (int i = 1; i <= map.Extent(); ++i) {
        if (BRep_Tool::Pnt(TopoDS::Vertex(map(i))).Distance(p) <= tolerance)
            return i;
    }
    return 0;
}

// Text of the runtime error the edit throws, "<no refusal>" when it returns.
inline std::string refusal(const std::function<void()>& edit)
{
    const std::string text = varno_test::errorOf(edit);
    return text.empty() ? "<no refusal>" : text;
}

inline bool hasVertexAt(const TopoDS_Shape& shape, const gp_Pnt& p)
{
    return vertexAt(shape, p) != 0;
}

} // namespace topology_test
