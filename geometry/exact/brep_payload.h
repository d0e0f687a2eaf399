#pragma once

#include <QByteArray>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// B-rep text (format 3, per-shape records at 17 significant digits, no
// triangulation) of a shape that passed the validity gate; the text is
// remembered as valid so reading it back in this run skips the analyzer.
QByteArray writeBrep(const TopoDS_Shape& shape);

// Shape of a B-rep text payload; validated by the indexed analyzer unless the
// exact bytes were proven valid earlier in this run. Never returns null.
TopoDS_Shape readBrepPayload(const QByteArray& payload);

}  // namespace ruvo
