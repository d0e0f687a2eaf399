/*
 * Computes what the surface workbench shows for a set of picks, and holds the helpers that
 * describe, hide and commit the outcome. The worker turns the picks into world shapes, completes a
 * private copy of the options, runs the operation and wraps the result as entities with display
 * objects. Its answer takes one of three forms: statistics alone for Inspect, pieces alone for
 * Trim, or a preview that may be accompanied by pieces. Cancellation is polled between the steps
 * and leaves the worker as an exception. The project itself is changed only by the commit function
 * at the end.
 */
#include "surfaces/operations/surface_preview.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sweep.h"
#include "model/document/cad_task.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "surfaces/operations/direct_surface_job.h"
#include "surfaces/operations/face_operations.h"
#include "surfaces/operations/surface_cutting.h"

#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

// Throwing ends the worker from any depth, so no partly filled answer is returned. A request with
// a null flag cannot be cancelled.
void stopWhenCancelled(const SurfacePreviewRequest& request)
{
    if (request.cancelFlag && request.cancelFlag->load())
        throw std::runtime_error("Cancelled");
}

// The explorer searches nested shapes as well, so a solid inside a compound is found.
bool holds(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return TopExp_Explorer(shape, type).More();
}

// The entity stays local to the edit context; its display is placed in the world.
SurfacePreviewItem prepareResultItem(Entity entity, const std::optional<gp_Trsf>& groupTransform)
{
    // The product applies the local transform first and the group's second: a local shift of
    // (10,0,0) in a group shifted by (0,5,0) is displayed at (10,5,0). The copy is finished before
    // the return statement moves the original away.
    Entity placed = entity;
    if (groupTransform)
        setLocalTransform(placed, *groupTransform * localTransform(entity));
    return SurfacePreviewItem{std::move(entity), prepareDisplayObject(placed, nullptr)};
}

} // namespace

