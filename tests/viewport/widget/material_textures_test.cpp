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

#include <array>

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

// Normal and height maps turn the shading normal: under a sun low in +x, a top face
// whose map leans towards +x is lit more than a flat one, one leaning away less, and
// a height ramp that falls towards +x leans the normal towards the sun as well.
TEST_F(MaterialTexturesTest, NormalAndHeightMapsTurnTheShadingTowardsTheirSlope)
{
    ruvo::TextureStore store;
    const auto material = [&](const char* name) {
        ruvo::RenderMaterial m;
        m.name = QString::fromLatin1(name);
        m.roughness = 1.0;
        m.width = 200.0;
        m.height = 200.0;
        m.mirrored = false;
        return m;
    };
    ruvo::RenderMaterial flat = material("Flat");
    flat.normal = ruvo::storeTexture(uniformPng(QColor(128, 128, 255)), store);
    ruvo::RenderMaterial towards = material("Towards");
    towards.normal = ruvo::storeTexture(uniformPng(QColor(218, 128, 218)), store); // (0.71, 0, 0.71)
    ruvo::RenderMaterial away = material("Away");
    away.normal = ruvo::storeTexture(uniformPng(QColor(38, 128, 218)), store);
    ruvo::RenderMaterial ramp = material("Ramp");
    QImage heights(256, 4, QImage::Format_RGB32);
    for (int x = 0; x < heights.width(); ++x)
        for (int y = 0; y < heights.height(); ++y)
            heights.setPixelColor(x, y, QColor(255 - x, 255 - x, 255 - x));
    ramp.heightMap = ruvo::storeTexture(pngOf(heights), store);
    ramp.bump = 2.0;
    ramp.width = 10.0; // one unit of height over 10 mm: a slope of 0.2 at this bump
    ramp.height = 10.0;

    ruvo::ProjectData project;
    const std::array<ruvo::RenderMaterial, 4> materials{flat, towards, away, ramp};
    const std::array<double, 4> corners{-490.0, -240.0, 10.0, 260.0};
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const QString id = ruvo::renderMaterialHash(materials[i]);
        ruvo::Entity top = wt::box(QStringLiteral("box%1").arg(i), corners[i], -100, 0, 200, 200, 100,
                                   QColor(180, 180, 180));
        top.renderMaterial = id;
        project.objects.push_back(top);
        project.renderMaterials.insert(id, materials[i]);
    }
    project.renderTextures = store;
    document->reset(project);
    viewport->syncDocument();
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 100.0};
    pose.distance = 900.0;
    viewport->setCameraPose(pose);
    varno::render::Settings settings = viewport->renderSettings();
    settings.gpuBudgetMiB = 128;
    settings.previewQuality = 0;
    settings.sunAzimuth = 0.0f; // sun direction (cos 45°, 0, sin 45°)
    settings.sunElevation = 45.0f;
    settings.autoExposure = false;
    settings.autoWhiteBalance = false;
    settings.contactShadows = false;
    settings.screenReflections = false;
    settings.exposure = 0.6f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();

    // Mid-tile on the ramp, where no wrap of the height map is near.
    const auto at = [&](std::size_t i) {
        const QPointF screen = viewport->projectToScreen({corners[i] + 105.0, 5.0, 100.0});
        const qreal ratio = image.devicePixelRatio();
        return brightness(image.pixelColor(static_cast<int>(screen.x() * ratio), static_cast<int>(screen.y() * ratio)));
    };
    const int flatLight = at(0);
    EXPECT_GT(at(1), flatLight + 20);
    EXPECT_LT(at(2), flatLight - 60);
    EXPECT_GT(at(3), flatLight + 8);
    EXPECT_LT(at(3), at(1));
}

