#pragma once

#include "model/records/entity.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo {

struct CadTaskProgress;

// Which requested ids an entity falls under (bit i: the i-th id is the
// entity or one of its groups) and where it stands in the world.
struct MemberPlacement {
    std::uint32_t bits = 0;
    gp_Trsf transform;
};

// Composes each entity's placement once, memoising its ancestors.
class MemberPlacementResolver {
public:
    MemberPlacementResolver(const std::vector<Entity>& objects, const QList<QString>& requested);
    MemberPlacement resolve(const Entity& entity);

private:
    QHash<QString, const Entity*> index_;
    QHash<QString, std::uint32_t> requested_;
    QHash<QString, MemberPlacement> memo_;
};

struct CollisionSolid {
    QString objectId;
    std::int32_t solidNumber = 0; // 1-based among the entity's solids
    std::uint32_t bits = 0;
    TopoDS_Shape solid;           // in world position
    std::array<double, 6> bounds{}; // min x, y, z, max x, y, z
};

// Exact interference and contact of the closed CAD solids under the ids:
// between different requested objects, or with one group id between the
// group's members. Every object or pair that cannot be checked is listed with
// its reason. Throws "Solid collision measurement was cancelled.".
QJsonObject measureSolidCollisions(const std::vector<Entity>& objects, const QList<QString>& ids, double tolerance,
                                   const std::shared_ptr<CadTaskProgress>& progress);

} // namespace ruvo
