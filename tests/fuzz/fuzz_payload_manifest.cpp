// The payload manifest "SHA256.json" that payload_verifier checks an
// installation folder against.
#include "tests/fuzz/fuzz_support.h"

#include "payload_verifier/payload_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Sets up a small installation folder once, then for each input replaces its manifest and runs the
// payload check over the same files. The initializer must run first, since it sets the path that
// every run writes to.
QString payloadFolder;

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Truncating leaves no tail of a longer earlier input, and the file closes on return, so its
    // buffered bytes are on disk before verifyPayload reads them.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Static, because the temporary folder is deleted with its object and must outlast this call.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    payloadFolder = folder.path();
    // The files the seed manifests list (their digests are in the seeds).
    QDir(payloadFolder).mkpath(QStringLiteral("plugins/platforms"));
    writeFile(folder.filePath(QStringLiteral("ruvo_oda_setup.exe")), "setup");
    writeFile(folder.filePath(QStringLiteral("qt.conf")), "[Paths]\nPrefix=.\n");
    writeFile(folder.filePath(QStringLiteral("varno.exe")), "varno");
    writeFile(folder.filePath(QStringLiteral("SolvaneWorks.exe")), "varno");
    writeFile(folder.filePath(QStringLiteral("plugins/platforms/qwindows.dll")), "platform");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeFile(payloadFolder + QStringLiteral("/SHA256.json"),
              QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    varno_fuzz::readOrRefuse([&] { (void)ruvo::verifyPayload(payloadFolder); });
    return 0;
}
