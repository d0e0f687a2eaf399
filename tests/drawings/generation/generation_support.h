/*
 * Builds small projects by hand and measures the drawings generated from them. The builders return
 * entities by value, so they can be nested, as in under(box("inside", 10, 10, 10), "closed"), and
 * listed straight in a project's objects. The measuring helpers reduce curves to lengths and
 * counts, which lets a test check a projection without relying on the order or the splitting of
 * its curves.
 */
#pragma once

#include "drawings/views/view_choices.h"
#include "geometry/exact/brep_payload.h"
#include "model/records/drawing_document.h"
#include "model/records/project_data.h"

#include <TopoDS_Shape.hxx>

#include <cmath>
#include <functional>
#include <vector>

namespace generation_test {

// A project with a fixed id, so signatures can be compared across runs.
inline ruvo::ProjectData project()
{
    ruvo::ProjectData p;
    p.projectId = "project-1";
    return p;
}

// A board of width (x) by depth (y) by height (z), placed at a corner.
inline ruvo::Entity box(const char* id, double w, double d, double h, ruvo::Vec3 at = {})
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    return e;
}

// A group; with `furniture` a named furniture assembly.
inline ruvo::Entity group(const char* id, const char* name = "Group", bool furniture = false)
{
    ruvo::Entity g(ruvo::EntityKind::Group);
    g.id = id;
    g.name = name;
    g.furniture = furniture;
    return g;
}

// Links by id alone: the parent is not looked up, so it may be added to the project later or left
// out.
inline ruvo::Entity under(ruvo::Entity e, const char* parent)
{
    e.parentId = parent;
    return e;
}

inline ruvo::Entity cylinder(const char* id, double r, double h, ruvo::Vec3 at = {})
{
    ruvo::Entity e(ruvo::EntityKind::Circle);
    e.id = id;
    e.radius = r;
    e.height = h;
    e.position = at;
    return e;
}

// The shape is written into geometryData as a payload, so the entity holds no reference to the
// shape passed in.
inline ruvo::Entity brep(const char* id, const TopoDS_Shape& shape)
{
    ruvo::Entity e(ruvo::EntityKind::Brep);
    e.id = id;
    e.geometryData = ruvo::writeBrep(shape);
    return e;
}

// Without sources the view names none, and generation then draws whatever is eligible.
inline ruvo::DrawingView view(const ruvo::ProjectData& p, int kind, const QList<QString>& sources = {})
{
    return ruvo::newDrawingView(p, kind, sources);
}

// Sums the chords of the flattened curve, so an arc comes out slightly short, within what the
// flattening tolerance of 1e-4 allows. Fewer than two points give 0.
inline double curveLength(const ruvo::DrawingCurve& c)
{
    const std::vector<QPointF> points = ruvo::flattenCurve(c, 1e-4);
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    return total;
}

// Curves lying on top of each other are counted separately: a 240 mm outline drawn twice adds 480.
inline double totalLength(const std::vector<ruvo::DrawingCurve>& curves,
                          const std::function<bool(const ruvo::DrawingCurve&)>& which)
{
    double total = 0.0;
    for (const ruvo::DrawingCurve& c : curves)
        if (which(c))
            total += curveLength(c);
    return total;
}

inline double visibleLength(const ruvo::DrawingDocument& d)
{
    return totalLength(d.curves, [](const ruvo::DrawingCurve& c) { return !c.hidden; });
}

inline double hiddenLength(const ruvo::DrawingDocument& d)
{
    return totalLength(d.curves, [](const ruvo::DrawingCurve& c) { return c.hidden; });
}

// The comparison adds 1 for a match and 0 otherwise; type and hidden flag must both agree.
inline int countOf(const std::vector<ruvo::DrawingCurve>& curves, int type, bool hidden)
{
    int n = 0;
    for (const ruvo::DrawingCurve& c : curves)
        n += c.type == type && c.hidden == hidden;
    return n;
}

} // namespace generation_test
