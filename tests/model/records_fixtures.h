/*
 * Builds the sample geometry and entities that the record tests write, read back and compare. The
 * tetrahedron is encoded for the mesh entity of everyKind, and the box bytes serve both of its
 * B-Rep entities. Several values are ones that a lossy round trip would change, so plainer values
 * would weaken the tests that use the list.
 */
#pragma once

#include "geometry/exact/brep_payload.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <vector>

namespace records_test {

// A tetrahedron: four vertices, four outward triangles.
inline ruvo::PolygonMesh tetrahedron()
{
    ruvo::PolygonMesh m;
    m.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
    // Each triangle runs counter-clockwise seen from outside: {0, 2, 1} has edges along +y and +x
    // from the origin, whose cross product points to -z, away from the body.
    m.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return m;
}

inline QByteArray boxBrep()
{
    // The static builds and writes the box once, so repeated calls return equal bytes.
    static const QByteArray bytes = ruvo::writeBrep(BRepPrimAPI_MakeBox(100.0, 50.0, 20.0).Shape());
    return bytes;
}

// One entity of every kind, together carrying every optional block, in a
// valid hierarchy: group "g" holds the others.
inline std::vector<ruvo::Entity> everyKind()
{
    using namespace ruvo;
    std::vector<Entity> list;

    Entity g(EntityKind::Group);
    g.id = "g";
    g.name = "Cabinet";
    g.furniture = true;
    g.componentId = "def-1";
    g.electrical = ElectricalMetadata{ElectricalKind::CeilingLight, true, 120.5, -45};
    g.locked = true;
    list.push_back(g);

    Entity line(EntityKind::Line);
    line.parentId = "g";
    line.memberId = "m-line";
    line.guide = true;
    line.infiniteGuide = true;
    // As a double 0.1 + 0.2 is 0.30000000000000004, so a writer that rounds it to 0.3 fails the
    // equality check.
    line.end = {0.1 + 0.2, -3.5, 1e-3};
    line.color = QColor(10, 20, 30, 128);
    line.visible = false;
    list.push_back(line);

    Entity board(EntityKind::Rectangle);
    board.parentId = "g";
    board.height = 18;
    board.width = 600;
    board.depth = 400;
    board.position = {1.25, -2.5, 1e6};
    board.rotation = {0, 90, -30};
    board.panel = PanelMetadata{"Side", "Oak veneer", "Along Y", "notes\nwith 中文", {1, 1, 2, 0}};
    board.doorHinge = DoorHingeMetadata{{0, 0, 0}, {0, 0, 18}, -95};
    board.faceColors = {{1, QColor(255, 0, 0)}, {6, QColor(1, 2, 3, 4)}};
    board.renderMaterial = "builtin-oak";
    // As JSON keys "10" sorts before "2", unlike the numbers.
    board.renderFaceMaterials = {{2, "m2"}, {10, "m10"}};
    board.layer = "A-WALL 2";
    board.phase = "Existing";
    // This is 2^53 - 2; the reader refuses 2^53 - 1.
    board.revision = 9'007'199'254'740'990ULL;
    list.push_back(board);

    Entity disc(EntityKind::Circle);
    disc.parentId = "g";
    disc.radius = 33.3;
    disc.height = 5;
    list.push_back(disc);

    Entity solid(EntityKind::Brep);
    solid.name = "Box";
    solid.parentId = "g";
    solid.geometryData = boxBrep();
    list.push_back(solid);

    Entity curve(EntityKind::Brep);
    curve.name = "Spline";
    curve.geometryData = boxBrep();
    // Four points at degree 3 need 4 + 3 + 1 = 8 knots, and one weight each.
    curve.curve = CurveDefinition{2, {{0, 0, 0}, {100, 50, 0}, {200, 0, 0}, {300, 60, 10}}, {1, 2, 2, 1},
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, false};
    list.push_back(curve);

    Entity mesh(EntityKind::Mesh);
    mesh.geometryData = encodePolygonMeshData(tetrahedron());
    mesh.meshEditing.insert("brush", QJsonObject{{"radius", 12.5}, {"mode", "inflate"}});
    list.push_back(mesh);
    return list;
}

} // namespace records_test
