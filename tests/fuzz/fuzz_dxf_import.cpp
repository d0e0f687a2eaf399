// DXF drawings: the group stream, tables, blocks and the conversion of every
// entity into exact edges, packed into entities. The committed seeds are
// ezdxf's own files (R12, R2000 and its streaming writer).
#include "tests/fuzz/fuzz_support.h"

#include "import/cad/cad_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    // A few bytes can ask for thousands of array cells of B-spline edges, a
    // second of work in a normal build and many under the sanitizers: the
    // user's cancel, after 5,000 records, keeps each input within the timeout
    // (and the same input always takes the same road).
    int polls = 0;
    const auto cancelled = [&polls] { return ++polls > 5000; };
    varno_fuzz::readOrRefuse([&] {
        const ruvo::CadImportResult result = ruvo::importDxfBytes(bytes, QStringLiteral("fuzz"), 1.0, cancelled);
        // What comes back is whole: edges within the limit, packed into entities.
        if (result.edges < 1 || result.edges > 50'000 || result.entities.empty() || result.warnings.size() > 100)
            std::abort();
    });
    return 0;
}
