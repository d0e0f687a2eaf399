// The session folder's files as the desktop writes and reads them: the
// renderer's command line, its status file, the still it leaves and the
// lighting file, each at its limits.
#include "tests/support/disk_limits.h"

#include "unreal_bridge/session/lighting_publisher.h"
#include "unreal_bridge/session/renderer_launch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The folder must exist, and earlier contents are replaced. A failed ASSERT leaves this helper but
// not the calling test, which then goes on with the file as it is.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty file; where the difference
// matters, the tests ask for existence separately.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window keeps a 16:9 shape: 1792 by 1008 is 112 times 16 by 9, and the small screen gets 16
// by 9 itself. A large screen is capped at 1920 by 1080, which is also used when the screen size
// is zero or negative. Stills ask for 1280 by 720 whatever the screen.
TEST(UnrealSessionFiles, LaunchArgumentsFollowTheScreen)
{
    struct Case {
        bool still, cinematic;
        QSize screen;
        QString resX, resY;
        int count;
        QString last;
    } cases[] = {
        {false, false, {1920, 1080}, "-ResX=1792", "-ResY=1008", 8, "-SystemSettings=VarnoWalk"},
        {false, false, {3840, 2160}, "-ResX=1920", "-ResY=1080", 8, "-SystemSettings=VarnoWalk"},
        {false, false, {40, 70}, "-ResX=16", "-ResY=9", 8, "-SystemSettings=VarnoWalk"},
        {false, false, {-1, -1}, "-ResX=1920", "-ResY=1080", 8, "-SystemSettings=VarnoWalk"},
        {false, false, {0, 0}, "-ResX=1920", "-ResY=1080", 8, "-SystemSettings=VarnoWalk"},
        {true, true, {640, 480}, "-ResX=1280", "-ResY=720", 8, "-VarnoPathTraced"},
        {true, false, {3840, 2160}, "-ResX=1280", "-ResY=720", 7, "-dx12"},
    };
    for (const Case& c : cases) {
        const QStringList a = ruvo::unrealLaunchArguments("/tmp/session", c.still, c.cinematic, c.screen);
        // Stops the test on a wrong count, because the fixed indexes below would otherwise reach
        // past the end of the list.
        ASSERT_EQ(a.size(), c.count);
        EXPECT_EQ(a[0], "-VarnoSession=/tmp/session");
        EXPECT_EQ(a[1], c.still ? "-VarnoStill" : "-VarnoWalk");
        EXPECT_EQ(a[2], "-Windowed");
        EXPECT_EQ(a[3], c.resX);
        EXPECT_EQ(a[4], c.resY);
        EXPECT_EQ(a.last(), c.last);
    }
}

// The path is empty when there is no readable file at the fixed place below the application
// folder.
TEST(UnrealSessionFiles, RendererIsFoundOnlyWhenReadable)
{
    QTemporaryDir app;
    EXPECT_EQ(ruvo::unrealRendererPath(app.path()), QString());
    const QString folder = app.filePath("UnrealRenderer/VarnoUnreal/Binaries/Win64");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The file gets no execute permission and is not run here; being a readable file is enough to
    // be found.
    writeBytes(folder + "/VarnoUnreal-Win64-Shipping", "#!/bin/sh\n");
    EXPECT_EQ(ruvo::unrealRendererPath(app.path()), folder + "/VarnoUnreal-Win64-Shipping");
    // A folder of that name is no program.
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.filePath("UnrealRenderer/VarnoUnreal/Binaries/Win64/VarnoUnreal-Win64-Shipping")));
    EXPECT_EQ(ruvo::unrealRendererPath(other.path()), QString());
}

