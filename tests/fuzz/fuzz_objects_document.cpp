// The objects document: the entity list at the core of every project file,
// recovery file and clipboard payload.
#include "tests/fuzz/fuzz_support.h"

#include "geometry/exact/exact_validation.h"
#include "model/document/objects_document.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ruvo::clearExactValidationCache(false);
    const QJsonDocument document = QJsonDocument::fromJson(varno_fuzz::bytesOf(data, size));
    if (!document.isObject())
        return 0;
    varno_fuzz::readOrRefuse([&] { (void)ruvo::readObjectsDocument(document.object()); },
                             varno_fuzz::KernelFailure::Refusal);
    return 0;
}
