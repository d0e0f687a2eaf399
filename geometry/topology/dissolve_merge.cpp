/*
 * Classifies edges by the faces around them, then erases a selection only if every edge in it may
 * go. EdgeFaceIndex numbers the edges and faces of one shape, and classifyEdge reads those tables
 * to sort an edge into a kind, with a refusal text for the kinds that must stay. mergeAcrossEdges
 * builds the index once, records removals for loose and internal edges, and leaves edges between
 * coplanar faces to the same-domain unifier. The result is returned only after edge, area, solid,
 * volume and closedness checks; a failed check throws. Edge numbers are positions in the edge map
 * of the shape they were taken from.
 */
#include "geometry/topology/dissolve_merge.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Dir.hxx>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

const char* kStaleEdge = "線條參照已失效，請重新選取。";
const char* kBoundary = "這是平面外邊界或孔洞邊界；刪除會破壞輪廓，不能 Dissolve。";
const char* kCurved = "相鄰面包含曲面，不能使用平面 Dissolve。";
const char* kCrease = "相鄰面不是同向共面；不能合併這條實體稜邊或折角邊。";
const char* kNonManifold = "此邊連接超過兩個面，無法安全合併。";
const char* kVolumeChanged = "合併會破壞實體或改變體積，操作已取消；原模型保留。";

