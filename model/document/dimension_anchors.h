#pragma once

#include "model/records/entity.h"
#include "model/records/model_dimension.h"
#include "model/records/vec3.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class TopoDS_Edge;
class TopoDS_Face;

namespace ruvo {

struct LinearDimensionGeometry {
    Vec3 first;
    Vec3 second;
    Vec3 lineStart;
    Vec3 lineEnd;
    Vec3 offsetDirection;
};

// Anchors keep a picked point attached to its object: relative to the local
// bounds, on an edge by signature and parameter, checked against a face or
// vertex; a reference that has gone resolves to nothing.
DimensionAnchor makeDimensionAnchor(const std::vector<Entity>& entities, const QString& id, const Vec3& worldPoint);
std::optional<Vec3> resolveDimensionAnchor(const std::vector<Entity>& entities, const DimensionAnchor& anchor);
std::optional<double> measureDimension(const std::vector<Entity>& entities, const ModelDimension& dimension);
std::optional<LinearDimensionGeometry> linearDimensionGeometry(const std::vector<Entity>& entities,
                                                               const ModelDimension& dimension);
QString dimensionLabel(const std::vector<Entity>& entities, const ModelDimension& dimension);

// SHA-256 hex of the curve type and five points along the edge.
QString edgeSignature(const TopoDS_Edge& edge);
// SHA-256 hex of the sorted edge signatures of the face.
QString faceSignature(const TopoDS_Face& face);

bool segmentIntersectsRect(const QPointF& a, const QPointF& b, const QRectF& rect);
bool triangleIntersectsRect(const QPointF& a, const QPointF& b, const QPointF& c, const QRectF& rect);

} // namespace ruvo
