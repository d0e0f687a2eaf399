/*
 * Writes the kernel's binary shape stream for a copy of a face directly from the original.
 * plainFaceCopyProof first walks wires, edges and vertices into flat record arrays, then fetches
 * the remaining curves on the face in a second walk of the same order. Next it fills the geometry
 * and location tables and numbers the shapes, sub-shapes before their parents, and last it writes
 * the tables followed by the shape records. Every refusal happens before the first byte is
 * written, so the result is either complete or empty. Numbering has to be finished before writing,
 * because references are counted back from the total number of shapes.
 */
#include "geometry/exact/face_proof.h"

#include <BRep_CurveRepresentation.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_ListIteratorOfListOfCurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <BinTools_Curve2dSet.hxx>
#include <BinTools_CurveSet.hxx>
#include <BinTools_LocationSet.hxx>
#include <BinTools_OStream.hxx>
#include <BinTools_SurfaceSet.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <Precision.hxx>
#include <TopAbs.hxx>
#include <gp_Lin.hxx>
#include <gp_Lin2d.hxx>
#include <gp_Pln.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_TShape.hxx>
#include <TopoDS_Vertex.hxx>

#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <vector>

namespace ruvo {
namespace {

// Everything the kernel's geometry tables write goes straight onto the proof.
class AppendBuffer : public std::streambuf {
public:
    explicit AppendBuffer(std::string& out) : out_(out) {}

protected:
    // No put area is ever set, so single characters arrive here and blocks in xsputn, and nothing
    // is held back. That is what allows direct appends to the string between stream writes.
    // not_eof reports success even when c is eof.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            out_.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        out_.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    // Not owned: the string must outlive the buffer. It may reallocate freely, since no pointer
    // into it is kept.
    std::string& out_;
};

// The binary format's scalars: one byte for a bool, native little-endian
// 4-byte integers and 8-byte reals.
void putByte(std::string& out, int value)
{
    out.push_back(static_cast<char>(value));
}

void putInt(std::string& out, int value)
{
    // Copies the host's own byte order; on a little-endian host the value 1 becomes the bytes 1,
    // 0, 0, 0.
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

void putReal(std::string& out, double value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// The copy takes these from the original; Free, Modified and Checked come
// out cleared.
struct Flags {
    bool orientable = false;
    bool closed = false;
    bool infinite = false;
    bool convex = false;
};

Flags flagsOf(const TopoDS_Shape& shape)
{
    return Flags{shape.Orientable() != 0, shape.Closed() != 0, shape.Infinite() != 0, shape.Convex() != 0};
}

void putFlags(std::string& out, const Flags& flags)
{
    // The three leading zeros are the cleared Free, Modified and Checked. An orientable, closed
    // shape that is neither infinite nor convex gives 0 0 0 1 1 0 0.
    const char bytes[7] = {0, 0, 0, flags.orientable ? char(1) : char(0), flags.closed ? char(1) : char(0),
                           flags.infinite ? char(1) : char(0), flags.convex ? char(1) : char(0)};
    out.append(bytes, sizeof bytes);
}

// One record per distinct vertex, however many edges share it. The point has the face's location
// applied.
struct VertexRecord {
    gp_Pnt point;
    double tolerance = 0.0;
    Flags flags;
    // Number in the output, from 1; 0 means not numbered yet, which the numbering loop relies on
    // to list a shared vertex once.
    int index = 0;
};

struct VertexUse {
    int vertex = 0;  // into the vertex records
    TopAbs_Orientation orientation = TopAbs_FORWARD;
};

// One record per distinct edge. The first walk fills everything except pcurveLocation and, for an
// edge that is no seam, pcurve; the second walk adds those.
struct EdgeRecord {
    double tolerance = 0.0;
    bool sameParameter = false;
    bool sameRange = false;
    Handle(Geom_Curve) curve;
    TopLoc_Location curveLocation;
    // The range written for the 3D curve and for the curves on the face alike, so the walks refuse
    // an edge whose stored ranges differ.
    double first = 0.0;
    double last = 0.0;
    Handle(Geom2d_Curve) pcurve;
    Handle(Geom2d_Curve) pcurve2;  // seams only
    int continuity = 0;             // seams only
    TopLoc_Location pcurveLocation;
    Flags flags;
    // Both slots are filled in every accepted edge, one with a forward and one with a reversed
    // vertex. A closed edge names the same vertex record in both.
    VertexUse vertices[2];
    TopAbs_Orientation orientation = TopAbs_FORWARD;  // of its first use in a wire
    bool seam = false;
    bool seamUsedTwice = false;
    bool degenerated = false;
    int index = 0;
};

// One entry for each time a wire meets an edge, so a seam has two entries that point to the same
// record with opposite orientations.
struct EdgeUse {
    int edge = 0;  // into the edge records
    TopAbs_Orientation orientation = TopAbs_FORWARD;
};

// A wire owns the consecutive run of edgeUses that starts at firstUse and is useCount long.
struct WireRecord {
    Flags flags;
    TopAbs_Orientation orientation = TopAbs_FORWARD;  // in the face
    int firstUse = 0;
    int useCount = 0;
    int index = 0;
};

// Sub-shapes met so far, by their shared topology (every location inside
// the face is the same). Most faces have a handful, where a scan beats a map.
class TopologyIndex {
public:
    // Returns the position at which the key was added, or -1. Callers use it directly as an index
    // into their record array.
    int find(const TopoDS_TShape* key) const
    {
        if (keys_.size() <= 16) {
            for (std::size_t i = 0; i < keys_.size(); ++i)
                if (keys_[i] == key)
                    return static_cast<int>(i);
            return -1;
        }
        const auto it = map_.find(key);
        return it == map_.end() ? -1 : it->second;
    }
    void add(const TopoDS_TShape* key)
    {
        // Does not look for duplicates: call it once per new key, and keep the keys in step with
        // the record array, or positions and records drift apart.
        keys_.push_back(key);
        // The map stays empty for up to 16 keys. The 17th enters all 17 at once, and later keys
        // are entered one by one, so find always has a complete structure to search.
        if (keys_.size() == 17)
            for (std::size_t i = 0; i < keys_.size(); ++i)
                map_.emplace(keys_[i], static_cast<int>(i));
        else if (keys_.size() > 17)
            map_.emplace(key, static_cast<int>(keys_.size() - 1));
    }

private:
    std::vector<const TopoDS_TShape*> keys_;
    std::unordered_map<const TopoDS_TShape*, int> map_;
};

// One of the proof's geometry tables: each distinct curve or surface once,
// numbered from 1 in the order first met, as the kernel's tables number them.
template <class Geometry>
class GeometryTable {
public:
    void add(const Handle(Geometry)& geometry)
    {
        // Identity is that of the object, not its values: two separate but equal lines get two
        // numbers. Repeated and null handles are ignored, so callers may add without checking.
        if (geometry.IsNull() || index(geometry) != 0)
            return;
        items_.push_back(geometry);
        if (items_.size() == kScanned + 1)
            for (std::size_t i = 0; i < items_.size(); ++i)
                map_.emplace(items_[i].get(), static_cast<int>(i) + 1);
        else if (items_.size() > kScanned + 1)
            map_.emplace(geometry.get(), static_cast<int>(items_.size()));
    }
    // Returns the number counted from 1, or 0 for geometry that is not in the table; add uses that
    // 0 as its test for new geometry.
    int index(const Handle(Geometry)& geometry) const
    {
        if (items_.size() > kScanned) {
            const auto it = map_.find(geometry.get());
            return it == map_.end() ? 0 : it->second;
        }
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == geometry)
                return static_cast<int>(i) + 1;
        return 0;
    }
    const std::vector<Handle(Geometry)>& items() const { return items_; }

private:
    // Largest count that is still scanned. add builds the map on passing it and index switches to
    // the map at the same size, so both must use this one value.
    static constexpr std::size_t kScanned = 16;
    std::vector<Handle(Geometry)> items_;
    std::unordered_map<const Geometry*, int> map_;
};

void putPoint(std::string& out, const gp_Pnt& p)
{
    putReal(out, p.X());
    putReal(out, p.Y());
    putReal(out, p.Z());
}

void putDirection(std::string& out, const gp_Dir& d)
{
    putReal(out, d.X());
    putReal(out, d.Y());
    putReal(out, d.Z());
}

// The commonest records are written here, the same bytes as the kernel's
// table writers give them; every other kind goes through those writers.
void writeCurve(std::string& out, std::ostream& stream, const Handle(Geom_Curve)& curve)
{
    // The exact type is compared, so a class derived from the line would go to the kernel's
    // writer. A line takes 49 bytes: the type byte and six reals.
    if (curve->DynamicType() == STANDARD_TYPE(Geom_Line)) {
        const gp_Lin line = Handle(Geom_Line)::DownCast(curve)->Lin();
        putByte(out, 1);
        putPoint(out, line.Location());
        putDirection(out, line.Direction());
        return;
    }
    BinTools_OStream binary(stream);
    BinTools_CurveSet::WriteCurve(curve, binary);
}

void writeCurve2d(std::string& out, std::ostream& stream, const Handle(Geom2d_Curve)& curve)
{
    if (curve->DynamicType() == STANDARD_TYPE(Geom2d_Line)) {
        const gp_Lin2d line = Handle(Geom2d_Line)::DownCast(curve)->Lin2d();
        // Type byte and four reals, 33 bytes in all.
        putByte(out, 1);
        putReal(out, line.Location().X());
        putReal(out, line.Location().Y());
        putReal(out, line.Direction().X());
        putReal(out, line.Direction().Y());
        return;
    }
    BinTools_OStream binary(stream);
    BinTools_Curve2dSet::WriteCurve2d(curve, binary);
}

void writeSurface(std::string& out, std::ostream& stream, const Handle(Geom_Surface)& surface)
{
    if (surface->DynamicType() == STANDARD_TYPE(Geom_Plane)) {
        const gp_Pln plane = Handle(Geom_Plane)::DownCast(surface)->Pln();
        // Type byte and twelve reals, 97 bytes. The Y direction is written although X and the main
        // direction are there too, so a mirrored, left-handed plane keeps its handedness.
        putByte(out, 1);
        putPoint(out, plane.Location());
        putDirection(out, plane.Axis().Direction());
        putDirection(out, plane.XAxis().Direction());
        putDirection(out, plane.YAxis().Direction());
        return;
    }
    BinTools_OStream binary(stream);
    BinTools_SurfaceSet::WriteSurface(surface, binary);
}

bool locatedInParent(const TopoDS_Shape& child)
{
    // Meaningful only for a child taken from an iterator that does not compose locations;
    // otherwise the face's own location would show up here.
    return !child.Location().IsIdentity();
}

// Internal and external wires and edges are left to the general copy.
bool boundary(const TopoDS_Shape& child)
{
    return child.Orientation() == TopAbs_FORWARD || child.Orientation() == TopAbs_REVERSED;
}

enum class Seam { None, Here, Elsewhere };

// Whether the edge has two curves on the face's surface (a seam of this
// face, whose copy keeps both curves and their continuity), or two curves on
// the same surface placed otherwise, which the general copy is left to.
Seam seamOf(const TopoDS_Shape& edge, const Handle(Geom_Surface)& surface, const TopLoc_Location& location,
            const BRep_CurveRepresentation** found)
{
    Seam seam = Seam::None;
    const auto* tedge = static_cast<const BRep_TEdge*>(edge.TShape().get());
    for (BRep_ListIteratorOfListOfCurveRepresentation it(tedge->Curves()); it.More(); it.Next()) {
        const Handle(BRep_CurveRepresentation)& representation = it.Value();
        // An edge may be the seam of some other face; pairs of curves on a different surface do
        // not concern this one.
        if (!representation->IsCurveOnClosedSurface() || representation->Surface() != surface)
            continue;
        // A second matching pair also falls to the else branch, so Here means exactly one. The
        // pointer handed out belongs to the edge's own curve list and is valid only as long as the
        // edge's topology.
        if (representation->IsCurveOnSurface(surface, location) && seam == Seam::None) {
            seam = Seam::Here;
            *found = representation.get();
        } else {
            return Seam::Elsewhere;
        }
    }
    return seam;
}

}  // namespace

QByteArray plainFaceCopyProof(const TopoDS_Face& face)
{
    TopLoc_Location surfaceLocation;
    // This overload returns the stored surface and its location separately. The handle can
    // therefore be compared with the surfaces named in the edges' curve lists, which a transformed
    // copy would not match.
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, surfaceLocation);
    if (surface.IsNull())
        return {};
    const TopLoc_Location& faceLocation = face.Location();

