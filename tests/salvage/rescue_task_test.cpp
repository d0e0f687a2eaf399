/*
 * Exercises the rescue step without its window: copied model bytes are checked, written, published
 * under the chosen name, read back and summarised. saveAndVerifyRescue returns the summary or
 * throws, and runRescueTask turns either outcome into the text for the user. Publishing divides
 * the failures: before it no new file may remain, after it the file stays even though the result
 * is an error. Two hooks given to setRescueSeam run on either side of that point, and tests use
 * them to change files or raise errors there.
 */
#include "rescue_fixtures.h"

#include "salvage/rescue/rescue_task.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <Standard_Failure.hxx>

using namespace salvage_test;

namespace {

const QString failurePrefix = QStringLiteral("未完成救援：");
const QString failureTail = QStringLiteral("\n請不要關閉舊版。若已產生救援檔，請保留。\n");

// The path comes last with nothing after it, so whole texts can be compared. An exception from the
// geometry kernel is worded differently and is spelled out in its own test.
QString failureText(const QString& message, const QString& target)
{
    return failurePrefix + message + failureTail + target;
}

class RescueTask : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a hook holding references to a test's locals cannot
    // stay behind for the next test.
    void TearDown() override { ruvo::setRescueSeam({}); }

    QString target(const QString& name = "rescued.ruvo") const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RescueTask, SavesTheCopiedBytesUnchangedAndSummarisesTheReadBack)
{
    const QByteArray bytes = modelBytes(sampleModel());
    const QString path = target();
    const QJsonObject summary = ruvo::saveAndVerifyRescue(bytes, path);

    EXPECT_EQ(readFile(path), bytes);
    EXPECT_TRUE(leftovers(path).isEmpty());
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(summary.keys(),
        QStringList({"bounds_max_mm", "bounds_min_mm", "byte_identical", "bytes", "exact_readback",
            "geometry_objects", "groups", "objects", "scope", "sha256"}));
    EXPECT_EQ(summary["objects"].toInteger(), 5);
    EXPECT_EQ(summary["groups"].toInteger(), 2);
    EXPECT_EQ(summary["geometry_objects"].toInteger(), 3);
    EXPECT_EQ(summary["bytes"].toInteger(), bytes.size());
    EXPECT_EQ(summary["exact_readback"], QJsonValue(true));
    EXPECT_EQ(summary["byte_identical"], QJsonValue(true));
    EXPECT_EQ(summary["scope"].toString(), "Copied model only; not a complete unsaved project");
    EXPECT_EQ(summary["sha256"].toString(), sha256sumOf(path));

    // Hidden and nested objects count alike, in world coordinates.
    const double expectedMin[] = {-1000, -1000, -5};
    const double expectedMax[] = {0, 610, 30};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(summary["bounds_min_mm"].toArray()[axis].toDouble(), expectedMin[axis], 1e-6) << axis;
        EXPECT_NEAR(summary["bounds_max_mm"].toArray()[axis].toDouble(), expectedMax[axis], 1e-6) << axis;
    }
}

