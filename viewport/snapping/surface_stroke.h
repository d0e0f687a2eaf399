#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// Points of the wire's first and last vertex; empty when one is missing or both are one vertex.
std::optional<std::pair<Vec3, Vec3>> wireEndPoints(const TopoDS_Wire& wire);

// The stroke, drawn in the frame's plane, projected onto the face along the frame's normal:
// the projected wire of the same closedness (and, when open, the same ends) nearest the plane.
TopoDS_Shape projectStrokeOntoFace(const TopoDS_Shape& stroke, const TopoDS_Face& face, const FaceFrame& frame);

// What the surface stroke task is given, all copies taken on the GUI thread.
struct SurfaceStrokeInput {
    Entity target;     // placed in world coordinates
    QByteArray stroke; // B-rep text, world coordinates
    FaceFrame frame;
    int faceIndex = 0; // 1-based among the faces of the target's world shape
    std::vector<Entity> sketches;                     // open surface sketches that may be joined
    std::vector<std::pair<Vec3, Vec3>> sketchEnds;    // first and last end of each sketch's wire
};

struct SurfaceStrokeResult {
    QByteArray shape;       // the split target shape, or the open projected wire
    int newFace = 0;        // face enclosed by the outline in the split shape; 0 when nothing was split
    QList<QString> consumed; // sketches joined into the outline, in path order
};

// Projects the stroke, joins an open one with earlier sketches when they close it, and splits
// the face by a closed outline. Runs on the CAD worker; touches only its input.
SurfaceStrokeResult runSurfaceStrokeTask(const SurfaceStrokeInput& input);

} // namespace ruvo
