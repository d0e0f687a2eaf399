// The renderer's 4K still of a scene the desktop exports, held against the
// desktop's own processor path-traced image of the same camera: a known
// surface keeps its mean colour and its hue under the scene's sun, sky and
// lamps (both pictures through the still camera's bloom and local exposure),
// and a flat lit surface is no noisier than in the desktop's export.
#include "model/records/render_settings.h"
#include "render/path_tracer/path_driver.h"
#include "render/path_tracer/path_records.h"
#include "unreal/engine/film_response.h"
#include "tests/viewport/widget/widget_test_support.h"
#include "unreal_bridge/scene/render_scene_export.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

const QString kRenderer =
    QStringLiteral(VARNO_BINARY_DIR "/app/UnrealRenderer/VarnoUnreal/Binaries/Win64/VarnoUnreal-Win64-Shipping");

using ruvo::Vec3;

// A face of a box, as its centre and two half-edges in millimetres.
struct Face {
    QString name;
    Vec3 centre, halfU, halfV;
};

// The camera of a pose as the scene file and the desktop's path tracer take it.
struct Camera {
    Vec3 eye, forward, right, up;
    double tanHalf = 0.0;
};

Vec3 normalized(const Vec3& v)
{
    return v * (1.0 / length(v));
}

Camera cameraOf(const ruvo::CameraPose& pose)
{
    const double yaw = (pose.yaw - 90.0) * std::numbers::pi / 180.0, pitch = pose.pitch * std::numbers::pi / 180.0;
    Camera c;
    c.eye = pose.target
        + Vec3{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)} * pose.distance;
    c.forward = normalized(pose.target - c.eye);
    c.right = normalized(cross(c.forward, Vec3{0, 0, 1}));
    c.up = cross(c.right, c.forward);
    c.tanHalf = std::tan(pose.fieldOfView * std::numbers::pi / 360.0);
    return c;
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

// Where a point of the face at (s, t) of its half-edges shows in an image
// seen through the camera, in pixels (not clamped).
QPointF pixelOf(const QImage& image, const Camera& camera, const Face& face, double s, double t)
{
    const double aspect = double(image.width()) / image.height();
    const Vec3 d = face.centre + face.halfU * s + face.halfV * t - camera.eye;
    const double depth = dot(d, camera.forward);
    const double x = dot(d, camera.right) / (depth * camera.tanHalf * aspect);
    const double y = dot(d, camera.up) / (depth * camera.tanHalf);
    return {(x + 1.0) * 0.5 * image.width(), (1.0 - y) * 0.5 * image.height()};
}

QRgb pixelAt(const QImage& image, int x, int y)
{
    return image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
}

// Mean sRGB colour of a face seen through a camera: the face inset to its
// middle 70 %, sampled on a grid, each sample averaged over about as many
// pixels as one pixel of a 480-wide image covers.
Mean meanColour(const QImage& image, const Camera& camera, const Face& face)
{
    const int block = std::max(1, image.width() / 480);
    Mean sum;
    int count = 0;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const QPointF at = pixelOf(image, camera, face, -0.7 + 1.4 * (i + 0.5) / 10.0, -0.7 + 1.4 * (j + 0.5) / 10.0);
            const int px = int(at.x()) - block / 2, py = int(at.y()) - block / 2;
            for (int v = 0; v < block; ++v)
                for (int u = 0; u < block; ++u) {
                    const QRgb c = pixelAt(image, px + u, py + v);
                    sum.r += qRed(c), sum.g += qGreen(c), sum.b += qBlue(c);
                    ++count;
                }
        }
    }
    return {sum.r / count, sum.g / count, sum.b / count};
}

// The standard deviation of the luminance of the pixels of a face's middle
// 60 %: on a flat, evenly lit face it is the image's noise.
double noiseOf(const QImage& image, const Camera& camera, const Face& face)
{
    double sum = 0, squares = 0;
    int count = 0;
    for (int i = 0; i < 80; ++i)
        for (int j = 0; j < 80; ++j) {
            const QPointF at = pixelOf(image, camera, face, -0.6 + 1.2 * (i + 0.5) / 80.0, -0.6 + 1.2 * (j + 0.5) / 80.0);
            const QRgb p = pixelAt(image, int(at.x()), int(at.y()));
            const double l = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            sum += l;
            squares += l * l;
            ++count;
        }
    const double mean = sum / count;
    return std::sqrt(std::max(squares / count - mean * mean, 0.0));
}