TEST_F(RescueTask, SuccessTextNamesTheFileCountsSizeAndWholeSummary)
{
    // 40 entities, 3 of them groups, padded to 2,500,000 bytes with JSON whitespace.
    std::vector<ruvo::Entity> entities{group("g1", {}, {}), group("g2", {}, {}, "g1"), group("g3", {}, {})};
    // The first five boxes sit two groups deep, in g2 inside g1, and must count like the rest: 3
    // groups and 37 boxes make 40.
    for (int i = 0; i < 37; ++i)
        entities.push_back(box(QString("b%1").arg(i), {double(i) * 100, 0, 0}, {50, 50, 50}, i < 5 ? "g2" : ""));
    QByteArray bytes = modelBytes(entities);
    // Whitespace after the closing brace keeps the JSON valid. 2,500,000 / 1,048,576 is 2.38,
    // shown as 2.4 MiB.
    bytes.append(QByteArray(2'500'000 - bytes.size(), ' '));
    // A path holding "%1" must come through as it is.
    const QString path = target("model %1 copy.ruvo");

    const QString text = ruvo::runRescueTask(bytes, path);
    ASSERT_TRUE(QFile::exists(path)) << text.toStdString();
    // The expected summary is read from the saved file, then given the two fields that depend on
    // the copied bytes.
    QJsonObject full = ruvo::readBackSummary(path);
    full["sha256"] = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    full["byte_identical"] = true;
    EXPECT_EQ(full["geometry_objects"].toInteger(), 37);
    EXPECT_EQ(text,
        QStringLiteral("已另存並通過精確幾何讀回核對：\n") + path
            + QStringLiteral("\n40 個物件（包括 3 個群組），2.4 MiB\n\n"
                             "這只確認已複製的模型，未確認整份未儲存工程完整。請保持舊版開住，核對內容。\n\n")
            + QString::fromUtf8(QJsonDocument(full).toJson(QJsonDocument::Compact)));
    EXPECT_FALSE(text.contains('\r'));
    // Keys are sorted, so sha256 is the last field, and the text ends without a newline.
    EXPECT_TRUE(text.endsWith("\"sha256\":\"" + full["sha256"].toString() + "\"}"));

    // A small file shows as 0.0 MiB.
    QByteArray small = modelBytes({box("one", {}, {10, 10, 10})});
    small.append(QByteArray(20'000 - small.size(), '\n'));
    EXPECT_TRUE(ruvo::runRescueTask(small, target("small.ruvo")).contains("1 個物件（包括 0 個群組），0.0 MiB"));
}

TEST_F(RescueTask, RefusesDamagedOrHostileDataBeforeWritingAnything)
{
    const QByteArray good = modelBytes({box("one", {}, {10, 10, 10})});
    // Swaps the first occurrence in an otherwise good document, so each row built this way has one
    // fault. The EXPECT reports a piece of text that modelBytes does not write.
    auto with = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        const qsizetype at = bytes.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return bytes.replace(at, qsizetype(qstrlen(from)), to);
    };
    // Three refusals: no bytes, nothing that parses to a JSON object, and an object with a wrong
    // format or units or without a filled list of objects. The array row is valid JSON, yet its
    // top level is a list, so it gets the parsing message.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), "No varno model data was copied. Return to the model and press Ctrl+A, Ctrl+C."},
        {"not JSON", "model? {\"format\": \"Solvane\"", "Clipboard does not contain valid project JSON"},
        {"truncated", good.left(good.size() / 2), "Clipboard does not contain valid project JSON"},
        {"array", "[{\"format\": \"Solvane\", \"units\": \"mm\", \"objects\": [{}]}]",
            "Clipboard does not contain valid project JSON"},
        {"format", with("\"Solvane\"", "\"Other\""), "Clipboard contains no varno model objects"},
        {"units", with("\"units\": \"mm\"", "\"units\": \"cm\""), "Clipboard contains no varno model objects"},
        {"units not text", with("\"units\": \"mm\"", "\"units\": 1"), "Clipboard contains no varno model objects"},
        {"no objects", "{\"format\": \"Solvane\", \"units\": \"mm\", \"objects\": []}",
            "Clipboard contains no varno model objects"},
        {"objects not a list", "{\"format\": \"Solvane\", \"units\": \"mm\", \"objects\": {}}",
            "Clipboard contains no varno model objects"},
    };
    for (const auto& c : cases) {
        const QString path = target(QString("%1.ruvo").arg(c.name));
        EXPECT_EQ(ruvo::runRescueTask(c.bytes, path), failureText(c.message, path)) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
        EXPECT_TRUE(leftovers(path).isEmpty()) << c.name;
    }
}

TEST_F(RescueTask, AnExistingTargetIsNeverTouched)
{
    const QByteArray bytes = modelBytes(sampleModel());
    const QString message
        = "This file already exists. Choose a NEW recovery filename; existing files are never replaced.";
    const QString empty = target("empty.ruvo");
    writeFile(empty, {});
    const QString full = target("full.ruvo");
    writeFile(full, "older work");
    const QString folder = target("folder.ruvo");
    ASSERT_TRUE(QDir().mkdir(folder));
    // A link to nothing: a check that follows links would report the name as free, though it is
    // taken.
    const QString dangling = target("dangling.ruvo");
    ASSERT_TRUE(QFile::link(target("nowhere"), dangling));

    for (const QString& path : {empty, full, folder, dangling}) {
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::saveAndVerifyRescue(bytes, path); }), message.toStdString());
        EXPECT_TRUE(leftovers(path).isEmpty());
    }
    EXPECT_EQ(readFile(empty), QByteArray());
    EXPECT_EQ(readFile(full), "older work");
    EXPECT_FALSE(QFile::exists(target("nowhere")));

    // A file that appears after the check still wins: the rename refuses it.
    const QString raced = target("raced.ruvo");
    // The first hook runs after the name was found free and before the rename, so the refusal now
    // comes from the system and carries its reason.
    ruvo::setRescueSeam({[&](const QString&) { writeFile(raced, "arrived meanwhile"); }, {}});
    EXPECT_EQ(ruvo::runRescueTask(bytes, raced),
        failureText("Cannot publish the new recovery file: File exists", raced));
    EXPECT_EQ(readFile(raced), "arrived meanwhile");
    // The copy written before the refused rename has to be gone too.
    EXPECT_TRUE(leftovers(raced).isEmpty());
}

