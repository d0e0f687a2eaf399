/*
 * Builds the JSON construction plans that the photo draft tests feed to the plan reader. The part
 * builders return one object each, plan() wraps an array of them with a name, a scope and a null
 * camera, and text() serialises the whole to compact bytes. Objects come back by value, so a test
 * can overwrite or remove one key to spoil its own copy and leave the rest valid. Lengths are in
 * millimetres and rotations in degrees.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace photo_test {

// Also used for mesh triangles, where the three numbers are vertex indices.
inline QJsonArray vec(double x, double y, double z)
{
    return QJsonArray{x, y, z};
}

inline QJsonObject boxPart(const char* type, const QJsonArray& center, const QJsonArray& size,
                           const QJsonArray& rotation = vec(0, 0, 0), const QString& group = {})
{
    return QJsonObject{{"type", type},          {"name", "Part"},   {"color", "#A89068"}, {"group", group},
                       {"center", center},      {"size", size},     {"rotation", rotation}};
}

inline QJsonObject cylinderPart(const QJsonArray& center, double radius, double height)
{
    return QJsonObject{{"type", "cylinder"}, {"name", "Leg"},    {"color", "#101010"}, {"group", ""},
                       {"center", center},   {"radius", radius}, {"height", height},   {"rotation", vec(0, 0, 0)}};
}

// The offset runs along the wall from its start point, and the sill is measured up from the wall's
// base.
inline QJsonObject opening(double offset, double width, double sill, double height)
{
    return QJsonObject{{"offset", offset}, {"width", width}, {"sill", sill}, {"height", height}};
}

inline QJsonObject wallPart(const QJsonArray& start, const QJsonArray& end, double thickness, double height,
                            const QJsonArray& openings = {}, const QString& group = QStringLiteral("Shell"))
{
    return QJsonObject{{"type", "wall"},           {"name", "Wall"},   {"color", "#EEEEEE"}, {"group", group},
                       {"start", start},           {"end", end},       {"thickness", thickness},
                       {"height", height},         {"openings", openings}};
}

// A closed, outward tetrahedron.
inline QJsonObject meshPart()
{
    // Each face is wound so its normal points outwards: 0, 2, 1 is the bottom and faces down.
    // Tests that need a broken mesh replace only the triangles or vertices.
    return QJsonObject{{"type", "mesh"},
                       {"name", "Tetra"},
                       {"color", "#336699"},
                       {"group", ""},
                       {"vertices", QJsonArray{vec(0, 0, 0), vec(100, 0, 0), vec(0, 100, 0), vec(0, 0, 100)}},
                       {"triangles", QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2), vec(1, 2, 3)}}};
}

inline QJsonObject loftPart(bool smooth)
{
    QJsonArray sections;
    // Three equal 400 mm squares, all starting at the same corner and turning the same way.
    for (double z : {0.0, 300.0, 600.0})
        sections.append(QJsonArray{vec(-200, -200, z), vec(200, -200, z), vec(200, 200, z), vec(-200, 200, z)});
    return QJsonObject{{"type", "loft"}, {"name", "Vase"}, {"color", "#C0C0C0"}, {"group", ""},
                       {"sections", sections}, {"smooth", smooth}};
}

inline QJsonObject plan(const QJsonArray& parts, const QString& scope = QStringLiteral("object"))
{
    return QJsonObject{{"name", "Model"}, {"assumptions", "Estimated depth."}, {"scope", scope},
                       {"camera", QJsonValue::Null}, {"parts", parts}};
}

inline QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A 3.2 x 2.4 m room: a floor, four 100 mm walls on the room's edge, a door
// in the front wall and a window in the right wall.
inline QJsonObject roomPlan()
{
    // The floor is centred at z = -50 and 100 thick, so its top meets the wall bases at 0. The
    // walls run head to tail around the room, which fixes where offsets start: the door spans x =
    // -1200 to -300, the window y = -600 to 600.
    const QJsonArray parts{
        boxPart("floor", vec(0, 0, -50), vec(3200, 2400, 100), vec(0, 0, 0), "Shell"),
        wallPart(vec(-1600, -1200, 0), vec(1600, -1200, 0), 100, 2600, QJsonArray{opening(400, 900, 0, 2100)}),
        wallPart(vec(1600, -1200, 0), vec(1600, 1200, 0), 100, 2600, QJsonArray{opening(600, 1200, 900, 1200)}),
        wallPart(vec(1600, 1200, 0), vec(-1600, 1200, 0), 100, 2600),
        wallPart(vec(-1600, 1200, 0), vec(-1600, -1200, 0), 100, 2600),
    };
    return plan(parts, QStringLiteral("interior"));
}

} // namespace photo_test
