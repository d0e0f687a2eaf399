/*
 * Saves and opens project files in temporary folders and checks the bytes, the backup and the
 * error text after each success or forced failure. The tests show the order of a save: the project
 * is validated, the file already at the path is copied to its .bak, the new bytes go into a
 * temporary file that is renamed into place, and the result is read back. Failures are forced
 * between these steps by callbacks set through setProjectFileSeam, by a file-size limit or by a
 * full disk. The seam is shared by later saves, so SeamGuard clears it when a scope ends.
 */
#include "project_support.h"
#include "tests/support/disk_limits.h"

#include "model/document/project_document.h"
#include "model/document/project_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <optional>

using namespace ruvo;
using project_test::errorOf;
using project_test::readFile;
using project_test::writeFile;

namespace {

// Large enough (about 3.5 MiB) that backup, write and read-back each take several pieces.
const ProjectData& sampleProject()
{
    // Built on the first call and then shared by the tests, so a test that needs other content
    // takes a copy and edits that.
    static const ProjectData project = [] {
        ProjectData p = project_test::fullProject();
        // The file stores this image as base64, which turns 3 bytes into 4 characters: 2,600,000
        // bytes become about 3,467,000, which alone passes the 3 << 20 = 3,145,728 that the first
        // test demands.
        p.hdrImage.append(QByteArray(2'600'000, '\x7f'));
        return p;
    }();
    return project;
}

// Removes the seam again when a test ends, also on failure.
struct SeamGuard {
    // The seam is one setting, not a stack: a second guard replaces the callbacks of the first,
    // and the end of either clears them. Keep one guard alive at a time.
    explicit SeamGuard(ProjectFileSeam seam) { setProjectFileSeam(std::move(seam)); }
    ~SeamGuard() { setProjectFileSeam({}); }
};

// Gives only the start of a message, up to and including the dash; the system's reason follows and
// differs by cause. Callers therefore compare it as a prefix, and check separately that something
// comes after it.
std::string fileError(const char* message, const QString& path)
{
    return (QString::fromUtf8(message) + QStringLiteral(": ") + path + QStringLiteral(" \u2014 ")).toStdString();
}

// The temporary file of the backup lies beside it under its name.
bool isBackup(const QString& staged)
{
    // Tells the two temporary files of one save apart: for Flat.ruvo the backup is staged under a
    // name with ".bak." in it and the project under one without. A test path that itself contained
    // ".bak." would make both look like the backup.
    return staged.contains(QStringLiteral(".bak."));
}

} // namespace

