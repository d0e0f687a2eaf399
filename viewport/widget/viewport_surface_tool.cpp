// The Surface tool under the cursor: what an edge or face offers (an existing
// face, a closed outline, an open curve for a join), corner patches picked
// point by point, and the previews and handles of the direct surface tools.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/document/document.h"
#include "model/records/numeric_input.h"
#include "viewport/tools/tool_kind.h"

#include <QPainter>
#include <QTimer>

#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace ruvo {
namespace {

// This length is both the join radius and the edge of a grid cell, and the search in
// curveGraphVertex depends on the two being equal. It also decides when a corner counts as being
// back on the first corner.
constexpr double kMergeDistance = 0.01;

// Builds the key under which buildCurveGraph files an edge and the hover code looks it up, such as
// "id/3" for edge 3. The item's kind is left out, which works because the lookup holds nothing but
// edges.
QString edgeKey(const SelectionItem& item)
{
    return item.objectId + QLatin1Char('/') + QString::number(item.index);
}

// Coordinates are narrowed to float here, so a point read back through pointOf carries float
// rounding. The default normal serves line vertices, which have no face to take one from.
MeshVertex vertexAt(const Vec3& p, const Vec3& normal = {0.0, 0.0, 1.0})
{
    return MeshVertex{{float(p.x), float(p.y), float(p.z)}, {float(normal.x), float(normal.y), float(normal.z)}};
}

Vec3 pointOf(const MeshVertex& v)
{
    return {v.position[0], v.position[1], v.position[2]};
}

// Rounds down instead of towards zero, so cells keep the same width on both sides of the origin: x
// = 0.005 falls in cell 0 and x = -0.005 in cell -1. Truncation would put both in cell 0 and make
// that cell twice as wide.
std::array<std::int64_t, 3> cellOf(const Vec3& p)
{
    return {static_cast<std::int64_t>(std::floor(p.x / kMergeDistance)),
            static_cast<std::int64_t>(std::floor(p.y / kMergeDistance)),
            static_cast<std::int64_t>(std::floor(p.z / kMergeDistance))};
}

// The vertex within 0.01 mm of the point (on a tie the one met last), or a new one.
int curveGraphVertex(CurveGraph& graph, const Vec3& point)
{
    const auto cell = cellOf(point);
    int best = -1;
    double bestDistance = kMergeDistance;
    // Points within one cell width of each other can still lie on two sides of a cell border:
    // 0.0099 is in cell 0 and 0.0101 in cell 1. Looking one cell each way on the three axes, 27
    // cells in total, finds such neighbours without a scan of the whole graph.
    for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
            for (std::int64_t dz = -1; dz <= 1; ++dz) {
                const auto found = graph.cells.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
                if (found == graph.cells.end())
                    continue;
                for (const int index : found->second) {
                    const double d = length(graph.vertices[std::size_t(index)].point - point);
                    // The limit shrinks with each hit, so the nearest vertex wins, and a distance
                    // of exactly 0.01 still joins.
                    if (d <= bestDistance) {
                        bestDistance = d;
                        best = index;
                    }
                }
            }
    if (best >= 0)
        return best;
    // A vertex keeps the position of the point that created it and does not move when others join
    // it, so the order of the points matters. With x = 0, 0.008 and 0.016 in that order, the
    // second joins the first, but the third is 0.016 away from it and starts a new vertex.
    graph.vertices.push_back({point, {}});
    const int index = int(graph.vertices.size()) - 1;
    graph.cells[cell].push_back(index);
    return index;
}

// The given vertex must be one of the edge's two ends, otherwise the start is returned without
// notice. For an edge that closes on itself the result is the same vertex again.
int farEnd(const CurveGraph& graph, int edge, int from)
{
    const CurveGraph::Edge& e = graph.edges[std::size_t(edge)];
    return e.start == from ? e.end : e.start;
}

// The three corners share one flat normal whose direction follows the order a, b, c. A triangle
// with almost no area would lead to a division by nearly zero, so it gets +Z instead.
void triangle(std::vector<MeshVertex>& out, const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = cross(b - a, c - a);
    const double l = length(n);
    n = l > 1e-12 ? n * (1.0 / l) : Vec3{0.0, 0.0, 1.0};
    out.push_back(vertexAt(a, n));
    out.push_back(vertexAt(b, n));
    out.push_back(vertexAt(c, n));
}

} // namespace

