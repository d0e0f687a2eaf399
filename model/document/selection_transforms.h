#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QList>
#include <QString>

#include <gp_Trsf.hxx>

#include <vector>

namespace ruvo {

// World box of the effectively visible geometry under the selection.
Bounds selectionBounds(const std::vector<Entity>& entities, const QList<QString>& ids);
// Rigid world move of the selection roots; descendants follow their root.
void transformSelection(std::vector<Entity>& entities, const QList<QString>& ids, const gp_Trsf& transform);
// Cuts the component links of everything under the selection.
void detachComponents(std::vector<Entity>& entities, const QList<QString>& ids);
void scaleSelection(std::vector<Entity>& entities, const QList<QString>& ids, const Vec3& pivot, const Vec3& factors,
                    bool localAxes);
void mirrorSelection(std::vector<Entity>& entities, const QList<QString>& ids, const Vec3& pivot, int axis);
// x -> M(x - pivot) + pivot, M diagonal in world (or the root's own) axes.
// Groups stay rigid frames; the rest of the map is baked into leaf geometry.
void affineSelection(std::vector<Entity>& entities, const QList<QString>& ids, const Vec3& pivot, const Vec3& factors,
                     bool localAxes);

} // namespace ruvo
