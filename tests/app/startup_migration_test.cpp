/*
 * Runs the takeover of an earlier product's files and settings between folders and INI files
 * inside one temporary root. Files go from legacy to data and values from legacySettings to
 * settings, and what the target already has is kept. A successful run sets
 * migration/varnoIdentity, after which further runs return true without copying, so each test
 * prepares both sides before the call.
 */
#include "app/shell/legacy_migration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        legacy = root.filePath("legacy");
        data = root.filePath("data");
        QDir().mkpath(legacy);
        QDir().mkpath(data);
    }

    // Makes missing parent folders, so nested paths can be given directly. A failed ASSERT_TRUE
    // leaves only this helper, and the calling test goes on.
    void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // The marker keeps an absent file apart from an empty one, which matters for the empty
        // recovery.ruvo.bak below.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Has to stay above the two QSettings members: members are built in this order, and their
    // initializers take paths from root. Destruction runs in reverse, so both write their pending
    // values before the folder is removed.
    QTemporaryDir root;
    QString legacy;
    QString data;
    QSettings legacySettings{root.filePath("legacy.ini"), QSettings::IniFormat};
    QSettings settings{root.filePath("varno.ini"), QSettings::IniFormat};
};

TEST_F(MigrationTest, CopiesRecoveryAndMaterialsWithoutReplacingTheProgramsOwnData)
{
    write(legacy + "/recovery.ruvo", "old recovery");
    write(legacy + "/recovery.ruvo.bak", "");
    write(legacy + "/Materials/oak.varmat", "oak");
    write(legacy + "/Materials/woods/deep/walnut.varmat", "walnut");
    write(legacy + "/Materials/.hidden", "secret");
    write(legacy + "/other.txt", "not taken");
    // The link points to a file that does exist, so its absence afterwards is not caused by a
    // broken target.
    ASSERT_TRUE(QFile::link(legacy + "/Materials/oak.varmat", legacy + "/Materials/link.varmat"));
    write(data + "/recovery.ruvo", "new recovery");

    ASSERT_TRUE(ruvo::migrateLegacyData(legacySettings, settings, legacy, data));
    EXPECT_EQ(read(data + "/recovery.ruvo"), "new recovery");
    // The backup is taken over although recovery.ruvo was kept, so each file is judged on its own.
    EXPECT_EQ(read(data + "/recovery.ruvo.bak"), "");
    EXPECT_EQ(read(data + "/Materials/oak.varmat"), "oak");
    EXPECT_EQ(read(data + "/Materials/woods/deep/walnut.varmat"), "walnut");
    EXPECT_FALSE(QFileInfo::exists(data + "/Materials/.hidden"));
    EXPECT_FALSE(QFileInfo::exists(data + "/Materials/link.varmat"));
    EXPECT_FALSE(QFileInfo::exists(data + "/other.txt"));
    EXPECT_TRUE(settings.value("migration/varnoIdentity").toBool());
}

TEST_F(MigrationTest, TakesOverOnlyMissingSettingsAndRunsOnce)
{
    legacySettings.setValue("autosave/seconds", 120);
    legacySettings.setValue("english", true);
    legacySettings.setValue("camera/walkFieldOfView", 70);
    // Both sides hold this key with opposite values, so an overwrite would show as true.
    settings.setValue("english", false);

    ASSERT_TRUE(ruvo::migrateLegacyData(legacySettings, settings, legacy, data));
    EXPECT_EQ(settings.value("autosave/seconds").toInt(), 120);
    EXPECT_EQ(settings.value("camera/walkFieldOfView").toInt(), 70);
    EXPECT_FALSE(settings.value("english").toBool());

    // With the flag set, new data of the earlier product is never looked at.
    legacySettings.setValue("dark", false);
    write(legacy + "/recovery.ruvo", "later");
    ASSERT_TRUE(ruvo::migrateLegacyData(legacySettings, settings, legacy, data));
    EXPECT_FALSE(settings.contains("dark"));
    EXPECT_FALSE(QFileInfo::exists(data + "/recovery.ruvo"));
}

TEST_F(MigrationTest, WithoutAnEarlierFolderSettingsAreStillTakenOver)
{
    legacySettings.setValue("dark", false);
    for (const QString& folder : {QString(), root.filePath("nowhere")}) {
        // Also drops the flag set in the first round; with it the second round would copy nothing.
        settings.clear();
        ASSERT_TRUE(ruvo::migrateLegacyData(legacySettings, settings, folder, data));
        // The fallback is true, so false can only come from the value taken over.
        EXPECT_FALSE(settings.value("dark", true).toBool());
        EXPECT_TRUE(settings.value("migration/varnoIdentity").toBool());
    }
    // The INI files lie in root, outside data, so data must still be completely empty, without
    // even a Materials folder.
    EXPECT_EQ(QDir(data).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST_F(MigrationTest, AFailedCopyKeepsEarlierCopiesAndTriesAgainNextTime)
{
    write(legacy + "/recovery.ruvo", "recovery");
    write(legacy + "/Materials/a/one.varmat", "one");
    // The target's parent folder cannot be made beneath a regular file (holds for root too).
    write(data + "/Materials", "a file where a folder should be");

    EXPECT_FALSE(ruvo::migrateLegacyData(legacySettings, settings, legacy, data));
    EXPECT_EQ(read(data + "/recovery.ruvo"), "recovery");
    // The flag stays unset after a partial run, and this is what lets the next call try again.
    EXPECT_FALSE(settings.value("migration/varnoIdentity").toBool());

    // With the blocking file gone the retry can make the folder. The recovery file copied by the
    // first run is already in place and does no harm.
    QFile::remove(data + "/Materials");
    ASSERT_TRUE(ruvo::migrateLegacyData(legacySettings, settings, legacy, data));
    EXPECT_EQ(read(data + "/Materials/a/one.varmat"), "one");
}

TEST(LegacyDataLocation, LooksUpTheEarlierNamesAndRestoresOurs)
{
    // Qt builds this location from the organization and application names, which belong to the
    // whole process. The checks after the call make sure that later lookups still lead to the
    // program's own folder. They rely on the test program having set both names beforehand.
    const QString location = ruvo::legacyDataLocation();
    EXPECT_TRUE(location.endsWith("/Solvane/Solvane Works")) << location.toStdString();
    EXPECT_EQ(QCoreApplication::organizationName(), "varno");
    EXPECT_EQ(QCoreApplication::applicationName(), "varno");
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).endsWith("/varno/varno"));
}

} // namespace
