// Answers of the AI services, which the program never trusts: JSON answers of
// every provider, colour settings and returned images (PNG, JPEG, WebP and
// whatever else arrives). Whatever is used is within its limits.
#include "tests/fuzz/fuzz_support.h"

#include "ai/services/colour_grade.h"
#include "ai/services/retouch_answers.h"

#include <QJsonDocument>

#include <cmath>
#include <memory>

namespace {

void checkImage(const QImage& image)
{
    if (!image.isNull() && qint64(image.width()) * image.height() > ruvo::render_photo::aiImagePixelLimit)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ruvo::render_photo;
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        // The bytes as a returned image.
        checkImage(decodeAiImage(QString::fromLatin1(bytes.toBase64())));
        // The bytes as an answer of each provider.
        QImage source(4, 3, QImage::Format_RGB32);
        source.fill(Qt::gray);
        for (const auto provider : {Client::OpenAiApi, Client::CustomApi, Client::GeminiApi, Client::ClaudeApi}) {
            for (const bool vertex : {false, true}) {
                auto holder = std::make_shared<QImage>();
                decodeRetouchReply(holder, bytes, provider, source, provider == Client::ClaudeApi, vertex);
                checkImage(*holder);
                if (provider == Client::ClaudeApi && !holder->isNull() && holder->size() != source.size())
                    std::abort();
            }
        }
        // The bytes as the text of a colour answer.
        if (const auto settings = parseColourSettingsText(bytes)) {
            for (const ColourControl& control : colourControls) {
                const double value = (*settings).*control.value;
                if (!std::isfinite(value) || std::abs(value) > control.limit)
                    std::abort();
            }
            if (applyColourGrade(source, *settings).size() != source.size())
                std::abort();
        }
    });
    return 0;
}