double hueOf(const Mean& m)
{
    return QColor::fromRgbF(float(m.r / 255), float(m.g / 255), float(m.b / 255)).hsvHueF() * 360.0;
}

::testing::AssertionResult sameColour(const Mean& still, const Mean& desktop)
{
    const double a[3] = {still.r, still.g, still.b}, b[3] = {desktop.r, desktop.g, desktop.b};
    auto failure = [&] {
        return ::testing::AssertionFailure() << "still (" << still.r << ", " << still.g << ", " << still.b
                                             << ") against the desktop's (" << desktop.r << ", " << desktop.g << ", "
                                             << desktop.b << ")";
    };
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > 0.1 * b[k])
            return failure() << ": channel " << k << " differs by more than 10 %";
    double hue = std::abs(hueOf(still) - hueOf(desktop));
    hue = std::min(hue, 360.0 - hue);
    if (hue > 8.0)
        return failure() << ": hue differs by " << hue << " degrees";
    return ::testing::AssertionSuccess();
}

ruvo::Entity slab(const QString& id, Vec3 min, Vec3 size, QColor colour = QColor(196, 173, 139))
{
    return wt::box(id, min.x, min.y, min.z, size.x, size.y, size.z, colour);
}

// The top and the camera-facing side of a box entity.
Face top(const ruvo::Entity& e)
{
    const Vec3 c = e.position + Vec3{e.width / 2, e.depth / 2, e.height};
    return {e.id + " top", c, {e.width / 2, 0, 0}, {0, e.depth / 2, 0}};
}
Face front(const ruvo::Entity& e)
{
    const Vec3 c = e.position + Vec3{e.width / 2, 0, e.height / 2};
    return {e.id + " front", c, {e.width / 2, 0, 0}, {0, 0, e.height / 2}};
}


// A Radiance RGBE panorama of w x w/2 pixels, run-length rows: a blue zenith,
// a bright warm horizon, dark ground, and the half of the sky at negative x
// brighter than the other, so that a turned or mirrored panorama lights the
// scene differently.
QByteArray skyPanorama(int w)
{
    const int h = w / 2;
    QByteArray out = QStringLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %1 +X %2\n").arg(h).arg(w).toLatin1();
    for (int y = 0; y < h; ++y) {
        std::vector<unsigned char> planes(std::size_t(w) * 4);
        for (int x = 0; x < w; ++x) {
            const double elevation = 90.0 - (y + 0.5) * 180.0 / h;
            const double azimuth = ((x + 0.5) / w - 0.5) * 360.0;
            double c[3] = {0.22, 0.2, 0.18};
            if (elevation > 0) {
                const double t = std::min(elevation / 40.0, 1.0);
                c[0] = 1.7 - 1.3 * t, c[1] = 1.5 - 0.9 * t, c[2] = 1.2 - 0.1 * t;
            }
            if (std::abs(azimuth) > 90.0)
                for (double& v : c)
                    v *= 2.0;
            const double top = std::max({c[0], c[1], c[2]});
            int e = 0;
            const double m = std::frexp(top, &e) * 256.0 / top;
            for (int k = 0; k < 3; ++k)
                planes[std::size_t(k) * w + x] = static_cast<unsigned char>(c[k] * m);
            planes[std::size_t(3) * w + x] = static_cast<unsigned char>(e + 128);
        }
        out.append(char(2)).append(char(2)).append(char(w >> 8)).append(char(w & 255));
        for (int plane = 0; plane < 4; ++plane)
            for (int x = 0; x < w; x += 128) {
                const int n = std::min(128, w - x);
                out.append(char(n));
                out.append(reinterpret_cast<const char*>(planes.data() + std::size_t(plane) * w + x), n);
            }
    }
    return out;
}

class DesktopStillTest : public wt::ViewportTest {
protected:
    void show(ruvo::ProjectData project, const ruvo::CameraPose& pose)
    {
        document->reset(std::move(project));
        viewport->syncDocument();
        viewport->setCameraPose(pose);
        viewport->analyzeRenderScene();
    }

