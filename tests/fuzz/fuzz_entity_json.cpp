// One entity object of the objects document.
#include "tests/fuzz/fuzz_support.h"

#include "model/records/entity_json.h"

#include <QJsonDocument>

// Parses the input as JSON and passes only a top-level object to the entity reader; malformed text
// gives a null document and ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(varno_fuzz::bytesOf(data, size));
    if (!document.isObject())
        return 0;
    varno_fuzz::readOrRefuse([&] { (void)ruvo::readEntityJson(document.object()); });
    return 0;
}