// A missing or oversized file gives an empty status, so the session goes on waiting. A file within
// the limit whose protocol is not the number 1 is a failure, and that includes an empty or
// half-written one.
TEST(UnrealSessionFiles, StatusFileAtItsLimits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("status.json");
    const QJsonObject mismatch{{"status", "failed"}, {"message", "varno renderer protocol version mismatch."}};
    // Builds a valid status of exactly the given size. The text around the filler takes 38 + 2
    // bytes, so 65536 needs 65496 letters.
    const auto padded = [](qsizetype size) {
        QByteArray bytes = R"({"protocol":1,"status":"ready","pad":")";
        const QByteArray end = "\"}";
        bytes += QByteArray(size - bytes.size() - end.size(), 'x') + end;
        return bytes;
    };
    EXPECT_TRUE(ruvo::readRenderStatus(dir.path()).isEmpty());
    struct Case {
        const char* what;
        QByteArray bytes;
        QJsonObject expected;
    } cases[] = {
        {"exactly 64 KiB", padded(65536), {}},
        {"one byte more", padded(65537), {}},
        {"protocol 2", R"({"protocol":2,"status":"ready"})", mismatch},
        {"no protocol", R"({"status":"done"})", mismatch},
        {"protocol as text", R"({"protocol":"1","status":"done"})", mismatch},
        {"empty", "", mismatch},
        {"half written", R"({"protocol":1,"stat)", mismatch},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        const QJsonObject status = ruvo::readRenderStatus(dir.path());
        // The largest accepted file also carries its filler, so its status alone is compared and
        // the expected object of that case is not used.
        if (c.bytes.size() == 65536)
            EXPECT_EQ(status["status"].toString(), "ready") << c.what;
        else
            EXPECT_EQ(status, c.expected) << c.what;
    }

    const QJsonObject values = QJsonDocument::fromJson(
        R"({"a":3,"b":3.5,"c":"4","d":true,"hwnd":"12345","n":1e12})").object();
    // A whole number within the range of int is returned; everything else gives 0, so a caller
    // cannot tell a missing value from a zero.
    EXPECT_EQ(ruvo::renderStatusInteger(values, "a"), 3);
    EXPECT_EQ(ruvo::renderStatusInteger(values, "b"), 0);
    EXPECT_EQ(ruvo::renderStatusInteger(values, "c"), 0);
    EXPECT_EQ(ruvo::renderStatusInteger(values, "d"), 0);
    EXPECT_EQ(ruvo::renderStatusInteger(values, "missing"), 0);
    // 1e12 is whole but far above 2147483647, and it gives 0 instead of a cut-off number.
    EXPECT_EQ(ruvo::renderStatusInteger(values, "n"), 0);
    std::uint64_t window = 0;
    EXPECT_TRUE(ruvo::renderStatusWindow(values, window));
    EXPECT_EQ(window, 12345u);
    // The window handle is accepted as text; the same digits as a JSON number are refused.
    EXPECT_FALSE(ruvo::renderStatusWindow(QJsonDocument::fromJson(R"({"hwnd":12345})").object(), window));
}

// Tries one fault after another against the same target, which has to keep its earlier bytes
// through all of them, and ends with the copy that succeeds.
TEST(UnrealSessionFiles, StillIsCheckedThenCopiedWhole)
{
    QTemporaryDir dir;
    const QString still = dir.filePath("still.png");
    const QString target = dir.filePath("out/picture.png");
    QDir().mkpath(dir.filePath("out"));
    writeBytes(target, "earlier");

    // Missing, of the wrong size, not a PNG, or beyond 100 MiB: refused, target kept.
    EXPECT_FALSE(ruvo::takeRenderedStill(dir.path(), target));
    // One row too many: the size has to match exactly, not just reach 4K.
    QImage wrong(3840, 2161, QImage::Format_RGB888);
    wrong.fill(Qt::gray);
    ASSERT_TRUE(wrong.save(still, "PNG"));
    EXPECT_FALSE(ruvo::takeRenderedStill(dir.path(), target));
    QImage right(3840, 2160, QImage::Format_RGB888);
    right.fill(QColor(10, 20, 30));
    ASSERT_TRUE(right.save(dir.filePath("right.png"), "PNG"));
    // Right size and a .png name but JPEG data, so the contents decide and not the file name.
    ASSERT_TRUE(right.save(still, "JPEG"));
    EXPECT_FALSE(ruvo::takeRenderedStill(dir.path(), target));
    {
        // QFile::copy does not overwrite, so the previous still has to be removed first.
        QFile::remove(still);
        ASSERT_TRUE(QFile::copy(dir.filePath("right.png"), still));
        QFile grown(still);
        ASSERT_TRUE(grown.open(QIODevice::ReadWrite));
        // 100 × 1024 × 1024 + 1 bytes, one above the limit. The header still gives the right size,
        // so it is the length that must lead to the refusal.
        ASSERT_TRUE(grown.resize(104'857'601)); // sparse: a valid PNG header, then zeros
    }
    EXPECT_FALSE(ruvo::takeRenderedStill(dir.path(), target));
    EXPECT_EQ(readBytes(target), "earlier");

    QFile::remove(still);
    ASSERT_TRUE(QFile::copy(dir.filePath("right.png"), still));
    {
        // A copy that cannot be completed leaves the earlier file whole.
        varno_test::FileSizeLimit limit(4096);
        // The limit ends with this block, and the same still is accepted right after it. The PNG
        // has to be longer than 4096 bytes for the copy to fail here.
        EXPECT_FALSE(ruvo::takeRenderedStill(dir.path(), target));
    }
    EXPECT_EQ(readBytes(target), "earlier");
    EXPECT_TRUE(ruvo::takeRenderedStill(dir.path(), target));
    // The same bytes arrive, so the picture is copied and not encoded again.
    EXPECT_EQ(readBytes(target), readBytes(still));
    // Neither the refused attempts nor the broken copy may leave a partial file beside the
    // picture.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList{"picture.png"});
}

