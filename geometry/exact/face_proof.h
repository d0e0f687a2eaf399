#pragma once

#include <QByteArray>
#include <TopoDS_Face.hxx>

namespace ruvo {

// The exact proof of a face's topology copy (geometry shared, state flags of
// every sub-shape cleared) as the display face keys define it, written
// straight from the face without building the copy. Only faces of the plain
// kind are written: wires of edges that each have a 3D curve (none at a pole
// or apex), one curve on this face (two for a seam, met once each way) whose
// range is the 3D curve's, and a forward and a reversed vertex; no wire or
// edge internal or external, no sub-shape located relative to its parent.
// Returns an empty array for any other face; the caller then copies the
// face and writes its proof the general way.
QByteArray plainFaceCopyProof(const TopoDS_Face& face);

}  // namespace ruvo
