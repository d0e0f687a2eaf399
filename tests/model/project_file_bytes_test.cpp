#include "project_support.h"

#include "model/document/project_document.h"
#include "model/document/project_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace ruvo;
using project_test::readFile;

namespace {

const QString fixturePath = QStringLiteral(VARNO_TEST_DATA_DIR "/fixture_project.ruvo");

} // namespace

// The fixture was written by an earlier build: opening and saving it must give
// its bytes back exactly, whatever is done to make saving or opening faster.
TEST(ProjectFileBytes, FixtureSavesToTheSameBytes)
{
    const QByteArray expected = readFile(fixturePath);
    ASSERT_FALSE(expected.isEmpty());
    const ProjectData opened = loadProjectFile(fixturePath);
    EXPECT_EQ(writeProjectJson(opened), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fixture.ruvo"));
    saveProjectFile(path, opened, true);
    EXPECT_EQ(readFile(path), expected);
    ProjectData edited = opened;
    edited.objects.back().name = QStringLiteral("Edited");
    saveProjectFile(path, edited, true);
    EXPECT_EQ(readFile(path + QStringLiteral(".bak")), expected);
    EXPECT_TRUE(loadProjectFile(path) == edited);
}

// Bytes once read as a project are not read again when the file to back up
// still holds them; any other content, even of the same size, is.
TEST(ProjectFileBytes, BackupReadsAFileThatChangedSinceItWasOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Changed.ruvo"));
    const QByteArray good = readFile(fixturePath);
    project_test::writeFile(path, good);
    const ProjectData opened = loadProjectFile(path);

    // Damaged in place, same size: no longer a project, so it is not backed up.
    QByteArray damaged = good;
    damaged[damaged.size() / 2] = '\x01';
    project_test::writeFile(path, damaged);
    saveProjectFile(path, opened, true);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
    EXPECT_EQ(readFile(path), good);

    // The good bytes again: backed up as before.
    saveProjectFile(path, opened, true);
    EXPECT_EQ(readFile(path + QStringLiteral(".bak")), good);
}
