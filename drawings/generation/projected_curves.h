#pragma once

#include "model/records/drawing_document.h"
#include "model/records/entity.h"

#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <QHash>

#include <vector>

namespace ruvo {

struct DrawingViewFrame;

// Converts every edge of a projected shape (a compound in the view plane)
// into a native drawing curve where its geometry allows, a polyline within
// 0.01 mm otherwise, and appends those that are no duplicate of a curve
// already in the list.
void appendProjectedCurves(TopoDS_Shape shape, const Entity& source, bool hidden, std::vector<DrawingCurve>& curves);

// Samples a wire within 0.01 mm into one boundary of the hatch (dropped when
// it has fewer than three points).
void appendSectionLoop(const DrawingViewFrame& frame, DrawingHatch& hatch, const TopoDS_Wire& wire);

// The curve list of one generation with its duplicate index, so that each
// new curve is compared only with curves of the same source, side and type.
class ProjectedCurveList {
public:
    explicit ProjectedCurveList(std::vector<DrawingCurve>& curves);

    void append(const TopoDS_Shape& shape, const Entity& source, bool hidden);
    // Appends unless a duplicate is there already.
    void add(DrawingCurve curve);

private:
    std::vector<DrawingCurve>& curves_;
    QHash<QString, std::vector<std::size_t>> buckets_;
};

// Drops hidden lines and full circles that lie on a visible one of the same
// type, keeping the order of the rest.
void removeHiddenDuplicates(std::vector<DrawingCurve>& curves);

} // namespace ruvo
