#pragma once

#include "mesh/subd/subd_creases.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <atomic>

namespace ruvo {

struct Entity;
struct PolygonMesh;
struct SubdCageEdit;

// {"cage_topology_id", "subd_level", "crease_edges", "crease_vertices",
// "entries", "crease_offset"[, "next_crease_offset"]}: a page of at most 128
// entries, edge creases in key order, then vertex creases.
QJsonObject subdCreaseReport(const PolygonMesh& cage, const SubdCreases& creases, int level, int offset);

// The request's edit list of one component type: empty when absent, at most 128.
QJsonArray readCreaseEdits(const QJsonObject& request, const QString& member);

// A whole index from 0 to count - 1.
int readBoundedIndex(int count, const QJsonValue& value);

// Applies requested sharpness (0 removes) to logical control edges and
// cage vertices of a cage prepared by controlCageForEditing, stores the
// creases and, at a SubD level, re-evaluates and checks the surface. The
// cage mesh becomes the evaluated surface then. Returns the crease report.
QJsonObject setSubdCreases(PolygonMesh& cage, Entity& entity, const SubdCageEdit& edit, const SubdCreases& requested,
                           const std::atomic<bool>* cancel);

} // namespace ruvo
