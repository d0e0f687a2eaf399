// One PDF underlay as the project file holds it (a JSON object with the page
// image in Base64), or bare page-image bytes: read, validated, calibrated.
#include "tests/fuzz/fuzz_support.h"

#include "import/pdf/underlay_record.h"
#include "model/document/project_sections.h"
#include "model/records/pdf_underlay_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    std::vector<ruvo::PdfUnderlay> underlays;
    varno_fuzz::readOrRefuse([&] {
        const QJsonDocument json = QJsonDocument::fromJson(bytes);
        if (json.isObject()) {
            underlays = ruvo::readUnderlays(QJsonArray{json.object()});
        } else {
            ruvo::PdfUnderlay bare;
            bare.id = QStringLiteral("fuzz");
            bare.png = bytes;
            underlays = {bare};
        }
    });
    for (ruvo::PdfUnderlay& underlay : underlays) {
        varno_fuzz::readOrRefuse([&] { ruvo::validatePdfUnderlay(underlay); });
        const ruvo::PdfUnderlay before = underlay;
        bool calibrated = false;
        varno_fuzz::readOrRefuse([&] {
            ruvo::calibrateUnderlay(underlay, QPointF(0, 0), QPointF(3, 4), 500.0);
            calibrated = true;
        });
        // Only a calibration that succeeds may change the record, and then
        // only its size, to a valid one.
        if (!calibrated && !(underlay == before))
            std::abort();
        if (calibrated) {
            ruvo::PdfUnderlay sized = before;
            sized.width = underlay.width;
            sized.height = underlay.height;
            if (!(sized == underlay))
                std::abort();
            ruvo::validatePdfUnderlay(underlay);
        }
    }
    return 0;
}
