#pragma once

#include "model/records/electrical_kind.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

enum class EntityKind : std::int32_t {
    Line = 0,
    Rectangle = 1,
    Circle = 2,
    Brep = 3,
    Group = 4,
    Mesh = 5,
};

// Spline or interpolated curve from which a B-rep entity's edge is built.
struct CurveDefinition {
    std::int32_t mode = 1; // 0 Bezier, 1 interpolated, 2 NURBS
    std::vector<Vec3> points;
    std::vector<double> weights;
    std::vector<double> knots;
    std::int32_t degree = 3;
    bool closed = false;

    friend bool operator==(const CurveDefinition&, const CurveDefinition&) = default;
};

struct PanelMetadata {
    QString role = QStringLiteral("Custom Panel");
    QString material = QStringLiteral("Plywood");
    QString grain = QStringLiteral("Along X");
    QString notes;
    // Two bands on the edges bounding the width, then two bounding the depth.
    std::array<double, 4> edgeBands{0.0, 0.0, 0.0, 0.0};

    friend bool operator==(const PanelMetadata&, const PanelMetadata&) = default;
};

struct DoorHingeMetadata {
    Vec3 pivot;
    Vec3 axisEnd;
    double angle = 0.0;

    friend bool operator==(const DoorHingeMetadata&, const DoorHingeMetadata&) = default;
};

struct ElectricalMetadata {
    ElectricalKind kind = ElectricalKind::SingleSocket;
    bool existing = false;
    double size = 0.0;
    double angle = 0.0;

    friend bool operator==(const ElectricalMetadata&, const ElectricalMetadata&) = default;
};

// The one record for every model object. A plain value: the Qt members are
// implicitly shared, so copying a whole entity list never copies geometry.
struct Entity {
    QString id;
    QString name;
    QString parentId;
    QString componentId;
    QString memberId;
    std::optional<CurveDefinition> curve;
    QByteArray geometryData;
    bool guide = false;
    bool infiniteGuide = false;
    bool furniture = false;
    EntityKind kind = EntityKind::Rectangle;
    Vec3 position;
    Vec3 rotation;
    double width = 600.0;
    double depth = 400.0;
    double height = 0.0;
    double radius = 100.0;
    Vec3 end{600.0, 0.0, 0.0};
    QColor color = QColor(196, 173, 139, 255);
    QMap<int, QColor> faceColors;
    QString renderMaterial;
    QMap<int, QString> renderFaceMaterials;
    bool visible = true;
    bool locked = false;
    QString layer = QStringLiteral("MODEL");
    QString phase = QStringLiteral("New Construction");
    std::uint64_t revision = 1;
    std::optional<PanelMetadata> panel;
    std::optional<DoorHingeMetadata> doorHinge;
    std::optional<ElectricalMetadata> electrical;
    QJsonObject meshEditing;

    Entity() = default;
    // A new entity of the kind with a fresh id and the kind's default name.
    explicit Entity(EntityKind kind);

    bool operator==(const Entity& other) const;
    bool sameGeometry(const Entity& other, bool ignorePlacement) const;
};

// Fresh UUID text without braces, as used for every new id.
QString newId();

} // namespace ruvo
