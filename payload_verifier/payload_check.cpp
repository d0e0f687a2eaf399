/*
 * Compares files on disk with SHA-256 digests, either one file with a digest passed in or the
 * files named in a directory's manifest. runPayloadVerifier picks the mode from the arguments; in
 * directory mode verifyPayload loads the manifest through readManifest, screens each key and then
 * hashes the file it names. Failures there travel as exceptions from fail() to a single handler,
 * which prints the message and sets the exit code.
 */
#include "payload_verifier/payload_check.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

// Bounds the memory used per file. With full reads, a file of 150,000 bytes is hashed as 65,536,
// 65,536 and 18,928.
constexpr qint64 kHashChunk = 64 * 1024;

void writeLine(std::FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// A key has to be a relative path with forward slashes, so that joining it to the directory stays
// below it by name. Only a whole piece equal to ".." is refused: "a/../b" breaks the rules, "a..b"
// does not.
bool keyBreaksRules(const QString& key)
{
    if (key.contains(QLatin1Char('\\')) || key.contains(QLatin1Char(':')))
        return true;
    if (key.startsWith(QLatin1Char('/')))
        return true;
    // Empty pieces are kept so that "a//b" and a trailing "/" are judged piece by piece.
    const QStringList pieces = key.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString& piece : pieces) {
        if (piece == QLatin1String(".."))
            return true;
    }
    return false;
}

QByteArray readManifest(const QString& directory)
{
    QFile file(directory + QLatin1String("/SHA256.json"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kPayloadManifestLimit)
        fail(QStringLiteral("Missing or oversized payload manifest"));
    // Read one byte past the limit so that a file that grew after the size
    // check, or reports no size, is still refused instead of read whole.
    QByteArray data(kPayloadManifestLimit + 1, Qt::Uninitialized);
    qint64 total = 0;
    // A read may return less than asked for, so reading goes on until the end of the file or a
    // full buffer.
    while (total < data.size()) {
        const qint64 got = file.read(data.data() + total, data.size() - total);
        if (got < 0)
            fail(QStringLiteral("Missing or oversized payload manifest"));
        if (got == 0)
            break;
        total += got;
    }
    // The extra byte tells the cases apart: 4,194,304 bytes are accepted, 4,194,305 are refused.
    if (total > kPayloadManifestLimit)
        fail(QStringLiteral("Missing or oversized payload manifest"));
    // Cuts off the uninitialised tail, which the JSON parser would otherwise read as content.
    data.truncate(total);
    return data;
}

} // namespace

bool fileSha256Matches(const QString& path, const QByteArray& expectedDigest)
{
    QFile file(path);
    // Unbuffered: the chunks go straight from the file into the hash.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(static_cast<size_t>(kHashChunk));
    for (;;) {
        const qint64 got = file.read(buffer.data(), kHashChunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), got));
    }
    // toHex writes lowercase digits, so an expected digest in uppercase does not match.
    const QByteArray digest = hash.result().toHex();
    return digest.size() == expectedDigest.size() && digest == expectedDigest;
}

int verifyPayload(const QString& directory)
{
    const QByteArray data = readManifest(directory);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("Invalid payload manifest"));
    const QJsonObject manifest = document.object();

    // Only the presence of these entries is tested here; their digests are checked in the loop
    // with the others.
    if (!manifest.contains(QLatin1String("ruvo_oda_setup.exe")) || !manifest.contains(QLatin1String("qt.conf")))
        fail(QStringLiteral("Incomplete payload manifest"));
    if (!manifest.contains(QLatin1String("varno.exe")) && !manifest.contains(QLatin1String("SolvaneWorks.exe")))
        fail(QStringLiteral("Missing varno executable"));

    // QJsonObject iterates its keys in sorted order.
    for (auto it = manifest.constBegin(); it != manifest.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // The order matters: the key is judged before it becomes part of a path that is opened.
        // The 64 characters are the 32 bytes of a SHA-256 digest in hex.
        const bool ok = !keyBreaksRules(key) && value.isString() && value.toString().size() == 64
            && fileSha256Matches(directory + QLatin1Char('/') + key, value.toString().toLatin1());
        if (!ok)
            fail(QStringLiteral("Payload verification failed: ") + key);
    }
    // Every entry has passed by now, since any failure has thrown, so the manifest's size is the
    // number of files verified.
    return int(manifest.size());
}

// Returns 0 on success. Code 2 stands for a missing or "--install-oda" first argument and for a
// failed "--verify-only"; code 1 goes with a message on stderr.
int runPayloadVerifier(int argc, char** argv, const QByteArray& builtInDigest)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "--install-oda") == 0)
        return 2;

    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    try {
        // Three arguments are the program name, the mode and the path.
        if (arguments.size() != 3)
            fail(QStringLiteral("Expected --install-oda or --verify-payload <directory>"));
        // This mode prints nothing: an unreadable file and a differing digest both show only as
        // exit code 2.
        if (arguments.at(1) == QLatin1String("--verify-only"))
            return fileSha256Matches(arguments.at(2), builtInDigest) ? 0 : 2;
        if (arguments.at(1) != QLatin1String("--verify-payload"))
            fail(QStringLiteral("Expected --install-oda or --verify-payload <directory>"));
        const int count = verifyPayload(arguments.at(2));
        writeLine(stdout, "Payload verified: " + QByteArray::number(count) + " files, SHA-256 matches");
        return 0;
    } catch (const std::exception& failure) {
        writeLine(stderr, QByteArray(failure.what()));
        return 1;
    }
}

} // namespace ruvo
