// Runs the built payload_verifier as a process over payload folders made here
// and checks its exit code and both output streams.
#include "run_program.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <iostream>
#include <map>

// Output streams read better as text than as byte lists when a check fails.
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace {

// The two programs are separate builds whose paths come from the build configuration. Only the
// --verify-only test with known content uses the second one.
const QString kProgram = QStringLiteral(PAYLOAD_VERIFIER_EXE);
const QString kKnownDigestProgram = QStringLiteral(PAYLOAD_VERIFIER_KNOWN_DIGEST_EXE);

// These messages are compared byte for byte, newline included, so a change of wording in the
// verifier must be repeated here. The missing-manifest text also covers a manifest that is a
// folder or is too large.
const QByteArray kUsage = "Expected --install-oda or --verify-payload <directory>\n";
const QByteArray kMissingManifest = "Missing or oversized payload manifest\n";
const QByteArray kInvalidManifest = "Invalid payload manifest\n";
const QByteArray kIncompleteManifest = "Incomplete payload manifest\n";
const QByteArray kMissingExecutable = "Missing varno executable\n";

// The count is the number of manifest members, not of files in the folder: the payload holds nine
// files besides the manifest, yet a three-member manifest gives verified(3).
QByteArray verified(int count)
{
    return "Payload verified: " + QByteArray::number(count) + " files, SHA-256 matches\n";
}

// The key is expected as JSON decodes it. The manifest text "sub\\file.txt" inside a raw string
// and the C++ literal passed here both mean sub\file.txt with one backslash.
QByteArray failed(const char* key)
{
    return QByteArray("Payload verification failed: ") + key + "\n";
}

// toHex gives 64 lowercase digits. The uppercase, 63-digit and 65-digit cases are made by altering
// this form.
QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Files of the test payload, relative to its folder.
const std::map<QString, QByteArray> kFiles = {
    { "ruvo_oda_setup.exe", "MZ oda setup" },
    { "qt.conf", "[Paths]\nPrefix=.\n" },
    { "varno.exe", "MZ varno" },
    { "SolvaneWorks.exe", "MZ solvane works" },
    { "extra.txt", "extra" },
    { "sub/file.txt", "in a sub-folder" },
    { "..hidden/file.txt", "a piece that begins with two dots" },
    { QString::fromUtf8("說明.txt"), "readme" },
    { "empty.bin", "" },
};

// GoogleTest builds a new fixture for each test, so each gets its own temporary folder, removed
// with the fixture. SetUp fills the payload but writes no manifest; a test must write one before
// it expects a successful check.
class PayloadVerifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        payload = root.path() + "/payload";
        // This sub-folder stays empty. It serves as a listed name that is not a file, as a payload
        // folder without a manifest, and as a folder given to --verify-only.
        ASSERT_TRUE(QDir().mkpath(payload + "/folder"));
        for (const auto& [name, bytes] : kFiles)
            writeFile(payload + "/" + name, bytes);
    }

    // A failed ASSERT here leaves only this helper; the calling test goes on with the failure
    // recorded. Truncating matters because the tables rewrite the same manifest: a shorter one
    // must not keep the tail of the one before.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Names such as "sub/file.txt" need their parent folder first, since QFile does not create
        // it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Fills in "{name}" with the digest of the payload file `name`, and
    // "{upper:name}", "{short:name}" (63 digits) and "{long:name}" (65) with
    // spoilt forms of it.
    static QByteArray expand(const char* manifest)
    {
        // The name may hold neither braces nor quotes, so the brace that opens a JSON object is
        // not taken for a placeholder: in {"qt.conf":"{qt.conf}"} the first brace is followed by a
        // quote and only the inner pair matches.
        static const QRegularExpression placeholder(QStringLiteral("\\{(upper:|short:|long:)?([^{}\"]+)\\}"));
        QString text = QString::fromUtf8(manifest);
        QString result;
        // Marks the end of the last replaced placeholder in the source text. An unknown name
        // leaves it where it is, so that placeholder is copied unchanged with the next stretch of
        // text.
        qsizetype last = 0;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const auto file = kFiles.find(match.captured(2));
            if (file == kFiles.end())
                continue;
            QByteArray digest = sha256Hex(file->second);
            if (match.captured(1) == "upper:")
                digest = digest.toUpper();
            else if (match.captured(1) == "short:")
                digest.chop(1);
            else if (match.captured(1) == "long:")
                digest.append('0');
            // The text itself is never edited, only copied into the result, so match offsets stay
            // right although a digest is longer or shorter than its placeholder.
            result += text.mid(last, match.capturedStart() - last) + QString::fromLatin1(digest);
            last = match.capturedEnd();
        }
        // Copies what follows the last placeholder, or the whole text when nothing was replaced,
        // as with "{}".
        result += text.mid(last);
        return result.toUtf8();
    }

    // Writes the bytes as they are. Placeholders must already have gone through expand, and
    // malformed JSON can be passed on purpose.
    void writeManifest(const QByteArray& bytes) { writeFile(payload + "/SHA256.json", bytes); }

    ProgramRun verify() const { return runProgram(kProgram, { "--verify-payload", payload }); }

    QTemporaryDir root;
    QString payload;
};

