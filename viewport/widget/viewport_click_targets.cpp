// Click targets and pick cycling: what a click selects for the tool, the
// selection mode and the open group, and the list of distinct targets under
// a pixel that Tab steps through.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_scene_index_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/face_frame.h"
#include "viewport/display/display_ray.h"
#include "viewport/snapping/snap_geometry.h"
#include "viewport/tools/tool_kind.h"

#include <Standard_Failure.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ruvo {

namespace {

// Turns a screen position into an ordered list of picks and turns a pick into what a click would
// select. pickCandidates gathers hits by screen distance and depth, and keeps one only if
// selectionTarget gives it a target that is not listed yet. pickCycled then takes one entry by the
// cycle index and returns the raw pick, so its callers run selectionTarget on it again.
// setSelectionMode writes the mode, filter and automatic flags that both steps read.
constexpr int toolSelect = static_cast<int>(Tool::Select);
constexpr int toolPushPull = static_cast<int>(Tool::PushPull);
constexpr int toolOffset = static_cast<int>(Tool::Offset);
constexpr int toolMove = static_cast<int>(Tool::Move);
constexpr int toolRotate = static_cast<int>(Tool::Rotate);
constexpr int toolScale = static_cast<int>(Tool::Scale);
constexpr int toolEraser = static_cast<int>(Tool::Eraser);

// pixels is the distance from the cursor on the screen, while pick.distance is the depth along the
// view ray; the sort needs both.
struct ScreenCandidate {
    ViewportPick pick;
    double pixels = 0.0;
};

// By screen distance; distances whose quarter pixels round alike go nearer to the eye first.
void sortByScreenDistance(std::vector<ScreenCandidate>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const ScreenCandidate& a, const ScreenCandidate& b) {
        // Rounding to whole quarter pixels keeps the order transitive, which a plain tolerance
        // test would not. Distances 0.9 and 1.1 both give 4, so depth decides between them; 1.2
        // gives 5 and comes later.
        const long qa = std::lround(4.0 * a.pixels);
        const long qb = std::lround(4.0 * b.pixels);
        if (qa != qb)
            return qa < qb;
        return a.pick.distance < b.pick.distance;
    });
}

void offerPickCandidate(const Viewport& viewport, std::vector<ViewportPick>& list, std::vector<ViewportPick>& targets,
                        const ViewportPick& pick)
{
    // addPickCandidate with the listed targets kept: each target costs a walk up the hierarchy.
    if (pick.id.isEmpty())
        return;
    const ViewportPick target = viewport.selectionTarget(pick);
    if (target.id.isEmpty())
        return;
    // Targets are compared, not picks: two faces of one closed group both resolve to the whole
    // group, so the group takes a single step in the cycle and the pick offered first stands for
    // it.
    for (const ViewportPick& other : targets)
        if (other.id == target.id && other.kind == target.kind && other.index == target.index)
            return;
    // Both lists grow together, so targets[i] stays the target of list[i].
    list.push_back(pick);
    targets.push_back(target);
}

} // namespace

