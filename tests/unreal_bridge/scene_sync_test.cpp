// The live scene sync against a status file the test writes: an edit is sent
// as a numbered update scene, a refused update keeps the previous scene, an
// edit during the export drops that update, and a change the renderer cannot
// see sends nothing.
#include "tests/support/wait_until.h"

#include "model/records/render_settings.h"
#include "unreal_bridge/dialog/scene_sync.h"
#include "unreal_bridge/dialog/session_timings.h"
#include "unreal_bridge/session/renderer_launch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using varno_test::waitUntil;

// Drives the scene sync by hand: a test changes the open project, polls, waits for the background
// export and then plays the renderer by writing its status file. The sync compares the open
// project with the one it last knows the renderer to hold, and that copy moves on only when an
// update is accepted. The fixture starts with both equal, so the first poll has nothing to send.
// Timings are shared by the process, so they are saved before each test and restored after it.
struct SyncFixture : ::testing::Test {
    ruvo::UnrealSessionTimings saved = ruvo::unrealSessionTimings();
    QTemporaryDir dir;
    QLabel label;
    QPushButton retry;
    ruvo::UnrealSceneSync sync;
    ruvo::UnrealLightingPublisher publisher;
    ruvo::ProjectData open;
    std::uint64_t revision = 1;
    // Hands out the open project and, through the reference, its revision. A test can replace it
    // to act as if another project were open.
    ruvo::UnrealCurrentProject current = [this](std::uint64_t& r) -> const ruvo::ProjectData* {
        r = revision;
        return &open;
    };

    void SetUp() override
    {
        // With no settling time an edit is exported by the very next poll, so the tests need not
        // wait for it.
        ruvo::unrealSessionTimings().sceneSettle = 0;
        open.renderConfiguration = ruvo::renderSettingsToJson(publisher.lastSettings, false);
        ruvo::Entity floor(ruvo::EntityKind::Rectangle);
        floor.id = "floor";
        floor.height = 20;
        open.objects.push_back(floor);
        // The renderer holds the project as opened.
        ruvo::copySceneContent(sync.sentProject, open);
        // The settings are copied on their own so that both sides start with the same
        // configuration as well as the same objects.
        sync.sentProject.renderConfiguration = open.renderConfiguration;
        sync.liveScene = true;
        // Starting hidden means that a visible button later can only be the sync's doing.
        retry.hide();
    }
    void TearDown() override { ruvo::unrealSessionTimings() = saved; }

    void poll() { sync.poll(current, publisher, dir.path(), nullptr, &label, &retry, true); }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Writes what the renderer would report: the last update it tried, the scene it now shows and
    // the reason for a refusal. A refused update is thus a new attempt with an old revision.
    void answer(int attempt, int applied, const char* error = "")
    {
        ASSERT_TRUE(ruvo::writeSessionJson(file("status.json"), QJsonObject{{"protocol", 1},
                                                                            {"sceneAttempt", attempt},
                                                                            {"sceneRevision", applied},
                                                                            {"sceneError", error}}));
    }
    // Changes the content and the revision together, as an edit in the program would.
    void edit()
    {
        open.objects.front().width += 100;
        ++revision;
    }
};

TEST_F(SyncFixture, AnEditIsSentAndARefusalKeepsThePreviousScene)
{
    poll();
    EXPECT_FALSE(sync.exporting); // nothing differs yet
    EXPECT_FALSE(QFile::exists(file("scene-update.json")));

    edit();
    poll();
    ASSERT_TRUE(sync.exporting);
    EXPECT_EQ(label.text(), "Updating the scene…");
    ASSERT_TRUE(waitUntil([&] { return !sync.exporting; }));
    // The number in the file counts updates, not project revisions: the edit has already raised
    // the project's revision to 2.
    EXPECT_EQ(QJsonDocument::fromJson([&] {
                  QFile f(file("scene-update.json"));
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }())["revision"].toInt(),
              1);
    EXPECT_TRUE(QFile::exists(file("update-1.glb")));

    // The answer has not come yet, so this is still the scene before the edit, the one a refusal
    // must keep.
    const ruvo::ProjectData before = sync.sentProject;
    answer(1, 0, "bad scene");
    poll();
    EXPECT_EQ(label.text(), "Previous scene retained. bad scene");
    EXPECT_FALSE(retry.isHidden());
    EXPECT_FALSE(QFile::exists(file("update-1.glb")));
    EXPECT_EQ(sync.sentProject.objects, before.objects);
    EXPECT_EQ(sync.pendingProject, nullptr);

    // Retry: the same edit goes out again as update 2 and is taken.
    sync.resync = true;
    poll();
    ASSERT_TRUE(waitUntil([&] { return !sync.exporting; }));
    ASSERT_TRUE(QFile::exists(file("update-2.glb")));
    // The second update was tried and is now shown, with no error; only this lets the sent project
    // catch up with the open one.
    answer(2, 2);
    poll();
    EXPECT_EQ(sync.sentProject.objects, open.objects);
    EXPECT_TRUE(label.text().isEmpty());
}

TEST_F(SyncFixture, AnEditDuringTheExportDropsThatUpdate)
{
    edit();
    poll();
    ASSERT_TRUE(sync.exporting);
    edit(); // before the export's end reaches the GUI thread
    ASSERT_TRUE(waitUntil([&] { return !sync.exporting; }));
    EXPECT_FALSE(QFile::exists(file("update-1.glb")));
    EXPECT_FALSE(QFile::exists(file("scene-update.json")));
    // The dropped edit is not lost: the flag asks the next poll to export the project as it then
    // stands.
    EXPECT_TRUE(sync.resync);
    // The next one gets the next number.
    poll();
    ASSERT_TRUE(waitUntil([&] { return !sync.exporting; }));
    // Number 1 was used up by the dropped export and is not given out again.
    EXPECT_TRUE(QFile::exists(file("update-2.glb")));
}

TEST_F(SyncFixture, WhatTheRendererCannotSeeSendsNothing)
{
    // The rotation differs from what was sent, but without an environment it changes nothing on
    // screen.
    publisher.lastSettings.hdrRotation = 90.0f; // no environment chosen
    poll();
    EXPECT_FALSE(sync.exporting);
    publisher.lastSettings.hdrEnvironment = 1; // now the rotation shows
    ++revision;
    poll();
    EXPECT_TRUE(sync.exporting);
    ASSERT_TRUE(waitUntil([&] { return !sync.exporting; }));
    EXPECT_TRUE(QFile::exists(file("update-1.glb")));
    // Only the lighting settings changed, so the update is not marked as carrying new geometry.
    EXPECT_FALSE(sync.pendingGeometry);
}

TEST_F(SyncFixture, AnotherOpenProjectPausesTheSync)
{
    // A null project means that the one being synced is not open, so even a real edit must wait.
    current = [](std::uint64_t&) -> const ruvo::ProjectData* { return nullptr; };
    edit();
    poll();
    EXPECT_FALSE(sync.exporting);
    EXPECT_EQ(label.text(), "Scene sync paused for another project.");
    EXPECT_TRUE(retry.isHidden());
}

} // namespace
