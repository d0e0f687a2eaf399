#pragma once

#include <QByteArray>
#include <TopoDS_Shape.hxx>

namespace ruvo {

// Binary B-rep bytes of a shape: the in-memory identity of a shape or face
// for the validation cache and for reusing face meshes. Never written to files.
QByteArray writeExactProof(const TopoDS_Shape& shape);

}  // namespace ruvo
