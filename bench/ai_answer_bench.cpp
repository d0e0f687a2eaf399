// links: varno_ai_services
// A 4K image returned by an AI service: the whole checked path (JSON answer,
// strict base64, format, chunk and size checks, decode) beside the floor it
// builds on, Qt decoding the same PNG bytes. The goal is at most 1.5 times
// the floor.
#include "bench/bench_main.h"
#include "ai/services/retouch_answers.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace {

// A render-like 3840 x 2160 picture: smooth light with fine texture.
struct Answer {
    QByteArray png;
    QByteArray json;
};

const Answer& answer()
{
    static const Answer made = [] {
        QImage image(3840, 2160, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 29); // sensor-like noise of 0 to 7
                line[x] = qRgb(90 + x * 120 / 3840 + grain, 80 + y * 100 / 2160 + grain, 70 + grain);
            }
        }
        Answer a;
        QBuffer buffer(&a.png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        a.json = QJsonDocument(QJsonObject{{QStringLiteral("data"),
                                            QJsonArray{QJsonObject{{QStringLiteral("b64_json"),
                                                                    QString::fromLatin1(a.png.toBase64())}}}}})
                     .toJson(QJsonDocument::Compact);
        return a;
    }();
    return made;
}

void checkedAnswerDecode(benchmark::State& state)
{
    const QImage source;
    answer();
    for (auto _ : state) {
        auto holder = std::make_shared<QImage>();
        ruvo::render_photo::decodeRetouchReply(holder, answer().json, ruvo::render_photo::Client::OpenAiApi, source, false,
                                               false);
        if (holder->width() != 3840)
            state.SkipWithError("the answer did not decode");
        benchmark::DoNotOptimize(holder->constBits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * answer().json.size());
}
BENCHMARK(checkedAnswerDecode)->Unit(benchmark::kMillisecond);

// The floor: Qt alone on the PNG bytes.
void plainQtDecode(benchmark::State& state)
{
    answer();
    for (auto _ : state) {
        const QImage image = QImage::fromData(answer().png, "PNG");
        if (image.width() != 3840)
            state.SkipWithError("the image did not decode");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * answer().png.size());
}
BENCHMARK(plainQtDecode)->Unit(benchmark::kMillisecond);

// The parts of the checked path, to see where its time goes.
void answerJsonParse(benchmark::State& state)
{
    answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(answer().json).object());
}
BENCHMARK(answerJsonParse)->Unit(benchmark::kMillisecond);

void plainBase64Decode(benchmark::State& state)
{
    const QByteArray text = answer().png.toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(QByteArray::fromBase64(text));
}
BENCHMARK(plainBase64Decode)->Unit(benchmark::kMillisecond);

} // namespace