// The order of the tests decides the result: picks without an element come first, then guides, the
// eraser, the group filter, the face tools, and the selection mode last. An empty id in the result
// means that a click here selects nothing.
ViewportPick Viewport::selectionTarget(const ViewportPick& pick) const
{
    if (pick.id.isEmpty())
        return ViewportPick{};
    // Every candidate under the cursor asks this: look its owner up by id, not by a scan.
    const std::vector<Entity>& objects = sceneObjects();
    EntityIdIndex& index = sceneIndexState->objects;
    const Entity* top = index.contextChild(objects, pick.id, selection.editContext);
    if (!top)
        return ViewportPick{};
    const Entity* picked = index.find(objects, pick.id);
    // Kind 0 with index 0 stands for the whole object; the point and depth of the actual hit are
    // kept.
    const ViewportPick whole{top->id, 0, 0, pick.point, pick.distance};
    const ViewportPick nothing;
    const int mode = selection.pickKind;
    const bool topIsGroup = top->kind == EntityKind::Group;

    // A hit on no particular element can only mean the whole object, so it counts just for the
    // whole-object tools, and in manual modes only for mode 0.
    if (pick.kind == 0 && pick.index == 0) {
        const bool wholeTools = toolState->tool == toolSelect || toolState->tool == toolMove
            || toolState->tool == toolRotate || toolState->tool == toolScale;
        return wholeTools && (selectionState->selectionAutoMode || mode == 0) ? whole : nothing;
    }
    // A guide is taken whole even by the eraser and in edge mode; only the Select tool in manual
    // face or vertex mode passes over it.
    if (picked && picked->infiniteGuide) {
        if (toolState->tool == toolSelect && !selectionState->selectionAutoMode && (mode == 1 || mode == 3))
            return nothing;
        return whole;
    }
    if (toolState->tool == toolEraser)
        return pick.kind == 2 && !topIsGroup ? pick : nothing;
    // Filter 1 accepts groups without a component id, filter 2 those with one. As this precedes
    // the face tools, the filter binds them too.
    if (selectionState->selectionGroupFilter != 0) {
        if (!topIsGroup)
            return nothing;
        const bool component = !top->componentId.isEmpty();
        return (selectionState->selectionGroupFilter == 1 && !component)
                || (selectionState->selectionGroupFilter == 2 && component)
            ? whole
            : nothing;
    }
    if (toolState->tool == toolPushPull || toolState->tool == toolOffset) {
        if (topIsGroup)
            return whole;
        if (pick.kind == 1)
            return pick;
        return toolState->tool == toolOffset && pick.kind == 2 ? pick : nothing;
    }
    // A group met from outside is selected whole, even in face, edge or vertex mode.
    if (topIsGroup)
        return whole;
    if (selectionState->selectionAutoMode)
        return pick;
    if (mode == 0)
        return whole;
    return pick.kind == mode ? pick : nothing;
}

void Viewport::addPickCandidate(std::vector<ViewportPick>& list, const ViewportPick& pick) const
{
    if (pick.id.isEmpty())
        return;
    const ViewportPick target = selectionTarget(pick);
    if (target.id.isEmpty())
        return;
    // Resolves every listed pick again until a match turns up, so the cost grows with the list;
    // offerPickCandidate avoids this by keeping the targets.
    for (const ViewportPick& listed : list) {
        const ViewportPick other = selectionTarget(listed);
        if (other.id == target.id && other.kind == target.kind && other.index == target.index)
            return;
    }
    list.push_back(pick);
}