SurfacePreviewComputed computeSurfacePreview(const SurfacePreviewRequest& request)
{
    countCadWorkerJob();
    ScopedTimer timer("surface_preview_worker");
    stopWhenCancelled(request);

    // A copy, because the side, cut plane and direction may be worked out below while the request
    // stays constant.
    SurfaceOptions options = request.options;
    const SurfaceOperation operation = request.operation;
    std::vector<TopoDS_Shape> shapes;
    // The first source gives the face and the last one gives only an edge index, which is looked
    // up in the first source's shape. The edge decides options.side, and the face alone is passed
    // on because Extend accepts exactly one input.
    if (operation == SurfaceOperation::Extend) {
        if (request.sources.empty())
            throw std::runtime_error("請先選取幾何 / Select geometry first");
        const SurfaceSource& first = request.sources.front();
        const TopoDS_Shape shape = entityWorldShape(first.entity);
        const TopoDS_Face face =
            first.kind == 1 ? TopoDS::Face(subShape(shape, TopAbs_FACE, first.index)) : singleFace(shape);
        const TopoDS_Edge edge = TopoDS::Edge(subShape(shape, TopAbs_EDGE, request.sources.back().index));
        options.side = extendSide(face, edge);
        shapes.push_back(face);
    } else {
        for (const SurfaceSource& source : request.sources) {
            stopWhenCancelled(request);
            shapes.push_back(sourceShape(source));
        }
    }

    // Joins the leading path pieces into one wire that takes their place: with railCount 3 and
    // five shapes, the list becomes the wire followed by the last two. A single path piece already
    // stands first and needs no joining. After a join, shapes and request.sources no longer
    // correspond index by index.
    if (request.railCount >= 2 && request.railCount <= shapes.size()) {
        const auto railEnd = shapes.begin() + static_cast<std::ptrdiff_t>(request.railCount);
        const TopoDS_Shape rail = buildPathWire(std::vector<TopoDS_Shape>(shapes.begin(), railEnd), false);
        std::vector<TopoDS_Shape> joined{rail};
        joined.insert(joined.end(), railEnd, shapes.end());
        shapes = std::move(joined);
    }
    if (request.preciseCut && !shapes.empty())
        options.cutPlane = surfaceCutPlane(shapes.front(), request.cutFrame, *request.preciseCut);
    if (!request.followPickOrder && operation == SurfaceOperation::Loft)
        sortProfilesAlongSpread(shapes);
    // Has to follow the joining above, so that the sorter receives the path as one shape at the
    // front of the list.
    if (!request.followPickOrder && operation == SurfaceOperation::Sweep)
        sortProfilesAlongRail(shapes);
    const bool splitOfSolid =
        operation == SurfaceOperation::Split && !shapes.empty() && holds(shapes.front(), TopAbs_SOLID);

    // Resolves the automatic direction here because the pick points are known only to the request.
    // Project lists the curve first and the target second, whereas Split and Trim list the target
    // first, hence the swapped arguments. With fewer than two shapes the negative value is passed
    // on as it is.
    if (options.direction < 0 && shapes.size() >= 2) {
        if (operation == SurfaceOperation::Project) {
            options.direction = automaticSurfaceDirection(shapes[1], request.sources[1].point, shapes[0]);
        } else if ((operation == SurfaceOperation::Split || operation == SurfaceOperation::Trim) && !options.cutPlane) {
            int faces = 0;
            // Counting stops at two, since the question is only whether the target is a single
            // face. A target with several faces, or a solid, keeps the negative direction.
            for (TopExp_Explorer it(shapes[0], TopAbs_FACE); it.More() && faces < 2; it.Next())
                ++faces;
            if (faces == 1 && !holds(shapes[0], TopAbs_SOLID))
                options.direction = automaticSurfaceDirection(shapes[0], request.sources[0].point, shapes[1]);
        }
    }

    // The handle stays in scope for the whole operation because the range reports to this
    // indicator, which also receives the cancel flag.
    Handle(DirectSurfaceProgress) progress = new DirectSurfaceProgress(request.cancelFlag);
    SurfacePreviewComputed computed;
    Message_ProgressRange range = progress->Start();
    const TopoDS_Shape result = computeSurfaceOperation(operation, shapes, options, nullptr, range);
    range.Close();
    // A cancel raised while the kernel was working is caught here, before its result is used.
    stopWhenCancelled(request);

    if (operation == SurfaceOperation::Inspect) {
        computed.statistics = shapeStatistics(result);
        return computed;
    }

    std::optional<gp_Trsf> groupTransform;
    if (!request.contextGroupId.isEmpty())
        groupTransform = worldTransform(request.objects, request.contextGroupId);

    // Each trimmed piece becomes an entity built from the stored target, so the target must still
    // be among the copied objects. The preview and statistics keep their defaults on this path.
    if (operation == SurfaceOperation::Trim) {
        const SurfaceSource& target = request.sources.front();
        const Entity* stored = findEntity(request.objects, target.objectId);
        if (stored == nullptr)
            throw std::runtime_error("Missing scene object");
        int n = 0;
        for (const TopoDS_Shape& piece : cutPieces(result)) {
            stopWhenCancelled(request);
            computed.pieces.push_back(prepareResultItem(cutPieceEntity(piece, target, *stored, n++), groupTransform));
        }
        return computed;
    }

    // Skips the path pieces so that the source handed on is the first one after them: railCount 2
    // with four sources gives sources[2]. It is null when nothing follows the path.
    const SurfaceSource* look =
        request.railCount < request.sources.size() ? &request.sources[request.railCount] : nullptr;
    computed.preview = prepareResultItem(
        surfaceResultEntity(result, look, request.title, request.contextGroupId, request.objects), groupTransform);
    const std::shared_ptr<DisplayTopology>& topology = computed.preview->display.topology;
    computed.statistics.faces = topology ? topology->faces.Extent() : 0;
    computed.statistics.edges = topology ? topology->edges.Extent() : 0;
    computed.statistics.solids = static_cast<std::int32_t>(solidsOf(result).size());

    auto addPiece = [&](const TopoDS_Shape& piece) {
        stopWhenCancelled(request);
        // The size is read before the piece is added, so numbering starts at 1.
        const QString name = request.title + QStringLiteral(" · %1").arg(computed.pieces.size() + 1);
        computed.pieces.push_back(prepareResultItem(
            surfaceResultEntity(piece, look, name, request.contextGroupId, request.objects), groupTransform));
    };
    // A split solid yields one piece per distinct solid. Otherwise a cut plane yields one piece
    // per face, and a result without a cut plane has the preview alone.
    if (splitOfSolid) {
        for (const TopoDS_Shape& solid : solidsOf(result))
            addPiece(solid);
    } else if (options.cutPlane && topology) {
        // The display object's face order is the world shape's sub-shape order.
        const TopoDS_Shape shown = computed.preview->display.shape.IsNull() ? result : computed.preview->display.shape;
        // Sub-shape indices start at 1, and the upper bound was taken from the topology of this
        // same display.
        for (int i = 1; i <= computed.statistics.faces; ++i)
            addPiece(subShape(shown, TopAbs_FACE, i));
    }
    return computed;
}

