#pragma once

#include <QJsonObject>

#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

namespace ruvo {

// Principal and Gaussian curvature ranges of a trimmed face from a 5 x 5 grid
// of probes inside its parameter rectangle, with the smallest bend radius and
// where the sharpest bend was met. Always answers with a "status"; a kernel
// failure becomes "sampling_failed" with its "reason".
QJsonObject sampleExactFace(const TopoDS_Face& face);

// How the faces that hold an edge meet along it: by their count, and for two
// faces by the gaps and normal angles at seven stations. Only the first and
// the last face of the list are read. Always answers with a "status".
QJsonObject edgeContinuityReport(const TopoDS_Edge& edge, const TopTools_ListOfShape& faces);

} // namespace ruvo
