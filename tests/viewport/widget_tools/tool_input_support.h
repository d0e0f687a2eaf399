#pragma once

// The tool tests' input, with drags.
#include "tests/viewport/widget/viewport_input_support.h"

#include "geometry/exact/entity_shape.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>

#include <cmath>
#include <numbers>

namespace wt {

// A prism standing on the XY plane over the polygon, `height` tall.
inline TopoDS_Shape prism(const std::vector<gp_Pnt>& outline, const gp_Vec& along)
{
    BRepBuilderAPI_MakePolygon polygon;
    for (const gp_Pnt& p : outline)
        polygon.Add(p);
    polygon.Close();
    return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(polygon.Wire()).Face(), along).Shape();
}

// A loose straight edge from a to b, its id also its name.
inline ruvo::Entity looseLine(const QString& id, const ruvo::Vec3& a, const ruvo::Vec3& b)
{
    ruvo::Entity e = ruvo::makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(a.x, a.y, a.z), gp_Pnt(b.x, b.y, b.z)).Edge(),
                                          id, QString(), {});
    e.id = id;
    return e;
}

// A 300 mm prism over a 600-gon of radius 500 mm: its exact payload is far
// above the limit from which strokes on it are drawn in the background.
inline ruvo::Entity heavyDrum()
{
    std::vector<gp_Pnt> outline;
    for (int i = 0; i < 600; ++i) {
        const double a = 2 * std::numbers::pi * i / 600;
        outline.emplace_back(500 * std::cos(a), 500 * std::sin(a), 0);
    }
    return ruvo::makeBrepEntity(prism(outline, gp_Vec(0, 0, 300)), QStringLiteral("drum"), {}, {});
}

// A flat 100 × 50 rectangle standing in the XZ plane, x 100..200 and z 0..50:
// the profile the Revolve tests turn.
inline ruvo::Entity standingProfile()
{
    ruvo::Entity profile(ruvo::EntityKind::Rectangle);
    profile.id = QStringLiteral("profile");
    profile.width = 100;
    profile.depth = 50;
    profile.height = 0;
    profile.position = {100, 0, 0};
    profile.rotation = {90, 0, 0};
    return profile;
}

class ToolInputTest : public ViewportInput<> {
protected:
    // Press at `from`, move and release at `to`.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, modifiers);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        if (to != from)
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
};

} // namespace wt
