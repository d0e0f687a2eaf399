// The read-back of DXF files: the structure check and the reader behind it.
#include "tests/fuzz/fuzz_support.h"

#include "drawings/cad_export/dxf_reader.h"
#include "drawings/cad_export/dxf_structure_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] { ruvo::checkDxfStructure(bytes); });
    varno_fuzz::readOrRefuse([&] {
        const ruvo::CadModel model = ruvo::readDxfModel(bytes);
        if (model.exportedEntityCount < 0 || model.visibleGeometryCount < 0)
            std::abort();
    });
    return 0;
}
