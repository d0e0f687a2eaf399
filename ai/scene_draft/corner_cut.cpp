/*
 * Cuts a rectangular notch through a box and returns the remaining solid as B-rep text. The
 * command gives the notch size and either a position or a named corner, both reduced to the
 * notch's minimum x and y. Those are checked against the box before any solid is built, and the
 * result of the boolean cut is checked again before it is written.
 */
#include "ai/scene_draft/corner_cut.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/records/entity.h"
#include "model/records/reply_numbers.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <QJsonArray>
#include <QStringList>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

Entity boxEntity(const Vec3& position, const Vec3& size)
{
    Entity box(EntityKind::Rectangle);
    box.position = position;
    box.width = size.x;
    box.depth = size.y;
    box.height = size.z;
    return box;
}

} // namespace

QByteArray cornerCutBrep(const QJsonObject& command, const Vec3& size)
{
    const QJsonValue cutSize = command.value(QStringLiteral("cutSize"));
    if (!cutSize.isArray() || cutSize.toArray().size() != 2)
        throw std::runtime_error("開口需要闊度同深度。 / The cut needs a width and depth.");
    const QJsonArray wd = cutSize.toArray();
    // The 1.0 only fills the third place so that the vector reader can check both sizes; it lies
    // within the same 1 to 20000 limits.
    const Vec3 notch = jsonVec3(QJsonArray{wd.at(0), wd.at(1), 1.0}, 1.0, 20000.0);

    double x = 0.0;
    double y = 0.0;
    if (command.contains(QStringLiteral("cutAt"))) {
        const QJsonValue cutAt = command.value(QStringLiteral("cutAt"));
        // An explicit position and an anchor exclude each other, so a command with both is
        // refused.
        if (!cutAt.isArray() || cutAt.toArray().size() != 2 || command.contains(QStringLiteral("anchor")))
            throw std::runtime_error("開口需要一個位置。 / Supply one cut position.");
        const QJsonArray xy = cutAt.toArray();
        const Vec3 corner = jsonVec3(QJsonArray{xy.at(0), xy.at(1), 0.0}, 0.0, 20000.0);
        x = corner.x;
        y = corner.y;
    } else {
        static const QStringList anchors{QStringLiteral("top_left"), QStringLiteral("top_right"),
                                         QStringLiteral("bottom_left"), QStringLiteral("bottom_right")};
        const QString anchor = command.value(QStringLiteral("anchor")).toString();
        if (!anchors.contains(anchor))
            throw std::runtime_error("請指定開口所在角落。 / Specify the corner to cut.");
        // Right and top measure back from the far edges; left and bottom are 0. A 100 by 50 notch
        // at top_right of a 600 by 400 part starts at x 500, y 350.
        x = anchor.endsWith(QLatin1String("right")) ? size.x - notch.x : 0.0;
        y = anchor.startsWith(QLatin1String("top")) ? size.y - notch.y : 0.0;
    }
    // The small allowance lets a notch end on the far edge despite rounding in the sums. Written
    // as a negated test, it also refuses NaN.
    if (!(x >= 0.0 && y >= 0.0 && size.x + 1e-7 >= x + notch.x && size.y + 1e-7 >= y + notch.y))
        throw std::runtime_error("開口超出板件。 / The cut exceeds the bounds of the part.");

    // The cutter passes 1 mm beyond the part below and above, so no face of
    // the result is left paper-thin at the top or bottom.
    const TopoDS_Shape part = entityWorldShape(boxEntity(Vec3{}, size));
    const TopoDS_Shape cutter =
        entityWorldShape(boxEntity(Vec3{x, y, -1.0}, Vec3{notch.x, notch.y, size.z + 2.0}));
    BRepAlgoAPI_Cut cut(part, cutter);
    if (!cut.IsDone() || cut.Shape().IsNull())
        throw std::runtime_error("未能切割板件。 / The cut could not be made.");
    // The cut may return a compound, so its solids are collected and counted. A notch across the
    // full width in the middle would leave two and one as large as the part none; both are
    // refused. The map counts from 1.
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(cut.Shape(), TopAbs_SOLID, solids);
    if (solids.Extent() != 1 || !checkExactShape(solids(1)))
        throw std::runtime_error("切割後必須保留一件有效實體。 / The cut must leave one valid solid.");
    return writeBrep(solids(1));
}

} // namespace ruvo
