#pragma once

#include "tests/support/shape_measures.h"

#include "geometry/exact/face_frame.h"
#include "model/records/vec3.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <functional>
#include <string>

namespace ruvo::solids_test {

// The text a call throws, empty when it returns.
inline std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const Standard_Failure& e) {
        return e.GetMessageString();
    }
    return {};
}

using varno_test::count;

using varno_test::area;

// 1-based index of the planar face whose frame normal points along `direction`, 0 when none does.
inline int faceIndexFacing(const TopoDS_Shape& shape, const Vec3& direction)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        if (BRepAdaptor_Surface(face).GetType() == GeomAbs_Plane && dot(faceFrame(face).normal, direction) > 0.999999)
            return i;
    }
    return 0;
}

} // namespace ruvo::solids_test