QString surfaceSummaryText(const ShapeStatistics& s, SurfaceOperation operation, bool english)
{
    // Nine significant digits: 1234.5 stays "1234.5", while 1234567890 becomes "1.23456789e+09".
    auto number = [](double value) { return QString::number(value, 'g', 9); };
    if (operation == SurfaceOperation::Inspect) {
        const QString topology =
            (english ? QStringLiteral("%1 · %2 vertices · %3 edges · %4 faces · %5 shells · %6 solids")
                     : QStringLiteral("%1 · %2 點 · %3 邊 · %4 面 · %5 殼 · %6 實體"))
                .arg(s.valid ? (english ? QStringLiteral("Valid geometry") : QStringLiteral("幾何有效"))
                             : (english ? QStringLiteral("Invalid geometry") : QStringLiteral("幾何有問題")))
                .arg(s.vertices)
                .arg(s.edges)
                .arg(s.faces)
                .arg(s.shells)
                .arg(s.solids);
        const QString free = (english ? QStringLiteral("Free edges %1 · non-manifold edges %2")
                                      : QStringLiteral("自由邊 %1 · 非流形邊 %2"))
                                 .arg(s.freeEdges)
                                 .arg(s.nonManifoldEdges);
        const QString measures = (english ? QStringLiteral("Length %1 mm · Area %2 mm² · Volume %3 mm³")
                                          : QStringLiteral("長度 %1 mm · 面積 %2 mm² · 體積 %3 mm³"))
                                     .arg(number(s.edgeLength), number(s.surfaceArea), number(s.volume));
        return topology + QLatin1Char('\n') + free + QLatin1Char('\n') + measures;
    }
    // The order matters because a solid also has faces and edges; testing solids first reports a
    // box as a closed solid and not as 6 faces.
    if (s.solids != 0)
        return english ? QStringLiteral("A closed solid is ready.") : QStringLiteral("已形成封閉實體。");
    if (s.faces != 0)
        return (english ? QStringLiteral("Preview contains %1 faces.") : QStringLiteral("預覽有 %1 塊面。")).arg(s.faces);
    return (english ? QStringLiteral("Preview contains %1 edges.") : QStringLiteral("預覽有 %1 條邊。")).arg(s.edges);
}

QList<QString> surfaceInputsToHide(const std::vector<SurfaceSource>& picks, SurfaceOperation operation,
                                   bool hideInputs, bool hasPieces, const std::vector<Entity>& objects)
{
    QList<QString> ids;
    if (!hideInputs && !hasPieces)
        return ids;
    const bool targetOnly = operation == SurfaceOperation::Split || operation == SurfaceOperation::Trim;
    // Split and Trim consider only the first pick, so the cutters stay visible. The minimum keeps
    // an empty pick list at zero.
    const size_t considered = targetOnly ? std::min<size_t>(picks.size(), 1) : picks.size();
    for (size_t i = 0; i < considered; ++i) {
        const SurfaceSource& pick = picks[i];
        // Only whole-object picks qualify, locked objects stay visible, and an object picked twice
        // is listed once.
        if (pick.kind == 0 && !isEffectivelyLocked(objects, pick.objectId) && !ids.contains(pick.objectId))
            ids.append(pick.objectId);
    }
    return ids;
}

void applySurfaceWorkbenchEdit(ProjectData& project, SurfaceOperation operation, const QString& firstPickId,
                               std::vector<Entity> entities, const QList<QString>& hideIds)
{
    // With no result nothing is hidden either, so the project stays unchanged.
    if (entities.empty())
        return;
    if (operation == SurfaceOperation::Trim) {
        Entity* stored = findEntity(project.objects, firstPickId);
        if (stored == nullptr)
            throw std::runtime_error("Missing scene object");
        // The first piece takes over the picked object's id, so lookups by that id still succeed.
        // The overwrite must come before the insertion, which can relocate the objects and leave
        // stored dangling. hideIds plays no part for Trim, as its target is replaced.
        entities.front().id = firstPickId;
        *stored = entities.front();
        project.objects.insert(project.objects.end(), entities.begin() + 1, entities.end());
        return;
    }
    hideEntities(project, hideIds);
    project.objects.insert(project.objects.end(), entities.begin(), entities.end());
}

} // namespace ruvo
