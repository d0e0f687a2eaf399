/*
 * Turns a network of edges into the planar faces that its closed loops bound. rebuildFaceRegions
 * sets aside the vertices that lie on no edge, and buildFaceRegions then picks the path: a single
 * edge is handled on the spot, a network in one plane goes to planarRegions, the rest to
 * nonPlanarRegions. The planar path splits the edges where they meet, walks the loops of the
 * resulting graph and nests them as holes. The non-planar path gathers candidate planes and calls
 * rebuildFaceRegions again on the edges lying in each. Refused results surface as
 * std::runtime_error.
 */
#include "geometry/exact/planar_regions.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/general_fuse.h"

#include <BOPAlgo_Builder.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;
// Lower limit for twice a loop's signed area, about the square of kTolerance. Clockwise loops have
// negative sums and fail it too.
constexpr double kMinDoubledArea = 9.999999999999998e-15;
constexpr const char* kEditRefused = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";

// One direction of travel along a split edge. Both directions are stored side by side at 2m and 2m
// + 1, so h / 2 names the edge. `angle` is the direction, in the plane's axes, in which the half
// leaves `from`.
struct HalfEdge {
    TopoDS_Edge edge;
    int from = 0;
    int to = 0;
    int twin = 0;
    double angle = 0.0;
};

// Bridges: edges whose removal disconnects their part of the network.
std::vector<bool> findBridges(const std::vector<HalfEdge>& halves, const std::vector<std::vector<int>>& outgoing)
{
    const std::size_t vertexCount = outgoing.size();
    std::vector<bool> bridge(halves.size() / 2, false);
    // Depth-first search on an explicit stack, so long chains cannot exhaust the call stack. `low`
    // is the earliest discovery number a vertex's subtree reaches without going back over its
    // entering edge; -1 means unvisited.
    std::vector<int> discovery(vertexCount, -1);
    std::vector<int> low(vertexCount, -1);
    int counter = 0;
    struct Frame {
        int vertex;
        int enteringEdge;
        std::size_t next;
        int child;  // half-edge whose to-vertex is being visited, -1 when none
    };
    // Vertex numbers come from an indexed map and start at 1, so slot 0 stays empty. Each start
    // still unvisited opens another separate part of the network.
    for (std::size_t start = 1; start < vertexCount; ++start) {
        if (discovery[start] >= 0)
            continue;
        std::vector<Frame> stack{{static_cast<int>(start), -1, 0, -1}};
        discovery[start] = low[start] = counter++;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const int u = frame.vertex;
            // The parent is on top again only once the child's subtree is finished, so low[w] is
            // final here.
            if (frame.child >= 0) {
                const int w = halves[static_cast<std::size_t>(frame.child)].to;
                low[u] = std::min(low[u], low[w]);
                // Nothing below w leads back to u or earlier. In a triangle 1-2-3 with a tail 3-4,
                // discovery runs 0, 1, 2, 3; low[4] = 3 exceeds discovery[3] = 2, so the tail is a
                // bridge, while low[3] = 0 keeps edge 2-3.
                if (low[w] > discovery[u])
                    bridge[static_cast<std::size_t>(frame.child / 2)] = true;
                frame.child = -1;
            }
            const std::vector<int>& list = outgoing[static_cast<std::size_t>(u)];
            bool descended = false;
            while (frame.next < list.size()) {
                const int h = list[frame.next++];
                // Compared by edge, not by vertex: two edges between the same vertices form a
                // loop, and the second must count as a way back.
                if (h / 2 == frame.enteringEdge)
                    continue;
                const int w = halves[static_cast<std::size_t>(h)].to;
                if (discovery[w] >= 0) {
                    low[u] = std::min(low[u], discovery[w]);
                    continue;
                }
                // Must be set before the push, which can move the stack's storage and leave
                // `frame` dangling.
                frame.child = h;
                discovery[w] = low[w] = counter++;
                stack.push_back({w, h / 2, 0, -1});
                descended = true;
                break;
            }
            if (!descended)
                stack.pop_back();
        }
    }
    return bridge;
}

// A counter-clockwise loop. `doubledArea` ignores holes; `face` is first built without holes and
// replaced once the nesting is known.
struct Region {
    TopoDS_Wire wire;
    double doubledArea = 0.0;
    TopoDS_Face face;
};

