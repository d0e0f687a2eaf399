// The renderer program run on session folders the test writes.
#include "unreal/VarnoUnreal/daylight_model.h"
#include "unreal/VarnoUnreal/glb_json_reader.h"

#include "glb_file.h"
#include "renderer_run.h"
#include "tests/support/disk_limits.h"
#include "tests/support/own_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A one-metre box on a floor seen by a camera, lit by a sun, as the desktop
// writes a scene; `tail` follows the box's corners in the binary chunk.
QByteArray boxScene(int update = 0, const std::function<void(QJsonObject&)>& edit = {}, const QByteArray& tail = {}) {
    std::vector<float> p;
    auto quad = [&](float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz, float dx, float dy, float dz) {
        p.insert(p.end(), {ax, ay, az, bx, by, bz, cx, cy, cz, ax, ay, az, cx, cy, cz, dx, dy, dz});
    };
    quad(-3, 0, -3, -3, 0, 3, 3, 0, 3, 3, 0, -3);  // floor, glTF Y up
    quad(-0.5f, 1, -0.5f, -0.5f, 1, 0.5f, 0.5f, 1, 0.5f, 0.5f, 1, -0.5f);
    quad(-0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 1, 0.5f, -0.5f, 1, 0.5f);
    QByteArray bin(reinterpret_cast<const char*>(p.data()), qsizetype(p.size() * 4));
    const int count = int(p.size() / 3);
    const qsizetype boxBytes = bin.size();
    bin += tail;
    QJsonObject json{
        {"asset", QJsonObject{{"version", "2.0"}}},
        {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
        {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteLength", boxBytes}}}},
        {"accessors", QJsonArray{QJsonObject{{"bufferView", 0}, {"componentType", 5126}, {"count", count}, {"type", "VEC3"},
                                             {"min", QJsonArray{-3, 0, -3}}, {"max", QJsonArray{3, 1, 3}}}}},
        {"materials", QJsonArray{QJsonObject{{"name", "VarnoMaterial_0 Oak"},
                                             {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{0.7, 0.5, 0.3, 1}},
                                                                                  {"metallicFactor", 0}, {"roughnessFactor", 0.6}}}}}},
        {"meshes", QJsonArray{QJsonObject{{"name", "Box"}, {"primitives", QJsonArray{QJsonObject{
                                                               {"attributes", QJsonObject{{"POSITION", 0}}}, {"material", 0}}}}}}},
    };
    QJsonObject extras{{"source", "varno"}, {"sourceUnits", "mm"}, {"renderConfiguration", QJsonObject{{"sunElevation", 40}}}};
    if (update) {
        extras["varnoUpdate"] = update;
        extras["geometry"] = true;
        extras["environment"] = false;
        json["nodes"] = QJsonArray{QJsonObject{{"name", "Box"}, {"mesh", 0}}};
    } else {
        json["cameras"] = QJsonArray{QJsonObject{{"name", "Varno Active View"}, {"type", "perspective"},
                                                 {"perspective", QJsonObject{{"yfov", 1.0}, {"aspectRatio", 1.7777777777777777}, {"znear", 0.01}}}}};
        json["extensions"] = QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", QJsonArray{QJsonObject{
                                             {"name", "Varno Sun"}, {"type", "directional"}, {"intensity", 45000},
                                             {"extras", QJsonObject{{"angularRadius", 0.27}}}}}}}}};
        // Camera 4 m back and 1.6 m up looking at the box; sun from above.
        json["nodes"] = QJsonArray{
            QJsonObject{{"name", "Box"}, {"mesh", 0}},
            QJsonObject{{"name", "Varno Active View"}, {"camera", 0}, {"translation", QJsonArray{0, 1.6, 4}}},
            QJsonObject{{"name", "Varno Sun"}, {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", 0}}}}},
                        {"rotation", QJsonArray{-0.5, 0.2, 0.1, 0.83}}},
        };
    }
    json["extras"] = extras;
    if (edit) edit(json);
    return glbFile(json, bin);
}

struct RendererRun {
    int exitCode = -1;
    QJsonObject status;
    QString log;  // the standard error
};

// A still, when one renders, is traced at one sample a pixel.
RendererRun runRenderer(const QDir& session, QStringList extra) {
    // The engine reads one list of console variables, the first given.
    const auto given = std::find_if(extra.begin(), extra.end(), [](const QString& a) { return a.startsWith("-dpcvars="); });
    if (given != extra.end()) *given += ",MoviePipeline.SpatialSampleLimit=1";
    else extra.prepend("-dpcvars=MoviePipeline.SpatialSampleLimit=1");
    QProcess p;
    p.start(kRenderer, QStringList{"-VarnoSession=" + session.path()} + extra);
    EXPECT_TRUE(p.waitForFinished(kRendererWaitMs));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, status(session), QString::fromUtf8(p.readAllStandardError())};
}

