#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QString>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Readers of the curves an agent gives by numbers. Each checks the form of
// its arguments and throws the agent's message; the geometric rules of the
// curves are those of the exact builders.

// A spline, Bezier or NURBS curve from "points", "mode", "closed", "degree",
// "weights" and "knots".
CurveDefinition readCurveDefinition(const QJsonObject& arguments);

// The finite numbers of an optional array of at most maximumCount elements.
std::vector<double> readCurveValues(const QJsonObject& arguments, const QString& key, int maximumCount);

// The straight edge from start to end; "A line needs two distinct points." when they meet.
TopoDS_Shape lineEdge(const Vec3& start, const Vec3& end);

// The arc of the "arc" operation: about a centre ("at", "start", "normal",
// "degrees") or through three points ("start", "mid", "end").
TopoDS_Shape readArc(const QJsonObject& arguments);

// The unit part of v across the unit direction `axis`; throws `message`
// when v runs (nearly) along it.
Vec3 unitAcross(const Vec3& v, const Vec3& axis, const char* message);

// The plane about `origin` from the optional "normal" and "x_axis".
FaceFrame readPlaneFrame(const QJsonObject& arguments, const Vec3& origin);

} // namespace ruvo