// A fabric without maps of its own gets its fine relief (a 0.9 mm weave seen from
// close by); the same fabric with an authored normal map gets none.
TEST_F(MaterialTexturesTest, FabricWithoutMapsGetsAWeaveThatAnAuthoredMapReplaces)
{
    ruvo::TextureStore store;
    ruvo::RenderMaterial weave;
    weave.name = QStringLiteral("Linen fabric");
    weave.roughness = 0.8;
    weave.bump = 1.0;
    weave.width = 100.0;
    weave.height = 100.0;
    ruvo::RenderMaterial mapped = weave;
    mapped.normal = ruvo::storeTexture(uniformPng(QColor(128, 128, 255)), store);
    ruvo::ProjectData project;
    const std::array<ruvo::RenderMaterial, 2> materials{weave, mapped};
    const std::array<double, 2> corners{-35.0, 5.0};
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const QString id = ruvo::renderMaterialHash(materials[i]);
        ruvo::Entity cloth = wt::box(QStringLiteral("cloth%1").arg(i), corners[i], -15, 0, 30, 30, 10,
                                     QColor(180, 180, 180));
        cloth.renderMaterial = id;
        project.objects.push_back(cloth);
        project.renderMaterials.insert(id, materials[i]);
    }
    project.renderTextures = store;
    document->reset(project);
    viewport->syncDocument();
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 10.0};
    pose.distance = 60.0; // 0.125 mm a pixel: the weave is about seven pixels long
    viewport->setCameraPose(pose);
    varno::render::Settings settings = viewport->renderSettings();
    settings.gpuBudgetMiB = 128;
    settings.previewQuality = 0;
    settings.sunAzimuth = 0.0f;
    settings.sunElevation = 45.0f;
    settings.autoExposure = false;
    settings.autoWhiteBalance = false;
    settings.contactShadows = false;
    settings.screenReflections = false;
    settings.exposure = 0.6f;
    settings.ambient = 0.05f; // the sun alone, whose light the weave turns
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();

    const auto spread = [&](std::size_t i) {
        int low = 1000;
        int high = 0;
        for (double x = corners[i] + 8.0; x < corners[i] + 22.0; x += 0.125) {
            const QPointF screen = viewport->projectToScreen({x, 0.0, 10.0});
            const int light = brightness(image.pixelColor(static_cast<int>(screen.x()), static_cast<int>(screen.y())));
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
TEST_F(MaterialTexturesTest, BrushedMetalHighlightFollowsTheBrushingDirection)
{
    ruvo::RenderMaterial along;
    along.name = QStringLiteral("Brushed metal");
    along.metallic = 1.0;
    along.roughness = 0.35;
    along.width = 100.0;
    along.height = 100.0;
    ruvo::RenderMaterial across = along;
    across.angle = 90.0;
    ruvo::ProjectData project;
    const std::array<ruvo::RenderMaterial, 2> materials{along, across};
    const std::array<double, 2> corners{-250.0, 50.0};
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const QString id = ruvo::renderMaterialHash(materials[i]);
        ruvo::Entity plate = wt::box(QStringLiteral("plate%1").arg(i), corners[i], -100, 0, 200, 200, 20,
                                     QColor(180, 180, 180));
        plate.renderMaterial = id;
        project.objects.push_back(plate);
        project.renderMaterials.insert(id, materials[i]);
    }
    document->reset(project);
    viewport->syncDocument();
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {0.0, 0.0, 20.0};
    pose.distance = 900.0;
    viewport->setCameraPose(pose);
    varno::render::Settings settings = viewport->renderSettings();
    settings.gpuBudgetMiB = 128;
    settings.previewQuality = 0;
    settings.sunAzimuth = 0.0f; // half vector (0.26, 0, 0.97) under a view from straight above
    settings.sunElevation = 60.0f;
    settings.autoExposure = false;
    settings.autoWhiteBalance = false;
    settings.contactShadows = false;
    settings.screenReflections = false;
    settings.exposure = 0.3f;
    settings.ambient = 0.05f;
    viewport->setRenderSettings(settings, false);
    ASSERT_TRUE(viewport->setPresentationMode(true)) << viewport->lastRenderError().toStdString();
    const QImage image = frame();
    const auto at = [&](std::size_t i) {
        const QPointF screen = viewport->projectToScreen({corners[i] + 100.0, 0.0, 20.0});
        return brightness(image.pixelColor(static_cast<int>(screen.x()), static_cast<int>(screen.y())));
    };
    EXPECT_GT(at(0), at(1) + 60);
}

} // namespace