TEST(RendererSession, PathTracedStillIsOne4kPngAndExitsZero) {
    QTemporaryDir dir;
    const QDir session(dir.path());
    write(session.filePath("scene.glb"), boxScene());
    const RendererRun run = runRenderer(session, {"-VarnoStill", "-VarnoPathTraced"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.status["status"].toString(), "done");
    EXPECT_EQ(run.status["protocol"].toInt(), 1);
    EXPECT_EQ(run.status["materialSlots"].toInt(), 1);
    EXPECT_EQ(run.status["materialSlotsRebound"].toInt(), 1);
    EXPECT_GT(run.status["sunIlluminanceLux"].toDouble(), 10000.0);
    // Tabs and CR LF, keys in their order, single-precision values in full.
    QFile raw(session.filePath("status.json"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_TRUE(text.startsWith("{\r\n\t\"protocol\": 1,\r\n\t\"status\": \"done\",\r\n"));
    EXPECT_TRUE(text.contains("\t\"exposureMinEV100\": 9.") && text.contains("\t\"liveLighting\": 1,\r\n"));
    EXPECT_FALSE(text.contains("\"hwnd\"") || text.contains("\"message\"") || text.contains("cameraMovementVerified"));
    EXPECT_FALSE(QFile::exists(session.filePath("status.pending")));
    QImageReader reader(session.filePath("still.png"));
    EXPECT_EQ(reader.size(), QSize(3840, 2160));
    EXPECT_TRUE(QFile::exists(session.filePath("frames/Varno.0000.png")));
}

const QString kNothingImported = "Unreal did not import both visible scene geometry and the active Varno camera.";

QByteArray everyNodeAt(double metres) {
    return boxScene(0, [metres](QJsonObject& json) {
        QJsonArray nodes = json["nodes"].toArray();
        for (auto n : nodes) {
            QJsonObject node = n.toObject();
            node["translation"] = QJsonArray{metres, metres, metres};
            n = node;
        }
        json["nodes"] = nodes;
    });
}
// The box's node with more members.
QByteArray withBoxNode(const QJsonObject& members) {
    return boxScene(0, [members](QJsonObject& json) {
        QJsonArray nodes = json["nodes"].toArray();
        QJsonObject box = nodes[0].toObject();
        for (auto it = members.begin(); it != members.end(); ++it) box[it.key()] = it.value();
        nodes[0] = box;
        json["nodes"] = nodes;
    });
}
// The floor's first corner not a number, in the binary chunk.
QByteArray withCornerNotANumber() {
    QByteArray glb = boxScene();
    const quint32 jsonLength = qFromLittleEndian<quint32>(glb.constData() + 12);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(glb.data() + 28 + jsonLength, &nan, sizeof nan);
    return glb;
}
QByteArray withCamera(const QJsonObject& camera) {
    return boxScene(0, [camera](QJsonObject& json) { json["cameras"] = QJsonArray{camera}; });
}
QByteArray withSunIntensity(double intensity) {
    return boxScene(0, [intensity](QJsonObject& json) {
        QJsonObject extensions = json["extensions"].toObject(), punctual = extensions["KHR_lights_punctual"].toObject();
        QJsonArray lights = punctual["lights"].toArray();
        QJsonObject sun = lights[0].toObject();
        sun["intensity"] = intensity;
        lights[0] = sun;
        punctual["lights"] = lights;
        extensions["KHR_lights_punctual"] = punctual;
        json["extensions"] = extensions;
    });
}
// The box scene with a lamp of `candela` over the box's corner.
QByteArray withLamp(double candela, const QJsonArray& colour = {}, const QString& type = "point") {
    return boxScene(0, [candela, colour, type](QJsonObject& json) {
        QJsonObject extensions = json["extensions"].toObject(), punctual = extensions["KHR_lights_punctual"].toObject();
        QJsonArray lights = punctual["lights"].toArray();
        QJsonObject lamp{{"name", "Lamp"}, {"type", type}, {"intensity", candela}};
        if (!colour.isEmpty()) lamp["color"] = colour;
        lights.append(lamp);
        punctual["lights"] = lights;
        extensions["KHR_lights_punctual"] = punctual;
        json["extensions"] = extensions;
        QJsonArray nodes = json["nodes"].toArray();
        nodes.append(QJsonObject{{"name", "Lamp"}, {"translation", QJsonArray{1.5, 2.0, 1.0}},
                                 {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", lights.size() - 1}}}}}});
        json["nodes"] = nodes;
    });
}

TEST(RendererSession, SessionFaultsEndWithStatusOne) {
    struct Case {
        const char* name;
        QByteArray scene;  // empty: no scene file
        QStringList extra;
        QString message;   // empty: no status file at all
    };
    QByteArray damaged = boxScene();
    damaged[8] = char(damaged[8] + 1);  // header length one byte off
    const Case cases[] = {
        {"no scene", {}, {"-VarnoStill"}, "Varno did not supply a scene.glb file."},
        {"damaged scene", damaged, {"-VarnoStill"}, "Unreal could not read the Varno scene metadata."},
        {"no ray tracing", boxScene(), {"-VarnoStill", "-VarnoPathTraced", "-dpcvars=r.Raytracing.Enable=0"},
         "The Unreal Path Tracer requires a compatible DXR graphics device."},
        {"hostile bytes", QByteArray("glTF\x02\0\0\0", 8) + QByteArray(64, '\xff'), {"-VarnoStill"},
         "Unreal could not read the Varno scene metadata."},
        {"earlier frame left", boxScene(), {"-VarnoStill", "-KeepFrame"}, "Unreal did not produce one complete 4K PNG."},
        // Placements, cameras and lights the engine cannot hold finite refuse the file.
        {"non-finite placements", everyNodeAt(1e308), {"-VarnoStill"}, kNothingImported},
        {"camera beyond single precision", withCamera(QJsonObject{{"type", "orthographic"},
                                                                  {"orthographic", QJsonObject{{"xmag", 1e37}, {"ymag", 1}}}}),
         {"-VarnoStill"}, kNothingImported},
        {"light beyond single precision", withSunIntensity(1e39), {"-VarnoStill"}, kNothingImported},
        // Lamps the tracer cannot light finite, though single precision holds their number.
        {"lamp of 1e30 cd", withLamp(1e30), {"-VarnoStill"}, kNothingImported},
        {"lamp of 1e36 cd", withLamp(1e36), {"-VarnoStill"}, kNothingImported},
        {"lamp of 3e38 cd", withLamp(3e38), {"-VarnoStill"}, kNothingImported},
        {"spot lamp of 1e36 cd", withLamp(1e36, {}, "spot"), {"-VarnoStill"}, kNothingImported},
        {"lamp of 1e14 cd in a colour of 1e30", withLamp(1e14, {1e30, 1e30, 1e30}), {"-VarnoStill"}, kNothingImported},
        // So do finite numbers that would throw the geometry past what the
        // tracer's single precision holds, and a corner that is not a number.
        {"box moved 1e39 m", withBoxNode({{"translation", QJsonArray{1e39, 0, 0}}}), {"-VarnoStill"}, kNothingImported},
        {"box scaled by 1e308", withBoxNode({{"scale", QJsonArray{1e308, 1e308, 1e308}}}), {"-VarnoStill"}, kNothingImported},
        {"box scaled by 1e37", withBoxNode({{"scale", QJsonArray{1e37, 1, 1}}}), {"-VarnoStill"}, kNothingImported},
        {"corner not a number", withCornerNotANumber(), {"-VarnoStill"}, kNothingImported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir session(dir.path());
        if (!c.scene.isEmpty()) write(session.filePath("scene.glb"), c.scene);
        QStringList extra = c.extra;
        if (extra.removeAll("-KeepFrame")) {
            ASSERT_TRUE(session.mkpath("frames"));
            write(session.filePath("frames/Varno.0001.png"), "earlier");
        }
        const RendererRun run = runRenderer(session, extra);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.status["status"].toString().toStdString(), "failed");
        EXPECT_EQ(run.status["message"].toString().toStdString(), c.message.toStdString());
        EXPECT_FALSE(run.status.contains("hwnd"));
    }
    EXPECT_EQ(runRenderer(QDir("/nonexistent/varno-session"), {"-VarnoStill"}).exitCode, 1);
}

double meanLuminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb p = image.pixel(x, y);
            sum += 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
        }
    return sum / ((image.height() / 4) * (image.width() / 4));
}

bool flat(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != first) return false;
    return true;
}

// Bright lamps well past the desktop's own still light the room as lamps do.
TEST(RendererSession, BrightLampsStillLightTheStill) {
    const std::vector<QImage> stills = renderStills({boxScene(), withLamp(6500), withLamp(1e6)},
                                                    {"-VarnoStill", "-dpcvars=MoviePipeline.SpatialSampleLimit=1"});
    ASSERT_EQ(stills.size(), 3u);
    for (const QImage& still : stills) EXPECT_FALSE(flat(still));
    EXPECT_GT(meanLuminance(stills[1]), meanLuminance(stills[0]) + 1);
    EXPECT_GT(meanLuminance(stills[2]), meanLuminance(stills[1]) + 1);
}

// The box scene with its render configuration's white balance.
QByteArray withWhiteBalance(const QJsonValue& automatic, double kelvin) {
    return boxScene(0, [automatic, kelvin](QJsonObject& json) {
        QJsonObject extras = json["extras"].toObject(), configuration = extras["renderConfiguration"].toObject();
        if (!automatic.isUndefined()) configuration["autoWhiteBalance"] = automatic;
        configuration["whiteBalance"] = kelvin;
        extras["renderConfiguration"] = configuration;
        json["extras"] = extras;
    });
}

double blueOverRed(const QImage& image) {
    double blue = 0, red = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            blue += qBlue(image.pixel(x, y));
            red += qRed(image.pixel(x, y));
        }
    return blue / std::max(red, 1.0);
}

// Automatic white balance, on unless the configuration says otherwise, holds
// 6500 K whatever balance the settings keep from when it was off.
TEST(RendererSession, StillsTakeTheAutomaticWhiteBalanceOverTheStoredOne) {
    const std::vector<QImage> stills =
        renderStills({withWhiteBalance(true, 6500), withWhiteBalance(true, 3000), withWhiteBalance({}, 3000),
                      withWhiteBalance(false, 3000)},
                     {"-VarnoStill", "-dpcvars=MoviePipeline.SpatialSampleLimit=1"});
    ASSERT_EQ(stills.size(), 4u);
    EXPECT_TRUE(stills[1] == stills[0]);
    EXPECT_TRUE(stills[2] == stills[0]);
    // Balanced for 3000 K light, the camera turns the same light bluer.
    EXPECT_GT(blueOverRed(stills[3]), blueOverRed(stills[0]) * 1.1);
}

// A status that cannot be written is lost and the session goes on: here
// "status.pending" is a folder the status cannot be saved over, so none of
// the session's statuses arrives, and the still is made all the same.
TEST(RendererSession, StatusThatCannotBeWrittenIsLost) {
    const struct {
        const char* name;
        QStringList extra;
        bool still;
    } cases[] = {{"still", {"-VarnoStill"}, true}, {"self-test", {"-VarnoSelfTest", "-NullRHI"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir session(dir.path());
        write(session.filePath("scene.glb"), boxScene());
        ASSERT_TRUE(session.mkpath("status.pending/held"));
        const RendererRun run = runRenderer(session, c.extra);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_FALSE(QFile::exists(session.filePath("status.json")));
        EXPECT_TRUE(QFile::exists(session.filePath("status.pending/held")));
        EXPECT_EQ(QImageReader(session.filePath("still.png")).size(), c.still ? QSize(3840, 2160) : QSize());
    }
}

TEST(RendererSession, SelfTestsVerifyCameraMirrorDaylightAndLiveLighting) {
    const QByteArray lighting = R"({"revision": 1, "protocol": 1, "profile": {},
        "sunRay": [0.5, 0.5, -0.7071067811865476], "sunTint": [1, 1, 1], "emitters": [
        {"cm": [0, 0, 250], "axis": [0, 0, -1], "rgb": [1, 1, 1], "spot": false, "cd": 195},
        {"cm": [50, 0, 250], "axis": [0, 0, -1], "rgb": [1, 1, 1], "spot": true}]})";
    const struct {
        const char* name;
        QStringList extra;
        QByteArray lighting;  // empty: no lighting file
        int exitCode;
        QString status;
        QString message;
    } cases[] = {
        {"plain", {}, {}, 0, "verified", {}},
        {"live lighting", {"-VarnoLiveTest"}, lighting, 0, "verified", {}},
        {"live lighting without a file", {"-VarnoLiveTest"}, {}, 1, "failed",
         "Lighting update did not preserve the camera or change the lights."},
        {"scene test without an update", {"-VarnoSceneTest"}, {}, 1, "failed", "No scene update supplied."},
        // The stair test's heights hold only on a scene built for them.
        {"stair test off a stair scene", {"-VarnoStairTest"}, {}, 1, "failed", "Stair, wall or model camera test failed"},
        {"self-test switch without the null renderer", {"-VarnoStill", "-NoNullRHI"}, {}, 0, "done", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir session(dir.path());
        write(session.filePath("scene.glb"), boxScene());
        if (!c.lighting.isEmpty()) write(session.filePath("lighting.json"), c.lighting);
        QStringList extra = c.extra;
        if (!extra.contains("-NoNullRHI")) extra << "-NullRHI";
        extra.removeAll("-NoNullRHI");
        const RendererRun run = runRenderer(session, QStringList{"-VarnoSelfTest"} + extra);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.status["status"].toString(), c.status);
        EXPECT_EQ(run.status["message"].toString(), c.message);
        // The self-test keys appear only in self-test mode, failures included.
        EXPECT_EQ(run.status.contains("visualProfileVerified"), c.status != "done");
        if (c.status != "done") {
            EXPECT_TRUE(run.status["visualProfileVerified"].toBool());
            EXPECT_TRUE(run.status["planarProjectionVerified"].toBool());
            EXPECT_TRUE(run.status["mirrorLightingConfigurationVerified"].toBool());
            EXPECT_TRUE(run.status["cameraMovementVerified"].toBool());
        }
    }
}

// Waits on the renderer process itself until the status satisfies `done`
// or the process ends; false when neither happened within the bound.
template <class Done>
bool waitForStatus(QProcess& p, const QDir& session, Done done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kRendererWaitMs) {
        if (done(status(session))) return true;
        if (p.state() == QProcess::NotRunning || p.waitForFinished(10)) return done(status(session));
    }
    return false;
}

// A walkthrough of `session` in a window of its own display, ended when it goes.
struct Walkthrough {
    varno_test::OwnDisplay display;
    QProcess process;
    explicit Walkthrough(const QDir& session) {
        process.setProcessEnvironment(display.environment());
        process.start(kRenderer, {"-VarnoSession=" + session.path(), "-VarnoWalk", "-ResX=320", "-ResY=180"});
    }
    ~Walkthrough() {
        process.kill();
        process.waitForFinished(kRendererWaitMs);
    }
    // What the window shows now.
    QImage picture(const QString& hwnd) const {
        QProcess grab;
        grab.setProcessEnvironment(display.environment());
        grab.start("import", {"-window", hwnd, "png:-"});
        if (!grab.waitForFinished(kRendererWaitMs) || grab.exitCode() != 0) return {};
        return QImage::fromData(grab.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    }
};

// The live lighting's white balance follows the automatic balance as the
// still's does. The scene has no sun, so the first picture with the box lit
// is one drawn after the document, which brings the sun.
TEST(RendererSession, WalkthroughTakesTheAutomaticWhiteBalanceOfItsLighting) {
    const QByteArray sunless = boxScene(0, [](QJsonObject& json) {
        json.remove("extensions");
        QJsonArray nodes = json["nodes"].toArray();
        nodes.removeLast();
        json["nodes"] = nodes;
    });
    const struct {
        const char* name;
        const char* balance;
    } cases[] = {
        {"automatic over 3000 K", R"("autoWhiteBalance": true, "whiteBalance": 3000)"},
        {"automatic by default over 3000 K", R"("whiteBalance": 3000)"},
        {"6500 K", R"("autoWhiteBalance": false, "whiteBalance": 6500)"},
        {"3000 K", R"("autoWhiteBalance": false, "whiteBalance": 3000)"},
    };
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    std::vector<std::unique_ptr<Walkthrough>> walks;
    for (const auto& c : cases) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        write(QDir(dirs.back()->path()).filePath("scene.glb"), sunless);
        walks.push_back(std::make_unique<Walkthrough>(QDir(dirs.back()->path())));
    }
    std::vector<QImage> pictures;
    for (std::size_t i = 0; i < walks.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QDir session(dirs[i]->path());
        QProcess& p = walks[i]->process;
        ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["status"] == "ready"; }));
        const QString hwnd = status(session)["hwnd"].toString();
        write(session.filePath("lighting.json"), QByteArray(R"({"revision": 1, "protocol": 1, "profile": {"cloudCover": 0, )") +
                                                     cases[i].balance + R"(}, "sunRay": [0.5, 0.5, -0.7071067811865476],
            "sunTint": [1, 1, 1]})");
        ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["lightingRevision"].toInt() == 1; }));
        // The box and the floor before it, dark until the sun comes.
        auto lit = [](const QImage& picture) {
            const QRect box(picture.width() * 3 / 8, picture.height() * 3 / 4, picture.width() / 4, picture.height() / 5);
            double sum = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) sum += qGray(picture.pixel(x, y));
            return sum / (box.width() * box.height()) > 60;
        };
        QImage shown;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kRendererWaitMs && p.state() == QProcess::Running)
            if (!(shown = walks[i]->picture(hwnd)).isNull() && lit(shown)) break;
        ASSERT_FALSE(shown.isNull());
        ASSERT_TRUE(lit(shown));
        pictures.push_back(shown);
    }
    EXPECT_TRUE(pictures[0] == pictures[2]);
    EXPECT_TRUE(pictures[1] == pictures[2]);
    EXPECT_GT(blueOverRed(pictures[3]), blueOverRed(pictures[2]) * 1.1);
}

