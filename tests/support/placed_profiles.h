#pragma once

// Profiles on objects that stand unplaced, moved, and turned about Z and
// moved, stored as the drawing tools store them, each with the world
// polyline its offset by 30 mm must follow: the parallel on the left of the
// path's direction, or the outline 30 mm inside a face. The truth is placed
// by hand here, not by the program's transforms.
#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"

#include <BRepBuilderAPI_MakePolygon.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>

#include <QString>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace varno_test {

struct PlacedProfile {
    std::string what;
    ruvo::Entity entity;
    gp_Pnt pick; // a world point on the profile, away from its ends and corners
    std::vector<gp_Pnt> offset;
    bool face = false;
};

inline std::vector<PlacedProfile> placedProfiles()
{
    const struct {
        const char* what;
        ruvo::Vec3 position;
        double degrees; // about Z
    } placements[] = {
        {"unplaced", {0, 0, 0}, 0},
        {"moved", {1000, 12000, 250}, 0},
        {"rotated", {4200, -1704.8, 0}, 35},
    };
    const auto polyline = [](std::initializer_list<gp_Pnt> points) {
        BRepBuilderAPI_MakePolygon polygon;
        for (const gp_Pnt& p : points)
            polygon.Add(p);
        return ruvo::makeBrepEntity(polygon.Wire(), QStringLiteral("Path"), QString(), {});
    };
    ruvo::Entity segment(ruvo::EntityKind::Line);
    segment.name = QStringLiteral("Line");
    segment.end = {400, 0, 0};
    ruvo::Entity sheet(ruvo::EntityKind::Rectangle);
    sheet.name = QStringLiteral("Rectangle");
    sheet.width = 400;
    sheet.depth = 300;
    sheet.height = 0;
    const struct {
        const char* what;
        ruvo::Entity entity;
        gp_Pnt pick;
        std::vector<gp_Pnt> offset;
        bool face;
    } shapes[] = {
        {"segment", segment, {200, 0, 0}, {{0, 30, 0}, {400, 30, 0}}, false},
        {"collinear run",
         polyline({{0, 0, 0}, {150, 0, 0}, {400, 0, 0}}),
         {275, 0, 0},
         {{0, 30, 0}, {400, 30, 0}},
         false},
        {"L path",
         polyline({{0, 0, 0}, {400, 0, 0}, {400, 300, 0}}),
         {200, 0, 0},
         {{0, 30, 0}, {370, 30, 0}, {370, 300, 0}},
         false},
        {"face", sheet, {100, 100, 0}, {{30, 30, 0}, {370, 30, 0}, {370, 270, 0}, {30, 270, 0}}, true},
    };

    std::vector<PlacedProfile> profiles;
    for (const auto& placement : placements) {
        const double a = placement.degrees * std::numbers::pi / 180.0;
        const auto world = [&](const gp_Pnt& p) {
            return gp_Pnt(std::cos(a) * p.X() - std::sin(a) * p.Y() + placement.position.x,
                          std::sin(a) * p.X() + std::cos(a) * p.Y() + placement.position.y,
                          p.Z() + placement.position.z);
        };
        for (const auto& shape : shapes) {
            PlacedProfile profile{std::string(shape.what) + ", " + placement.what, shape.entity, world(shape.pick), {},
                                  shape.face};
            QString id = QString::fromStdString(profile.what);
            profile.entity.id = id.replace(QStringLiteral(", "), QStringLiteral("-")).replace(QLatin1Char(' '), QLatin1Char('-'));
            profile.entity.position = placement.position;
            profile.entity.rotation = {0, 0, placement.degrees};
            for (const gp_Pnt& p : shape.offset)
                profile.offset.push_back(world(p));
            profiles.push_back(profile);
        }
    }
    return profiles;
}

} // namespace varno_test
