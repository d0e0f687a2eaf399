// Material maps in the presentation display: uploaded once into the texture
// cache under their keys, drawn on the faces that carry the material.
#include "widget_test_support.h"
#include "viewport/widget/viewport_presentation_state.h"

#include "model/document/material_ids.h"
#include "model/records/performance_log.h"
#include "model/records/project_data.h"
#include "model/records/texture_store.h"

#include <QBuffer>
#include <QPainter>

#include <vector>

namespace {

// Left half red, right half blue.
QByteArray halvesPng()
{
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 32, 64, QColor(220, 30, 30));
    painter.fillRect(32, 0, 32, 64, QColor(30, 30, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray uniformPng(QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return pngOf(image);
}

int brightness(const QColor& c) { return c.red() + c.green() + c.blue(); }

class MaterialTexturesTest : public wt::CountedViewportTest {};

TEST_F(MaterialTexturesTest, MapsUploadOnceAndTheAlbedoShowsOnTheFace)
{
    ruvo::TextureStore store;
    ruvo::RenderMaterial halves;
    halves.name = QStringLiteral("Halves");
    halves.albedo = ruvo::storeTexture(halvesPng(), store);
    halves.roughnessMap = QStringLiteral("builtin:concrete");
    halves.width = 200.0;
    halves.height = 200.0;
    halves.mirrored = false;
    const QString id = ruvo::renderMaterialHash(halves);
    ruvo::ProjectData project;
    ruvo::Entity box = wt::box(QStringLiteral("box"), -100, -100, 0, 200, 200, 300, QColor(180, 180, 180));
    box.renderMaterial = id;
    project.objects = {box};
    project.renderMaterials.insert(id, halves);
    project.renderTextures = store;
    document->reset(project);
    viewport->syncDocument();
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 300.0};
    pose.distance = 900.0;
    viewport->setCameraPose(pose);
    varno::render::Settings settings = viewport->renderSettings();
    settings.gpuBudgetMiB = 128;
    settings.previewQuality = 0;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    frame();

    const ruvo::ViewportPresentationState& p = *viewport->presentationState;
    const QStringList keys{halves.albedo + QStringLiteral(":srgb:1024"), QStringLiteral("builtin:concrete:data:1024")};
    QStringList cached = p.materialTextureCache.keys();
    cached.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(cached, expected);
    EXPECT_EQ(p.materialTextureBytes, 64u * 64u * 16u / 3u + 1024u * 1024u * 16u / 3u);
    const QMap<QString, double> counters = ruvo::PerformanceLog::instance().countersSnapshot();
    EXPECT_EQ(counters.value(QStringLiteral("material_texture_uploads")), 2.0);
    EXPECT_EQ(counters.value(QStringLiteral("material_texture_upload_bytes")), double(p.materialTextureBytes));
    EXPECT_EQ(counters.value(QStringLiteral("material_texture_evictions")), 0.0);

    // Material coordinates follow the object: its corner at (-100, -100) is the
    // tile's origin, so x = -50 reads the left (red) half and x = 50 the right.
    const auto at = [&](double x) {
        const QPointF screen = viewport->projectToScreen({x, 0.0, 300.0});
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(screen.x() * ratio), static_cast<int>(screen.y() * ratio));
    };
    const QColor red = at(-50.0);
    const QColor blue = at(50.0);
    EXPECT_GT(red.red(), red.blue() + 40) << red.name().toStdString();
    EXPECT_GT(blue.blue(), blue.red() + 40) << blue.name().toStdString();
}

// Square plates of the given materials in a row along x, seen from straight above in
// the presentation view under the sun alone in +x, with the picture's automatic
// adjustments off so that plates compare by their own light.
class SunlitPlatesTest : public MaterialTexturesTest {
protected:
    struct Scene {
        double side = 200.0;
        double thickness = 100.0;
        double visibleHeight = 900.0;
        float sunElevation = 45.0f;
        float exposure = 0.6f;
        float ambient = 0.65f;
    };

    QImage renderPlates(const std::vector<ruvo::RenderMaterial>& materials, const std::vector<double>& corners,
                        const ruvo::TextureStore& store, const Scene& scene)
    {
        ruvo::ProjectData project;
        for (std::size_t i = 0; i < materials.size(); ++i) {
            const QString id = ruvo::renderMaterialHash(materials[i]);
            ruvo::Entity plate = wt::box(QStringLiteral("plate%1").arg(i), corners[i], -scene.side / 2.0, 0,
                                         scene.side, scene.side, scene.thickness, QColor(180, 180, 180));
            plate.renderMaterial = id;
            project.objects.push_back(plate);
            project.renderMaterials.insert(id, materials[i]);
        }
        project.renderTextures = store;
        document->reset(project);
        viewport->syncDocument();
        viewport->setStandardView(0);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = {0.0, 0.0, scene.thickness};
        pose.distance = scene.visibleHeight;
        viewport->setCameraPose(pose);
        varno::render::Settings settings = viewport->renderSettings();
        settings.gpuBudgetMiB = 128;
        settings.previewQuality = 0;
        settings.sunAzimuth = 0.0f; // sun direction (cos e, 0, sin e)
        settings.sunElevation = scene.sunElevation;
        settings.autoExposure = false;
        settings.autoWhiteBalance = false;
        settings.contactShadows = false;
        settings.screenReflections = false;
        settings.exposure = scene.exposure;
        settings.ambient = scene.ambient;
        viewport->setRenderSettings(settings, false);
        EXPECT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
        top = scene.thickness;
        return frame();
    }