// One status the renderer cannot write, for a full disk or a folder in the
// way, is lost: the walkthrough goes on and its next status arrives once the
// fault is gone.
TEST(RendererSession, WalkthroughOutlivesAStatusItCannotWrite) {
    const QByteArray lighting = R"({"revision": %1, "protocol": 1, "profile": {}, "sunRay": [0, 0, -1], "sunTint": [1, 1, 1]})";
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "folder in the way");
        std::optional<varno_test::TinyDisk> disk;
        if (fullDisk && !disk.emplace(QStringLiteral("1m")).mounted()) GTEST_SKIP() << "the system refuses a tmpfs mount here";
        QTemporaryDir dir;
        const QDir session(fullDisk ? disk->path() : dir.path());
        write(session.filePath("scene.glb"), boxScene());
        Walkthrough walk(session);
        QProcess& p = walk.process;
        ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["status"] == "ready"; }));
        // Room for the lighting file's one block and nothing more.
        if (fullDisk) ASSERT_TRUE(disk->fillUpTo(4096));
        else ASSERT_TRUE(session.mkpath("status.pending/held"));
        write(session.filePath("lighting.json"), QString::fromLatin1(lighting).arg(1).toLatin1());
        ASSERT_TRUE(waitForStatus(p, session, [&](const QJsonObject&) { return !QFile::exists(session.filePath("lighting.json")); }));
        EXPECT_EQ(status(session)["status"].toString(), "ready");
        EXPECT_EQ(status(session)["lightingRevision"].toInt(), 0) << "the earlier status stays whole";
        if (fullDisk) ASSERT_TRUE(QFile::remove(disk->filePath("filler")));
        else ASSERT_TRUE(QDir(session.filePath("status.pending")).removeRecursively());
        write(session.filePath("lighting.json"), QString::fromLatin1(lighting).arg(2).toLatin1());
        EXPECT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["lightingRevision"].toInt() == 2; }));
        EXPECT_EQ(p.state(), QProcess::Running);
    }
}

