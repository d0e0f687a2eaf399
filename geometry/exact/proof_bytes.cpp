/*
 * Serializes a shape into an in-memory binary stream and copies the bytes out, timing the step.
 */
#include "geometry/exact/proof_bytes.h"

#include "model/records/scoped_timer.h"

#include <BinTools.hxx>

#include <sstream>
#include <stdexcept>

namespace ruvo {

QByteArray writeExactProof(const TopoDS_Shape& shape)
{
    ScopedTimer timer("exact_proof_serialization");
    std::ostringstream stream(std::ios::out | std::ios::binary);
    // The two false flags leave out triangles and normals, so a mesh does not enter the identity.
    BinTools::Write(shape, stream, Standard_False, Standard_False, BinTools_FormatVersion_VERSION_4);
    if (stream.fail())
        throw std::runtime_error("Cannot serialize exact geometry proof");
    const std::string bytes = stream.str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace ruvo