TEST_F(RescueTask, FailuresBeforePublishingLeaveNothing)
{
    const QByteArray bytes = modelBytes(sampleModel());
    // Beneath a regular file: no folder to create in, for root as well.
    const QString plain = target("plain");
    writeFile(plain, "x");
    const QString beneath = plain + "/rescued.ruvo";
    const QString text = ruvo::runRescueTask(bytes, beneath);
    EXPECT_EQ(text, failureText("Cannot create a recovery file: Not a directory", beneath));
    EXPECT_EQ(readFile(plain), "x");

    const QString missing = target("missing/rescued.ruvo");
    // Compares just the start; the system's reason after the colon is left open.
    EXPECT_TRUE(ruvo::runRescueTask(bytes, missing).startsWith(failurePrefix + "Cannot create a recovery file: "));
    EXPECT_FALSE(QFile::exists(target("missing")));
}

TEST_F(RescueTask, APublishedFileStaysWhenTheReadBackRefusesIt)
{
    // Accepted as copied data, refused by the project reader or the geometry.
    std::vector<ruvo::Entity> many;
    // None of these boxes is damaged; their number alone makes the reader refuse the file.
    for (int i = 0; i < 10'001; ++i)
        many.push_back(box(QString("b%1").arg(i), {}, {1, 1, 1}));
    ruvo::Entity damaged(ruvo::EntityKind::Brep);
    damaged.id = "damaged";
    // The payload has the header of an Open CASCADE shape text but breaks off at its first
    // section, so the entity is sound as JSON and fails once the shape is rebuilt.
    damaged.geometryData = "DBRep_DrawableShape\nCASCADE Topology V3, (c) Open Cascade\nLocations 1\n";
    // These pass the checks made on copied data, which do not cover the version, the number of
    // objects or the shapes. The fault comes out when the published file is read back.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"too many", modelBytes(many), "Too many objects"},
        {"unreadable brep", modelBytes({box("one", {}, {1, 1, 1}), damaged}), "Invalid B-Rep payload"},
        {"groups only", modelBytes({group("g", {}, {}), group("h", {}, {}, "g")}),
            "The rescue file contains only empty groups"},
        {"version", modelBytes({box("one", {}, {1, 1, 1})}).replace("\"version\": 1", "\"version\": 9"),
            "Unsupported project version/schema"},
    };
    for (const auto& c : cases) {
        const QString path = target(QString("%1.ruvo").arg(c.name));
        EXPECT_EQ(ruvo::runRescueTask(c.bytes, path), failureText(c.message, path)) << c.name;
        EXPECT_EQ(readFile(path), c.bytes) << c.name;
        EXPECT_TRUE(leftovers(path).isEmpty()) << c.name;
    }
}

TEST_F(RescueTask, ChecksAfterPublishingTellWhatFailed)
{
    const QByteArray bytes = modelBytes(sampleModel());
    const QString changed = target("changed.ruvo");
    // The second hook runs once the file is published but before it is compared with the copied
    // bytes, so cutting it to 10 bytes is noticed.
    ruvo::setRescueSeam({{}, [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.resize(10);
    }});
    EXPECT_EQ(ruvo::runRescueTask(bytes, changed),
        failureText("Saved recovery file differs from copied model", changed));
    EXPECT_EQ(readFile(changed), bytes.left(10));

    const QString kernel = target("kernel.ruvo");
    // Replaces both hooks. An Open CASCADE exception is reported under its own heading, apart from
    // the other failures, and the file is kept.
    ruvo::setRescueSeam({{}, [](const QString&) { throw Standard_Failure("BRep_API: command not done"); }});
    EXPECT_EQ(ruvo::runRescueTask(bytes, kernel),
        QStringLiteral("幾何核對未通過：BRep_API: command not done\n若救援檔已寫出，工具會保留。請不要關閉舊版。\n")
            + kernel);
    EXPECT_EQ(readFile(kernel), bytes);
}

TEST_F(RescueTask, ReadBackOfAFileWithoutObjects)
{
    const QString path = target("bare.ruvo");
    // Everything but the list of objects is in order. Saving would refuse this document before
    // writing, so the reader is called directly on a file made by hand.
    writeFile(path, "{\"format\": \"Solvane\", \"version\": 1, \"units\": \"mm\", \"objects\": []}");
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::readBackSummary(path); }), "The rescue file contains no model objects");
}
