#pragma once

#include <QJsonObject>

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <vector>

namespace ruvo {

struct Entity;

// One page of at most 32 faces after `offset`, numbered from 1 in the shape's
// face map, with their bounds and surface kinds ("faces", "face_count"); with
// `curvature` each face also gets its curvature samples.
void addFaceListing(QJsonObject& entry, const TopoDS_Shape& worldShape, std::int32_t offset, bool curvature);

// The same page of edges ("edges", "edge_count"), with their end points,
// circles and, with `continuity`, how their faces meet; then the entity's
// editable curve in world millimetres ("editable_curve").
void addEdgeListing(QJsonObject& entry, const TopoDS_Shape& worldShape, const Entity& entity,
                    const std::vector<Entity>& objects, std::int32_t offset, bool continuity);

} // namespace ruvo