    // The desktop's own image: the processor path tracer, as its image export
    // runs it, developed with the desktop's exposure and white balance by the
    // renderer's camera, whose bloom and local exposure are those the still's
    // daylight sets (below 5000 lux of sun: bloom 0.22 of all light, highlight
    // contrast 0.9; from 5000 lux: bloom 0.12 above 2, highlight contrast 0.76;
    // shadow contrast 0.87 either way). The desktop's image has no such effects.
    QImage desktopImage(double sunLux)
    {
        varno::render::PathOptions options;
        options.width = 480;
        options.height = 270;
        options.samples = 32;
        options.maxDepth = 4;
        varno::render::DxrFrame frame;
        if (!viewport->preparePathFrame(frame, QSize(options.width, options.height), false, QSize()))
            return {};
        std::atomic<bool> cancel{false};
        const varno::render::PathResult traced = varno::render::traceCpuPathImage(frame, options, cancel, {});
        if (!traced.error.isEmpty())
            return {};
        // The desktop's rows run from the bottom, the camera's from the top.
        std::vector<float> rows(traced.pixels.size());
        const std::size_t row = std::size_t(options.width) * 4;
        for (int y = 0; y < options.height; ++y)
            std::copy_n(traced.pixels.begin() + std::ptrdiff_t(row * std::size_t(options.height - 1 - y)), row,
                rows.begin() + std::ptrdiff_t(row * std::size_t(y)));
        const bool bright = sunLux >= 5000.0;
        FFilmResponse film;
        film.ExposureScale = viewport->renderSettings().exposure;
        // The renderer's automatic white balance is 6500 K, where the desktop's follows the lights.
        const varno::render::Settings& settings = viewport->renderSettings();
        film.WhiteTemp = settings.autoWhiteBalance ? 6500.0f : settings.whiteBalance;
        film.LocalExposureHighlightContrastScale = bright ? 0.76 : 0.9;
        film.LocalExposureShadowContrastScale = 0.87;
        film.BloomIntensity = bright ? 0.12 : 0.22;
        film.BloomThreshold = bright ? 2.0 : -1.0;
        return DevelopFilm(rows, options.width, options.height, film);
    }

    // The sun's illuminance the last still reported.
    double stillSunLux() const
    {
        QFile file(QDir(folder.path()).filePath("status.json"));
        if (!file.open(QIODevice::ReadOnly))
            return -1.0;
        return QJsonDocument::fromJson(file.readAll()).object().value("sunIlluminanceLux").toDouble(-1.0);
    }

    // The desktop's 4K export with the image export dialog's processor defaults.
    QImage desktopExport()
    {
        varno::render::PathOptions options;
        options.width = 3840;
        options.height = 2160;
        options.samples = 8;
        options.maxDepth = 4;
        options.denoise = true;
        std::atomic<bool> cancel{false};
        return viewport->renderPathImage(options, cancel, {}, {});
    }

    // The scene file as the photoreal command writes it (the settings in force
    // as the configuration, the view as the active camera), then the renderer's still.
    QImage still(const QStringList& mode, int samples)
    {
        ruvo::ProjectData project = document->data();
        project.renderConfiguration = ruvo::renderSettingsToJson(viewport->renderSettings(), false);
        const QDir session(folder.path());
        QFile::remove(session.filePath("still.png"));
        QDir(session.filePath("frames")).removeRecursively();
        ruvo::exportRenderSceneGlb(project, session.filePath("scene.glb"), "varno", viewport->cameraPose(), {0, true, true});
        QProcess renderer;
        renderer.start(kRenderer, QStringList{"-VarnoSession=" + session.path(),
                                              QString("-dpcvars=MoviePipeline.SpatialSampleLimit=%1").arg(samples)}
                           + mode);
        EXPECT_TRUE(renderer.waitForFinished(240000));
        EXPECT_EQ(renderer.exitCode(), 0) << renderer.readAllStandardError().toStdString();
        QImage image(session.filePath("still.png"));
        EXPECT_EQ(image.size(), QSize(3840, 2160));
        return image;
    }

    QTemporaryDir folder;
};

ruvo::CameraPose view(Vec3 target, double distance, double yaw, double pitch)
{
    ruvo::CameraPose pose;
    pose.target = target;
    pose.distance = distance;
    pose.yaw = yaw;
    pose.pitch = pitch;
    pose.fieldOfView = 55.0;
    pose.perspective = true;
    return pose;
}

ruvo::RenderMaterial walnut()
{
    ruvo::RenderMaterial m;
    m.name = "Walnut";
    m.tint = QColor(196, 172, 136);
    m.roughness = 0.6;
    return m;
}