    std::vector<WireRecord> wires;
    std::vector<EdgeRecord> edges;
    std::vector<EdgeUse> edgeUses;
    std::vector<VertexRecord> vertices;
    TopologyIndex vertexIndex;
    TopologyIndex edgeIndex;

    // Relative orientations and locations come from the plain iterators,
    // the kernel queries get the sub-shapes placed as the copy asks them.
    for (TopoDS_Iterator w(face, Standard_False, Standard_False); w.More(); w.Next()) {
        const TopoDS_Shape& wire = w.Value();
        if (wire.ShapeType() != TopAbs_WIRE || locatedInParent(wire) || !boundary(wire))
            return {};
        WireRecord wireRecord;
        wireRecord.flags = flagsOf(wire);
        wireRecord.orientation = wire.Orientation();
        // If the first wire used 4 edges, the second starts at 4; after 3 more edges its useCount
        // is 7 - 4 = 3.
        wireRecord.firstUse = static_cast<int>(edgeUses.size());
        for (TopoDS_Iterator e(wire, Standard_False, Standard_False); e.More(); e.Next()) {
            const TopoDS_Shape& edgeShape = e.Value();
            if (edgeShape.ShapeType() != TopAbs_EDGE || locatedInParent(edgeShape) || !boundary(edgeShape))
                return {};
            // A seam is met twice, once each way; any other edge once.
            if (const int seen = edgeIndex.find(edgeShape.TShape().get()); seen >= 0) {
                EdgeRecord& first = edges[static_cast<std::size_t>(seen)];
                // Refuses an ordinary edge met again, a seam met a third time, and a seam met
                // twice the same way round. A seam first met forward has to come back reversed.
                if (!first.seam || first.seamUsedTwice || edgeShape.Orientation() != TopAbs::Reverse(first.orientation))
                    return {};
                first.seamUsedTwice = true;
                // Only a use is added. The record stays single, so the edge is written once and
                // referenced twice.
                edgeUses.push_back(EdgeUse{seen, edgeShape.Orientation()});
                continue;
            }
            // The key goes in now and the record at the end of the loop body. Everything in
            // between either returns or reaches that push, so the two positions agree.
            edgeIndex.add(edgeShape.TShape().get());

            // The edge as the copy sees it: its own orientation, the face's location.
            const TopoDS_Edge edge = TopoDS::Edge(edgeShape.Located(faceLocation));
            EdgeRecord record;
            // A degenerated edge (a pole, an apex) has no 3D curve, only its
            // curve on the face.
            record.degenerated = BRep_Tool::Degenerated(edge) != 0;
            const BRep_CurveRepresentation* seamCurves = nullptr;
            // An edge's curve list holds locations relative to the edge, so the edge's location is
            // divided out of the surface's before the comparison.
            switch (seamOf(edge, surface, surfaceLocation.Predivided(edge.Location()), &seamCurves)) {
            case Seam::None:
                break;
            case Seam::Here:
                record.seam = true;
                // Both curves are kept in their stored order, and the second walk leaves seams
                // alone.
                record.pcurve = seamCurves->PCurve();
                record.pcurve2 = seamCurves->PCurve2();
                record.continuity = static_cast<int>(seamCurves->Continuity());
                if (record.pcurve.IsNull() || record.pcurve2.IsNull())
                    return {};
                break;
            case Seam::Elsewhere:
                return {};
            }
            TopLoc_Location curveLocation;
            double curveFirst = 0.0;
            double curveLast = 0.0;
            record.curve = BRep_Tool::Curve(edge, curveLocation, curveFirst, curveLast);
            // Refuses both mismatches: an ordinary edge without a 3D curve and a degenerated edge
            // that has one.
            if (record.curve.IsNull() != record.degenerated)
                return {};
            // The kernel returns the curve's location with the edge's already composed in;
            // dividing it out gives the location to store inside the edge.
            record.curveLocation = curveLocation.Predivided(edge.Location());
            record.tolerance = BRep_Tool::Tolerance(edge);
            record.sameParameter = BRep_Tool::SameParameter(edge) != 0;
            record.sameRange = BRep_Tool::SameRange(edge) != 0;
            record.flags = flagsOf(edge);
            record.orientation = edge.Orientation();

            // The copy's range is set by its vertices, each taking the parameter
            // the original edge gives it: the start of the edge's range for the
            // forward vertex, the end for the reversed one.
            double rangeFirst = 0.0;
            double rangeLast = 0.0;
            BRep_Tool::Range(edge, rangeFirst, rangeLast);
            // Where the edge's curves disagree on their range the copies
            // made in different ways could too: left to the general copy.
            if (!record.degenerated && (curveFirst != rangeFirst || curveLast != rangeLast))
                return {};
            if (record.seam) {
                double seamFirst = 0.0;
                double seamLast = 0.0;
                static_cast<const BRep_GCurve*>(seamCurves)->Range(seamFirst, seamLast);
                // Compared exactly, without tolerance, because a single pair of doubles is written
                // for all curves of the edge.
                if (seamFirst != rangeFirst || seamLast != rangeLast)
                    return {};
            }
            // At most two vertices pass, and the test after the loop demands both orientations, so
            // exactly one of each remains. Two forward vertices, for example, leave hasLast false
            // and the face is refused.
            int uses = 0;
            bool hasFirst = false;
            bool hasLast = false;
            for (TopoDS_Iterator v(edgeShape, Standard_False, Standard_False); v.More(); v.Next()) {
                const TopoDS_Shape& vertexShape = v.Value();
                const TopAbs_Orientation orientation = vertexShape.Orientation();
                if (vertexShape.ShapeType() != TopAbs_VERTEX || locatedInParent(vertexShape) || uses == 2
                    || (orientation != TopAbs_FORWARD && orientation != TopAbs_REVERSED))
                    return {};
                // Placed by the face's location so that the point comes out in the face's outer
                // coordinates; vertexLocation below compensates for this.
                const TopoDS_Vertex vertex = TopoDS::Vertex(vertexShape.Located(faceLocation));
                int slot = vertexIndex.find(vertexShape.TShape().get());
                if (slot < 0) {
                    VertexRecord vertexRecord;
                    vertexRecord.point = BRep_Tool::Pnt(vertex);
                    vertexRecord.tolerance = BRep_Tool::Tolerance(vertex);
                    vertexRecord.flags = flagsOf(vertex);
                    slot = static_cast<int>(vertices.size());
                    vertices.push_back(vertexRecord);
                    vertexIndex.add(vertexShape.TShape().get());
                }
                record.vertices[uses++] = VertexUse{slot, orientation};
                if (orientation == TopAbs_FORWARD) {
                    record.first = rangeFirst;
                    hasFirst = true;
                } else {
                    record.last = rangeLast;
                    hasLast = true;
                }
            }
            // Also refuses an edge that runs on without end on either side.
            if (!hasFirst || !hasLast || Precision::IsInfinite(record.first) || Precision::IsInfinite(record.last))
                return {};
            // Taken before the push, so the size is the index the record is about to get.
            edgeUses.push_back(EdgeUse{static_cast<int>(edges.size()), record.orientation});
            edges.push_back(record);
        }
        wireRecord.useCount = static_cast<int>(edgeUses.size()) - wireRecord.firstUse;
        if (wireRecord.useCount == 0)
            return {};
        wires.push_back(wireRecord);
    }
    if (wires.empty())
        return {};
    // A seam met only once has a second curve that no use of the edge accounts for.
    for (const EdgeRecord& edge : edges)
        if (edge.seam && !edge.seamUsedTwice)
            return {};

