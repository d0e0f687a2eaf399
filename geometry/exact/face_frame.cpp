/*
 * Lays right-handed orthonormal frames on faces and converts points between world and frame
 * coordinates. faceFrame sends a plane to planarFaceFrame with the world origin as reference; for
 * a curved face it projects the area centroid onto the surface and hands that point to
 * surfacePointFrame. Both builders flip the normal of a reversed face before deriving yAxis as
 * normal × xAxis, which keeps the frame right-handed. Input that yields no frame ends in an
 * exception.
 */
#include "geometry/exact/face_frame.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Sphere.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

Vec3 toVec3(const gp_XYZ& v) { return Vec3{v.X(), v.Y(), v.Z()}; }

gp_Pnt toPnt(const Vec3& v) { return gp_Pnt(v.x, v.y, v.z); }

const char* kChooseAnotherPoint = "請喺曲面上揀另一個起點 / Choose another start point on the surface";

} // namespace

Vec3 FaceFrame::toLocal(const Vec3& world) const
{
    // The dot products undo toWorld only because the axes are orthonormal. With origin (1, 0, 0)
    // and the default axes, world (3, 4, 5) becomes local (2, 4, 5).
    const Vec3 d{world.x - origin.x, world.y - origin.y, world.z - origin.z};
    return Vec3{dot(d, xAxis), dot(d, yAxis), dot(d, normal)};
}

Vec3 FaceFrame::toWorld(const Vec3& local) const
{
    return Vec3{origin.x + local.x * xAxis.x + local.y * yAxis.x + local.z * normal.x,
                origin.y + local.x * xAxis.y + local.y * yAxis.y + local.z * normal.y,
                origin.z + local.x * xAxis.z + local.y * yAxis.z + local.z * normal.z};
}

FaceFrame planarFaceFrame(const TopoDS_Face& face, const Vec3& reference)
{
    BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() != GeomAbs_Plane)
        throw std::runtime_error("This tool requires a planar face");
    const gp_Pln plane = surface.Plane();
    const gp_Ax3& position = plane.Position();
    gp_Dir normal = position.Direction();
    // A mirror leaves the plane's axes left-handed, where the main direction
    // is the negated surface normal (Du x Dv) that the face orientation follows.
    if (!position.Direct())
        normal.Reverse();
    if (face.Orientation() == TopAbs_REVERSED)
        normal.Reverse();
    // xAxis is the same whichever way the normal was flipped; yAxis makes up for it. For x (1, 0,
    // 0), normal (0, 0, 1) gives y (0, 1, 0) and normal (0, 0, -1) gives y (0, -1, 0).
    const gp_Dir xAxis = position.XDirection();
    // gp_Dir raises the kernel's construction error for a vanishing product.
    const gp_Dir yAxis(gp_Vec(normal) ^ gp_Vec(xAxis));

    const gp_XYZ location = position.Location().XYZ();
    // Only the in-plane parts of d are added back, so the height above the plane drops out: for a
    // horizontal plane located at (0, 0, 5), reference (3, 4, 9) gives origin (3, 4, 5).
    const gp_XYZ d = gp_XYZ(reference.x, reference.y, reference.z) - location;
    const gp_XYZ origin = location + xAxis.XYZ() * d.Dot(xAxis.XYZ()) + yAxis.XYZ() * d.Dot(yAxis.XYZ());

    FaceFrame frame;
    frame.origin = toVec3(origin);
    frame.xAxis = toVec3(xAxis.XYZ());
    frame.yAxis = toVec3(yAxis.XYZ());
    frame.normal = toVec3(normal.XYZ());
    return frame;
}

FaceFrame surfacePointFrame(const TopoDS_Face& face, const Vec3& point)
{
    const Handle(Geom_Surface) geomSurface = BRep_Tool::Surface(face);
    if (geomSurface.IsNull())
        throw std::runtime_error("請揀曲面上嘅位置 / Pick a point on the surface");
    // The search covers the surface without the face's trimming, so the point found may lie
    // outside the face's boundary.
    GeomAPI_ProjectPointOnSurf projector(toPnt(point), geomSurface);
    if (!projector.IsDone() || projector.NbPoints() < 1)
        throw std::runtime_error("請揀曲面上嘅位置 / Pick a point on the surface");
    double u = 0.0;
    double v = 0.0;
    projector.LowerDistanceParameters(u, v);

    BRepAdaptor_Surface surface(face, Standard_False);
    gp_Pnt p;
    gp_Vec du;
    gp_Vec dv;
    surface.D1(u, v, p, du, dv);
    gp_Vec t = du;
    gp_Vec n = du.Crossed(dv);

    // du × dv vanishes where the parametrisation collapses, as at a cone's apex. Only a sphere has
    // a fallback here.
    if (n.Magnitude() <= 1e-7) {
        if (surface.GetType() != GeomAbs_Sphere)
            throw std::runtime_error(kChooseAnotherPoint);
        // Poles of a sphere: use the radial direction and a fixed world axis for x.
        const gp_Pnt centre = surface.Sphere().Location();
        const gp_Vec r(centre, toPnt(point));
        const gp_Dir radial(r); // a point at the centre raises the kernel's construction error
        n = r;
        // The axis must not be parallel to r, or t would vanish. With the switch at 0.9 the cross
        // product keeps at least about 0.43 of r's length.
        const gp_Vec axis = std::abs(radial.Z()) > 0.9 ? gp_Vec(1.0, 0.0, 0.0) : gp_Vec(0.0, 0.0, 1.0);
        t = axis.Crossed(r);
    }
    if (n.Magnitude() <= 1e-7 || t.Magnitude() <= 1e-7)
        throw std::runtime_error(kChooseAnotherPoint);

    const gp_Vec xAxis = t / t.Magnitude();
    gp_Vec normal = n / n.Magnitude();
    if (face.Orientation() == TopAbs_REVERSED)
        normal.Reverse();
    // Needs no normalising: both factors are unit vectors and n was built perpendicular to t.
    const gp_Vec yAxis = normal.Crossed(xAxis);

    FaceFrame frame;
    frame.origin = point;
    frame.xAxis = toVec3(xAxis.XYZ());
    frame.yAxis = toVec3(yAxis.XYZ());
    frame.normal = toVec3(normal.XYZ());
    return frame;
}

FaceFrame faceFrame(const TopoDS_Face& face)
{
    {
        BRepAdaptor_Surface surface(face, Standard_False);
        if (surface.GetType() == GeomAbs_Plane)
            return planarFaceFrame(face, Vec3{0.0, 0.0, 0.0});
    }
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props, 1e-7, Standard_False);
    // On a curved face the centroid generally lies off the surface, hence the projection below.
    const gp_Pnt centroid = props.CentreOfMass();

    const Handle(Geom_Surface) geomSurface = BRep_Tool::Surface(face);
    const char* noProjection = "請先喺曲面畫封閉輪廓再推拉 / Draw a closed outline on the curved surface first";
    if (geomSurface.IsNull())
        throw std::runtime_error(noProjection);
    GeomAPI_ProjectPointOnSurf projector(centroid, geomSurface);
    if (!projector.IsDone() || projector.NbPoints() < 1)
        throw std::runtime_error(noProjection);
    return surfacePointFrame(face, toVec3(projector.NearestPoint().XYZ()));
}

} // namespace ruvo