// True when a first curve has been clicked and the candidate under the cursor is another open
// curve. The first curve itself also shows up as an open candidate while the cursor rests on it,
// so the comparison with the profile keeps it from being joined to itself.
bool Viewport::secondCurveHovered() const
{
    const DirectSurfaceState& s = surfaceState->directSurface;
    return s.profile && s.openCurve && s.pickedCurves.size() == 1 && !(s.pickedCurves.front() == *s.profile);
}

// Waits 30 ms before asking for a preview, so a cursor sweeping over several edges does not start
// a job for each of them. The generation, revision and edit context are copied now and compared
// when the timer fires; a newer candidate or a changed document makes the old timer return without
// a request.
void Viewport::scheduleDirectSurfacePreview(std::uint64_t generation)
{
    const std::int64_t revision = surfaceState->directSurface.revision;
    const QString context = surfaceState->directSurface.editContext;
    QTimer::singleShot(30, this, [this, generation, revision, context] {
        if (generation != surfaceState->directSurfaceGeneration || toolState->tool != int(ruvo::Tool::Surface)
            || surfaceState->directSurface.revision != revision || surfaceState->directSurface.editContext != context)
            return;
        // The false marks a preview request; the click and Enter paths pass true.
        runToolStep([this] { requestDirectSurface(Vec3{}, false); });
    });
}

// Collects the edges of visible, non-guide objects without faces that belong to the current edit
// context, and joins them by their end points. The work is done on a local graph that is moved
// into the state at the end, so the state does not hold a half-built one.
void Viewport::buildCurveGraph()
{
    CurveGraph graph;
    for (const DisplayObject& object : pickScene().objects) {
        if (object.guide || object.infiniteGuide || object.hidden || !object.topology
            || object.entity.parentId != selection.editContext || object.topology->faces.Extent() > 0)
            continue;
        const DisplayTopology& topology = *object.topology;
        // The topology's edge map counts from 1 and displayEdges from 0, hence the i - 1 below.
        // The number stored in the SelectionItem stays 1-based, as picks use it.
        for (int i = 1; i <= topology.edges.Extent(); ++i) {
            Vec3 start;
            Vec3 end;
            if (std::size_t(i) <= topology.displayEdges.size()) {
                start = topology.displayEdges[std::size_t(i - 1)].start;
                end = topology.displayEdges[std::size_t(i - 1)].end;
            } else {
                // Without a display record the ends come from the exact edge. Passing true makes
                // first and last follow the edge's orientation, and an edge that lacks a bounding
                // vertex is left out because it has nothing to join.
                const TopoDS_Edge& edge = TopoDS::Edge(topology.edges(i));
                TopoDS_Vertex first;
                TopoDS_Vertex last;
                TopExp::Vertices(edge, first, last, true);
                if (first.IsNull() || last.IsNull())
                    continue;
                const gp_Pnt a = BRep_Tool::Pnt(first);
                const gp_Pnt b = BRep_Tool::Pnt(last);
                start = {a.X(), a.Y(), a.Z()};
                end = {b.X(), b.Y(), b.Z()};
            }
            CurveGraph::Edge record{SelectionItem{object.id, 2, i}, curveGraphVertex(graph, start), 0};
            // The end is looked up after the start has been entered, so an edge whose ends lie
            // within 0.01 mm gets the same vertex twice and counts as closed.
            record.end = curveGraphVertex(graph, end);
            const int number = int(graph.edges.size());
            graph.edges.push_back(record);
            graph.edgeLookup.insert(edgeKey(record.item), number);
            graph.vertices[std::size_t(record.start)].edges.push_back(number);
            // A closed edge is listed once at its vertex, since a second entry would raise the
            // number of edges that the free end and branch tests rely on.
            if (record.end != record.start)
                graph.vertices[std::size_t(record.end)].edges.push_back(number);
        }
    }
    surfaceState->directSurface.curveGraph = std::move(graph);
}

