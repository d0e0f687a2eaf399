/*
 * Turns simple box sizes into furniture entities: flat boards, upright cylinders, and a round
 * table built from three cylinders. Callers describe a piece by its minimum corner and its extent
 * in the parent's frame, and the helpers work out the entity's own origin, rotation and
 * dimensions. New entities are appended to the result's project, which may move the stored
 * objects, so callers should hold ids rather than references across these calls.
 */
#include "ai/scene_draft/draft_boards.h"

#include "ai/scene_draft/material_palette.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "model/records/reply_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

// The thinnest side decides the orientation. A side of 18 x 300 x 700 takes the first branch, a
// shelf of 800 x 300 x 18 the second and a door of 400 x 18 x 700 the third. When x ties for
// thinnest the first branch wins; when y and z tie below x, the third does.
QString addDraftBoard(SceneDraftResult& result, const QString& parentId, const QString& name, const QString& role,
                      const Vec3& position, const Vec3& size, const DraftMaterial& material)
{
    constexpr double tolerance = 1e-7;
    if (!(size.x > tolerance) || !(size.y > tolerance) || !(size.z > tolerance))
        throw std::runtime_error("櫃體比例未能容納板件，請調整尺寸再試。 / The proportions leave insufficient room for boards.");
    Entity board(EntityKind::Rectangle);
    if (size.x <= size.y && size.x <= size.z) {
        // Stands in the y-z plane: turned about y, its own x runs down.
        board.width = size.z;
        board.depth = size.y;
        board.height = size.x;
        board.rotation = Vec3{0.0, 90.0, 0.0};
        // The turned board extends downwards from its origin, so the origin goes to the top of the
        // box.
        board.position = Vec3{position.x, position.y, position.z + size.z};
    } else if (size.z < size.y) {
        board.width = size.x;
        board.depth = size.y;
        board.height = size.z;
        board.position = position;
    } else {
        // Stands in the x-z plane: turned about x, its own y runs up.
        board.width = size.x;
        board.depth = size.z;
        board.height = size.y;
        board.rotation = Vec3{90.0, 0.0, 0.0};
        // After this turn the board's thickness runs towards smaller y, so the origin sits on the
        // far y side.
        board.position = Vec3{position.x, position.y + size.y, position.z};
    }
    board.name = name;
    board.parentId = parentId;
    board.color = material.colour;
    board.renderMaterial = material.materialId;
    PanelMetadata panel;
    panel.role = role;
    panel.material = material.finish;
    panel.grain = material.finish == QLatin1String("glass") ? QStringLiteral("None") : QStringLiteral("Along X");
    board.panel = panel;
    result.project.objects.push_back(board);
    return board.id;
}

void addDraftCylinder(ProjectData& project, const QString& parentId, const QString& name, const Vec3& corner,
                      double diameter, double height, const DraftMaterial& material)
{
    Entity cylinder(EntityKind::Circle);
    cylinder.name = name;
    cylinder.parentId = parentId;
    cylinder.radius = diameter * 0.5;
    cylinder.height = height;
    // A circle entity is placed by its centre, hence the shift by one radius in x and y.
    cylinder.position = corner + Vec3{cylinder.radius, cylinder.radius, 0.0};
    cylinder.color = material.colour;
    cylinder.renderMaterial = material.materialId;
    project.objects.push_back(cylinder);
}

// The column fills the height left between foot and top. For an 800 mm wide, 750 mm high table the
// defaults give a 30 top, a 25 foot 440 across, and a column 112 across and 695 high.
void buildDraftPedestalTable(SceneDraftResult& result, const QString& parentId, const QJsonObject& command,
                             const Vec3& at, const Vec3& size, const DraftMaterial& material)
{
    const double w = size.x;
    const double h = size.z;
    // The 150 minimum also keeps the defaults within their limits: 150 * 0.14 is 21, above the
    // column's 20, and a quarter of 150 is 37.5, above the 30 mm top.
    if (!(std::fabs(w - size.y) <= 1e-7) || !(w >= 150.0) || !(h >= 150.0))
        throw std::runtime_error("圓枱闊深須相同，請檢查尺寸。 / The round table needs equal width and depth.");
    // Top and foot may each take at most a quarter of the height, so the column keeps at least
    // half.
    const double top = boundedNumber(command, QStringLiteral("topThickness"), 30.0, 5.0, h * 0.25);
    const double footHeight = boundedNumber(command, QStringLiteral("footHeight"), 25.0, 5.0, h * 0.25);
    const double foot = boundedNumber(command, QStringLiteral("footDiameter"), w * 0.55, 50.0, w);
    const double column =
        boundedNumber(command, QStringLiteral("columnDiameter"), std::min(foot, w * 0.14), 20.0, foot);
    const QJsonValue baseWord = command.value(QStringLiteral("baseFinish"));
    // Column and foot share this finish, charcoal unless the command holds a string; the disc uses
    // the table's own material.
    const QJsonObject baseFinish{{QStringLiteral("finish"), baseWord.isString() ? baseWord : QJsonValue("charcoal")}};
    const DraftMaterial base = aiMaterialPalette(result.project, baseFinish);

    ProjectData& project = result.project;
    addDraftCylinder(project, parentId, QStringLiteral("圓枱面"), at + Vec3{0.0, 0.0, h - top}, w, top, material);
    // Cylinders are placed by their bounding corner, so centring takes half the difference of the
    // diameters: (800 - 112) / 2 = 344.
    const double columnInset = (w - column) / 2.0;
    addDraftCylinder(project, parentId, QStringLiteral("中央枱腳"), at + Vec3{columnInset, columnInset, footHeight},
                     column, h - top - footHeight, base);
    const double footInset = (w - foot) / 2.0;
    addDraftCylinder(project, parentId, QStringLiteral("圓底座"), at + Vec3{footInset, footInset, 0.0}, foot,
                     footHeight, base);
}

} // namespace ruvo