void writeText(const QDir& session, const QString& name, const QByteArray& text) { write(session.filePath(name), text); }

// The box scene with a red wall of small panels behind the box, each a node
// of its own showing 4,000 triangles that all read one list of corners, the
// last panel cut short, so that the scene has `triangles` in all; `flat` adds
// one more of no area. The corners are written once, so the file stays
// small. The scene's panels share two meshes; an update, which brings a mesh
// for each node, gives each panel its own.
QByteArray denseScene(std::size_t triangles, int update = 0, bool flat = false) {
    constexpr int columns = 50, rows = 40, panelTriangles = 2 * columns * rows;  // cells of 2 mm
    std::vector<float> corners;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float x0 = 0.002f * float(c), x1 = x0 + 0.002f, y0 = 0.002f * float(r), y1 = y0 + 0.002f;
            corners.insert(corners.end(), {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0});
        }
    corners.insert(corners.end(), 9, 0.5f);  // the flat one, all three corners at one point
    const QByteArray tail(reinterpret_cast<const char*>(corners.data()), qsizetype(corners.size() * 4));
    const std::size_t panelled = triangles - 6;  // the box scene's own six
    const int full = int(panelled / panelTriangles), rest = int(panelled % panelTriangles);
    return boxScene(update, [&](QJsonObject& json) {
        QJsonArray views = json["bufferViews"].toArray(), accessors = json["accessors"].toArray();
        const int boxBytes = views[0].toObject()["byteLength"].toInt();
        // Views of a whole panel, of the cut one (the first corners of the
        // same list) and of the flat triangle after them.
        for (const int count : {3 * panelTriangles, 3 * rest, 3}) {
            const int offset = boxBytes + (count == 3 ? 36 * panelTriangles : 0);
            views.append(QJsonObject{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", 12 * count}});
            accessors.append(QJsonObject{{"bufferView", views.size() - 1}, {"componentType", 5126}, {"count", count}, {"type", "VEC3"}});
        }
        QJsonArray materials = json["materials"].toArray(), meshes = json["meshes"].toArray(), nodes = json["nodes"].toArray();
        materials.append(QJsonObject{{"name", "VarnoMaterial_1 Red"},
                                     {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{0.8, 0.05, 0.05, 1}},
                                                                          {"metallicFactor", 0}, {"roughnessFactor", 0.8}}}});
        const qsizetype shared = meshes.size();
        for (int i = 0; i < full + (rest > 0 ? 1 : 0); ++i) {
            const QString name = QString("Panel %1").arg(i);
            const QJsonObject panel{{"name", name}, {"primitives", QJsonArray{QJsonObject{
                                                       {"attributes", QJsonObject{{"POSITION", i < full ? 1 : 2}}}, {"material", 1}}}}};
            if (update || i == 0 || i == full) meshes.append(panel);
            // 40 panels of 100 x 80 mm a row, 1.5 m behind the box.
            nodes.append(QJsonObject{{"name", name}, {"mesh", update ? meshes.size() - 1 : shared + (i < full ? 0 : 1)},
                                     {"translation", QJsonArray{-2.0 + 0.1 * (i % 40), 0.08 * (i / 40), -1.5}}});
        }
        if (flat) {
            meshes.append(QJsonObject{{"name", "Flat"}, {"primitives", QJsonArray{QJsonObject{
                                                            {"attributes", QJsonObject{{"POSITION", 3}}}, {"material", 1}}}}});
            nodes.append(QJsonObject{{"name", "Flat"}, {"mesh", meshes.size() - 1}});
        }
        json["bufferViews"] = views;
        json["accessors"] = accessors;
        json["materials"] = materials;
        json["meshes"] = meshes;
        json["nodes"] = nodes;
    }, tail);
}