// Follows one publisher through its states. True means that nothing is left to send, with or
// without a new file; false means that the change is still pending and has to be offered again.
TEST(UnrealSessionFiles, LightingIsPublishedOncePerChangeAndTaken)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lighting.json");
    const auto read = [&] { return QJsonDocument::fromJson(readBytes(file)).object(); };
    ruvo::UnrealLightingPublisher publisher;
    ruvo::RenderLight light;
    light.id = "l";
    light.position = {1000, 2000, 300};
    light.strength = 10;
    light.innerAngle = 60;
    light.temperature = 6500;
    light.spot = true;
    light.azimuth = 90;
    light.elevation = 0;
    // Sets the state to compare with, as if this light had been sent already.
    publisher.lastEmitters = {light};
    varno::render::Settings settings;

    // Nothing changed: true, no file.
    EXPECT_TRUE(publisher.publish(dir.path(), settings, &publisher.lastEmitters));
    EXPECT_FALSE(QFile::exists(file));

    // One light's strength: every emitter goes out.
    std::vector<ruvo::RenderLight> brighter = publisher.lastEmitters;
    brighter[0].strength = 20;
    EXPECT_TRUE(publisher.publish(dir.path(), settings, &brighter));
    QJsonObject written = read();
    EXPECT_EQ(written["revision"].toInt(), 1);
    EXPECT_EQ(written["protocol"].toInt(), 1);
    const QJsonObject emitter = written["emitters"][0].toObject();
    // Lengths become centimetres and y changes its sign: (1000, 2000, 300) turns into (100, -200,
    // 30).
    EXPECT_EQ(emitter["cm"].toArray(), (QJsonArray{100.0, -200.0, 30.0}));
    // A strength of 20 gives 20 × 65 = 1300.
    EXPECT_DOUBLE_EQ(emitter["cd"].toDouble(), 1300.0);
    // The full angle of 60 is written as its half.
    EXPECT_DOUBLE_EQ(emitter["inner"].toDouble(), 30.0);
    // Azimuth 90 at elevation 0 points along y, and the change of sign makes it -1.
    EXPECT_NEAR(emitter["axis"][1].toDouble(), -1.0, 1e-9);
    EXPECT_NEAR(emitter["rgb"][2].toDouble(), 1.0, 1e-6);

    // Not yet taken: false and nothing stored; once taken, the next revision.
    varno::render::Settings overhead = settings;
    overhead.sunAzimuth = 0;
    overhead.sunElevation = 90;
    // The file with revision 1 is still there, so the new settings are neither written nor
    // remembered. That is why the same call succeeds after the removal.
    EXPECT_FALSE(publisher.publish(dir.path(), overhead, nullptr));
    EXPECT_EQ(publisher.lastRevision, 1);
    EXPECT_EQ(read()["revision"].toInt(), 1);
    // Removing the file plays the renderer that has taken it.
    QFile::remove(file);
    EXPECT_TRUE(publisher.publish(dir.path(), overhead, nullptr));
    written = read();
    EXPECT_EQ(written["revision"].toInt(), 2);
    EXPECT_FALSE(written.contains("emitters"));
    // With the sun at elevation 90 its ray points straight down.
    EXPECT_NEAR(written["sunRay"][2].toDouble(), -1.0, 1e-6);
    // The default of true makes a missing value fail as well: the file has to say false.
    EXPECT_FALSE(written.value("profile")["automatic"].toBool(true));

    // Forced with nothing changed: a file, and the flag cleared.
    QFile::remove(file);
    publisher.forceNext = true;
    EXPECT_TRUE(publisher.publish(dir.path(), overhead, nullptr));
    EXPECT_EQ(read()["revision"].toInt(), 3);
    EXPECT_FALSE(publisher.forceNext);

    // A write that fails stores nothing and leaves no file.
    QFile::remove(file);
    overhead.exposure = 2.0f;
    {
        varno_test::FileSizeLimit limit(16);
        // Sixteen bytes are too few for the JSON text, so the write breaks off.
        EXPECT_FALSE(publisher.publish(dir.path(), overhead, nullptr));
    }
    // The number was not used up by the failed write, so the next success would be revision 4.
    EXPECT_EQ(publisher.lastRevision, 3);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

} // namespace