// Rebuilds the candidate from the item under the cursor. It first classifies the item into the
// flags and pickedCurves, then copies the matching display lines for the highlight, and last
// schedules a preview if there is something to build. An unusable item leaves the candidate
// cleared. The clicked first curve and the corners are not touched.
void Viewport::updateDirectSurfaceCandidate(const SelectionItem& item)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    // Repeated moves over one item stop here, so they neither cancel the running job nor restart
    // the 30 ms wait.
    if (item == s.hoverItem)
        return;
    if (s.closedOutline && !s.existingFace && s.pickedCurves.contains(item))
        return; // moving along the outline keeps it
    dropDirectSurfaceJob();
    // Makes a timer still waiting for the previous candidate return without effect.
    ++surfaceState->directSurfaceGeneration;
    s.hoverItem = item;
    s.pickedCurves.clear();
    s.gapMarkers.clear();
    s.hoverMesh = DirectSurfaceMesh{};
    s.previewMesh = DirectSurfaceMesh{};
    // The first clicked curve stays visible even when one of the returns below ends the update
    // early.
    s.previewMesh.lines = s.profilePolyline;
    s.pullDirection.reset();
    s.readyResult.reset();
    s.openCurve = s.closedOutline = s.existingFace = s.ambiguousEdge = false;

    const DisplayObject* object = nullptr;
    // An empty id matches no object, so pointing at empty space ends at the check below with the
    // candidate already cleared.
    for (const DisplayObject& each : pickScene().objects)
        if (each.id == item.objectId && !item.objectId.isEmpty()) {
            object = &each;
            break;
        }
    if (object == nullptr || object->guide || object->infiniteGuide || object->hidden
        || object->entity.parentId != selection.editContext)
        return;
    const DisplayTopology* topology = object->topology.get();

    // Faces count from 1, so 0 stands for no face. An edge that bounds a face offers that face,
    // and an edge shared by several takes the first one met in the map.
    int face = 0;
    if (item.kind == 1) {
        face = item.index;
    } else if (item.kind == 2 && topology) {
        for (auto it = topology->faceEdges.cbegin(); it != topology->faceEdges.cend() && face == 0; ++it)
            if (std::find(it->begin(), it->end(), item.index) != it->end())
                face = it.key();
    }
    if (face > 0) {
        // An existing face sets both flags, so code that wants an outline still to be filled must
        // test closedOutline together with !existingFace, and existingFace has to be tested first
        // where the two cases differ.
        s.closedOutline = s.existingFace = true;
        s.pickedCurves = {SelectionItem{item.objectId, 1, face}};
        if (topology && topology->faceFrames.contains(face))
            s.pullDirection = topology->faceFrames.value(face).normal;
        for (const MeshRange& range : object->mesh.faceRanges)
            if (range.index == face)
                s.hoverMesh.triangles.insert(s.hoverMesh.triangles.end(),
                                             object->mesh.vertices.begin() + std::ptrdiff_t(range.first),
                                             object->mesh.vertices.begin() + std::ptrdiff_t(range.first + range.count));
    } else if (item.kind == 2) {
        const TopoDS_Shape& shape = object->shape;
        const bool curveShape =
            !shape.IsNull() && (shape.ShapeType() == TopAbs_WIRE || shape.ShapeType() == TopAbs_EDGE);
        // A wire or edge that is closed by itself is picked as a whole object, kind 0 and index 0,
        // and needs no search through the graph.
        if (curveShape && BRep_Tool::IsClosed(shape)) {
            s.closedOutline = true;
            s.pickedCurves = {SelectionItem{item.objectId, 0, 0}};
        }
        if (s.pickedCurves.isEmpty()) {
            // The graph is built on the first hover that needs it and reused afterwards, because
            // it visits each loose edge in the scene.
            if (!s.curveGraph)
                buildCurveGraph();
            const CurveGraph& graph = *s.curveGraph;
            const auto found = graph.edgeLookup.constFind(edgeKey(item));
            if (found == graph.edgeLookup.cend())
                return;
            const int hovered = *found;
            s.pickedCurves = {item};
            const int a = graph.edges[std::size_t(hovered)].start;
            const int b = graph.edges[std::size_t(hovered)].end;
            // Both ends share one vertex, so this edge is an outline on its own.
            if (a == b) {
                s.closedOutline = true;
            } else {
                // Breadth-first from B to A without the hovered edge; path counts capped at 2.
                const std::size_t n = graph.vertices.size();
                // depth is the number of edges from B, via the edge through which a vertex was
                // first reached, and count the number of shortest ways to it. In a plain square,
                // hovering one side finds a single way round over the other three. With a diagonal
                // added, hovering the diagonal finds two ways of two edges each and is ambiguous,
                // while hovering a side finds one shortest way and picks the triangle on that
                // side.
                std::vector<int> depth(n, -1), via(n, -1), count(n, 0);
                std::deque<int> queue{b};
                depth[std::size_t(b)] = 0;
                count[std::size_t(b)] = 1;
                bool reached = false;
                while (!queue.empty()) {
                    const int v = queue.front();
                    queue.pop_front();
                    // Vertices leave the queue in order of depth, so by the time A comes out, each
                    // vertex one step nearer has already added its share and A's count is final.
                    if (v == a) {
                        reached = true;
                        break;
                    }
                    for (const int e : graph.vertices[std::size_t(v)].edges) {
                        if (e == hovered)
                            continue;
                        const int far = farEnd(graph, e, v);
                        if (depth[std::size_t(far)] < 0) {
                            depth[std::size_t(far)] = depth[std::size_t(v)] + 1;
                            count[std::size_t(far)] = count[std::size_t(v)];
                            via[std::size_t(far)] = e;
                            queue.push_back(far);
                        } else if (depth[std::size_t(far)] == depth[std::size_t(v)] + 1) {
                            // Reached again at the same shortest length, which also happens when
                            // two edges join the same pair of vertices. Just one way or more than
                            // one matters, and the cap keeps the number from doubling at each
                            // fork.
                            count[std::size_t(far)] = std::min(2, count[std::size_t(far)] + count[std::size_t(v)]);
                        }
                    }
                }
                if (reached && count[std::size_t(a)] == 1) {
                    s.closedOutline = true;
                    // Follows the stored edges back from A to B, so pickedCurves holds the hovered
                    // edge first and then the rest of the outline in sequence.
                    for (int v = a; v != b;) {
                        const int e = via[std::size_t(v)];
                        s.pickedCurves.append(graph.edges[std::size_t(e)].item);
                        v = farEnd(graph, e, v);
                    }
                } else if (reached) {
                    s.ambiguousEdge = true;
                } else {
                    // A was not reached, so the hovered edge closes nothing. A vertex with one
                    // edge is a free end. Two free ends mean a lone edge, which can serve as an
                    // open curve for a join.
                    const auto single = [&](int v) { return graph.vertices[std::size_t(v)].edges.size() == 1; };
                    if (single(a) && single(b))
                        s.openCurve = true;
                    if (single(a))
                        s.gapMarkers.push_back(graph.vertices[std::size_t(a)].point);
                    // The search ran out on B's side, so the visited vertices are those connected
                    // to B without the hovered edge, B included. A is not among them and was
                    // tested on its own above.
                    for (std::size_t v = 0; v < n; ++v)
                        if (depth[v] >= 0 && single(int(v)))
                            s.gapMarkers.push_back(graph.vertices[v].point);
                    // The search did not cover the chain beyond A, so its far end is sought by
                    // walking from edge to edge. With lines P-Q and Q-R, hovering Q-R from Q to R
                    // marks R above, and the walk from Q then marks P. A branch ends the walk
                    // because there is no single way on.
                    if (s.gapMarkers.size() < 2 && graph.vertices[std::size_t(a)].edges.size() == 2) {
                        int v = a;
                        int previous = hovered;
                        while (true) {
                            const std::vector<int>& edges = graph.vertices[std::size_t(v)].edges;
                            const int next = edges[0] == previous ? edges[1] : edges[0];
                            v = farEnd(graph, next, v);
                            previous = next;
                            // A closed edge on the chain can lead the walk back to A, and without
                            // this stop it would go round for ever.
                            if (v == a)
                                break;
                            if (single(v)) {
                                s.gapMarkers.push_back(graph.vertices[std::size_t(v)].point);
                                break;
                            }
                            if (graph.vertices[std::size_t(v)].edges.size() != 2)
                                break;
                        }
                    }
                }
            }
        }
        // An open wire is offered whole, even where the graph saw only a piece of it. In a wire of
        // three segments the middle one has no free end, so openCurve is still false here, yet the
        // wire as a whole can be joined. An outline found together with other curves takes
        // precedence.
        if (!s.closedOutline && !s.ambiguousEdge && curveShape && shape.ShapeType() == TopAbs_WIRE) {
            s.openCurve = true;
            s.pickedCurves = {SelectionItem{item.objectId, 0, 0}};
        }
    }

    // Highlight from the display meshes: no exact geometry while hovering.
    for (const SelectionItem& picked : s.pickedCurves) {
        const DisplayObject* owner = nullptr;
        for (const DisplayObject& each : pickScene().objects)
            if (each.id == picked.objectId) {
                owner = &each;
                break;
            }
        if (owner == nullptr)
            continue;
        // A picked face is outlined by its own edges; a kind 0 pick takes each edge of the object,
        // and a kind 2 pick the one with the same index.
        const std::vector<std::int32_t>* faceEdges = nullptr;
        if (picked.kind == 1 && owner->topology && owner->topology->faceEdges.contains(picked.index))
            faceEdges = &*owner->topology->faceEdges.constFind(picked.index);
        for (const MeshRange& range : owner->mesh.edgeRanges) {
            const bool take = picked.kind == 0 || (picked.kind == 2 && range.index == picked.index)
                || (faceEdges && std::find(faceEdges->begin(), faceEdges->end(), range.index) != faceEdges->end());
            // Empty ranges must be skipped because the first and last vertex are read below.
            if (!take || range.count == 0)
                continue;
            const auto first = owner->mesh.lineVertices.begin() + std::ptrdiff_t(range.first);
            s.hoverMesh.lines.insert(s.hoverMesh.lines.end(), first, first + std::ptrdiff_t(range.count));
            const Vec3 start = pointOf(*first);
            const Vec3 end = pointOf(*(first + std::ptrdiff_t(range.count - 1)));
            s.hoverMesh.endPoints.push_back(start);
            // A closed edge starts and ends at one point, which is then entered once.
            if (length(end - start) > 1e-7)
                s.hoverMesh.endPoints.push_back(end);
        }
    }
    // With a first curve chosen and no valid second one under the cursor, the preview keeps
    // showing just the first curve's lines.
    if (!s.profile || secondCurveHovered()) {
        s.previewMesh = s.hoverMesh;
        s.previewMesh.lines.insert(s.previewMesh.lines.end(), s.profilePolyline.begin(), s.profilePolyline.end());
    }
    // A request goes out for an outline without a face or for a valid second curve. Existing faces
    // have nothing to build, and the Pull tool does not use this path.
    if (toolState->tool == int(ruvo::Tool::Surface)
        && ((!s.profile && s.closedOutline && !s.existingFace) || secondCurveHovered()))
        scheduleDirectSurfacePreview(surfaceState->directSurfaceGeneration);
}

