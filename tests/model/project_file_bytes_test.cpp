#include "project_support.h"

#include "model/document/project_document.h"
#include "model/document/project_file.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// The backup copies the file as it is at the save, not as it was opened:
// bytes changed in place since, even to no project at all, are what it keeps.
TEST(ProjectFileBytes, BackupReadsAFileThatChangedSinceItWasOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Changed.ruvo"));
    const QByteArray good = readFile(fixturePath);
    project_test::writeFile(path, good);
    const ProjectData opened = loadProjectFile(path);

    // Damaged in place, same size.
    QByteArray damaged = good;
    damaged[damaged.size() / 2] = '\x01';
    project_test::writeFile(path, damaged);
    saveProjectFile(path, opened, true);
    EXPECT_TRUE(readFile(path + QStringLiteral(".bak")) == damaged);
    EXPECT_EQ(readFile(path), good);

    // The good bytes again: backed up as before.
    saveProjectFile(path, opened, true);
    EXPECT_EQ(readFile(path + QStringLiteral(".bak")), good);
}

// Render lights of each kind go through save and open unchanged; the file
// holds one object per light in project order, a strip's length only for a
// strip, and saving what was opened gives the same bytes.
TEST(ProjectFileBytes, RenderLightsRoundTripThroughSaveAndOpen)
{
    ProjectData project;
    RenderLight point;
    point.id = QStringLiteral("p");
    point.name = QStringLiteral("吊燈 Pendant");
    point.position = {1.0 / 3.0, -2500.25, 2400};
    point.enabled = false;
    RenderLight spot = point;
    spot.id = QStringLiteral("s");
    spot.enabled = true;
    spot.spot = true;
    spot.azimuth = -179.9;
    spot.elevation = -37.5;
    spot.innerAngle = 59.9;
    spot.outerAngle = 60;
    spot.strength = 15.502;
    RenderLight strip = point;
    strip.id = QStringLiteral("l");
    strip.linearLength = 1200;
    strip.sourceRadius = 80;
    strip.temperature = 3700;
    strip.range = 100000;
    project.renderLights = {point, spot, strip};

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lights.ruvo"));
    saveProjectFile(path, project, false);
    const QByteArray saved = readFile(path);
    const ProjectData opened = loadProjectFile(path);
    EXPECT_EQ(opened.renderLights, project.renderLights);
    saveProjectFile(path, opened, false);
    EXPECT_EQ(readFile(path), saved);

    const QJsonArray lights = QJsonDocument::fromJson(saved).object().value(QStringLiteral("renderLights")).toArray();
    ASSERT_EQ(lights.size(), 3);
    QStringList ids;
    for (const QJsonValue& each : lights)
        ids << each.toObject().value(QStringLiteral("id")).toString();
    EXPECT_EQ(ids, (QStringList{"p", "s", "l"}));
    EXPECT_FALSE(lights[0].toObject().contains(QStringLiteral("linearLength")));
    EXPECT_EQ(lights[2].toObject().value(QStringLiteral("linearLength")).toDouble(), 1200);
    EXPECT_EQ(lights[1].toObject().value(QStringLiteral("position")).toArray().at(0).toDouble(), 1.0 / 3.0);
    EXPECT_EQ(lights[1].toObject().value(QStringLiteral("innerAngle")).toDouble(), 59.9);
}
