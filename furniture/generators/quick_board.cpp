/*
 * Checks cabinet sizes and turns board descriptions into rectangle entities for the quick cabinet
 * builders. Builders share one QuickBoardContext: new objects are appended to its result, and
 * boards go under whichever group its parent id names at that moment. The overload taking an
 * orientation and a box converts them to a placement and hands over to the one taking sizes, so
 * the size check and the hinge rule sit in one place.
 */
#include "furniture/generators/quick_board.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

const QString quickNotes = QStringLiteral("Quick cabinet · finished rectangular board dimensions in mm");

} // namespace

void checkCabinetSizes(const QuickCabinetParameters& p, const char* outsideMessage)
{
    // This runs before the range tests because a NaN makes each comparison below false and would
    // pass them.
    for (double v : {p.width, p.depth, p.height, p.thickness, p.backThickness, p.gap})
        if (!std::isfinite(v))
            throw std::runtime_error("尺寸必須是有限數字。");
    for (double v : {p.width, p.depth, p.height})
        if (v < 1.0 || v > 10000.0)
            throw std::runtime_error(outsideMessage);
    if (p.thickness < 1.0 || p.thickness > 100.0 || p.backThickness < 1.0 || p.backThickness > 100.0 || p.gap < 0.0
        || p.gap > 20.0)
        throw std::runtime_error("請檢查板厚、背板厚度及門縫。");
}

Entity makeCabinetGroup(const QString& name, const QString& parentId)
{
    Entity group(EntityKind::Group);
    group.name = name;
    group.parentId = parentId;
    return group;
}

PanelMetadata cabinetPanel(const QuickCabinetParameters& parameters, const QString& role, const QString& notes)
{
    PanelMetadata panel;
    panel.role = role;
    const QString material = parameters.material.trimmed();
    panel.material = material.isEmpty() ? QStringLiteral("Plywood") : material;
    panel.grain = QStringLiteral("Along X");
    panel.notes = notes;
    panel.edgeBands = {0.0, 0.0, 0.0, 0.0};
    return panel;
}

DoorHingeMetadata quickDoorHinge(double width, double depth, double height, bool rightHinged)
{
    // A right hinge moves the axis to the far end of the width and flips the sign of the angle, so
    // the two doors of a pair mirror each other.
    const double x = rightHinged ? width : 0.0;
    return {{x, 0.0, height}, {x, depth, height}, rightHinged ? 100.0 : -100.0};
}

QString addQuickBoard(QuickBoardContext& context, const QString& name, const QString& role, double width,
                      double depth, double height, const Vec3& position, const Vec3& rotation)
{
    // The negated form also rejects NaN, which a plain "<= 1e-7" test would let through.
    if (!(width > 1e-7 && depth > 1e-7 && height > 1e-7))
        throw std::runtime_error("尺寸不足，請增加櫃體尺寸或減少板件數量。");
    Entity board(EntityKind::Rectangle);
    board.name = name;
    board.parentId = context.parent;
    board.width = width;
    board.depth = depth;
    board.height = height;
    board.position = position;
    board.rotation = rotation;
    board.layer = QStringLiteral("FURNITURE_PANEL");
    board.panel = cabinetPanel(context.parameters, role, quickNotes);
    // The carcass builder numbers its doors from 1 at the left, so of two doors the first hinges
    // left and the second right. Renaming doors changes their hinges.
    if (role == QLatin1String("Door"))
        board.doorHinge = quickDoorHinge(width, depth, height, name.endsWith(QLatin1Char('2'))
                                                                   || name.endsWith(QLatin1Char('4')));
    // The id is copied first, since the move below empties the board.
    const QString id = board.id;
    context.result.project.objects.push_back(std::move(board));
    return id;
}

QString addQuickBoard(QuickBoardContext& context, const QString& name, const QString& role,
                      BoardOrientation orientation, const BoardBox& box)
{
    const BoardPlacement p = boardPlacement(orientation, box);
    return addQuickBoard(context, name, role, p.width, p.depth, p.height, p.position, p.rotation);
}

QString addQuickGroup(QuickBoardContext& context, const QString& name)
{
    // The parent is the root rather than the current group, so groups become siblings and never
    // nest. Boards added afterwards land in the new group.
    Entity group = makeCabinetGroup(name, context.result.rootId);
    context.parent = group.id;
    context.result.project.objects.push_back(std::move(group));
    return context.parent;
}

} // namespace ruvo