// Sends the cursor to the step the active tool is in. Corners in progress and a started pull have
// their own previews and must return before the pick, which would otherwise replace the candidate.
// A pending commit freezes the Surface and Pull tools.
void Viewport::directSurfaceHover(const QPointF& cursor)
{
    ensureDirectSurfaceState();
    if (toolState->tool == int(ruvo::Tool::TurnProfile)) {
        previewTurnProfile(cursor, true);
        return;
    }
    DirectSurfaceState& s = surfaceState->directSurface;
    if (s.commitPending)
        return;
    if (toolState->tool == int(ruvo::Tool::Surface) && !s.corners.empty()) {
        surfaceCornerPreview(cursor);
        update();
        return;
    }
    if (toolState->tool == int(ruvo::Tool::Pull) && previewState->firstPoint) {
        pullPreview(cursor);
        return;
    }
    const ViewportPick hit = pick(cursor, true, false);
    // A miss is passed on as an empty item so that the previous highlight is cleared.
    updateDirectSurfaceCandidate(hit.id.isEmpty() ? SelectionItem{} : SelectionItem{hit.id, hit.kind, hit.index});

    // The order of the prompts matters: a chosen first curve comes before whatever lies under the
    // cursor, and existingFace before closedOutline because a face sets both.
    const bool pull = toolState->tool == int(ruvo::Tool::Pull);
    QString prompt;
    if (s.profile && secondCurveHovered())
        prompt = QStringLiteral("點一下連成曲面 · Esc 重揀 / Click to join the curves into a surface");
    else if (s.profile)
        prompt = QStringLiteral("指向另一條開放曲線睇預覽 / Point at another open curve to preview");
    else if (pull && (s.existingFace || s.closedOutline))
        prompt = QStringLiteral("點輪廓，再移動滑鼠拉出 / Pick the profile, then move to pull");
    else if (!pull && s.existingFace)
        prompt = QStringLiteral("輪廓已有面 · 點一下揀面 / Click to select the existing face");
    else if (!pull && s.closedOutline)
        prompt = QStringLiteral("點一下按輪廓起面 / Click to fill the outline");
    else if (!pull && s.ambiguousEdge)
        prompt = QStringLiteral("共用邊有多個輪廓 · 點外圍邊 / Pick a perimeter edge");
    else if (!pull && s.openCurve)
        prompt = QStringLiteral("點第一條曲線，再指向另一條 / Pick a curve, then point at another");
    else if (pull)
        prompt = QStringLiteral("點線、圓或面 / Pick a line, circle or face");
    else if (s.pickedCurves.isEmpty())
        prompt = QStringLiteral("點封閉輪廓、兩條曲線或逐點揀角 / Pick an outline, two curves or corners");
    else
        prompt = QStringLiteral("輪廓未收口 · 橙色點顯示開口 / Close the marked gap");
    directSurfaceMessage(prompt);
}