// The order of offers is the order of cycling: vertices, then edges, then faces. A manual vertex
// or edge mode leaves early, so it does not fall through to the later stages.
std::vector<ViewportPick> Viewport::pickCandidates(const QPointF& point)
{
    std::vector<ViewportPick> list;
    std::vector<ViewportPick> targets;
    const auto offer = [&](const ViewportPick& pick) { offerPickCandidate(*this, list, targets, pick); };
    const PickRay ray = pickRay(point);
    const QSize widgetSize = size();
    const int mode = selection.pickKind;

    if (selectionState->selectionAutoMode || mode == 3) {
        // The snap sensitivity is capped here: 20 gives a radius of 12 pixels, 7 stays 7.
        const double radius = std::min(snapState->snapSettings.sensitivity, 12.0);
        std::vector<ScreenCandidate> vertices;
        for (const std::int32_t index :
             sceneRenderer.spatialCandidates(point, radius, cameraState->viewProjectionMatrix, widgetSize)) {
            const DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
            if (object.infiniteGuide || !object.topology)
                continue;
            const std::vector<Vec3>& points = object.topology->vertexPoints;
            for (std::size_t j = 0; j < points.size(); ++j) {
                const QPointF s = projectToScreen(points[j]);
                const double pixels = std::hypot(s.x() - point.x(), s.y() - point.y());
                // Vertex numbers start at one, so points[0] becomes index 1.
                if (pixels <= radius && isPointVisible(points[j], object))
                    vertices.push_back({ViewportPick{object.id, 3, static_cast<int>(j) + 1, points[j],
                                                     dot(points[j] - ray.origin, ray.direction)},
                                        pixels});
            }
        }
        sortByScreenDistance(vertices);
        for (const ScreenCandidate& c : vertices)
            offer(c.pick);
        if (!selectionState->selectionAutoMode)
            return list;
    }

    if (displayState->displayMode == 3) {
        const gp_Lin line(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                          gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
        std::vector<ScreenCandidate> edges;
        std::vector<ViewportPick> faces;
        for (const std::int32_t index :
             sceneRenderer.spatialCandidates(point, 8.0, cameraState->viewProjectionMatrix, widgetSize)) {
            DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
            if (!object.topology)
                continue;
            if ((selectionState->selectionAutoMode || mode == 2) && !object.infiniteGuide) {
                const std::vector<MeshVertex>& linePoints = object.mesh.lineVertices;
                for (const MeshRange& range : object.mesh.edgeRanges) {
                    // Starting at 9, above the limit of 8, lets the first usable segment win. With
                    // distances 8.5, 6, 7 and 3 the best goes to 6 and then 3; an id still empty
                    // afterwards means no segment qualified.
                    ScreenCandidate best;
                    best.pixels = 9.0;
                    // Vertices come in pairs, one pair per segment: first 10 and count 6 give
                    // 10-11, 12-13 and 14-15. The clamp to the buffer size drops a pair that would
                    // read past its end.
                    const std::size_t last = std::min<std::size_t>(range.first + range.count, linePoints.size());
                    for (std::size_t i = range.first; i + 1 < last; i += 2) {
                        const auto& pa = linePoints[i].position;
                        const auto& pb = linePoints[i + 1].position;
                        const ScreenSegmentFoot foot
                            = nearestOnScreen(cameraState->viewProjectionMatrix, widgetSize, point,
                                              Vec3{pa[0], pa[1], pa[2]}, Vec3{pb[0], pb[1], pb[2]});
                        const double d = foot.pixels;
                        if (d >= best.pixels || d > 8.0)
                            continue;
                        const Vec3 p = foot.point;
                        const double depth = dot(p - ray.origin, ray.direction);
                        // Tested before best is replaced, so a hidden or behind-the-eye segment
                        // cannot displace a visible one slightly farther from the cursor.
                        if (depth < 0.0 || !isPointVisible(p, object))
                            continue;
                        best = {ViewportPick{object.id, 2, range.index, p, depth}, d};
                    }
                    if (!best.pick.id.isEmpty())
                        edges.push_back(best);
                }
            }
            if (!selectionState->selectionAutoMode && mode == 2)
                continue;
            for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
                if (!isPointVisible(hit.point, object))
                    continue;
                // A hit without a face number becomes a whole-object pick, which selectionTarget
                // accepts only for the whole-object tools.
                faces.push_back(hit.face > 0 ? ViewportPick{object.id, 1, hit.face, hit.point, hit.distance}
                                             : ViewportPick{object.id, 0, 0, hit.point, hit.distance});
            }
        }
        sortByScreenDistance(edges);
        std::stable_sort(faces.begin(), faces.end(),
                         [](const ViewportPick& a, const ViewportPick& b) { return a.distance < b.distance; });
        // Edges go ahead of faces whatever their depth, since a face under the cursor would
        // otherwise come before its own border.
        for (const ScreenCandidate& c : edges)
            offer(c.pick);
        for (const ViewportPick& face : faces)
            offer(face);
        // Vertices offered earlier in automatic mode count here as well; only an empty list goes
        // on to the general pick below.
        if (!list.empty())
            return list;
    }

    if (selectionState->selectionAutoMode || mode == 2) {
        offer(pick(point, true, true));
        if (!selectionState->selectionAutoMode)
            return list;
    }

    // In automatic mode this may return the edge offered just above; the duplicate test then drops
    // it.
    const ViewportPick plain = pick(point, false, true);
    offer(plain);
    if (plain.id.isEmpty() || plain.kind != 2)
        return list;
    const PreviewRenderer& scene = pickScene();
    const std::int32_t position = scene.objectPosition(plain.id);
    const DisplayObject* object = position < 0 ? nullptr : &scene.objects[static_cast<std::size_t>(position)];
    if (!object || object->infiniteGuide || !object->topology)
        return list;
    // The planar faces beside a picked edge, turned towards the camera, most frontal first.
    std::vector<std::pair<double, ViewportPick>> beside;
    const DisplayTopology& topology = *object->topology;
    for (auto it = topology.faceEdges.cbegin(); it != topology.faceEdges.cend(); ++it) {
        // faceEdges holds positions in edgeRanges, not edge numbers, so each position is checked
        // against the bounds and then translated through the range's index before the comparison.
        const bool hasEdge = std::any_of(it->begin(), it->end(), [&](std::int32_t position) {
            return position >= 0 && static_cast<std::size_t>(position) < object->mesh.edgeRanges.size()
                && object->mesh.edgeRanges[static_cast<std::size_t>(position)].index == plain.index;
        });
        if (!hasEdge)
            continue;
        // An exception caught here drops this one face and the loop goes on with the next.
        try {
            const int face = it.key();
            if (face < 1 || face > topology.faces.Extent())
                continue;
            const TopoDS_Shape& shape = topology.faces.FindKey(face);
            if (shape.ShapeType() != TopAbs_FACE)
                continue;
            const FaceFrame frame = planarFaceFrame(TopoDS::Face(shape), plain.point);
            // With unit vectors, a face seen head-on gives 1, one seen edge-on 0 and one turned
            // away a negative value; the last two are left out.
            const double facing = -dot(frame.normal, ray.direction);
            if (facing > 1e-7)
                beside.push_back({facing, ViewportPick{object->id, 1, face, plain.point, plain.distance}});
        } catch (const Standard_Failure&) {
        } catch (const std::exception&) {
        }
    }
    std::stable_sort(beside.begin(), beside.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : beside)
        offer(entry.second);
    return list;
}

