#pragma once

#include "tests/support/shape_measures.h"

#include "tests/support/error_text.h"

#include "model/records/entity.h"
#include "model/records/performance_log.h"

#include <QString>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <stdexcept>
#include <string>

namespace exact_test {

// Turns instrumentation on for one test and reads counters relative to the start.
class CounterScope {
public:
    CounterScope()
    {
        ruvo::PerformanceLog::instance().clear();
        ruvo::PerformanceLog::instance().setEnabled(true);
    }
    ~CounterScope() { ruvo::PerformanceLog::instance().setEnabled(false); }
    double operator[](const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromUtf8(name), 0.0);
    }
};

using varno_test::errorOf;

// A rectangle entity: a box of the given size with its corner at x, y, z
// (height 0 gives a flat rectangle).
inline ruvo::Entity rectangleEntity(double x, double y, double z, double width, double depth, double height)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.position = {x, y, z};
    e.width = width;
    e.depth = depth;
    e.height = height;
    return e;
}

using varno_test::count;

using varno_test::area;

}  // namespace exact_test