void Viewport::pullProfileStep(const QPointF& cursor)
{
    ensureDirectSurfaceState();
    if (toolState->tool == int(ruvo::Tool::TurnProfile)) {
        turnProfileClick(cursor);
        return;
    }
    if (surfaceState->directSurface.commitPending)
        return;
    if (toolState->tool == int(ruvo::Tool::Pull)) {
        if (previewState->firstPoint) {
            // Brings the pull preview to the clicked position before the empty text goes to
            // pullNumbers.
            directSurfaceHover(cursor);
            pullNumbers(QString());
        } else {
            pullClick(cursor);
        }
        return;
    }
    surfaceToolClick(cursor);
}

// Decides what a click means, in order: continue the corners, join to the first curve, select an
// existing face, fill an outline, keep an open curve as the first, or begin a corner patch.
void Viewport::surfaceToolClick(const QPointF& cursor)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    if (!s.corners.empty()) {
        surfaceCornerClick(cursor);
        return;
    }
    // Refreshes the candidate for this exact position, as the last hover may have been elsewhere.
    directSurfaceHover(cursor);
    if (s.profile) {
        if (secondCurveHovered())
            requestDirectSurface(Vec3{}, true);
        return;
    }
    if (s.existingFace) {
        const SelectionItem face = s.pickedCurves.front();
        selectFace(face.objectId, face.index);
        return;
    }
    if (s.closedOutline) {
        requestDirectSurface(Vec3{}, true);
        return;
    }
    if (s.openCurve) {
        s.profile = s.pickedCurves.front();
        // The lines are copied because the next candidate clears hoverMesh.
        s.profilePolyline = s.hoverMesh.lines;
        directSurfaceMessage(QStringLiteral("指向另一條開放曲線睇預覽 / Point at another open curve to preview"));
        return;
    }
    // The edge belongs to a chain with a gap or an ambiguous one. The click is ignored so that it
    // does not start a corner patch by accident.
    if (!s.pickedCurves.isEmpty())
        return;
    surfaceCornerClick(cursor);
}

