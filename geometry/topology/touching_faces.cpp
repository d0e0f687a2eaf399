/*
 * Finds planar regions that a line network encloses together with the edges of solids or panels it
 * touches, and returns the parts that no coplanar face covers yet. The first loop gathers edges
 * and faces from each touching entity and up to two distinct contact points. The network's own
 * edges and faces then join them, the edges are turned into regions, and each region is filtered
 * by the drawn line and cut by its coplanar faces. Shapes come from the cache in world
 * coordinates, so they can be compared directly.
 */
#include "geometry/topology/touching_faces.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/general_fuse.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/topology/rebuild_pieces.h"
#include "geometry/exact/sketch_candidates.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;
constexpr const char* kEditRefused = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";

Bnd_Box optimalBox(const TopoDS_Shape& shape)
{
    Bnd_Box box;
    // Boxes are computed from the exact geometry instead of a triangulation, and include the shape
    // tolerances. A tight box matters here because it decides which edges enter the costly
    // section.
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_True);
    return box;
}

bool containsSolid(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_SOLID).More();
}

}  // namespace

std::vector<TopoDS_Shape> solidExtensionFaces(const std::vector<Entity>& entities, const QString& parentId,
                                              const TopoDS_Shape& network, const TopoDS_Shape& drawnLine,
                                              SketchCandidateCache& cache)
{
    ScopedTimer timer("solid_extension_search");
    const Bounds networkBounds = shapeBounds(network);
    Bnd_Box networkBox = optimalBox(network);
    networkBox.Enlarge(kTolerance);

    std::vector<TopoDS_Shape> contactEdges;
    std::vector<TopoDS_Shape> coveringFaces;
    std::vector<gp_Pnt> contactPoints;
    for (const Entity& entity : entities) {
        // The cheap tests run first, so a world shape is requested just for entities that pass
        // them.
        if (!isSketchCandidate(entities, entity, parentId) || !cache.overlaps(entity, networkBounds))
            continue;
        const TopoDS_Shape shape = cache.worldShape(entity);
        if (!containsSolid(shape) && !entity.panel)
            continue;
        if (!boundsOverlap(shapeBounds(shape), networkBounds))
            continue;

        // The near edges feed the contact test, but a touching entity later contributes its full
        // edge list, since a region may close through edges far from the contact.
        const std::vector<TopoDS_Shape> edges = subShapeList(shape, TopAbs_EDGE);
        std::vector<TopoDS_Shape> near;
        for (const TopoDS_Shape& edge : edges)
            if (!optimalBox(edge).IsOut(networkBox))
                near.push_back(edge);
        PerformanceLog::instance().add(QStringLiteral("extension_contact_edges"), static_cast<double>(near.size()));
        if (near.empty())
            continue;

        TopoDS_Shape section;
        {
            ScopedTimer contactTimer("extension_contact");
            BRepAlgoAPI_Section sectionMaker;
            TopTools_ListOfShape arguments;
            arguments.Append(network);
            TopTools_ListOfShape tools;
            tools.Append(makeCompound(near));
            sectionMaker.SetArguments(arguments);
            sectionMaker.SetTools(tools);
            // Keeps the operation from modifying its inputs, whose edges are used again below when
            // the regions are built.
            sectionMaker.SetNonDestructive(Standard_True);
            sectionMaker.SetFuzzyValue(kTolerance);
            sectionMaker.Build();
            if (!sectionMaker.IsDone())
                throw std::runtime_error("Cannot check solid boundary contacts");
            section = sectionMaker.Shape();
        }
        const std::vector<TopoDS_Shape> sectionVertices = subShapeList(section, TopAbs_VERTEX);
        for (const TopoDS_Shape& vertex : sectionVertices) {
            // Two distinct points settle the question, so collecting stops there. For contacts at
            // x = 0, 0 and 5, the first is stored, the second is 0 away and skipped, and the third
            // is stored. The list is shared by all entities, so two solids touched once each also
            // count as two points.
            if (contactPoints.size() >= 2)
                break;
            const gp_Pnt point = BRep_Tool::Pnt(TopoDS::Vertex(vertex));
            if (contactPoints.empty() || point.Distance(contactPoints.front()) > kTolerance)
                contactPoints.push_back(point);
        }
        // Tested on the section itself, not on contactPoints, so an entity that adds no new point
        // still supplies its edges and faces.
        if (!sectionVertices.empty()) {
            contactEdges.insert(contactEdges.end(), edges.begin(), edges.end());
            const std::vector<TopoDS_Shape> faces = subShapeList(shape, TopAbs_FACE);
            coveringFaces.insert(coveringFaces.end(), faces.begin(), faces.end());
        }
    }

    if (contactEdges.empty())
        return {};
    // Joined at a single point, the network and the solid edges form no new loop between them, so
    // the region search is skipped.
    if (contactPoints.size() < 2) {
        PerformanceLog::instance().add(QStringLiteral("extension_open_boundary_skips"), 1.0);
        return {};
    }
    for (const TopoDS_Shape& edge : subShapeList(network, TopAbs_EDGE))
        contactEdges.push_back(edge);
    for (const TopoDS_Shape& face : subShapeList(network, TopAbs_FACE))
        coveringFaces.push_back(face);
    const TopoDS_Shape regions = rebuildFaceRegions(makeCompound(contactEdges));

    const Vec3 worldOrigin{0.0, 0.0, 0.0};
    std::vector<TopoDS_Shape> result;
    for (TopExp_Explorer it(regions, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face face = TopoDS::Face(it.Current());
        const std::vector<TopoDS_Shape> border = subShapeList(face, TopAbs_EDGE);
        // The border must share some length with the drawn line. A region that meets it just at a
        // corner has a common length of 0 and is dropped.
        if (shapeLength(junctionCommon(makeCompound(border), drawnLine)) <= kTolerance)
            continue;
        const FaceFrame frame = planarFaceFrame(face, worldOrigin);
        std::vector<TopoDS_Shape> covering;
        for (const TopoDS_Shape& candidate : coveringFaces) {
            const TopoDS_Face other = TopoDS::Face(candidate);
            if (BRepAdaptor_Surface(other).GetType() != GeomAbs_Plane)
                continue;
            const FaceFrame otherFrame = planarFaceFrame(other, worldOrigin);
            // The absolute value accepts faces that look the opposite way. The bound allows a tilt
            // of about 0.00014 radians, since the cosine falls by half the squared angle: 0.00014²
            // / 2 is roughly 1e-8.
            if (std::abs(dot(frame.normal, otherFrame.normal)) <= 0.99999999)
                continue;
            // Parallel is not enough: the other face's origin must also lie at height 0 in this
            // region's frame, within the tolerance. A parallel face 5 units away gives |z| = 5 and
            // cuts nothing.
            if (std::abs(frame.toLocal(otherFrame.origin).z) > kTolerance)
                continue;
            covering.push_back(other);
        }
        // The cut may split a region into several faces or leave nothing, hence the loop over the
        // pieces.
        const TopoDS_Shape piece = covering.empty() ? TopoDS_Shape(face) : junctionCut(face, makeCompound(covering));
        for (TopExp_Explorer pieces(piece, TopAbs_FACE); pieces.More(); pieces.Next()) {
            // Drops slivers that the cut leaves along shared borders. The bound is the length
            // tolerance squared, 1e-14, because it is compared with an area.
            if (shapeArea(pieces.Current()) <= kTolerance * kTolerance)
                continue;
            // One invalid piece abandons the whole search, including the pieces already collected.
            if (pieces.Current().IsNull() || !checkExactShape(pieces.Current()))
                throw std::runtime_error(kEditRefused);
            result.push_back(pieces.Current());
        }
    }
    return result;
}

}  // namespace ruvo
