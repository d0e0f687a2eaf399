#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <TopoDS_Shape.hxx>

namespace ruvo {

// The forms the Sphere tool draws; values are stored by the main window's box.
enum class SphereForm : std::int32_t {
    FullSphere = 0,
    UpperHemisphere = 1,
    LowerHemisphere = 2,
    OutwardFromFace = 3,
    InwardIntoFace = 4
};

// A sphere or half sphere of radius r about the origin, unplaced.
Entity makeSphereEntity(double radius, SphereForm form);

// The host with the placed inward hemisphere cut from the solid behind its face.
TopoDS_Shape cutSphereRecess(const TopoDS_Shape& host, int faceIndex, const Entity& hemisphere, const Vec3& faceNormal);

} // namespace ruvo