// The box scene as a file of `size` bytes: its binary chunk runs on into a
// hole, which takes no room on the disk and reads as zeros.
void writeSparseScene(const QString& path, qint64 size, int update = 0) {
    QByteArray glb = boxScene(update);
    const quint32 jsonLength = qFromLittleEndian<quint32>(glb.constData() + 12);
    qToLittleEndian<quint32>(quint32(size), glb.data() + 8);
    qToLittleEndian<quint32>(quint32(size - 28 - jsonLength), glb.data() + 20 + jsonLength);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(glb), glb.size());
    ASSERT_TRUE(f.resize(size));
}

// The middle of the picture, where the wall stands over the box, shows red.
bool showsRedWall(const QImage& picture) {
    const QRect middle(picture.width() * 9 / 20, picture.height() * 9 / 20, picture.width() / 10, picture.height() / 10);
    double red = 0, green = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            red += qRed(picture.pixel(x, y));
            green += qGreen(picture.pixel(x, y));
        }
    return red > 2 * green + 20 * middle.width() * middle.height();
}

const QString kOverBudget = "The scene has 4,000,001 triangles; the renderer draws at most 4,000,000.";
const QString kOverCap = "The scene file has 536,870,916 bytes; the importer reads at most 536,870,912 (512 MiB).";