void Viewport::surfaceCornerClick(const QPointF& cursor)
{
    const std::optional<Vec3> point = pickPoint(cursor);
    if (!point)
        return;
    DirectSurfaceState& s = surfaceState->directSurface;
    if (s.corners.size() > 2) {
        const QPointF first = projectToScreen(s.corners.front());
        // From three corners on, a click near the first corner closes the patch. The reach on
        // screen is the snap sensitivity but at most 8: a setting of 12 gives 8, a setting of 5
        // stays 5.
        const double reach = std::min(8.0, snapState->snapSettings.sensitivity);
        if (length(*point - s.corners.front()) <= kMergeDistance
            || std::hypot(first.x() - cursor.x(), first.y() - cursor.y()) <= reach) {
            // Empty text confirms; with more than two corners, surfaceNumbers then requests the
            // surface.
            applyDirectSurfaceNumbers(QString());
            return;
        }
    }
    addSurfaceCorner(*point);
    if (!s.corners.empty() && !s.commitPending)
        directSurfaceHover(cursor);
}

void Viewport::addSurfaceCorner(const Vec3& point)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    // A point repeated within 1e-7 of a corner is dropped silently, for clicks and typed
    // coordinates alike, since it would add a side of no length.
    for (const Vec3& corner : s.corners)
        if (length(corner - point) <= 1e-7)
            return;
    // The first corner discards the hovered candidate. If closedOutline stayed set, pressing Enter
    // after one or two corners would fill the old outline instead of asking for more corners.
    if (s.corners.empty()) {
        dropDirectSurfaceJob();
        s.readyResult.reset();
        ++surfaceState->directSurfaceGeneration;
        s.pickedCurves.clear();
        s.gapMarkers.clear();
        s.openCurve = s.closedOutline = s.existingFace = s.ambiguousEdge = false;
    }
    s.corners.push_back(point);
    previewState->firstPoint = s.corners.front();
    // Four corners are the most a patch takes, so the fourth one confirms it at once.
    if (s.corners.size() == 4) {
        applyDirectSurfaceNumbers(QString());
        return;
    }
    directSurfaceMessage(s.corners.size() == 3
                             ? QStringLiteral("點第一點或按 Enter 完成三角面 · 再點一角建四角面 / Close the triangle or "
                                              "pick a fourth corner")
                             : QStringLiteral("沿外圍點下一個角 / Pick the next corner around the outline"));
}

