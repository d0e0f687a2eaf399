#pragma once

#include "ai/scene_draft/material_palette.h"
#include "ai/scene_draft/scene_draft_result.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAlgoAPI_Common.hxx>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace scene_draft_test {

using ruvo::Bounds;
using ruvo::Entity;
using ruvo::Vec3;

// A JSON object written as text, so fixtures read like an agent's plan.
inline QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// World bounds of an entity's exact shape, placed through its groups.
inline Bounds worldBox(const std::vector<Entity>& objects, const Entity& entity)
{
    return ruvo::shapeBounds(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, entity)));
}

inline double worldVolume(const std::vector<Entity>& objects, const Entity& entity)
{
    return ruvo::solidVolume(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, entity)));
}

inline double boxVolume(const Bounds& b)
{
    return (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z);
}

// Volume the two boxes share; zero when they only touch.
inline double overlapVolume(const Bounds& a, const Bounds& b)
{
    const double x = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    const double y = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
    const double z = std::min(a.max.z, b.max.z) - std::max(a.min.z, b.min.z);
    return x > 0.0 && y > 0.0 && z > 0.0 ? x * y * z : 0.0;
}

// Volume two exact world shapes have in common, by a boolean intersection.
inline double commonVolume(const std::vector<Entity>& objects, const Entity& a, const Entity& b)
{
    const TopoDS_Shape sa = ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, a));
    const TopoDS_Shape sb = ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, b));
    return ruvo::solidVolume(BRepAlgoAPI_Common(sa, sb).Shape());
}

inline std::vector<const Entity*> childrenOf(const std::vector<Entity>& objects, const QString& parentId)
{
    std::vector<const Entity*> children;
    for (const Entity& entity : objects)
        if (entity.parentId == parentId)
            children.push_back(&entity);
    return children;
}

inline const Entity* named(const std::vector<Entity>& objects, const QString& name)
{
    for (const Entity& entity : objects)
        if (entity.name == name)
            return &entity;
    return nullptr;
}

// A draft holding one parent group at `at`, as the interpreter sets one up
// for a builder, and a palette material of the finish.
struct DraftFixture {
    ruvo::SceneDraftResult result;
    QString groupId;
    ruvo::DraftMaterial material;

    explicit DraftFixture(const char* finish = "oak", const Vec3& at = {})
    {
        Entity group(ruvo::EntityKind::Group);
        group.position = at;
        groupId = group.id;
        result.project.objects.push_back(group);
        material = ruvo::aiMaterialPalette(result.project, QJsonObject{{"finish", finish}});
    }

    const std::vector<Entity>& objects() const { return result.project.objects; }

    // The entities that are not groups, in creation order.
    std::vector<const Entity*> solids() const
    {
        std::vector<const Entity*> list;
        for (const Entity& e : objects())
            if (e.kind != ruvo::EntityKind::Group)
                list.push_back(&e);
        return list;
    }
};

inline void expectNear(const Vec3& actual, const Vec3& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectBox(const Bounds& actual, const Vec3& min, const Vec3& max, double tolerance = 1e-6)
{
    expectNear(actual.min, min, tolerance);
    expectNear(actual.max, max, tolerance);
}

} // namespace scene_draft_test
