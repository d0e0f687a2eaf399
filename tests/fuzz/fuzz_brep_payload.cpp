// B-rep text payloads: entity geometry of kind brep, read with the reader's own
// fault guard, on the calling thread as every reader thread does.
#include "tests/fuzz/fuzz_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/exact_validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each input is judged on its own bytes, not on an earlier input's proof.
    ruvo::clearExactValidationCache(false);
    const QByteArray payload = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        const TopoDS_Shape shape = ruvo::readBrepPayload(payload);
        if (shape.IsNull())
            std::abort(); // the reader never returns a null shape
    });
    return 0;
}