// Needs at least one corner, because the last and first are read directly. The cursor's point is
// added to a copy, so the stored corners do not change.
void Viewport::surfaceCornerPreview(const QPointF& cursor)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    previewState->currentPoint = pickPoint(cursor);
    std::vector<Vec3> polygon = s.corners;
    // A cursor resting on the last corner or back on the first adds no point. With three corners,
    // moving onto the first one therefore shows the triangle, and moving away shows the four-sided
    // patch.
    if (previewState->currentPoint && length(*previewState->currentPoint - s.corners.back()) > 1e-7
        && length(*previewState->currentPoint - s.corners.front()) > kMergeDistance)
        polygon.push_back(*previewState->currentPoint);
    s.previewMesh = DirectSurfaceMesh{};
    for (std::size_t i = 0; i + 1 < polygon.size(); ++i) {
        s.previewMesh.lines.push_back(vertexAt(polygon[i]));
        s.previewMesh.lines.push_back(vertexAt(polygon[i + 1]));
    }
    if (polygon.size() > 2) {
        s.previewMesh.lines.push_back(vertexAt(polygon.back()));
        s.previewMesh.lines.push_back(vertexAt(polygon.front()));
    }
    if (polygon.size() == 4) {
        // Blends the four corners linearly in both directions: (0,0), (1,0), (1,1) and (0,1) give
        // corners 0, 1, 2 and 3, and (0.5,0.5) their average. The corners must run around the
        // outline or the patch crosses itself.
        const auto at = [&](double u, double v) {
            return (polygon[0] * (1.0 - u) + polygon[1] * u) * (1.0 - v) + (polygon[3] * (1.0 - u) + polygon[2] * u) * v;
        };
        // 12 by 12 cells of two triangles give 288 triangles, enough to show the bend when the
        // corners do not lie in one plane.
        constexpr int cells = 12;
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                const double u0 = double(i) / cells, u1 = double(i + 1) / cells;
                const double v0 = double(j) / cells, v1 = double(j + 1) / cells;
                triangle(s.previewMesh.triangles, at(u0, v0), at(u1, v0), at(u1, v1));
                triangle(s.previewMesh.triangles, at(u0, v0), at(u1, v1), at(u0, v1));
            }
    } else if (polygon.size() == 3 && length(cross(polygon[1] - polygon[0], polygon[2] - polygon[0])) > 1e-7) {
        // Three corners in a line do not get here and show just their outline.
        triangle(s.previewMesh.triangles, polygon[0], polygon[1], polygon[2]);
    }
}

void Viewport::applyDirectSurfaceNumbers(const QString& text)
{
    ensureDirectSurfaceState();
    if (toolState->tool == int(ruvo::Tool::TurnProfile)) {
        turnProfileNumbers(text);
        return;
    }
    if (toolState->tool == int(ruvo::Tool::Pull)) {
        pullNumbers(text);
        return;
    }
    surfaceNumbers(text);
}

// Handles typed text and the bare confirmation. Once a first curve is chosen, text is not read as
// coordinates, and the call either joins the hovered second curve or asks for one.
void Viewport::surfaceNumbers(const QString& text)
{
    DirectSurfaceState& s = surfaceState->directSurface;
    if (s.commitPending)
        return;
    if (s.profile) {
        if (secondCurveHovered())
            requestDirectSurface(Vec3{}, true);
        else
            directSurfaceMessage(QStringLiteral("請指向第二條開放曲線 / Point at the second open curve"));
        return;
    }
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        const std::vector<double> values = parseLengthInput(trimmed, false);
        // Three values such as 10, 20 and 0 become the corner (10, 20, 0). Any other number of
        // values throws and leaves the corners as they were.
        if (values.size() != 3)
            throw std::runtime_error("請輸入 X, Y, Z 座標 / Enter X, Y, Z coordinates");
        addSurfaceCorner(Vec3{values[0], values[1], values[2]});
        if (!s.corners.empty() && !s.commitPending)
            directSurfaceHover(QPointF(inputState->cursorPosition));
        return;
    }
    // Corners come before an outline, and an outline that already has a face is not filled again.
    if (s.corners.size() > 2)
        requestDirectSurface(Vec3{}, true);
    else if (s.closedOutline && !s.existingFace)
        requestDirectSurface(Vec3{}, true);
    else
        directSurfaceMessage(
            QStringLiteral("點封閉輪廓或揀最少三個角 / Pick a closed outline or at least three corners"));
}