// A scene the tracer cannot take ends the session as failed with the reason,
// in the status and in the log; one at the budget or at the importer's cap is
// drawn.
TEST(RendererSession, SceneOverTheTriangleBudgetOrTheFileCapFailsWithTheReason) {
    const struct {
        const char* name;
        std::size_t triangles;  // 0: the box scene as a file of `bytes`
        qint64 bytes;
        bool still;
        QString status;
        QString message;
        QString reason;  // in the log
    } cases[] = {
        {"walkthrough at the budget", 4'000'000, 0, false, "ready", {}, {}},
        {"walkthrough one over the budget", 4'000'001, 0, false, "failed", kOverBudget, kOverBudget},
        {"still at the budget", 4'000'000, 0, true, "done", {}, {}},
        {"still one over the budget", 4'000'001, 0, true, "failed", "Unreal did not produce one complete 4K PNG.\n" + kOverBudget,
         kOverBudget},
        {"file at the cap", 0, 536'870'912, false, "ready", {}, {}},
        {"file over the cap", 0, 536'870'916, false, "failed", kNothingImported + "\n" + kOverCap, kOverCap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir session(dir.path());
        if (c.triangles) write(session.filePath("scene.glb"), denseScene(c.triangles));
        else writeSparseScene(session.filePath("scene.glb"), c.bytes);
        QString log;
        if (c.still) {
            const RendererRun run = runRenderer(session, {"-VarnoStill"});
            EXPECT_EQ(run.exitCode, c.status == "done" ? 0 : 1);
            EXPECT_EQ(run.status["status"].toString().toStdString(), c.status.toStdString());
            EXPECT_EQ(run.status["message"].toString().toStdString(), c.message.toStdString());
            if (c.status == "done") {
                const QImage still(session.filePath("still.png"));
                EXPECT_EQ(still.size(), QSize(3840, 2160));
                EXPECT_TRUE(showsRedWall(still));
            }
            log = run.log;
        } else {
            Walkthrough walk(session);
            QProcess& p = walk.process;
            ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["status"] == "ready" || s["status"] == "failed"; }));
            const QJsonObject s = status(session);
            EXPECT_EQ(s["status"].toString().toStdString(), c.status.toStdString());
            EXPECT_EQ(s["message"].toString().toStdString(), c.message.toStdString());
            if (c.status == "ready" && s["status"] == "ready" && c.triangles) {
                // Drawn: the window comes to show the wall.
                QImage shown;
                QElapsedTimer clock;
                clock.start();
                while (clock.elapsed() < kRendererWaitMs && p.state() == QProcess::Running)
                    if (!(shown = walk.picture(s["hwnd"].toString())).isNull() && showsRedWall(shown)) break;
                EXPECT_TRUE(showsRedWall(shown));
            }
            if (s["status"] == "failed") {
                EXPECT_TRUE(p.waitForFinished(kRendererWaitMs));
                EXPECT_EQ(p.exitCode(), 1);
                log = QString::fromUtf8(p.readAllStandardError());
            }
        }
        if (!c.reason.isEmpty()) EXPECT_TRUE(log.contains(c.reason)) << log.toStdString();
    }
}

