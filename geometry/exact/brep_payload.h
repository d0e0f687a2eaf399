#pragma once

#include <QByteArray>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// Exact geometry lies within this many millimetres of its own origin on every
// axis. The reader refuses text beyond it, so the writer and the imports
// refuse such shapes before they reach a project.
inline constexpr double exactCoordinateLimit = 1e9;
inline constexpr const char* exactCoordinateMessage = "Geometry must lie within ±1,000,000,000 mm of the origin";

// True when every vertex of the shape, and every 3D curve of its edges at its
// ends and middle, lies within exactCoordinateLimit: what the reader checks.
bool withinExactCoordinateLimit(const TopoDS_Shape& shape);

// B-rep text (format 3, per-shape records at 17 significant digits, no
// triangulation) of a shape that passed the validity gate and the reader's
// own number checks, so every text written reads back in a later run; the
// text is remembered as valid so reading it back in this run skips the
// analyzer. A shape beyond the coordinate limit throws exactCoordinateMessage.
QByteArray writeBrep(const TopoDS_Shape& shape);
// The same text for a shape that may still lie beyond the coordinate limit:
// imported geometry that is moved, or refused, before it reaches a project.
QByteArray writeStagedBrep(const TopoDS_Shape& shape);

// Shape of a B-rep text payload; validated by the indexed analyzer unless the
// exact bytes were proven valid earlier in this run. Never returns null.
TopoDS_Shape readBrepPayload(const QByteArray& payload);

}  // namespace ruvo