TopoDS_Shape planarRegions(const TopoDS_Shape& network, const TopTools_IndexedMapOfShape& inputEdges,
                           const gp_Pln& plane)
{
    const gp_Pnt origin = plane.Location();
    const gp_Dir xDir = plane.XAxis().Direction();
    const gp_Dir yDir = plane.YAxis().Direction();
    const gp_Dir normal = plane.Axis().Direction();
    (void)network;

    std::vector<TopoDS_Shape> edgeList;
    for (int i = 1; i <= inputEdges.Extent(); ++i)
        edgeList.push_back(inputEdges(i));
    // The graph below joins edges only through shared vertices, so crossings must become vertices
    // first: two crossing lines turn into four edges around one vertex.
    BOPAlgo_Builder splitter;
    if (!runGeneralFuse(splitter, edgeList))
        throw std::runtime_error("線條交點分割失敗；未建立面。");
    const TopoDS_Shape split = splitter.Shape();
    if (split.IsNull() || !checkExactShape(split))
        throw std::runtime_error(kEditRefused);

    TopTools_IndexedMapOfShape edges, vertices;
    TopExp::MapShapes(split, TopAbs_EDGE, edges);
    TopExp::MapShapes(split, TopAbs_VERTEX, vertices);

    std::vector<HalfEdge> halves;
    std::vector<std::vector<int>> outgoing(static_cast<std::size_t>(vertices.Extent()) + 1);
    for (int i = 1; i <= edges.Extent(); ++i) {
        // Forward orientation makes the first vertex match the curve's first parameter, which the
        // tangents t0 and t1 rely on.
        const TopoDS_Edge edge = TopoDS::Edge(edges(i).Oriented(TopAbs_FORWARD));
        const int first = vertices.FindIndex(TopExp::FirstVertex(edge));
        const int last = vertices.FindIndex(TopExp::LastVertex(edge));
        if (first == 0 || last == 0)
            continue;
        BRepAdaptor_Curve curve(edge);
        gp_Pnt point;
        gp_Vec t0, t1;
        curve.D1(curve.FirstParameter(), point, t0);
        curve.D1(curve.LastParameter(), point, t1);
        // Without a tangent there is no angle to sort by. A skipped edge bounds no region but
        // stays in `edges`, so it can still be returned as a free edge.
        if (t0.Magnitude() < kTolerance || t1.Magnitude() < kTolerance)
            continue;
        const int n = static_cast<int>(halves.size());
        halves.push_back({edge, first, last, n + 1, std::atan2(t0.Dot(gp_Vec(yDir)), t0.Dot(gp_Vec(xDir)))});
        // Leaving the last vertex means running against the curve, hence the negated end tangent.
        // A line pointing along the y axis leaves its first vertex at 90 degrees and its last at
        // -90.
        halves.push_back({TopoDS::Edge(edge.Reversed()), last, first, n,
                          std::atan2(-t1.Dot(gp_Vec(yDir)), -t1.Dot(gp_Vec(xDir)))});
        outgoing[static_cast<std::size_t>(first)].push_back(n);
        outgoing[static_cast<std::size_t>(last)].push_back(n + 1);
    }

    const std::vector<bool> bridge = findBridges(halves, outgoing);
    // A loop reaching a bridge would walk it out and back and then be dropped as repeated, so a
    // square with an inward tail would lose its face.
    for (std::vector<int>& list : outgoing) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](int h) { return bridge[static_cast<std::size_t>(h / 2)]; }),
                   list.end());
        std::sort(list.begin(), list.end(), [&](int a, int b) {
            return halves[static_cast<std::size_t>(a)].angle < halves[static_cast<std::size_t>(b)].angle;
        });
    }

    auto planeXY = [&](const gp_Pnt& p) {
        const gp_Vec d(origin, p);
        return std::pair<double, double>(d.Dot(gp_Vec(xDir)), d.Dot(gp_Vec(yDir)));
    };

    std::vector<Region> regions;
    std::vector<bool> visited(halves.size(), false);
    for (std::size_t start = 0; start < halves.size(); ++start) {
        if (visited[start] || bridge[start / 2])
            continue;
        std::vector<int> cycle;
        int current = static_cast<int>(start);
        bool closed = false;
        while (true) {
            if (visited[static_cast<std::size_t>(current)]) {
                closed = current == static_cast<int>(start);
                break;
            }
            visited[static_cast<std::size_t>(current)] = true;
            cycle.push_back(current);
            const HalfEdge& half = halves[static_cast<std::size_t>(current)];
            const std::vector<int>& list = outgoing[static_cast<std::size_t>(half.to)];
            const auto found = std::find(list.begin(), list.end(), half.twin);
            if (found == list.end())
                break;
            // Takes the half just clockwise of the way back, which keeps the region on the left.
            // With angles -90, 0, 90 and 180, arriving upwards puts the twin at position 0; (0 + 4
            // - 1) % 4 = 3 selects 180, a left turn.
            const std::size_t n = list.size();
            const std::size_t position = static_cast<std::size_t>(found - list.begin());
            current = list[(position + n - 1) % n];
        }
        if (!closed)
            continue;

        BRepBuilderAPI_MakeWire wireMaker;
        std::set<int> keys;
        // Shoelace sum over sampled points. A unit square walked counter-clockwise gives 2, walked
        // clockwise -2, so the outer side of a network is told from its regions by sign.
        double sum = 0.0;
        bool first = true;
        std::pair<double, double> previous;
        bool repeated = false;
        for (const int h : cycle) {
            const HalfEdge& half = halves[static_cast<std::size_t>(h)];
            // Both halves of an edge give the same key, so a loop using both sides of one edge is
            // caught.
            const int key = std::min(h, half.twin);
            if (!keys.insert(key).second) {
                repeated = true;
                break;
            }
            wireMaker.Add(half.edge);
            BRepAdaptor_Curve curve(TopoDS::Edge(half.edge.Oriented(TopAbs_FORWARD)));
            const double f = curve.FirstParameter();
            const double l = curve.LastParameter();
            const bool reversed = half.edge.Orientation() == TopAbs_REVERSED;
            for (int j = 0; j <= 24; ++j) {
                // Samples follow the direction of travel, so each edge starts where the previous
                // one ended and the last point closes the loop.
                const double s = reversed ? 1.0 - j / 24.0 : j / 24.0;
                const std::pair<double, double> p = planeXY(curve.Value(f + (l - f) * s));
                if (!first)
                    sum += previous.first * p.second - p.first * previous.second;
                previous = p;
                first = false;
            }
        }
        // Written as a negated comparison so that a NaN area is dropped too.
        if (repeated || !(sum > kMinDoubledArea) || !wireMaker.IsDone())
            continue;
        const TopoDS_Wire wire = wireMaker.Wire();
        if (!BRep_Tool::IsClosed(wire))
            continue;
        BRepBuilderAPI_MakeFace faceMaker(gp_Pln(origin, normal), wire, Standard_True);
        if (!faceMaker.IsDone())
            continue;
        const TopoDS_Face face = faceMaker.Face();
        // A loop without a valid face is passed over, not refused; its edges stay free unless
        // another region uses them.
        if (!checkExactShape(face))
            continue;
        regions.push_back({wire, sum, face});
    }
    if (regions.empty())
        return split;

    // The parent is the smallest larger region around a loop. With nested doubled areas 200, 50
    // and 8, the innermost gets 50 as parent, so it is cut from the middle region only.
    std::vector<int> parent(regions.size(), -1);
    for (std::size_t j = 0; j < regions.size(); ++j) {
        TopExp_Explorer firstEdge(regions[j].wire, TopAbs_EDGE);
        if (!firstEdge.More())
            continue;
        BRepAdaptor_Curve curve(TopoDS::Edge(firstEdge.Current()));
        // A point on the loop itself: for a neighbour sharing this edge it classifies as on the
        // boundary, not inside, so neighbours do not become parents.
        const gp_Pnt probe = curve.Value((curve.FirstParameter() + curve.LastParameter()) / 2.0);
        double best = 1e100;
        for (std::size_t k = 0; k < regions.size(); ++k) {
            if (regions[k].doubledArea > regions[j].doubledArea + kTolerance && regions[k].doubledArea < best) {
                BRepClass_FaceClassifier classifier(regions[k].face, probe, kTolerance, Standard_False, 0.1);
                if (classifier.State() == TopAbs_IN) {
                    parent[j] = static_cast<int>(k);
                    best = regions[k].doubledArea;
                }
            }
        }
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
        BRepBuilderAPI_MakeFace faceMaker(gp_Pln(origin, normal), regions[i].wire, Standard_True);
        // Loops run counter-clockwise, so they are reversed to bound a hole. Only direct children
        // are added.
        for (std::size_t j = 0; j < regions.size(); ++j)
            if (parent[j] == static_cast<int>(i))
                faceMaker.Add(TopoDS::Wire(regions[j].wire.Reversed()));
        const TopoDS_Shape face = faceMaker.IsDone() ? faceMaker.Shape() : TopoDS_Shape();
        if (face.IsNull() || !checkExactShape(face))
            throw std::runtime_error(kEditRefused);
        regions[i].face = TopoDS::Face(face);
    }

    TopTools_IndexedMapOfShape regionEdges;
    std::vector<TopoDS_Shape> members;
    for (const Region& region : regions) {
        TopExp::MapShapes(region.face, TopAbs_EDGE, regionEdges);
        members.push_back(region.face);
    }
    // The map compares edges without regard to orientation, so an edge used reversed in a face
    // still counts as used.
    for (int i = 1; i <= edges.Extent(); ++i)
        if (!regionEdges.Contains(edges(i)))
            members.push_back(edges(i));
    const TopoDS_Compound result = makeCompound(members);
    if (!checkExactShape(result))
        throw std::runtime_error(kEditRefused);
    return result;
}