// A live update the tracer cannot take leaves the scene as it was and says
// why; one at the budget is taken.
TEST(RendererSession, LiveUpdateOverTheTriangleBudgetKeepsTheScene) {
    QTemporaryDir dir;
    const QDir session(dir.path());
    write(session.filePath("scene.glb"), boxScene());
    Walkthrough walk(session);
    QProcess& p = walk.process;
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["status"] == "ready"; }));
    // The scene the update replaces is not counted with it, nor is a triangle
    // that has no area, which the tracer leaves out.
    const struct {
        const char* name;
        std::size_t triangles;  // 0: the box scene as an update file of `bytes`
        qint64 bytes;
        bool flat;
        int sceneRevision;
        QString message;
        int meshes;
    } cases[] = {
        {"one over the budget", 4'000'001, 0, false, 0, kOverBudget, 1},
        {"a file over the importer's cap", 0, 536'870'916, false, 0, "Incomplete mesh import\n" + kOverCap, 1},
        {"at the budget and one of no area", 4'000'000, 0, true, 3, {}, 1002},
    };
    int revision = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++revision;
        const QString update = session.filePath(QString("update-%1.glb").arg(revision));
        if (c.triangles) write(update, denseScene(c.triangles, revision, c.flat));
        else writeSparseScene(update, c.bytes, revision);
        writeText(session, "scene-update.json", QString(R"({"revision": %1})").arg(revision).toUtf8());
        ASSERT_TRUE(waitForStatus(p, session, [&](const QJsonObject& s) { return s["sceneAttempt"].toInt() == revision; }));
        const QJsonObject s = status(session);
        EXPECT_EQ(s["status"].toString().toStdString(), "ready");
        EXPECT_EQ(s["sceneRevision"].toInt(), c.sceneRevision);
        EXPECT_EQ(s["message"].toString().toStdString(), c.message.toStdString());
        EXPECT_EQ(s["sceneError"].toString().toStdString(), c.message.toStdString());
        EXPECT_EQ(s["sceneMeshCount"].toInt(), c.meshes);
    }
    p.kill();
    p.waitForFinished(kRendererWaitMs);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(log.contains(kOverBudget)) << log.toStdString();
    EXPECT_TRUE(log.contains(kOverCap)) << log.toStdString();
}