TEST_F(DesktopStillTest, SunlitBoardsKeepTheDesktopColours)
{
    ruvo::ProjectData project;
    project.projectId = "sunlit-still";
    project.objects.push_back(slab("floor", {-3000, -3000, -40}, {6000, 6000, 40}, QColor(150, 150, 150)));
    project.objects.push_back(slab("box", {-900, -300, 0}, {600, 600, 600}));
    project.objects.push_back(slab("board", {200, -400, 0}, {900, 500, 300}));
    project.objects.back().renderMaterial = "walnut";
    project.renderMaterials.insert("walnut", walnut());
    varno::render::Settings settings;
    settings.ground = false;
    settings.sunAzimuth = 250.0;  // the sun behind the camera's left shoulder lights both faces
    settings.sunElevation = 45.0;
    project.renderConfiguration = ruvo::renderSettingsToJson(settings, false);
    const ruvo::Entity box = project.objects[1], board = project.objects[2];
    const ruvo::CameraPose pose = view({0, 0, 300}, 3600, -10, 28);
    show(project, pose);

    const Camera camera = cameraOf(pose);
    for (const QStringList& mode : {QStringList{"-VarnoStill", "-VarnoPathTraced"}, QStringList{"-VarnoStill"}}) {
        const QImage image = still(mode, 2);
        ASSERT_FALSE(image.isNull());
        const QImage desktop = desktopImage(stillSunLux());
        ASSERT_FALSE(desktop.isNull()) << viewport->rayTracingError().toStdString();
        for (const Face& face : {top(box), front(box), top(board), front(board)}) {
            SCOPED_TRACE(mode.join(' ').toStdString() + ", " + face.name.toStdString());
            EXPECT_TRUE(sameColour(meanColour(image, camera, face), meanColour(desktop, camera, face)));
        }
    }
}

// Capped at the desktop export's samples per pixel, both kinds of still gather
// that many (the rasterised one from its warm-up frames) and pass the same
// denoiser, so the floor is no noisier than in the export.
TEST_F(DesktopStillTest, StillsAreNoNoisierThanTheDesktopExport)
{
    ruvo::ProjectData project;
    project.projectId = "noise-still";
    project.objects.push_back(slab("floor", {-4000, -4000, -40}, {8000, 8000, 40}, QColor(170, 170, 170)));
    project.objects.push_back(slab("box", {-300, 1500, 0}, {600, 600, 600}));
    varno::render::Settings settings;
    settings.ground = false;
    settings.sunAzimuth = 250.0;
    settings.sunElevation = 45.0;
    project.renderConfiguration = ruvo::renderSettingsToJson(settings, false);
    const ruvo::CameraPose pose = view({0, 0, 0}, 3000, -10, 35);
    show(project, pose);
    // A stretch of floor in front of the box, away from its shadow.
    const Face floor{"floor", {0, -300, 0}, {700, 0, 0}, {0, 500, 0}};
    const Camera camera = cameraOf(pose);

    const QImage desktop = desktopExport();
    ASSERT_FALSE(desktop.isNull()) << viewport->lastRenderError().toStdString();
    const double desktopNoise = noiseOf(desktop, camera, floor);
    for (const QStringList& mode : {QStringList{"-VarnoStill", "-VarnoPathTraced"}, QStringList{"-VarnoStill"}}) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        const QImage image = still(mode, 8);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(sameColour(meanColour(image, camera, floor), meanColour(desktop, camera, floor)));
        EXPECT_LE(noiseOf(image, camera, floor), 1.15 * desktopNoise + 0.3) << "desktop export " << desktopNoise;
    }
}

TEST_F(DesktopStillTest, LampLitRoomWithoutSunKeepsTheDesktopColours)
{
    ruvo::ProjectData project;
    project.projectId = "lamp-still";
    const QColor wall(220, 214, 200);
    project.objects.push_back(slab("floor", {-2500, -2500, -100}, {5000, 5000, 100}, QColor(150, 120, 90)));
    project.objects.push_back(slab("ceiling", {-2500, -2500, 2600}, {5000, 5000, 100}, wall));
    project.objects.push_back(slab("north", {-2500, 2400, 0}, {5000, 100, 2600}, wall));
    project.objects.push_back(slab("south", {-2500, -2500, 0}, {5000, 100, 2600}, wall));
    project.objects.push_back(slab("west", {-2500, -2400, 0}, {100, 4800, 2600}, wall));
    project.objects.push_back(slab("east", {2400, -2400, 0}, {100, 4800, 2600}, wall));
    project.objects.push_back(slab("box", {-400, -200, 0}, {800, 600, 700}));
    project.objects.push_back(slab("board", {600, 500, 0}, {900, 500, 400}));
    project.objects.back().renderMaterial = "walnut";
    project.renderMaterials.insert("walnut", walnut());
    ruvo::RenderLight lamp;
    lamp.id = "lamp";
    lamp.position = {0, -600, 2300};
    lamp.strength = 4.0;
    lamp.range = 9000.0;
    project.renderLights.push_back(lamp);
    varno::render::Settings settings;
    settings.ground = false;
    settings.sunEnabled = false;
    settings.environment = 1;
    project.renderConfiguration = ruvo::renderSettingsToJson(settings, false);
    const ruvo::Entity box = project.objects[6], board = project.objects[7];
    const ruvo::CameraPose pose = view({300, 300, 500}, 1900, 0, 25);
    show(project, pose);

    const Camera camera = cameraOf(pose);
    const QImage image = still({"-VarnoStill", "-VarnoPathTraced"}, 2);
    ASSERT_FALSE(image.isNull());
    const QImage desktop = desktopImage(stillSunLux());
    ASSERT_FALSE(desktop.isNull()) << viewport->rayTracingError().toStdString();
    const ruvo::Entity& north = project.objects[2];
    const Face wallFace{"north wall", north.position + Vec3{2500, 0, 1300}, {1200, 0, 0}, {0, 0, 500}};
    for (const Face& face : {top(box), front(box), top(board), wallFace}) {
        SCOPED_TRACE(face.name.toStdString());
        EXPECT_TRUE(sameColour(meanColour(image, camera, face), meanColour(desktop, camera, face)));
    }
}