bool edgeLiesInPlane(const TopoDS_Edge& edge, const gp_Pln& plane)
{
    BRepAdaptor_Curve curve(edge);
    const double f = curve.FirstParameter();
    const double l = curve.LastParameter();
    const gp_Vec n(plane.Axis().Direction());
    // Tests 33 evenly spaced points, both ends included; 0.03125 is 1/32.
    for (int k = 0; k <= 32; ++k) {
        const gp_Pnt p = curve.Value(f + k * (l - f) * 0.03125);
        if (std::abs(gp_Vec(plane.Location(), p).Dot(n)) > kTolerance)
            return false;
    }
    return true;
}

TopoDS_Shape nonPlanarRegions(const TopTools_IndexedMapOfShape& inputEdges)
{
    std::vector<TopoDS_Shape> edgeList;
    for (int i = 1; i <= inputEdges.Extent(); ++i)
        edgeList.push_back(inputEdges(i));
    const TopoDS_Shape fused = connectEdgesToFaces(edgeList);

    std::vector<gp_Pln> planes;
    TopTools_IndexedMapOfShape fusedEdges;
    TopExp::MapShapes(fused, TopAbs_EDGE, fusedEdges);
    for (int i = 1; i <= fusedEdges.Extent(); ++i)
        addCandidatePlane(planes, fusedEdges(i));
    TopTools_IndexedDataMapOfShapeListOfShape vertexEdges;
    TopExp::MapShapesAndAncestors(fused, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    // Edges meeting at a vertex can span a plane that neither fixes alone. A cube's wireframe has
    // three pairs at each of eight corners, and these 24 pairs reduce to six planes.
    for (int v = 1; v <= vertexEdges.Extent(); ++v) {
        const std::vector<TopoDS_Shape> around(vertexEdges(v).begin(), vertexEdges(v).end());
        for (std::size_t a = 0; a < around.size(); ++a)
            for (std::size_t b = a + 1; b < around.size(); ++b)
                addCandidatePlane(planes, makeCompound({around[a], around[b]}));
    }

    // The network comes first, so a size of 1 afterwards means no plane gave a face.
    std::vector<TopoDS_Shape> output{fused};
    for (const gp_Pln& plane : planes) {
        std::vector<TopoDS_Shape> inPlane;
        for (int i = 1; i <= fusedEdges.Extent(); ++i)
            if (edgeLiesInPlane(TopoDS::Edge(fusedEdges(i)), plane))
                inPlane.push_back(fusedEdges(i));
        if (inPlane.empty())
            continue;
        const TopoDS_Compound compound = makeCompound(inPlane);
        // Confirms that the edges share a plane under the same test buildFaceRegions uses;
        // otherwise the call below could come back into this method.
        BRepBuilderAPI_FindPlane finder(compound, kTolerance);
        if (!finder.Found())
            continue;
        const TopoDS_Shape regions = rebuildFaceRegions(compound);
        for (TopExp_Explorer it(regions, TopAbs_FACE); it.More(); it.Next())
            output.push_back(it.Current());
    }
    if (output.size() == 1)
        return fused;
    return connectEdgesToFaces(output);
}

}  // namespace

