// Polygon-mesh blobs: the geometry bytes of a mesh entity.
#include "tests/fuzz/fuzz_support.h"

#include "model/records/polygon_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray blob = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(blob);
        // What the decoder returns has passed validation and encodes again.
        if (ruvo::encodePolygonMeshData(mesh).isEmpty())
            std::abort();
    });
    return 0;
}
