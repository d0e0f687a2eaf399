/*
 * Carries face colours and materials over when an entity's geometry is replaced. Both are keyed by
 * a face's 1-based position in the TopExp face map, which can shift with the geometry, so each new
 * face takes the attributes of the old face it shares the most area with. Box and plane tests
 * discard most pairs that cannot overlap before the costly boolean runs. The entity must still
 * hold its old geometry, because the old faces are rebuilt from it.
 */
#include "geometry/exact/face_attribute_remap.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/general_fuse.h"
#include "model/records/entity.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace ruvo {
namespace {

// Serves both as a length, for box margins and plane distance, and as the smallest area that
// counts as overlap.
constexpr double kTolerance = 1e-7;
constexpr double kAngleTolerance = 1e-9;

struct ColourRecord {
    int face = 0;
    QColor colour;
    Bnd_Box box;
    double sortKey = 0.0;
};

Bnd_Box faceBox(const TopoDS_Shape& face)
{
    Bnd_Box box;
    BRepBndLib::AddOptimal(face, box, Standard_False, Standard_True);
    // The margin gives the box of a flat face some thickness, so coplanar faces are not missed
    // through rounding.
    if (!box.IsVoid())
        box.Enlarge(kTolerance);
    return box;
}

std::optional<gp_Pln> facePlane(const TopoDS_Face& face)
{
    BRepAdaptor_Surface surface(face, Standard_True);
    if (surface.GetType() != GeomAbs_Plane)
        return std::nullopt;
    return surface.Plane();
}

double commonArea(const TopoDS_Shape& oldFace, const TopoDS_Shape& newFace, bool& done)
{
    BRepAlgoAPI_Common common;
    // A false `done` tells a failed boolean apart from a true overlap of zero.
    done = runJunctionBoolean(common, oldFace, newFace);
    PerformanceLog::instance().add(QStringLiteral("face_colour_kernel_calls"), 1.0);
    return done ? shapeArea(common.Shape()) : 0.0;
}

}  // namespace

void remapFaceColours(Entity& entity, const TopoDS_Shape& newShape)
{
    if (entity.faceColors.isEmpty() && entity.renderFaceMaterials.isEmpty())
        return;
    ScopedTimer timer("face_colour_remap");
    if (entity.renderFaceMaterials.isEmpty()) {
        // Face colours that all equal the entity's own colour add nothing, so they are cleared
        // without building any shape.
        const bool uniform = std::all_of(entity.faceColors.cbegin(), entity.faceColors.cend(),
                                         [&](const QColor& colour) { return colour == entity.color; });
        if (uniform) {
            entity.faceColors.clear();
            return;
        }
    }

    TopTools_IndexedMapOfShape oldFaces;
    TopExp::MapShapes(entityShape(entity), TopAbs_FACE, oldFaces);
    TopTools_IndexedMapOfShape newFaces;
    if (!newShape.IsNull())
        TopExp::MapShapes(newShape, TopAbs_FACE, newFaces);

    QMap<int, QColor> working = entity.faceColors;
    // A face with only a material joins in with the entity's colour; otherwise its material would
    // have no record to travel with.
    for (auto it = entity.renderFaceMaterials.cbegin(); it != entity.renderFaceMaterials.cend(); ++it)
        if (!working.contains(it.key()))
            working.insert(it.key(), entity.color);

    std::vector<ColourRecord> records;
    for (auto it = working.cbegin(); it != working.cend(); ++it) {
        // Skips keys that match no old face, such as 7 on a box with 6 faces.
        if (it.key() < 1 || it.key() > oldFaces.Extent())
            continue;
        ColourRecord record;
        record.face = it.key();
        record.colour = it.value();
        record.box = faceBox(oldFaces.FindKey(it.key()));
        if (record.box.IsVoid())
            continue;
        record.sortKey = record.box.CornerMin().X();
        records.push_back(record);
    }
    // Sorting by the box's lowest X lets the search below stop early.
    std::stable_sort(records.begin(), records.end(),
                     [](const ColourRecord& a, const ColourRecord& b) { return a.sortKey < b.sortKey; });

    QMap<int, QColor> newColours;
    QMap<int, QString> newMaterials;
    // Runs again whenever a better match turns up, so a material set by an earlier, smaller
    // overlap must be removed if the new record has none.
    auto assign = [&](int newFace, const ColourRecord& record) {
        newColours.insert(newFace, record.colour);
        const auto material = entity.renderFaceMaterials.constFind(record.face);
        if (material != entity.renderFaceMaterials.cend())
            newMaterials.insert(newFace, material.value());
        else
            newMaterials.remove(newFace);
    };

    for (int j = 1; j <= newFaces.Extent(); ++j) {
        const TopoDS_Face newFace = TopoDS::Face(newFaces.FindKey(j));
        const Bnd_Box box = faceBox(newFace);
        if (box.IsVoid())
            continue;
        const double maxX = box.CornerMax().X();
        const std::optional<gp_Pln> newPlane = facePlane(newFace);
        double bestArea = kTolerance;
        int bestFace = INT_MAX;
        for (const ColourRecord& record : records) {
            // Later records start even further along X, so none of them can reach this face.
            if (record.sortKey > maxX)
                break;
            PerformanceLog::instance().add(QStringLiteral("face_colour_candidates"), 1.0);
            if (record.box.IsOut(box))
                continue;
            const TopoDS_Face oldFace = TopoDS::Face(oldFaces.FindKey(record.face));
            if (newPlane) {
                if (const std::optional<gp_Pln> oldPlane = facePlane(oldFace)) {
                    const double angle = oldPlane->Axis().Direction().Angle(newPlane->Axis().Direction());
                    // Normals may point the same or opposite ways, so angles near 0 and near pi
                    // both count as parallel.
                    if (angle > kAngleTolerance && M_PI - angle > kAngleTolerance)
                        continue;
                    const gp_Vec offset(newPlane->Location(), oldPlane->Location());
                    // The dot product leaves only the distance between the planes: faces at z = 10
                    // and z = 12 are 2 apart and cannot share area, while a shift within the plane
                    // is ignored.
                    if (std::abs(offset.Dot(gp_Vec(newPlane->Axis().Direction()))) > kTolerance)
                        continue;
                }
            }
            bool done = false;
            const double area = commonArea(oldFace, newFace, done);
            if (!done)
                continue;
            // Equal areas go to the lower face number, whatever the X order: if faces 3 and 5 both
            // cover 50, face 3 wins.
            if (area > bestArea || (area == bestArea && area > kTolerance && record.face < bestFace)) {
                bestArea = area;
                bestFace = record.face;
                assign(j, record);
            }
        }
    }

    // New faces without a match get no entry, and a null new shape leaves both maps empty.
    entity.faceColors = newColours;
    entity.renderFaceMaterials = newMaterials;
}

}  // namespace ruvo