void Viewport::drawDirectSurfacePreview()
{
    // The meshes belong to one document revision and edit context, so they are not drawn once
    // either has changed.
    if (!directSurfaceToolActive()
        || surfaceState->directSurface.revision != static_cast<std::int64_t>(document->revision())
        || surfaceState->directSurface.editContext != selection.editContext)
        return;
    const DirectSurfaceMesh& mesh = surfaceState->directSurface.previewMesh;
    const bool guide
        = toolState->tool == int(ruvo::Tool::TurnProfile) && surfaceState->turnProfile.guideLine.has_value();
    if (mesh.triangles.empty() && mesh.lines.empty() && !guide)
        return;
    // Lets the preview pass where it lies at the same depth as geometry already drawn, as it does
    // over an existing face.
    glDepthFunc(GL_LEQUAL);
    if (displayState->displayMode != 1 && !mesh.triangles.empty()) {
        // The fill is translucent, so it must not write depth and hide what is drawn after it. The
        // negative offset pulls it slightly towards the viewer and prevents flicker against a face
        // in the same plane.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -1.0f);
        drawScenePass(mesh.triangles, GL_TRIANGLES, QColor(50, 152, 216, 178), true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
    }
    if (!mesh.lines.empty())
        drawScenePass(mesh.lines, GL_LINES, QColor(QStringLiteral("#79E3FF")), false);
    if (guide)
        drawScenePass(
            {vertexAt((*surfaceState->turnProfile.guideLine)[0]), vertexAt((*surfaceState->turnProfile.guideLine)[1])},
            GL_LINES, QColor(QStringLiteral("#FFD789")), false);
    glDepthFunc(GL_LESS);
}

// Draws the markers in screen coordinates over the scene. The three cases exclude each other:
// numbered corners, the gaps of an unclosed chain, or the stations of a turn profile.
void Viewport::drawDirectSurfaceHandles(QPainter& painter)
{
    if (surfaceState->directSurface.revision != static_cast<std::int64_t>(document->revision())
        || surfaceState->directSurface.editContext != selection.editContext)
        return;
    const QRectF area = rect();
    const DirectSurfaceState& s = surfaceState->directSurface;
    if (toolState->tool == int(ruvo::Tool::Surface) && !s.corners.empty()) {
        painter.save();
        painter.setPen(QColor(QStringLiteral("#B9F3FF")));
        painter.setBrush(QColor(QStringLiteral("#083748")));
        for (std::size_t i = 0; i < s.corners.size(); ++i) {
            const QPointF at = projectToScreen(s.corners[i]);
            if (!area.contains(at))
                continue;
            painter.drawEllipse(at, 4.0, 4.0);
            // Numbers follow the picking order from 1, and a corner outside the view still keeps
            // its number.
            painter.drawText(at + QPointF(8.0, -6.0), QString::number(i + 1));
        }
        painter.setBrush(Qt::NoBrush);
        painter.restore();
    } else if (toolState->tool == int(ruvo::Tool::Surface) && !s.profile && !s.openCurve && !s.closedOutline
               && !s.gapMarkers.empty()) {
        painter.save();
        painter.setPen(QPen(QColor(QStringLiteral("#F9B161")), 2.0));
        painter.setBrush(Qt::NoBrush);
        for (const Vec3& marker : s.gapMarkers) {
            const QPointF at = projectToScreen(marker);
            if (area.contains(at))
                painter.drawEllipse(at, 5.0, 5.0);
        }
        painter.restore();
    } else if (toolState->tool == int(ruvo::Tool::TurnProfile) && surfaceState->turnProfile.axis && !s.readyResult) {
        painter.save();
        painter.setPen(QColor(QStringLiteral("#B9F3FF")));
        painter.setBrush(QColor(QStringLiteral("#083748")));
        for (const TurnStation& station : surfaceState->turnProfile.stations) {
            // A station holds a diameter, while the frame needs the distance from the axis, hence
            // the half: a diameter of 20 puts the dot 10 away from the axis at the station's
            // position.
            const QPointF at = projectToScreen(
                surfaceState->turnProfile.axis->toWorld({station.position, station.diameter / 2.0, 0.0}));
            if (area.contains(at))
                painter.drawEllipse(at, 3.0, 3.0);
        }
        painter.restore();
    }
}

} // namespace ruvo