// The index here is not the pick kind: 2, 3 and 6 become kinds 1 (face), 2 (edge) and 3 (vertex).
// Indices 0, 1, 4 and 5 all give kind 0 and differ only by the automatic flag and the group
// filter; index 5, for instance, sets filter 2.
void Viewport::setSelectionMode(int index)
{
    const bool groups = index == 4 || index == 5;
    selectionState->selectionAutoMode = index == 0;
    selection.pickKind = index == 2 ? 1 : index == 3 ? 2 : index == 6 ? 3 : 0;
    selectionState->selectionGroupFilter = index == 4 ? 1 : index == 5 ? 2 : 0;
    if (groups)
        selection.pickKind = 0;
    // A new mode changes the candidate list, so an old cycle position would point at an unrelated
    // entry.
    inputState->pickCycleIndex = 0;
    // Without a stored filter the region boxes show the mode's types.
    if (selectionFilterCallback)
        selectionFilterCallback();
    update();
}

ViewportPick Viewport::pickCycled(const QPointF& point)
{
    const std::vector<ViewportPick> candidates = pickCandidates(point);
    inputState->pickCandidateCount = static_cast<int>(candidates.size());
    if (candidates.empty())
        return {};
    const int count = inputState->pickCandidateCount;
    // Wraps in both directions: with three candidates, index 7 gives 1 and index -1 gives 2. The
    // empty return above keeps the divisor from being zero.
    return candidates[static_cast<std::size_t>(((inputState->pickCycleIndex % count) + count) % count)];
}

} // namespace ruvo