TopoDS_Compound makeCompound(const std::vector<TopoDS_Shape>& shapes)
{
    TopoDS_Compound compound = emptyCompound();
    BRep_Builder builder;
    for (const TopoDS_Shape& shape : shapes)
        if (!shape.IsNull())
            builder.Add(compound, shape);
    return compound;
}

void addCandidatePlane(std::vector<gp_Pln>& planes, const TopoDS_Shape& shape)
{
    BRepBuilderAPI_FindPlane finder(shape, kTolerance);
    if (!finder.Found())
        return;
    const gp_Pln candidate = finder.Plane()->Pln();
    for (const gp_Pln& listed : planes) {
        // Opposite normals describe the same plane, so angles near 0 and near pi both match.
        // Parallel planes are then told apart by their distance along the normal.
        const double angle = candidate.Axis().Direction().Angle(listed.Axis().Direction());
        if ((angle <= 1e-8 || M_PI - angle <= 1e-8) &&
            std::abs(gp_Vec(listed.Location(), candidate.Location()).Dot(gp_Vec(listed.Axis().Direction()))) <=
                kTolerance)
            return;
    }
    planes.push_back(candidate);
}

TopoDS_Shape buildFaceRegions(const TopoDS_Shape& network)
{
    TopTools_IndexedMapOfShape edges;
    if (!network.IsNull())
        TopExp::MapShapes(network, TopAbs_EDGE, edges);
    if (edges.Extent() == 0)
        return network;
    if (edges.Extent() == 1) {
        const TopoDS_Edge edge = TopoDS::Edge(edges(1));
        TopoDS_Vertex first, last;
        TopExp::Vertices(edge, first, last, Standard_False);
        // A single edge bounds a region only when it starts and ends at one vertex, as a full
        // circle does. If no planar face results, the network is returned unchanged.
        if (!first.IsNull() && !last.IsNull() && first.IsSame(last)) {
            BRepBuilderAPI_MakeWire wire(edge);
            if (wire.IsDone()) {
                BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
                if (face.IsDone() && checkExactShape(face.Face()))
                    return face.Face();
            }
        }
        return network;
    }
    BRepBuilderAPI_FindPlane finder(network, kTolerance);
    if (finder.Found())
        return planarRegions(network, edges, finder.Plane()->Pln());
    return nonPlanarRegions(edges);
}