TEST_F(DesktopStillTest, TextureMirrorAndHdrEnvironmentReachTheStill)
{
    ruvo::ProjectData project;
    project.projectId = "hdr-still";
    project.objects.push_back(slab("floor", {-3000, -3000, -40}, {6000, 6000, 40}, QColor(120, 120, 125)));
    project.objects.push_back(slab("box", {-1300, -900, 0}, {600, 600, 600}, QColor(200, 60, 40)));
    project.objects.push_back(slab("board", {200, -900, 0}, {1200, 700, 350}));
    project.objects.back().renderMaterial = "oak";
    project.objects.push_back(slab("mirror", {-1500, 900, 0}, {3000, 40, 2000}));
    project.objects.back().renderMaterial = "mirror";
    ruvo::RenderMaterial oak;
    oak.name = "Oak";
    oak.albedo = "builtin:oak";
    oak.width = oak.height = 400.0;
    oak.roughness = 0.55;
    project.renderMaterials.insert("oak", oak);
    ruvo::RenderMaterial mirror;
    mirror.name = "Mirror";
    mirror.tint = QColor(235, 235, 235);
    mirror.mirror = true;
    mirror.roughness = 0.5;  // a mirror reflects sharply however rough its material
    project.renderMaterials.insert("mirror", mirror);
    varno::render::Settings settings;
    settings.ground = false;
    settings.sunEnabled = false;
    settings.hdrEnvironment = 2;
    settings.hdrIntensity = 1.2f;
    settings.hdrRotation = 30.0f;
    project.hdrImage = skyPanorama(256);
    project.renderConfiguration = ruvo::renderSettingsToJson(settings, false);
    const ruvo::Entity box = project.objects[1], board = project.objects[2], panel = project.objects[3];
    const ruvo::CameraPose pose = view({0, 0, 500}, 4200, 0, 22);
    show(project, pose);

    const Camera camera = cameraOf(pose);
    const Face glass{"mirror", panel.position + Vec3{1500, 0, 1000}, {1400, 0, 0}, {0, 0, 900}};
    // Where the red box shows in the mirror: the mirror's point on the line from
    // the eye to the box's image behind the mirror plane.
    const Vec3 image = box.position + Vec3{box.width / 2, box.depth / 2, box.height / 2};
    const Vec3 behind{image.x, 2 * panel.position.y - image.y, image.z};
    const Vec3 at = camera.eye + (behind - camera.eye) * ((panel.position.y - camera.eye.y) / (behind.y - camera.eye.y));
    const Face reflection{"box in the mirror", at, {100, 0, 0}, {0, 0, 100}};
    // A panorama lights with more noise than a sun: the samples that the
    // display curve then averages must be many enough to leave its bias out.
    const QImage traced = still({"-VarnoStill", "-VarnoPathTraced"}, 12);
    ASSERT_FALSE(traced.isNull());
    const QImage desktop = desktopImage(stillSunLux());
    ASSERT_FALSE(desktop.isNull()) << viewport->rayTracingError().toStdString();
    for (const Face& face : {top(box), front(box), top(board), front(board), glass, reflection}) {
        SCOPED_TRACE(face.name.toStdString());
        EXPECT_TRUE(sameColour(meanColour(traced, camera, face), meanColour(desktop, camera, face)));
    }
}

} // namespace
