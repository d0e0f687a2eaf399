// links: payload_verifier_core
// Streaming hash of a payload file against the floor it builds on: Qt's
// SHA-256 over the same bytes already in memory, and Qt's own device overload.
#include "payload_verifier/payload_check.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// 64 << 20 is 67,108,864 bytes. The size has to stay a multiple of 4, because the buffer is filled
// in 32-bit words.
constexpr qsizetype kFileBytes = 64 << 20;

// Holds the same bytes in memory and on disk, with their digest. The temporary directory is
// removed when its member is destroyed, so the path is good only while this object lives.
struct PayloadFile {
    PayloadFile()
    {
        bytes.resize(kFileBytes);
        // The fixed seed gives the same bytes on every run, so results compare like with like.
        QRandomGenerator generator(36);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), kFileBytes / 4);
        path = dir.path() + "/payload.bin";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // Taken from the memory copy, not read back from the file, as 64 lower-case hex digits.
        digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    QByteArray digest;
};

const PayloadFile& payloadFile()
{
    // Built on the first call and then shared; the benchmarks call this before their loops, so the
    // filling and writing go untimed.
    static const PayloadFile file;
    return file;
}

void BM_FileSha256Matches(benchmark::State& state)
{
    const PayloadFile& file = payloadFile();
    for (auto _ : state) {
        if (!ruvo::fileSha256Matches(file.path, file.digest))
            state.SkipWithError("digest mismatch");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileSha256Matches)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QtSha256InMemory(benchmark::State& state)
{
    const PayloadFile& file = payloadFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256));
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_QtSha256InMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QtSha256Device(benchmark::State& state)
{
    const PayloadFile& file = payloadFile();
    for (auto _ : state) {
        // A fresh device per pass starts at byte 0; one already read to its end would give the
        // hash nothing.
        QFile device(file.path);
        device.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&device);
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_QtSha256Device)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