// Macros rather than constants, so that the pieces join with neighbouring literals at compile
// time. REQUIRED holds two members and COMPLETE three, both without the outer braces; a case adds
// those and starts any further member with a comma.
#define REQUIRED R"("ruvo_oda_setup.exe":"{ruvo_oda_setup.exe}","qt.conf":"{qt.conf}")"
#define COMPLETE REQUIRED R"(,"varno.exe":"{varno.exe}")"

// The name in `what` only labels failures. A rejected manifest expects exit code 1, empty standard
// output and one line on standard error.
struct ManifestCase {
    const char* what;
    const char* manifest;
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Cases with several faults fix the order of the checks: JSON syntax first, then the two required
// names, then an executable name, then each member. So "C:/varno.exe" without a real executable
// entry reports the missing executable, not the bad key.
TEST_F(PayloadVerifierTest, ManifestRulesAndFailures)
{
    // Expected counts follow from the members: COMPLETE gives 3, and one more valid member, even
    // an empty file or the second executable name, gives 4.
    const ManifestCase cases[] = {
        { "complete manifest", "{" COMPLETE "}", 0, verified(3), "" },
        { "members in any written order", R"({"varno.exe":"{varno.exe}",)" REQUIRED "}", 0, verified(3), "" },
        { "earlier executable name alone", "{" REQUIRED R"(,"SolvaneWorks.exe":"{SolvaneWorks.exe}"})", 0, verified(3), "" },
        { "both executable names", "{" COMPLETE R"(,"SolvaneWorks.exe":"{SolvaneWorks.exe}"})", 0, verified(4), "" },
        { "both names, varno.exe spoilt", "{" REQUIRED R"(,"SolvaneWorks.exe":"{SolvaneWorks.exe}","varno.exe":"{qt.conf}"})", 1, "", failed("varno.exe") },
        { "empty file listed", "{" COMPLETE R"(,"empty.bin":"{empty.bin}"})", 0, verified(4), "" },
        { "non-ASCII file name", "{" COMPLETE R"(,"說明.txt":"{說明.txt}"})", 0, verified(4), "" },

        { "empty manifest file", "", 1, "", kInvalidManifest },
        { "not JSON", "SHA256 manifest", 1, "", kInvalidManifest },
        { "unterminated object", "{" COMPLETE, 1, "", kInvalidManifest },
        { "text after the object", "{" COMPLETE "} {}", 1, "", kInvalidManifest },
        { "array at the top", "[{" COMPLETE "}]", 1, "", kInvalidManifest },

        { "empty object", "{}", 1, "", kIncompleteManifest },
        { "no ruvo_oda_setup.exe", R"({"qt.conf":"{qt.conf}","varno.exe":"{varno.exe}"})", 1, "", kIncompleteManifest },
        { "no qt.conf", R"({"ruvo_oda_setup.exe":"{ruvo_oda_setup.exe}","varno.exe":"{varno.exe}"})", 1, "", kIncompleteManifest },
        { "required members before key rules", R"({"../evil":"x","qt.conf":"{qt.conf}","varno.exe":"{varno.exe}"})", 1, "", kIncompleteManifest },
        { "no executable", "{" REQUIRED "}", 1, "", kMissingExecutable },
        { "executable names are case-sensitive", "{" REQUIRED R"(,"Varno.exe":"{varno.exe}"})", 1, "", kMissingExecutable },
        { "executable check before key rules", "{" REQUIRED R"(,"C:/varno.exe":"{varno.exe}"})", 1, "", kMissingExecutable },

        { "key is ..", "{" COMPLETE R"(,"..":"{extra.txt}"})", 1, "", failed("..") },
        { "leading .. piece", "{" COMPLETE R"(,"../extra.txt":"{extra.txt}"})", 1, "", failed("../extra.txt") },
        { ".. between pieces", "{" COMPLETE R"(,"sub/../extra.txt":"{extra.txt}"})", 1, "", failed("sub/../extra.txt") },
        { "trailing .. piece", "{" COMPLETE R"(,"sub/..":"{extra.txt}"})", 1, "", failed("sub/..") },
        { "backslash", "{" COMPLETE R"(,"sub\\file.txt":"{sub/file.txt}"})", 1, "", failed("sub\\file.txt") },
        { "drive colon", "{" COMPLETE R"(,"C:/extra.txt":"{extra.txt}"})", 1, "", failed("C:/extra.txt") },
        { "colon without slash", "{" COMPLETE R"(,"extra.txt:stream":"{extra.txt}"})", 1, "", failed("extra.txt:stream") },
        { "leading slash", "{" COMPLETE R"(,"/extra.txt":"{extra.txt}"})", 1, "", failed("/extra.txt") },
        { "single-dot piece passes", "{" COMPLETE R"(,"./extra.txt":"{extra.txt}"})", 0, verified(4), "" },
        { "two slashes pass", "{" COMPLETE R"(,"sub//file.txt":"{sub/file.txt}"})", 0, verified(4), "" },
        { "piece beginning with .. passes", "{" COMPLETE R"(,"..hidden/file.txt":"{..hidden/file.txt}"})", 0, verified(4), "" },

        { "uppercase digest", "{" REQUIRED R"(,"varno.exe":"{upper:varno.exe}"})", 1, "", failed("varno.exe") },
        { "63-character digest", "{" REQUIRED R"(,"varno.exe":"{short:varno.exe}"})", 1, "", failed("varno.exe") },
        { "65-character digest", "{" REQUIRED R"(,"varno.exe":"{long:varno.exe}"})", 1, "", failed("varno.exe") },
        { "digest of another file", "{" REQUIRED R"(,"varno.exe":"{extra.txt}"})", 1, "", failed("varno.exe") },
        { "64 non-hex characters", "{" REQUIRED R"(,"varno.exe":"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"})", 1, "", failed("varno.exe") },
        { "number for a digest", "{" COMPLETE R"(,"extra.txt":12})", 1, "", failed("extra.txt") },
        { "null for a digest", "{" COMPLETE R"(,"extra.txt":null})", 1, "", failed("extra.txt") },
        { "object for a digest", "{" COMPLETE R"(,"extra.txt":{"sha256":"{extra.txt}"}})", 1, "", failed("extra.txt") },
        { "listed file missing", "{" COMPLETE R"(,"absent.bin":"{extra.txt}"})", 1, "", failed("absent.bin") },
        { "listed name is a folder", "{" COMPLETE R"(,"folder":"{extra.txt}"})", 1, "", failed("folder") },
        { "missing non-ASCII file", "{" COMPLETE R"(,"缺少.txt":"{extra.txt}"})", 1, "", failed("缺少.txt") },

        // Members are visited in sorted key order and the first failure ends the check.
        { "first failing key in sorted order", "{" COMPLETE R"(,"zeta.txt":"bad","alpha.txt":"bad"})", 1, "", failed("alpha.txt") },
        { "uppercase sorts first", "{" REQUIRED R"(,"varno.exe":"bad","SolvaneWorks.exe":"bad"})", 1, "", failed("SolvaneWorks.exe") },
        { "key rule failure in sorted place", "{" COMPLETE R"(,"z/../x":"{extra.txt}","absent.bin":"{extra.txt}"})", 1, "", failed("absent.bin") },
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the manifest changes between cases; the payload files stay as SetUp wrote them, so
        // the rows can be reordered or extended freely.
        writeManifest(expand(c.manifest));
        const ProgramRun run = verify();
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(PayloadVerifierTest, ManifestThatCannotBeRead)
{
    // This must run before anything creates SHA256.json, since it relies on SetUp having written
    // none.
    const ProgramRun missing = verify();
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, kMissingManifest);

    // A folder under the manifest's name exists but cannot be read as a file, and must give the
    // same answer as no manifest.
    ASSERT_TRUE(QDir().mkpath(payload + "/SHA256.json"));
    const ProgramRun folder = verify();
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, kMissingManifest);

    // A payload folder that does not exist is not told apart from one without a manifest.
    const ProgramRun noFolder = runProgram(kProgram, { "--verify-payload", root.path() + "/no-such-folder" });
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_EQ(noFolder.err, kMissingManifest);
}

TEST_F(PayloadVerifierTest, ManifestSizeLimit)
{
    // The limit is 4 MiB (4 * 1024 * 1024) and inclusive: a manifest of exactly this size is
    // accepted.
    const qint64 limit = 4194304;
    const QByteArray manifest = expand("{" COMPLETE "}");

    // Trailing blanks keep the JSON valid, so only the size decides.
    writeManifest(manifest + QByteArray(limit - manifest.size(), ' '));
    // Checks the file on disk, so that a slip in the padding sum cannot make the boundary test
    // pass for the wrong reason.
    ASSERT_EQ(QFileInfo(payload + "/SHA256.json").size(), limit);
    const ProgramRun atLimit = verify();
    EXPECT_EQ(atLimit.exitCode, 0);
    EXPECT_EQ(atLimit.out, verified(3));
    EXPECT_EQ(atLimit.err, "");

    // One more blank leaves the JSON just as valid, so the refusal can come only from the size. It
    // is reported as missing or oversized, not as invalid.
    writeManifest(manifest + QByteArray(limit + 1 - manifest.size(), ' '));
    ASSERT_EQ(QFileInfo(payload + "/SHA256.json").size(), limit + 1);
    const ProgramRun overLimit = verify();
    EXPECT_EQ(overLimit.exitCode, 1);
    EXPECT_EQ(overLimit.out, "");
    EXPECT_EQ(overLimit.err, kMissingManifest);
}

// Three fixed members and nine plugins make twelve, which checks a two-digit count. The expected
// line is written out in full here, independent of the verified helper.
TEST_F(PayloadVerifierTest, TwelveMembersAreCounted)
{
    QJsonObject manifest;
    for (const char* name : { "ruvo_oda_setup.exe", "qt.conf", "varno.exe" })
        manifest.insert(name, QString::fromLatin1(sha256Hex(kFiles.at(name))));
    // These files are not in kFiles, so expand could not fill in their digests; each is hashed
    // from the bytes just written.
    for (int i = 1; i <= 9; ++i) {
        const QByteArray bytes = "plugin " + QByteArray::number(i);
        const QString name = QStringLiteral("plugins/p%1.dll").arg(i);
        writeFile(payload + "/" + name, bytes);
        manifest.insert(name, QString::fromLatin1(sha256Hex(bytes)));
    }
    writeManifest(QJsonDocument(manifest).toJson());

    const ProgramRun run = verify();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Payload verified: 12 files, SHA-256 matches\n");
    EXPECT_EQ(run.err, "");
}

// The third argument sets the working directory of the child alone, so the test process keeps its
// own. The three spellings must all lead to the same folder.
TEST_F(PayloadVerifierTest, RelativeFolderIsTakenFromCurrentDirectory)
{
    writeManifest(expand("{" COMPLETE "}"));
    for (const char* folder : { "payload", "./payload", "payload/" }) {
        SCOPED_TRACE(folder);
        const ProgramRun run = runProgram(kProgram, { "--verify-payload", folder }, { root.path() });
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, verified(3));
        EXPECT_EQ(run.err, "");
    }
}

struct ArgumentCase {
    QStringList arguments; // "$PAYLOAD" stands for the test payload folder
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Exit code 2 with no output is expected for no arguments, for --install-oda with any of the
// trailing arguments tried, and for a --verify-only mismatch. Other malformed calls give 1 and the
// usage line; options are matched exactly, so "--INSTALL-ODA" and "--install-oda=yes" are refused.
TEST_F(PayloadVerifierTest, ArgumentTable)
{
    writeManifest(expand("{" COMPLETE "}"));
    const ArgumentCase cases[] = {
        { {}, 2, "", "" },
        { { "--install-oda" }, 2, "", "" },
        { { "--install-oda", "--verify-payload", "$PAYLOAD" }, 2, "", "" },
        { { "--install-oda", "a", "b", "c" }, 2, "", "" },
        { { "--verify-payload", "$PAYLOAD" }, 0, verified(3), "" },
        { { "--verify-payload", "$PAYLOAD/folder" }, 1, "", kMissingManifest },
        // The release digest is all zeros by default, and no file of the payload
        // matches a real one either.
        { { "--verify-only", "$PAYLOAD/varno.exe" }, 2, "", "" },
        { { "--verify-only", "$PAYLOAD/absent.bin" }, 2, "", "" },
        { { "--verify-only" }, 1, "", kUsage },
        { { "--verify-payload" }, 1, "", kUsage },
        { { "--verify-payload", "$PAYLOAD", "extra" }, 1, "", kUsage },
        { { "--verify-only", "$PAYLOAD/varno.exe", "extra" }, 1, "", kUsage },
        { { "$PAYLOAD" }, 1, "", kUsage },
        { { "--check", "$PAYLOAD" }, 1, "", kUsage },
        { { "--INSTALL-ODA" }, 1, "", kUsage },
        { { "--install-oda=yes" }, 1, "", kUsage },
        { { "--verify-payload=$PAYLOAD" }, 1, "", kUsage },
        { { "", "$PAYLOAD" }, 1, "", kUsage },
        { { "-verify-payload", "$PAYLOAD" }, 1, "", kUsage },
        { { "x", "--verify-payload", "$PAYLOAD" }, 1, "", kUsage },
    };
    for (const ArgumentCase& c : cases) {
        QStringList arguments = c.arguments;
        // Replaces inside each string as well, so "$PAYLOAD/folder" and
        // "--verify-payload=$PAYLOAD" are filled in too. The trace below uses the original
        // arguments, which keeps its text free of the temporary path.
        arguments.replaceInStrings("$PAYLOAD", payload);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = runProgram(kProgram, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Uses the build whose built-in digest belongs to the known content. One byte more, one byte less,
// no bytes, no file and a folder all give the same silent exit code 2.
TEST_F(PayloadVerifierTest, VerifyOnlyComparesWithBuiltInDigest)
{
    const QByteArray known = PAYLOAD_VERIFIER_KNOWN_CONTENT;
    writeFile(root.path() + "/known.bin", known);
    writeFile(root.path() + "/longer.bin", known + "\n");
    writeFile(root.path() + "/shorter.bin", known.chopped(1));
    writeFile(root.path() + "/empty.bin", "");

    const std::pair<const char*, int> cases[] = {
        { "known.bin", 0 },
        { "longer.bin", 2 },
        { "shorter.bin", 2 },
        { "empty.bin", 2 },
        { "absent.bin", 2 },
        { "payload/folder", 2 },
    };
    for (const auto& [name, exitCode] : cases) {
        SCOPED_TRACE(name);
        const ProgramRun run = runProgram(kKnownDigestProgram, { "--verify-only", root.path() + "/" + name });
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    // A relative file name is taken from the current directory.
    const ProgramRun relative = runProgram(kKnownDigestProgram, { "--verify-only", "known.bin" }, { root.path() });
    EXPECT_EQ(relative.exitCode, 0);
}

TEST_F(PayloadVerifierTest, LargeFileIsHashedAsStream)
{
    // A sparse file: a few blocks on disk, 2 GiB of zero bytes to read.
    const qint64 size = qint64(2) << 30;
    // This digest belongs to exactly `size` zero bytes, so the two must be changed together.
    const QByteArray zerosDigest = "a7c744c13cc101ed66c29f672f92455547889cc586ce6d44fe76ae824958ea51";
    {
        // A first trial of the large file, made only to see how the file system stores it. The
        // block closes the file before its disk use is measured.
        QFile big(payload + "/varno.exe");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(big.resize(size));
    }
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(payload + "/varno.exe").constData(), &info), 0);
    // st_blocks counts units of 512 bytes. More than 1 MiB on disk means the zeros were really
    // allocated, and the test is skipped rather than filling the disk.
    if (info.st_blocks * 512 > (1 << 20))
        GTEST_SKIP() << "the temporary folder's file system keeps no sparse files";

    // The address space is capped well below the file size, so the file cannot
    // be loaded whole; the peak resident size is compared with a run over the
    // small payload under the same cap.
    const ProgramOptions capped { {}, rlim_t(256) << 20 };
    // The trial left varno.exe at 2 GiB, so its small content is written back before the baseline
    // run; otherwise both runs would measure the large file.
    writeManifest(expand("{" COMPLETE "}"));
    writeFile(payload + "/varno.exe", kFiles.at("varno.exe"));
    const ProgramRun small = runProgram(kProgram, { "--verify-payload", payload }, capped);
    ASSERT_EQ(small.exitCode, 0) << small.err.toStdString();

    {
        QFile big(payload + "/varno.exe");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(big.resize(size));
    }
    // ZEROS has no braces, so expand leaves it alone. The digest goes in afterwards because expand
    // knows only the contents in kFiles.
    writeManifest(expand("{" REQUIRED R"(,"varno.exe":"ZEROS"})").replace("ZEROS", zerosDigest));
    const ProgramRun large = runProgram(kProgram, { "--verify-payload", payload }, capped);
    EXPECT_EQ(large.exitCode, 0);
    EXPECT_EQ(large.out, verified(3));
    EXPECT_EQ(large.err, "");

    std::cout << "peak RSS: small payload " << small.peakRssKiB << " KiB, 2 GiB file " << large.peakRssKiB
              << " KiB\n";
    // The first bound allows 4 MiB of growth over the small payload, which a reader that keeps the
    // file in memory would exceed. The second caps the whole process at 64 MiB, so a large
    // baseline cannot hide behind a small difference.
    EXPECT_LT(large.peakRssKiB - small.peakRssKiB, 4 * 1024);
    EXPECT_LT(large.peakRssKiB, 64 * 1024);
}

} // namespace

// By default, writing past the file size limit raises SIGXFSZ, which ends a process. The limit
// does not apply to pipes, so standard output has to go to a real file here.
TEST_F(PayloadVerifierTest, OutputPastTheFileSizeLimitDoesNotEndTheRun)
{
    // Standard output sent to a file that may not grow at all: the program's
    // line is refused, but the check still runs to its verdict.
    writeManifest(expand("{" COMPLETE "}"));
    const QString out = root.filePath("verifier.out");
    const ProgramRun run = runProgram(kProgram, { "--verify-payload", payload }, { .fileSizeLimit = 0, .outputFile = out });
    // Signal 0 shows that the process was not killed, and exit code 0 that it still reached its
    // verdict; the empty file confirms that the limit really held the line back.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(QFileInfo(out).size(), 0);
}