TopoDS_Shape rebuildFaceRegions(const TopoDS_Shape& network)
{
    TopTools_IndexedMapOfShape vertices, edges, edgeVertices;
    if (!network.IsNull()) {
        TopExp::MapShapes(network, TopAbs_VERTEX, vertices);
        TopExp::MapShapes(network, TopAbs_EDGE, edges);
    }
    for (int i = 1; i <= edges.Extent(); ++i)
        TopExp::MapShapes(edges(i), TopAbs_VERTEX, edgeVertices);
    std::vector<TopoDS_Shape> freeVertices;
    for (int i = 1; i <= vertices.Extent(); ++i)
        if (!edgeVertices.Contains(vertices(i)))
            freeVertices.push_back(vertices(i));
    // With no edges, buildFaceRegions returns the network as it is, so its vertices are kept
    // without further work.
    if (freeVertices.empty() || edges.Extent() == 0)
        return buildFaceRegions(network);

    std::vector<TopoDS_Shape> edgeList;
    for (int i = 1; i <= edges.Extent(); ++i)
        edgeList.push_back(edges(i));
    // Regions are built from edges alone and would lose the free vertices, so these are appended
    // afterwards.
    std::vector<TopoDS_Shape> members{buildFaceRegions(makeCompound(edgeList))};
    members.insert(members.end(), freeVertices.begin(), freeVertices.end());
    const TopoDS_Compound result = makeCompound(members);
    if (!checkExactShape(result))
        throw std::runtime_error(kEditRefused);
    return result;
}

}  // namespace ruvo