[[noreturn]] void refuse(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

EdgeFaceIndex::EdgeFaceIndex(const TopoDS_Shape& shape)
{
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    // Faces under a shell are listed apart so that classifyEdge can tell a crease of a body from
    // one between loose faces.
    for (TopExp_Explorer shells(shape, TopAbs_SHELL); shells.More(); shells.Next())
        TopExp::MapShapes(shells.Current(), TopAbs_FACE, shellFaces);
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
}

EdgeDissolveCheck EdgeFaceIndex::classifyEdge(int edgeIndex) const
{
    if (edgeIndex < 1 || edgeIndex > edges.Extent())
        throw std::runtime_error(kStaleEdge);
    const TopoDS_Shape& edge = edges(edgeIndex);

    // The map compares shapes without orientation, so a seam edge that lists its face twice still
    // counts as having one face.
    TopTools_IndexedMapOfShape distinct;
    const int row = edgeFaces.FindIndex(edge);
    if (row != 0) {
        for (const TopoDS_Shape& face : edgeFaces(row))
            distinct.Add(face);
    }

    EdgeDissolveCheck check;
    check.kind = FreeEdge;
    for (int i = 1; i <= distinct.Extent(); ++i)
        check.faceIndexes.push_back(faces.FindIndex(distinct(i)));

    const int n = distinct.Extent();
    if (n == 0)
        return check;
    if (n >= 3) {
        check.kind = NonManifold;
        check.message = QString::fromUtf8(kNonManifold);
        return check;
    }
    if (n == 1) {
        bool allInternal = true;
        // A face can hold the same edge more than once, so a single use that is not INTERNAL is
        // enough to make it a boundary.
        for (TopExp_Explorer it(distinct(1), TopAbs_EDGE); it.More(); it.Next()) {
            if (it.Current().IsSame(edge) && it.Current().Orientation() != TopAbs_INTERNAL)
                allInternal = false;
        }
        if (allInternal) {
            check.kind = InsideFace;
        } else {
            check.kind = FaceBoundary;
            check.message = QString::fromUtf8(kBoundary);
        }
        return check;
    }

    const TopoDS_Face& first = TopoDS::Face(distinct(1));
    const TopoDS_Face& second = TopoDS::Face(distinct(2));
    // A crease is the starting verdict, and only the plane tests below can raise it to Mergeable.
    // One face in a shell is enough for SolidCrease.
    check.kind = (shellFaces.Contains(first) || shellFaces.Contains(second)) ? SolidCrease : LooseCrease;
    check.message = QString::fromUtf8(kCrease);
    const bool firstPlane = BRepAdaptor_Surface(first, Standard_False).GetType() == GeomAbs_Plane;
    const bool secondPlane = BRepAdaptor_Surface(second, Standard_False).GetType() == GeomAbs_Plane;
    if (!firstPlane || !secondPlane) {
        check.message = QString::fromUtf8(kCurved);
        return check;
    }
    const FaceFrame a = planarFaceFrame(first, Vec3{});
    const FaceFrame b = planarFaceFrame(second, Vec3{});
    const double angle = gp_Dir(a.normal.x, a.normal.y, a.normal.z).Angle(gp_Dir(b.normal.x, b.normal.y, b.normal.z));
    // Parallel normals alone do not prove a shared plane: planes at z = 0 and z = 0.5 give angle 0
    // but offset 0.5, and stay a crease. Opposite normals give an angle of pi and fail too.
    const double offset = std::abs(dot(b.origin - a.origin, a.normal));
    if (angle <= 1e-7 && offset <= 1e-6) {
        check.kind = Mergeable;
        check.message.clear();
    }
    return check;
}

EdgeDissolveCheck dissolveEdge(const TopoDS_Shape& shape, int edgeIndex)
{
    const EdgeFaceIndex index(shape);
    return index.classifyEdge(edgeIndex);
}

TopoDS_Shape mergeAcrossEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeIndexes)
{
    if (edgeIndexes.empty())
        throw std::runtime_error("請選取要刪除的線條。");

    const EdgeFaceIndex index(shape);
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    std::set<int> selected;
    bool needsMerge = false;
    for (int edgeIndex : edgeIndexes) {
        const EdgeDissolveCheck check = index.classifyEdge(edgeIndex);
        switch (check.kind) {
        case FaceBoundary:
        case SolidCrease:
        case NonManifold:
        case LooseCrease:
            // refuse does not return, so one refused edge cancels the whole selection before any
            // new shape is built.
            refuse(check.message);
        default:
            break;
        }
        selected.insert(edgeIndex);
        if (check.kind == FreeEdge || check.kind == InsideFace)
            reshape->Remove(index.edges(edgeIndex));
        else if (check.kind == Mergeable)
            needsMerge = true;
    }

    // Removals are applied first and the unifier then works on their result; the input shape
    // itself is left as it was.
    TopoDS_Shape merged = reshape->Apply(shape, TopAbs_SHAPE);

    if (needsMerge) {
        ShapeUpgrade_UnifySameDomain unify(merged, Standard_False, Standard_True, Standard_False);
        unify.SetSafeInputMode(Standard_True);
        unify.SetLinearTolerance(1e-6);
        unify.SetAngularTolerance(1e-7);
        // Only the selected edges may vanish.
        for (int i = 1; i <= index.edges.Extent(); ++i) {
            if (!selected.count(i))
                unify.KeepShape(index.edges(i));
        }
        unify.Build();
        merged = unify.Shape();
        // The face count must drop, because dissolving a dividing line turns two faces into one;
        // an equal count means nothing was merged.
        if (subShapeCount(merged, TopAbs_FACE) >= index.faces.Extent())
            throw std::runtime_error("共同邊未能安全合併，原模型保留。");
    }

    if (merged.IsNull() || subShapeCount(merged, TopAbs_EDGE) == 0)
        throw std::runtime_error("這是最後一條獨立線，請刪除所屬線條物件。");

    TopTools_IndexedMapOfShape newEdges;
    TopExp::MapShapes(merged, TopAbs_EDGE, newEdges);
    // A smaller face count does not show that each selected line went, so every one is looked up
    // in the result.
    for (int edgeIndex : selected) {
        if (newEdges.Contains(index.edges(edgeIndex)))
            throw std::runtime_error("線條仍在拓撲中，合併已取消；原模型保留。");
    }

    if (!checkExactShape(merged))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");

    const double a0 = surfaceArea(shape);
    const double a1 = surfaceArea(merged);
    // The tolerance is relative with a floor: an area of 10 allows a change of 1e-6, an area of
    // 1e6 allows 1e-3.
    if (std::abs(a1 - a0) > std::max(std::abs(a0) * 1e-9, 1e-6))
        throw std::runtime_error("合併會改變面積，操作已取消；原模型保留。");
    if (subShapeCount(shape, TopAbs_SOLID) != subShapeCount(merged, TopAbs_SOLID))
        throw std::runtime_error(kVolumeChanged);
    const double v0 = solidVolume(shape);
    const double v1 = solidVolume(merged);
    if (std::abs(v1 - v0) > std::max(std::abs(v0) * 1e-9, 1e-6))
        throw std::runtime_error(kVolumeChanged);
    // Only shells inside solids have to be closed; a loose shell may be open and is not tested.
    for (TopExp_Explorer solids(merged, TopAbs_SOLID); solids.More(); solids.Next()) {
        for (TopExp_Explorer shells(solids.Current(), TopAbs_SHELL); shells.More(); shells.Next()) {
            if (!BRep_Tool::IsClosed(shells.Current()))
                throw std::runtime_error("合併後實體有開口，操作已取消；原模型保留。");
        }
    }
    return merged;
}

} // namespace ruvo
