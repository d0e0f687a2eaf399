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

} // namespace
