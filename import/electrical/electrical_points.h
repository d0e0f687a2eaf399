#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/entity.h"

#include <QString>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Chinese label of a kind; empty outside 0..25.
QString electricalKindLabel(ElectricalKind kind);

// Switch kinds take the switch height; every other kind the socket height.
bool isSwitchKind(ElectricalKind kind);
bool isSwitchOrLightKind(ElectricalKind kind);

// Writes the metadata and its existing/new styling into the entity and
// validates it; throws on invalid metadata.
void applyElectricalSymbol(Entity& entity, const ElectricalMetadata& metadata);

// The symbol as a compound of edges in the local XY plane.
TopoDS_Shape electricalSymbolShape(const ElectricalMetadata& metadata);

// The B-rep symbol entity of the point group with the given id.
Entity makeElectricalEntity(const ElectricalMetadata& metadata, const QString& parentId);

// Appends a point (group, then its symbol) placed at the world frame inside
// the target group (empty: top level); returns the new group's id.
QString placeElectricalPoints(std::vector<Entity>& entities, const QString& targetGroupId, const FaceFrame& frame,
                              const ElectricalMetadata& metadata);

// Rebuilds the symbol of an existing point group with new metadata; the
// replaced symbol entity keeps its id, visibility, lock and member id.
void updateElectricalGroup(std::vector<Entity>& entities, const QString& groupId, const ElectricalMetadata& metadata);

} // namespace ruvo