// Four saves to one path. The first finds no file and so makes no backup, the second writes the
// opened project back and must change no byte, and the third saves an edit, whose backup must hold
// the bytes from before the edit.
TEST(ProjectFile, SaveOpenAndSaveAgainGiveTheSameBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kitchen.ruvo"));
    saveProjectFile(path, sampleProject(), true);
    EXPECT_FALSE(QFile::exists(path + ".bak")) << "nothing to back up on the first save";
    const QByteArray first = readFile(path);
    // Ties the file to writeProjectJson byte for byte, which lets later tests compute the expected
    // content instead of keeping a copy of the file.
    EXPECT_EQ(first, writeProjectJson(sampleProject()));
    EXPECT_GT(first.size(), 3 << 20);

    const ProjectData opened = loadProjectFile(path);
    EXPECT_TRUE(opened == sampleProject());
    saveProjectFile(path, opened, true);
    EXPECT_EQ(readFile(path), first);
    EXPECT_EQ(readFile(path + ".bak"), first);

    ProjectData edited = opened;
    edited.objects[0].name = QStringLiteral("Edited");
    saveProjectFile(path, edited, true);
    EXPECT_EQ(readFile(path + ".bak"), first);
    EXPECT_TRUE(loadProjectFile(path) == edited);
    // Hidden files are counted too, so a leftover temporary file with a leading dot would also
    // show. The two allowed are the project and its backup.
    QDir temp(dir.path());
    EXPECT_EQ(temp.entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left behind";
}

TEST(ProjectFile, EveryFailingStepKeepsTheEarlierFileAndBackup)
{
    // The state of the pair after a failure, by how far the save came: Untouched and OriginalGrown
    // keep the older backup, while BackedUp and NewBytesInPlace have the earlier file as backup
    // already. Only NewBytesInPlace has the path itself replaced.
    enum class Expect { Untouched, OriginalGrown, BackedUp, NewBytesInPlace };
    struct Case {
        const char* what;
        // The first callback gets the name of a staged file before its rename and runs for the
        // backup and for the project; the second gets the final path once the new file is there,
        // before the read-back.
        ProjectFileSeam seam;
        // A file-size limit over the earlier file's size; 0 for none.
        qint64 limitOverEarlier;
        const char* message;
        bool onBackupPath;
        Expect after;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Flat.ruvo"));
    const QString backupPath = path + ".bak";
    // A temporary file that is gone when it should take its name: the rename fails with its reason.
    auto loseStaged = [](bool backup) {
        // Captures the flag by value, because the returned callback outlives this call. It must
        // pick one of the two files: removing both would make the project cases fail at the backup
        // already.
        return [backup](const QString& staged) {
            if (isBackup(staged) == backup)
                QFile::remove(staged);
        };
    };
    const ProjectFileSeam none;
    // The limits are relative to the earlier file. At -1,000,000 the backup, a copy of that file,
    // cannot be written. At +100,000 the backup fits, but the next project does not: its 200,000
    // extra image bytes add about 267,000 characters of base64.
    const Case cases[] = {
        {"backup write fails", none, -1'000'000, "Cannot write project", true, Expect::Untouched},
        {"backup rename refused", {loseStaged(true), {}}, 0, "Cannot commit backup", true, Expect::Untouched},
        {"original grows while copied",
            {[&](const QString& staged) {
                 // Appends to the original while its copy is staged but not yet renamed, so the
                 // copy no longer matches. The save must then stop before the backup takes its
                 // name, and the older backup stays.
                 if (isBackup(staged)) {
                     QFile original(path);
                     original.open(QIODevice::Append);
                     original.write("grown");
                 }
             },
                {}},
            0, "Original changed during backup", false, Expect::OriginalGrown},
        {"project write fails", none, 100'000, "Cannot write project", false, Expect::BackedUp},
        {"project rename refused", {loseStaged(false), {}}, 0, "Cannot commit project", false, Expect::BackedUp},
        {"read-back differs",
            {{}, [](const QString& p) {
                 // Overwrites one byte in the middle and leaves the size as it was, so only a
                 // comparison of the contents can notice it. The next case shortens the file
                 // instead and gets a different message.
                 QFile f(p);
                 f.open(QIODevice::ReadWrite);
                 f.seek(f.size() / 2);
                 f.write("#");
             }},
            0, "Saved project readback mismatch", false, Expect::NewBytesInPlace},
        {"read-back shorter", {{}, [](const QString& p) { QFile::resize(p, 10); }}, 0,
            "Saved project readback failed", false, Expect::NewBytesInPlace},
    };
    for (const Case& c : cases) {
        // The earlier file and an older backup.
        writeFile(backupPath, "older backup");
        // Saved without a backup, so that "older backup" stays in place, and before the seam and
        // the limit are set, so that neither disturbs this step. It also replaces whatever the
        // case before left at the path.
        saveProjectFile(path, sampleProject(), false);
        const QByteArray earlier = readFile(path);
        ProjectData next = sampleProject();
        next.objects[0].name = QStringLiteral("Next");
        // Larger than the earlier file, so a limit can pass the backup and stop the project.
        next.hdrImage.append(QByteArray(200'000, '\x7f'));

        // Declared inside the loop, so each case drops its callbacks before the next one prepares
        // its files.
        SeamGuard guard(c.seam);
        std::optional<varno_test::FileSizeLimit> limit;
        if (c.limitOverEarlier != 0)
            limit.emplace(rlim_t(earlier.size() + c.limitOverEarlier));
        const std::string error = errorOf([&] { saveProjectFile(path, next, true); });
        // Lifted right after the save, so that the limit covers nothing but the call under test.
        limit.reset();
        const QString named = c.onBackupPath ? backupPath : path;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 means the message begins with the expected text and names the expected path.
        EXPECT_EQ(error.rfind(fileError(c.message, named), 0), 0u) << c.what << ": " << error;
        EXPECT_GT(error.size(), fileError(c.message, named).size()) << c.what << ": the system error text";
        if (c.limitOverEarlier != 0)
            EXPECT_TRUE(error.ends_with("File too large")) << c.what << ": " << error;
        // The backup is checked in each state. In NewBytesInPlace the path is left unchecked, as
        // the callback has just damaged what lies there.
        switch (c.after) {
        case Expect::Untouched:
            EXPECT_EQ(readFile(path), earlier) << c.what;
            EXPECT_EQ(readFile(backupPath), "older backup") << c.what;
            break;
        case Expect::OriginalGrown:
            EXPECT_TRUE(readFile(path).startsWith(earlier)) << c.what;
            EXPECT_EQ(readFile(backupPath), "older backup") << c.what;
            break;
        case Expect::BackedUp:
            EXPECT_EQ(readFile(path), earlier) << c.what;
            EXPECT_EQ(readFile(backupPath), earlier) << c.what;
            break;
        case Expect::NewBytesInPlace:
            EXPECT_EQ(readFile(backupPath), earlier) << c.what;
            break;
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.what;
    }
}

// A project and backup smaller than Qt's 16 KiB write buffer on a disk that
// fills up: the part left in a buffer used to be lost unseen and the file
// replaced by a truncated one.
TEST(ProjectFile, AFullDiskKeepsTheProjectAndItsBackupWhole)
{
    const varno_test::TinyDisk disk(QStringLiteral("64k"));
    if (!disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    const QString path = disk.filePath(QStringLiteral("Small.ruvo"));
    ProjectData small;
    // Ten boards bring the file between the two sizes asserted below; with far fewer or more of
    // them the test would stop there.
    for (int i = 0; i < 10; ++i) {
        Entity board(EntityKind::Rectangle);
        board.width = 600.0 - i;
        board.name = QStringLiteral("Shelf");
        small.objects.push_back(board);
    }
    saveProjectFile(path, small, false);
    // The second save is there to create the backup, since the first one finds nothing to back up.
    saveProjectFile(path, small, true);
    const QByteArray earlier = readFile(path);
    const QByteArray backup = readFile(path + ".bak");
    // Below 16 KiB the whole file fits into the write buffer, so a full disk may show only when
    // the buffer is flushed. That is the moment this test is about.
    ASSERT_LT(earlier.size(), 16 * 1024);
    ASSERT_GT(earlier.size(), 4096);
    ASSERT_TRUE(disk.fillUpTo(earlier.size() / 2));

    ProjectData next = small;
    next.objects[0].name = QStringLiteral("Next");
    const std::string error = errorOf([&] { saveProjectFile(path, next, true); });
    EXPECT_TRUE(error.ends_with("No space left on device")) << error;
    EXPECT_EQ(readFile(path), earlier);
    EXPECT_EQ(readFile(path + ".bak"), backup);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file is left";
}

// A save whose read-back fails leaves damaged bytes at the path; the next
// save must not back those up over the good backup. At every moment the
// file or its backup holds the last save that read back.
TEST(ProjectFile, TwoFailedReadBacksInARowKeepTheLastGoodSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Twice.ruvo"));
    const QString backupPath = path + ".bak";
    // Each call builds the project anew, and versions differ only in the first object's name, so
    // the bytes of a version can be computed again at any time.
    auto version = [](const char* name) {
        ProjectData p = sampleProject();
        p.objects[0].name = QString::fromUtf8(name);
        return p;
    };
    auto holdsLastGood = [&](const QByteArray& good) {
        return readFile(path) == good || readFile(backupPath) == good;
    };
    // Cuts the file in half once it is in place, so the save has replaced the old file before it
    // fails.
    const ProjectFileSeam truncate{{}, [](const QString& p) { QFile::resize(p, QFileInfo(p).size() / 2); }};

    // Trace of the backup: First has none to make, Second backs up First and is cut, Third finds
    // the cut Second and leaves First as backup, Fourth does the same for the cut Third, and Fifth
    // backs up Fourth.
    saveProjectFile(path, version("First"), true);
    const QByteArray first = writeProjectJson(version("First"));
    for (const char* name : {"Second", "Third"}) {
        // Ends with each round, so the saves after the loop run without the truncation.
        SeamGuard guard(truncate);
        const std::string error = errorOf([&] { saveProjectFile(path, version(name), true); });
        EXPECT_EQ(error.rfind(fileError("Saved project readback failed", path), 0), 0u) << name << ": " << error;
        EXPECT_TRUE(readFile(backupPath) == first) << name;
        EXPECT_TRUE(holdsLastGood(first)) << name;
    }
    EXPECT_NO_THROW(loadProjectFile(backupPath));

    // A good save again: the damaged file is replaced, the backup kept; the
    // save after it backs up the good file.
    saveProjectFile(path, version("Fourth"), true);
    const QByteArray fourth = writeProjectJson(version("Fourth"));
    EXPECT_TRUE(readFile(path) == fourth);
    EXPECT_TRUE(readFile(backupPath) == first);
    saveProjectFile(path, version("Fifth"), true);
    EXPECT_TRUE(readFile(backupPath) == fourth);
}

// A save replaces whatever file is at its path, so that file is backed up
// first, byte for byte: one that is no project, or not one this version
// reads, is still work the user may want back.
TEST(ProjectFile, AnyFileASaveReplacesIsBackedUpByteForByte)
{
    QTemporaryDir dir;
    ProjectData small;
    small.objects.push_back(Entity(EntityKind::Rectangle));
    const QByteArray project = writeProjectJson(small);
    QJsonObject later = QJsonDocument::fromJson(project).object();
    later["version"] = 8;
    // The binary case passes its length of 7 because it contains zero bytes; without it the array
    // would end at the first zero, after 4 bytes. Half a project looks like the remains of a
    // failed save, but no save left it here, so it has to be backed up like the rest.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"plain text", "kitchen measurements\n"},
        {"a project of a later version", QJsonDocument(later).toJson()},
        {"half a project", project.left(project.size() / 2)},
        {"binary", QByteArray("PK\x03\x04\x00\xff\x00", 7)},
        {"empty", QByteArray()},
        {"a project", project},
    };
    const QString path = dir.filePath(QStringLiteral("Replaced.ruvo"));
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        // An older backup is there each time, so a save that skipped the backup would leave these
        // words and fail the comparison, also for the empty file.
        writeFile(path + ".bak", "older backup");
        saveProjectFile(path, sampleProject(), true);
        EXPECT_TRUE(readFile(path + ".bak") == c.bytes) << c.what;
        EXPECT_TRUE(readFile(path) == writeProjectJson(sampleProject())) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.what;
    }
}

// What a failed read-back left is kept out of the backup only while it is
// that very file: once anything else has been written there, the next save
// backs that up.
TEST(ProjectFile, AFileWrittenOverAFailedSaveIsBackedUpAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Written.ruvo"));
    saveProjectFile(path, sampleProject(), false);
    const QByteArray first = readFile(path);
    {
        // The block limits the truncation to this one save. It fails after backing up the first
        // file, and leaves a file at the path that the next save would not back up.
        SeamGuard guard({{}, [](const QString& p) { QFile::resize(p, QFileInfo(p).size() / 2); }});
        ProjectData next = sampleProject();
        next.objects[0].name = QStringLiteral("Next");
        EXPECT_FALSE(errorOf([&] { saveProjectFile(path, next, true); }).empty());
    }
    EXPECT_TRUE(readFile(path + ".bak") == first);
    writeFile(path, "notes written in the damaged file's place");
    // The backup now holds the notes and no longer the good project: the exemption belongs to the
    // damaged file, not to the path.
    saveProjectFile(path, sampleProject(), true);
    EXPECT_EQ(readFile(path + ".bak"), "notes written in the damaged file's place");
}

TEST(ProjectFile, UnwritablePlaceAndInvalidProjectTouchNothing)
{
    QTemporaryDir dir;
    // A regular file where a folder should be: refused for root as well.
    writeFile(dir.filePath("plain"), "x");
    const QString beneath = dir.filePath("plain/Project.ruvo");
    const std::string error = errorOf([&] { saveProjectFile(beneath, sampleProject(), true); });
    EXPECT_EQ(error.rfind(fileError("Cannot save project", beneath), 0), 0u) << error;

    const QString path = dir.filePath("Valid.ruvo");
    saveProjectFile(path, sampleProject(), true);
    // Saved twice so that a backup exists when the invalid project is tried.
    saveProjectFile(path, sampleProject(), true);
    const QByteArray file = readFile(path);
    const QByteArray backup = readFile(path + ".bak");
    // Nothing is wrong with the place here, only with the data, so the whole message is compared:
    // it carries no path and no system reason.
    ProjectData invalid = sampleProject();
    invalid.projectId.clear();
    EXPECT_EQ(errorOf([&] { saveProjectFile(path, invalid, true); }), "Invalid project ID");
    EXPECT_EQ(readFile(path), file);
    EXPECT_EQ(readFile(path + ".bak"), backup);
}

TEST(ProjectFile, OpeningDamagedFilesGivesTheMessage)
{
    QTemporaryDir dir;
    const QByteArray good = writeProjectJson(sampleProject());
    const QJsonObject root = QJsonDocument::fromJson(good).object();
    // Starts from a fresh copy of the valid root for each case, so a file has one fault and the
    // message can be traced to it.
    auto edited = [&](std::function<void(QJsonObject&)> edit) {
        QJsonObject o = root;
        edit(o);
        return QJsonDocument(o).toJson();
    };
    // Wraps an edit of an array's first element as an edit of the whole root. The array must have
    // an element, so the sample project needs at least one object, saved view, light, underlay,
    // drawing, definition and dimension.
    auto inArray = [](const char* key, std::function<void(QJsonObject&)> edit) {
        // Captures the key and the edit by value, because this function is called after inArray
        // has returned.
        return [=](QJsonObject& o) {
            // Qt's JSON getters return copies, so the changed element goes back into the array and
            // the array back into the root; leave out either step and the file stays valid.
            QJsonArray a = o[key].toArray();
            QJsonObject first = a[0].toObject();
            edit(first);
            a[0] = first;
            o[key] = a;
        };
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        // The exact text expected, or empty where any error will do, as for the entity whose
        // position is out of range.
        std::string message;
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() / 2), "Invalid project JSON"},
        {"empty", QByteArray(), "Invalid project JSON"},
        {"not JSON", "PK\x03\x04 zipped", "Invalid project JSON"},
        {"wrong format", edited([](QJsonObject& o) { o["format"] = "Other"; }), "Unsupported project format/version"},
        {"future version", edited([](QJsonObject& o) { o["version"] = 8; }), "Unsupported project version/schema"},
        {"entity out of range", edited(inArray("objects", [](QJsonObject& e) { e["position"] = QJsonArray{1e9, 0, 0}; })), ""},
        {"saved view pitch", edited(inArray("savedViews", [](QJsonObject& v) { v["pitch"] = 95; })), "Invalid saved camera projection"},
        {"light strength", edited(inArray("renderLights", [](QJsonObject& l) { l["strength"] = 1000; })), "Invalid render light parameters"},
        {"material roughness",
            edited([](QJsonObject& o) {
                // Same rule one level deeper: the material goes back into the map and the map into
                // the root. The sample project must keep a material with the ID "mat-oak".
                QJsonObject m = o["renderMaterials"].toObject();
                QJsonObject oak = m["mat-oak"].toObject();
                oak["roughness"] = 5;
                m["mat-oak"] = oak;
                o["renderMaterials"] = m;
            }),
            "Invalid surface parameters"},
        {"texture bytes",
            edited([](QJsonObject& o) {
                // The entry keeps its key and gets other bytes in valid base64, so decoding works
                // and the checksum is what fails. It needs at least one texture in the sample
                // project.
                QJsonObject t = o["renderTextures"].toObject();
                t[t.keys().first()] = QString::fromLatin1(QByteArray("other").toBase64());
                o["renderTextures"] = t;
            }),
            "Texture checksum mismatch"},
        {"render exposure",
            edited([](QJsonObject& o) {
                QJsonObject c = o["renderConfiguration"].toObject();
                c["exposure"] = 100;
                o["renderConfiguration"] = c;
            }),
            "Render configuration is outside supported ranges"},
        {"hdr", edited([](QJsonObject& o) { o["hdrImage"] = QString::fromLatin1(QByteArray("#?RGBE\n").toBase64()); }),
            "Invalid or unsupported Radiance RGBE panorama"},
        {"origin", edited([](QJsonObject& o) { o["cadReferenceOrigin"] = QJsonArray{0, 0, 1e13}; }), "Invalid CAD reference origin"},
        {"underlay opacity", edited(inArray("underlays", [](QJsonObject& u) { u["opacity"] = 2; })), "Invalid PDF dimensions/plane"},
        {"visibility", edited([](QJsonObject& o) {
             QJsonObject v = o["visibility"].toObject();
             v["layers"] = QJsonObject{{"", true}};
             o["visibility"] = v;
         }),
            "Invalid visibility layer"},
        {"drawing scale", edited(inArray("drawings", [](QJsonObject& d) { d["scale"] = 0; })), "Invalid drawing scale"},
        {"definition id", edited(inArray("definitions", [](QJsonObject& d) { d["id"] = ""; })), "Invalid component definition ID"},
        {"dimension text height", edited(inArray("dimensions", [](QJsonObject& d) { d["textHeight"] = 1000; })), "Invalid model dimension"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("damaged.ruvo"));
        writeFile(path, c.bytes);
        const std::string error = errorOf([&] { loadProjectFile(path); });
        if (c.message.empty())
            EXPECT_FALSE(error.empty()) << c.what;
        else
            EXPECT_EQ(error, c.message) << c.what;
    }
}

TEST(ProjectFile, OpenReportsMissingAndIncompleteFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.ruvo");
    const std::string error = errorOf([&] { loadProjectFile(missing); });
    EXPECT_EQ(error.rfind(fileError("Cannot open project", missing), 0), 0u) << error;
    EXPECT_GT(error.size(), fileError("Cannot open project", missing).size());

    // A file whose reported size is not what a read delivers.
    const QString proc = QStringLiteral("/proc/self/status");
    // Linux reports a size of 0 for this file although reading it gives text, so size and content
    // disagree without a second process changing a file. The bytes are read directly, as no JSON
    // is involved.
    const std::string incomplete = errorOf([&] { readProjectFileBytes(proc); });
    EXPECT_EQ(incomplete.rfind(fileError("Cannot read complete project", proc), 0), 0u) << incomplete;
}

TEST(ProjectFile, RunningOutOfMemoryWhileSavingKeepsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Memory.ruvo"));
    saveProjectFile(path, sampleProject(), false);
    const QByteArray earlier = readFile(path);
    ProjectData next = sampleProject();
    next.objects[0].name = QStringLiteral("Next");
    for (bool backup : {false, true}) {
        // Throws while the staged file waits for its rename. With backup false the backup has
        // already been made and the project is interrupted; with true the save stops at the
        // backup. In both rounds the file at the path must stay as it was.
        SeamGuard guard({[backup](const QString& staged) {
                             if (isBackup(staged) == backup)
                                 throw std::bad_alloc();
                         },
            {}});
        // The bare allocation failure has to arrive as this advice to the user, with no path or
        // system reason, whichever of the two files was being staged.
        EXPECT_EQ(errorOf([&] { saveProjectFile(path, next, true); }),
            "Insufficient memory to save project; keep the open project and retry after freeing memory")
            << "backup " << backup;
        EXPECT_EQ(readFile(path), earlier);
    }
}
