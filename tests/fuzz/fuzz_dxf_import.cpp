// DXF drawings: the group stream, tables, blocks and the conversion of every
// entity into exact edges, packed into entities. The committed seeds are
// ezdxf's own files (R12, R2000 and its streaming writer).
#include "tests/fuzz/fuzz_support.h"

#include "import/cad/cad_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        const ruvo::CadImportResult result = ruvo::importDxfBytes(bytes, QStringLiteral("fuzz"), 1.0, {});
        // What comes back is whole: edges within the limit, packed into entities.
        if (result.edges < 1 || result.edges > 50'000 || result.entities.empty() || result.warnings.size() > 100)
            std::abort();
    });
    return 0;
}