TEST(RendererSession, WalkthroughFollowsNavigationLightingAndSceneUpdates) {
    QTemporaryDir dir;
    const QDir session(dir.path());
    write(session.filePath("scene.glb"), boxScene());
    // Present before the import finishes: the first "ready" already carries it.
    writeText(session, "navigation.json", R"({"revision": 2, "mode": "Model", "x": 1000, "y": 2000, "z": 0,
        "distance": 9000, "yaw": 0, "pitch": 0, "perspective": false})");
    // A display of the walkthrough's own: keyboard focus and key state are
    // the display's, and other tests may use the shared one at the same time.
    Walkthrough walk(session);
    QProcess& p = walk.process;
    const QProcessEnvironment env = walk.display.environment();
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["status"] == "ready"; }));
    QJsonObject s = status(session);
    const QString hwnd = s["hwnd"].toString();
    ASSERT_FALSE(hwnd.isEmpty());
    EXPECT_EQ(s["navigationRevision"].toInt(), 2);
    EXPECT_EQ(s["navigationMode"].toString(), "model");
    EXPECT_TRUE(s["orthographic"].toBool());
    // Target (1000, 2000, 0) mm, yaw 0: the eye stands 9000 mm further along desktop -Y.
    EXPECT_NEAR(s["eyeXmm"].toDouble(), 1000, 1e-6);
    EXPECT_NEAR(s["eyeYmm"].toDouble(), 2000 - 9000, 1e-6);
    EXPECT_FALSE(QFile::exists(session.filePath("navigation.json")));
    // The reported window is a real window of this display.
    QProcess info;
    info.setProcessEnvironment(env);
    info.start("xwininfo", {"-id", hwnd});
    ASSERT_TRUE(info.waitForFinished(10000));
    EXPECT_EQ(info.exitCode(), 0);
    // The window names its process and machine, as a window manager reads them.
    QProcess props;
    props.setProcessEnvironment(env);
    props.start("xprop", {"-id", hwnd, "_NET_WM_PID", "WM_CLIENT_MACHINE"});
    ASSERT_TRUE(props.waitForFinished(10000));
    const QString properties = QString::fromUtf8(props.readAllStandardOutput());
    EXPECT_TRUE(properties.contains(QString("_NET_WM_PID(CARDINAL) = %1\n").arg(p.processId()))) << properties.toStdString();
    EXPECT_TRUE(properties.contains(QString("WM_CLIENT_MACHINE(STRING) = \"%1\"").arg(QSysInfo::machineHostName())))
        << properties.toStdString();

    // An old revision is ignored and stays.
    writeText(session, "navigation.json", R"({"revision": 2, "mode": "flight"})");
    writeText(session, "lighting.json", R"({"revision": 1, "protocol": 2, "profile": {}, "sunRay": [0, 0, -1], "sunTint": [1, 1, 1]})");
    // The status is written before the handled file is deleted.
    const QString lightingFile = session.filePath("lighting.json");
    ASSERT_TRUE(waitForStatus(p, session, [&](const QJsonObject& s) {
        return s["message"] == "Lighting update rejected" && !QFile::exists(lightingFile);
    }));
    EXPECT_EQ(status(session)["lightingRevision"].toInt(), 0);
    EXPECT_FALSE(QFile::exists(session.filePath("lighting.json")));
    EXPECT_TRUE(QFile::exists(session.filePath("navigation.json")));
    EXPECT_EQ(status(session)["navigationMode"].toString(), "model");

    writeText(session, "lighting.json", R"({"revision": 1, "protocol": 1, "profile": {"sunlight": 2, "cloudCover": 0},
        "sunRay": [0.5, 0.5, -0.7071067811865476], "sunTint": [1, 0.9, 0.8],
        "emitters": [{"cm": [0, 0, 250], "axis": [0, 0, -1], "rgb": [1, 1, 1], "spot": true, "cd": 195}]})");
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["lightingRevision"].toInt() == 1; }));
    s = status(session);
    EXPECT_FALSE(s.contains("message"));
    EXPECT_EQ(s["liveLocalCount"].toInt(), 1);
    EXPECT_EQ(s["matchedLightCount"].toInt(), 2);
    EXPECT_NEAR(s["sunIlluminanceLux"].toDouble(), 30000, 0.01);

    // Ground mode stands the walker on the floor, eye 1200 mm above it.
    writeText(session, "navigation.json", R"({"revision": 3, "mode": "ground", "eye": 1200})");
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["navigationRevision"].toInt() == 3; }));
    s = status(session);
    EXPECT_EQ(s["navigationMode"].toString(), "ground");
    EXPECT_TRUE(s["groundPlaced"].toBool());
    EXPECT_NEAR(s["eyeZmm"].toDouble(), 1200, 1e-3);
    EXPECT_FALSE(s["orthographic"].toBool());

    write(session.filePath("update-1.glb"), boxScene(1));
    writeText(session, "scene-update.json", R"({"revision": 1})");
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["sceneAttempt"].toInt() == 1; }));
    s = status(session);
    EXPECT_EQ(s["sceneRevision"].toInt(), 1);
    EXPECT_EQ(s["sceneError"].toString(), "");
    EXPECT_EQ(s["sceneMeshCount"].toInt(), 1);
    EXPECT_EQ(s["materialSlotsRebound"].toInt(), 1);

    // An update whose marks disagree with its revision leaves the scene as it was.
    QByteArray stale = boxScene(1);
    write(session.filePath("update-2.glb"), stale);
    writeText(session, "scene-update.json", R"({"revision": 2})");
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["sceneAttempt"].toInt() == 2; }));
    s = status(session);
    EXPECT_EQ(s["sceneRevision"].toInt(), 1);
    EXPECT_EQ(s["message"].toString(), "Invalid scene update");
    EXPECT_EQ(s["sceneMeshCount"].toInt(), 1);

    // Bytes that are not UTF-8 are read as text all the same: the files are
    // handled and removed, so that the desktop can write its next ones.
    writeText(session, "navigation.json", "{\"revision\": 4, \"mode\": \"model\", \"distance\": 5000, \"label\": \"Caf\xE9\"}");
    ASSERT_TRUE(waitForStatus(p, session, [](const QJsonObject& s) { return s["navigationRevision"].toInt() == 4; }));
    EXPECT_EQ(status(session)["navigationMode"].toString(), "model");
    EXPECT_FALSE(QFile::exists(session.filePath("navigation.json")));
    writeText(session, "lighting.json", "{\"revision\": 2, \"protocol\": 1, \"profile\": {\"note\": \"\xFF\xFE\"}, "
                                        "\"sunRay\": [0, 0, -1], \"sunTint\": [1, 1, 1]}");
    // As the desktop does, the next file waits until the renderer took this one.
    ASSERT_TRUE(waitForStatus(p, session, [&](const QJsonObject& s) { return s["lightingRevision"].toInt() == 2 && !QFile::exists(lightingFile); }));
    EXPECT_FALSE(status(session).contains("message"));
    writeText(session, "lighting.json", "\xFF{\"revision\": 3, \"protocol\": 1, \"profile\": {}, \"sunRay\": [0, 0, -1], \"sunTint\": [1, 1, 1]}");
    ASSERT_TRUE(waitForStatus(p, session, [&](const QJsonObject& s) {
        return s["message"] == "Lighting update rejected" && !QFile::exists(lightingFile);
    }));
    EXPECT_EQ(status(session)["lightingRevision"].toInt(), 2);

    // Escape in the focused renderer window ends the walkthrough with 0.
    QProcess key;
    key.setProcessEnvironment(env);
    key.start("xdotool", {"windowfocus", "--sync", hwnd, "keydown", "Escape"});
    ASSERT_TRUE(key.waitForFinished(10000));
    EXPECT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    ASSERT_TRUE(p.waitForFinished(kRendererWaitMs));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(DaylightModel, HorizonSunFollowsTheFormula) {
    // Elevation 0: g = 0.5 / 4.5, v = (3 - 2g) g^2 = 0.0343, so 45000 lux gives about 1543 lux.
    const FDaylightTerms t = ComputeDaylightTerms(45000, 0.27, 0, 2.5, 0, 1.5);
    EXPECT_NEAR(t.SunIlluminanceLux, 1543.2, 0.1);
    EXPECT_DOUBLE_EQ(ComputeDaylightTerms(45000, 0.27, 0, 2.5, 4, 1.5).SunIlluminanceLux, 45000);
    EXPECT_DOUBLE_EQ(ComputeDaylightTerms(45000, 0.27, 0, 2.5, FoldSunElevation(176), 1.5).SunIlluminanceLux, 45000);
    EXPECT_DOUBLE_EQ(ComputeFixedExposure(false, 0, 1).EV100, 6.8);
    EXPECT_DOUBLE_EQ(ComputeFixedExposure(true, 0, 0).BiasEV, -2);
    // The soft-source term ignores the softness, so the self-test compares the source angles.
    EXPECT_EQ(ComputeDaylightTerms(52500, 0.44, 0.29, 3.5, 24, 3).SunSoftSourceAngle,
              ComputeDaylightTerms(52500, 0.44, 0.29, 3.5, 24, 1.5).SunSoftSourceAngle);
}

TEST(GlbJsonReader, HeaderChecks) {
    QTemporaryDir dir;
    const QByteArray good = glbFile(QJsonObject{{"asset", QJsonObject{{"version", "2.0"}}}}, {});
    auto variant = [&](int at, char value) {
        QByteArray b = good;
        b[at] = value;
        return b;
    };
    QByteArray array = glbFile(QJsonObject{}, {});
    array.replace(20, 2, "[]");
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"good", good, true},
        {"length one off", variant(8, char(good[8] + 1)), false},
        {"version 1", variant(4, 1), false},
        {"BIN first", variant(16, 'B'), false},
        {"short", good.left(19), false},
        {"array root", array, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir.path()).filePath("t.glb");
        write(path, c.bytes);
        EXPECT_EQ(bool(ReadGlbJson(path)), c.ok);
    }
}

}  // namespace