    int lightAt(const QImage& image, double x, double y) const
    {
        const QPointF screen = viewport->projectToScreen({x, y, top});
        return brightness(image.pixelColor(static_cast<int>(screen.x()), static_cast<int>(screen.y())));
    }

    double top = 0.0;
};

ruvo::RenderMaterial plainMaterial(const char* name, double tile)
{
    ruvo::RenderMaterial m;
    m.name = QString::fromLatin1(name);
    m.width = tile;
    m.height = tile;
    m.mirrored = false;
    return m;
}

// Normal and height maps turn the shading normal: under a sun low in +x, a top face
// whose map leans towards +x is lit more than a flat one, one leaning away less, and
// a height ramp that falls towards +x leans the normal towards the sun as well.
TEST_F(SunlitPlatesTest, NormalAndHeightMapsTurnTheShadingTowardsTheirSlope)
{
    ruvo::TextureStore store;
    ruvo::RenderMaterial flat = plainMaterial("Flat", 200.0);
    flat.roughness = 1.0;
    ruvo::RenderMaterial towards = flat;
    ruvo::RenderMaterial away = flat;
    flat.normal = ruvo::storeTexture(uniformPng(QColor(128, 128, 255)), store);
    towards.normal = ruvo::storeTexture(uniformPng(QColor(218, 128, 218)), store); // (0.71, 0, 0.71)
    away.normal = ruvo::storeTexture(uniformPng(QColor(38, 128, 218)), store);
    ruvo::RenderMaterial ramp = plainMaterial("Ramp", 10.0); // one unit of height over 10 mm:
    ramp.roughness = 1.0;
    ramp.bump = 2.0;                                          // a slope of 0.2 at this bump
    QImage heights(256, 4, QImage::Format_RGB32);
    for (int x = 0; x < heights.width(); ++x)
        for (int y = 0; y < heights.height(); ++y)
            heights.setPixelColor(x, y, QColor(255 - x, 255 - x, 255 - x));
    ramp.heightMap = ruvo::storeTexture(pngOf(heights), store);

    const std::vector<double> corners{-490.0, -240.0, 10.0, 260.0};
    const QImage image = renderPlates({flat, towards, away, ramp}, corners, store, Scene{});
    // Mid-tile on the ramp, where no wrap of the height map is near.
    const auto at = [&](std::size_t i) { return lightAt(image, corners[i] + 105.0, 5.0); };
    const int flatLight = at(0);
    EXPECT_GT(at(1), flatLight + 20);
    EXPECT_LT(at(2), flatLight - 60);
    EXPECT_GT(at(3), flatLight + 8);
    EXPECT_LT(at(3), at(1));
}

// A fabric without maps of its own gets its fine relief (a 0.9 mm weave seen from
// close by); the same fabric with an authored normal map gets none.
TEST_F(SunlitPlatesTest, FabricWithoutMapsGetsAWeaveThatAnAuthoredMapReplaces)
{
    ruvo::TextureStore store;
    ruvo::RenderMaterial weave = plainMaterial("Linen fabric", 100.0);
    weave.roughness = 0.8;
    weave.bump = 1.0;
    ruvo::RenderMaterial mapped = weave;
    mapped.normal = ruvo::storeTexture(uniformPng(QColor(128, 128, 255)), store);
    Scene scene;
    scene.side = 30.0;
    scene.thickness = 10.0;
    scene.visibleHeight = 60.0; // 0.125 mm a pixel: the weave is about seven pixels long
    scene.ambient = 0.05f;      // the sun alone, whose light the weave turns
    const std::vector<double> corners{-35.0, 5.0};
    const QImage image = renderPlates({weave, mapped}, corners, store, scene);

    const auto spread = [&](std::size_t i) {
        int low = 1000;
        int high = 0;
        for (double x = corners[i] + 8.0; x < corners[i] + 22.0; x += 0.125) {
            const int light = lightAt(image, x, 0.0);
            low = std::min(low, light);
            high = std::max(high, light);
        }
        return high - low;
    };
    EXPECT_GE(spread(0), 6);
    EXPECT_LE(spread(1), 2);
}

// Brushed metal stretches its highlight across the brushing: with the sun in the
// brushing direction the top face catches far more of it than the same metal turned
// a quarter round (about 5x in the distribution for these values).
TEST_F(SunlitPlatesTest, BrushedMetalHighlightFollowsTheBrushingDirection)
{
    ruvo::RenderMaterial along = plainMaterial("Brushed metal", 100.0);
    along.metallic = 1.0;
    along.roughness = 0.35;
    ruvo::RenderMaterial across = along;
    across.angle = 90.0;
    Scene scene;
    scene.thickness = 20.0;
    scene.sunElevation = 60.0f; // half vector (0.26, 0, 0.97) under a view from straight above
    scene.exposure = 0.3f;
    scene.ambient = 0.05f;
    const std::vector<double> corners{-250.0, 50.0};
    const QImage image = renderPlates({along, across}, corners, ruvo::TextureStore{}, scene);
    EXPECT_GT(lightAt(image, corners[0] + 100.0, 0.0), lightAt(image, corners[1] + 100.0, 0.0) + 60);
}

} // namespace
