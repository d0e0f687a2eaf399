/*
 * Builds the sphere tool's solids about the origin and cuts a placed hemisphere out of a host
 * solid. The cut runs in stages that each throw a message for the user: the host must hold a
 * solid, the centre must lie on the picked planar face, that face must belong to a solid, and the
 * result must be a valid, smaller solid. The host passed in is not replaced here; the caller gets
 * a new shape.
 */
#include "viewport/tools/sphere_geometry.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QUuid>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

Entity makeSphereEntity(double radius, SphereForm form)
{
    // The finite test is needed for NaN, which would pass the comparison below, as any comparison
    // with NaN is false.
    if (!std::isfinite(radius) || radius <= 1e-7)
        throw std::runtime_error("請輸入大於零嘅球體尺寸。 / Enter a positive sphere size.");
    // The two angles given to the sphere maker are latitudes, so -90° to 0 yields the half below
    // the XY plane and 0 to 90° the half above it. Both face forms take the last branch and are
    // built as upper halves.
    const double half = std::numbers::pi / 2.0;
    TopoDS_Shape shape;
    if (form == SphereForm::FullSphere)
        shape = BRepPrimAPI_MakeSphere(radius).Shape();
    else if (form == SphereForm::LowerHemisphere)
        shape = BRepPrimAPI_MakeSphere(radius, -half, 0.0).Shape();
    else
        shape = BRepPrimAPI_MakeSphere(radius, 0.0, half).Shape();
    Entity entity(EntityKind::Brep);
    entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entity.name = form == SphereForm::FullSphere        ? QStringLiteral("Sphere")
        : form == SphereForm::LowerHemisphere            ? QStringLiteral("Lower Hemisphere")
        : form == SphereForm::OutwardFromFace || form == SphereForm::InwardIntoFace ? QStringLiteral("Face Hemisphere")
                                                          : QStringLiteral("Upper Hemisphere");
    entity.radius = radius;
    entity.width = 2.0 * radius;
    entity.depth = 2.0 * radius;
    // A half sphere is only one radius high: radius 50 gives 100 × 100 × 50, the full sphere 100 ×
    // 100 × 100.
    entity.height = form == SphereForm::FullSphere ? 2.0 * radius : radius;
    entity.geometryData = writeBrep(shape);
    return entity;
}

TopoDS_Shape cutSphereRecess(const TopoDS_Shape& host, int faceIndex, const Entity& hemisphere, const Vec3& faceNormal)
{
    if (!TopExp_Explorer(host, TopAbs_SOLID).More())
        throw std::runtime_error("凹位需要有厚度嘅封閉實體。 / Pick a closed solid with thickness.");
    const TopoDS_Face face = TopoDS::Face(subShape(host, TopAbs_FACE, faceIndex));
    const Vec3 centre = hemisphere.position;
    const FaceFrame frame = planarFaceFrame(face, centre);
    const char* offFace = "球心未能貼住所選平面，請重新揀位。 / Pick the centre on the solid face again.";
    // The normals may differ by about 0.08° at most, and the frame's origin must coincide with the
    // centre within 1e-7.
    if (dot(frame.normal, faceNormal) < 0.999999 || length(frame.origin - centre) > 1e-7)
        throw std::runtime_error(offFace);
    BRepClass_FaceClassifier classifier;
    classifier.Perform(face, gp_Pnt(centre.x, centre.y, centre.z), 1e-7, Standard_False, 0.1);
    // A centre on the face's boundary is accepted as well as one inside it.
    if (classifier.State() != TopAbs_IN && classifier.State() != TopAbs_ON)
        throw std::runtime_error(offFace);
    // A host can be a compound that also holds loose faces, so finding a solid in it is not
    // enough: the picked face itself must be part of one. IsSame ignores orientation.
    bool bounds = false;
    for (TopExp_Explorer solids(host, TopAbs_SOLID); solids.More() && !bounds; solids.Next())
        for (TopExp_Explorer faces(solids.Current(), TopAbs_FACE); faces.More() && !bounds; faces.Next())
            bounds = faces.Current().IsSame(face);
    if (!bounds)
        throw std::runtime_error("所點嘅面沒有實體厚度。 / The picked face does not bound a solid.");
    BRepAlgoAPI_Cut cut(host, entityWorldShape(hemisphere));
    if (!cut.IsDone() || cut.Shape().IsNull())
        throw std::runtime_error("未能挖出半球形凹位。 / Could not cut the hemispherical recess.");
    const TopoDS_Shape result = cut.Shape();
    // The volume must really drop, so a hemisphere that removes nothing is refused. Writing the
    // test as a negated "less than" also refuses a NaN volume.
    if (!TopExp_Explorer(result, TopAbs_SOLID).More() || !(solidVolume(result) < solidVolume(host))
        || !checkExactShape(result))
        throw std::runtime_error("呢個尺寸未能挖出有效凹位，請檢查球心同尺寸。 / Check the centre and size of the recess.");
    // A solid host stays a solid rather than becoming the cut's compound of one.
    if (host.ShapeType() == TopAbs_SOLID) {
        TopExp_Explorer solids(result, TopAbs_SOLID);
        const TopoDS_Shape only = solids.Current();
        solids.Next();
        // When the cut leaves two or more solids, none is singled out and the whole result is
        // returned below.
        if (!solids.More())
            return only;
    }
    return result;
}

} // namespace ruvo