    // The curves on the face, asked with the edges oriented through the face.
    const TopoDS_Shape explored = face.Oriented(face.Orientation() == TopAbs_REVERSED ? TopAbs_REVERSED : TopAbs_FORWARD);
    // The surface's location relative to the face. The face's own location is written once, at the
    // end of the output.
    const TopLoc_Location copySurfaceLocation = surfaceLocation.Predivided(faceLocation);
    // With F for the face's location and S for the surface's location relative to it, this is the
    // inverse of F times (F·S), which works out to S.
    const TopLoc_Location pcurveLocation = (faceLocation * copySurfaceLocation).Predivided(faceLocation);
    // Counts edge uses across all wires. This walk has to meet the edges in the same order as the
    // first one, since the n-th edge here is matched to edgeUses[n].
    std::size_t next = 0;
    for (TopoDS_Iterator w(explored); w.More(); w.Next()) {
        for (TopoDS_Iterator e(w.Value()); e.More(); e.Next()) {
            EdgeRecord& record = edges[static_cast<std::size_t>(edgeUses[next++].edge)];
            record.pcurveLocation = pcurveLocation;
            if (record.seam)
                continue;
            double first = 0.0;
            double last = 0.0;
            bool stored = false;
            // On a plane the kernel can compute a curve the edge does not store; stored is then
            // false and there is no stored range to compare.
            record.pcurve = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Value()), face, first, last, &stored);
            if (record.pcurve.IsNull() || (stored && (first != record.first || last != record.last)))
                return {};
        }
    }
    // Vertex points already include the face's location. Storing its inverse on each vertex
    // cancels the location inherited from the face, so the point is not moved twice.
    const TopLoc_Location vertexLocation = faceLocation.Inverted();

    // The tables fill in the order the kernel's shape table visits the copy:
    // each shape's own geometry, then its sub-shapes, then the shape itself.
    BinTools_LocationSet locations;
    GeometryTable<Geom_Surface> surfaces;
    GeometryTable<Geom_Curve> curves;
    GeometryTable<Geom2d_Curve> pcurves;
    std::vector<std::pair<int, int>> order;  // (kind: 0 vertex, 1 edge, 2 wire, 3 face; record)
    order.reserve(vertices.size() + edges.size() + wires.size() + 1);
    // An identity location takes no entry in this table and has index 0. The order of the Add
    // calls decides the other indices and thus the bytes.
    locations.Add(faceLocation);
    surfaces.add(surface);
    locations.Add(copySurfaceLocation);
    for (std::size_t w = 0; w < wires.size(); ++w) {
        WireRecord& wire = wires[w];
        for (int u = wire.firstUse; u < wire.firstUse + wire.useCount; ++u) {
            const int e = edgeUses[static_cast<std::size_t>(u)].edge;
            EdgeRecord& edge = edges[static_cast<std::size_t>(e)];
            // The second use of a seam finds its edge already numbered, so the edge is not listed
            // again.
            if (edge.index != 0)
                continue;
            if (!edge.degenerated) {
                curves.add(edge.curve);
                locations.Add(edge.curveLocation);
            }
            surfaces.add(surface);
            pcurves.add(edge.pcurve);
            locations.Add(edge.pcurveLocation);
            if (edge.seam)
                pcurves.add(edge.pcurve2);
            for (const VertexUse& use : edge.vertices) {
                locations.Add(vertexLocation);
                VertexRecord& vertex = vertices[static_cast<std::size_t>(use.vertex)];
                // Example: a triangle whose edges run v0 v1, v1 v2, v2 v0 is numbered v0 = 1, v1 =
                // 2, first edge 3, v2 = 4, second edge 5, third edge 6, wire 7, face 8.
                if (vertex.index == 0) {
                    order.emplace_back(0, use.vertex);
                    vertex.index = static_cast<int>(order.size());
                }
            }
            order.emplace_back(1, e);
            edge.index = static_cast<int>(order.size());
        }
        order.emplace_back(2, static_cast<int>(w));
        wire.index = static_cast<int>(order.size());
    }
    order.emplace_back(3, 0);
    const int shapeCount = static_cast<int>(order.size());
    // References count from the end: in the triangle with 8 shapes the face, number 8, is
    // referenced as 1 and the first vertex as 8.
    auto reference = [shapeCount](int index) { return shapeCount - index + 1; };

    std::string out;
    // Only a size estimate to save reallocations; the string grows if it falls short.
    out.reserve(256 + 200 * edges.size() + 64 * vertices.size());
    out.append("\nOpen CASCADE Topology V4, (c) Open Cascade\n");
    {
        AppendBuffer buffer(out);
        std::ostream stream(&buffer);
        // The stream writes straight through, so records of our own and of
        // the kernel's writers interleave in order.
        locations.Write(stream);
        // Section titles and counts are text, while the records after them are binary. The counts
        // come from the finished tables, so nothing may be added to those from here on.
        out.append("Curve2ds ").append(std::to_string(pcurves.items().size())).append("\n");
        for (const Handle(Geom2d_Curve)& pcurve : pcurves.items())
            writeCurve2d(out, stream, pcurve);
        out.append("Curves ").append(std::to_string(curves.items().size())).append("\n");
        for (const Handle(Geom_Curve)& curve : curves.items())
            writeCurve(out, stream, curve);
        // Polygons and triangulations are never collected, so a mesh on the original face leaves
        // no trace in the output.
        out.append("Polygon3D 0\nPolygonOnTriangulations 0\n");
        out.append("Surfaces ").append(std::to_string(surfaces.items().size())).append("\n");
        for (const Handle(Geom_Surface)& item : surfaces.items())
            writeSurface(out, stream, item);
        out.append("Triangulations 0\n\nTShapes ").append(std::to_string(shapeCount)).append("\n");
    }

    const int surfaceIndex = surfaces.index(surface);
    const int vertexLocationIndex = locations.Index(vertexLocation);
    // Records come out in number order. As sub-shapes were numbered before their parents, each
    // reference points to a record already written.
    for (const auto& [kind, at] : order) {
        switch (kind) {
        case 0: {
            const VertexRecord& vertex = vertices[static_cast<std::size_t>(at)];
            putByte(out, TopAbs_VERTEX);
            putReal(out, vertex.tolerance);
            putReal(out, vertex.point.X());
            putReal(out, vertex.point.Y());
            putReal(out, vertex.point.Z());
            putByte(out, 0);  // no point representations
            putFlags(out, vertex.flags);
            break;
        }
        case 1: {
            const EdgeRecord& edge = edges[static_cast<std::size_t>(at)];
            putByte(out, TopAbs_EDGE);
            putReal(out, edge.tolerance);
            putByte(out, edge.sameParameter ? 1 : 0);
            putByte(out, edge.sameRange ? 1 : 0);
            putByte(out, edge.degenerated ? 1 : 0);
            // A degenerated edge skips the 3D part and goes straight to its curve on the face.
            if (!edge.degenerated) {
                putByte(out, 1);  // 3D curve
                putInt(out, curves.index(edge.curve));
                putInt(out, locations.Index(edge.curveLocation));
                putReal(out, edge.first);
                putReal(out, edge.last);
            }
            if (edge.seam) {
                putByte(out, 3);  // the two curves of a seam
                putInt(out, pcurves.index(edge.pcurve));
                putInt(out, pcurves.index(edge.pcurve2));
                putByte(out, edge.continuity);
            } else {
                putByte(out, 2);  // curve on the face
                putInt(out, pcurves.index(edge.pcurve));
            }
            // Shared by both branches: surface, location and range follow one curve or a seam's
            // two curves in the same layout.
            putInt(out, surfaceIndex);
            putInt(out, locations.Index(edge.pcurveLocation));
            putReal(out, edge.first);
            putReal(out, edge.last);
            putByte(out, 0);  // end of representations
            putFlags(out, edge.flags);
            for (const VertexUse& use : edge.vertices) {
                putByte(out, use.orientation);
                putInt(out, reference(vertices[static_cast<std::size_t>(use.vertex)].index));
                putInt(out, vertexLocationIndex);
            }
            break;
        }
        case 2: {
            const WireRecord& wire = wires[static_cast<std::size_t>(at)];
            putByte(out, TopAbs_WIRE);
            putFlags(out, wire.flags);
            for (int u = wire.firstUse; u < wire.firstUse + wire.useCount; ++u) {
                const EdgeUse& use = edgeUses[static_cast<std::size_t>(u)];
                // The orientation is that of this use, not of the edge record, so a seam appears
                // once each way.
                putByte(out, use.orientation);
                putInt(out, reference(edges[static_cast<std::size_t>(use.edge)].index));
                // Index 0 is the identity; the first walk refused edges and wires with a location
                // of their own.
                putInt(out, 0);
            }
            break;
        }
        default: {
            putByte(out, TopAbs_FACE);
            putByte(out, BRep_Tool::NaturalRestriction(face) ? 1 : 0);
            putReal(out, BRep_Tool::Tolerance(face));
            putInt(out, surfaceIndex);
            putInt(out, locations.Index(copySurfaceLocation));
            putByte(out, 0);  // no triangulation
            putFlags(out, flagsOf(face));
            for (const WireRecord& wire : wires) {
                putByte(out, wire.orientation);
                putInt(out, reference(wire.index));
                putInt(out, 0);
            }
            break;
        }
        }
        // Closes the record of each shape, whatever its kind.
        out.push_back('*');
    }
    // The closing reference names the root shape by orientation, number and location. Number 1 is
    // the face, because it was numbered last.
    putByte(out, face.Orientation());
    putInt(out, 1);
    putInt(out, locations.Index(faceLocation));
    // Copies the bytes, so the result does not depend on the local string.
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace ruvo
