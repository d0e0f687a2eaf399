// Material textures as the render scene file carries them: PNG images
// decoded back from the file's body, one per distinct use.
#include "model/records/render_settings.h"
#include "model/records/texture_store.h"
#include "unreal_bridge/scene/render_scene_export.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Builds small one-colour images, stores them as PNG textures in a project, exports it and decodes
// the images back out of the file's body. Because each image has a single colour, one pixel is
// enough to tell how a slot was converted. The test follows the indices from material to texture
// to image, so it also shows which uses share a texture and which sampler each gets.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The exported file held in memory: its JSON and the body that the buffer views point into.
struct Scene {
    QJsonObject json;
    QByteArray bin;

    // Follows the chain from texture to image to buffer view and decodes that slice of the body.
    // The conversion to ARGB32 gives every image the same pixel format, whatever the PNG was
    // stored as.
    QImage image(int texture) const
    {
        const int source = json["textures"][texture]["source"].toInt();
        const QJsonObject view = json["bufferViews"][json["images"][source]["bufferView"].toInt()].toObject();
        return QImage::fromData(bin.mid(view["byteOffset"].toInteger(), view["byteLength"].toInteger()), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    }
};

// The temporary folder is deleted on return, so the whole file is read into memory first and
// nothing returned refers to the path.
Scene exportScene(const ruvo::ProjectData& project)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    ruvo::exportRenderSceneGlb(project, path, "varno", std::nullopt, {0, true, false});
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A GLB starts with a 12 byte header, then the JSON chunk's length and type, so the JSON
    // begins at 20. The body's own 8 byte chunk header follows it, which puts the body at 28 + j.
    const quint32 j = qFromLittleEndian<quint32>(bytes.constData() + 12);
    return {QJsonDocument::fromJson(bytes.mid(20, j)).object(), bytes.mid(28 + j)};
}

TEST(RenderSceneTextures, SlotsBecomeTheirGltfImages)
{
    ruvo::ProjectData project;
    project.renderConfiguration = ruvo::renderSettingsToJson(varno::render::Settings(), false);
    QImage flat(8, 8, QImage::Format_ARGB32);
    flat.fill(QColor(90, 90, 90, 255));
    QImage gloss(4, 4, QImage::Format_ARGB32);
    gloss.fill(QColor(10, 20, 30, 200));
    QImage normal(4, 4, QImage::Format_ARGB32);
    normal.fill(QColor(128, 60, 255));
    const QString flatId = ruvo::storeTexture(png(flat), project.renderTextures);
    const QString glossId = ruvo::storeTexture(png(gloss), project.renderTextures);
    const QString normalId = ruvo::storeTexture(png(normal), project.renderTextures);

    ruvo::RenderMaterial stone;
    stone.name = "Stone";
    stone.albedo = flatId;
    stone.heightMap = flatId;
    stone.bump = 2.0;
    stone.roughnessMap = glossId;
    // Channel 3 is alpha, the 200 in the gloss colour; the other channels differ so that reading a
    // wrong one would show.
    stone.roughnessChannel = 3;
    stone.roughnessIsGloss = true;
    ruvo::RenderMaterial sameAlbedo = stone; // shares the albedo, not the key
    sameAlbedo.name = "Stone 2";
    sameAlbedo.heightMap.clear();
    sameAlbedo.roughnessMap.clear();
    // Tiles keeps the shared albedo but repeats it without mirroring, so the same image needs a
    // second texture entry.
    ruvo::RenderMaterial tiles = sameAlbedo;
    tiles.name = "Tiles";
    tiles.mirrored = false;
    tiles.normal = normalId;
    project.renderMaterials.insert("stone", stone);
    project.renderMaterials.insert("stone2", sameAlbedo);
    project.renderMaterials.insert("tiles", tiles);
    // The parts are added in the order by which the checks below index the materials.
    for (const char* id : {"stone", "stone2", "tiles"}) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.id = id;
        e.height = 10;
        e.renderMaterial = id;
        project.objects.push_back(e);
    }
    const Scene scene = exportScene(project);

    // Albedo: one image for both mirrored uses, a second with plain repeat.
    const QJsonArray textures = scene.json["textures"].toArray();
    // The five are the mirrored albedo, stone's height and roughness, the plainly repeated albedo
    // and the tiles' normal map. Stone 2 adds none.
    ASSERT_EQ(textures.size(), 5);
    EXPECT_EQ(textures[0]["name"].toString(), "VarnoTexture_0");
    EXPECT_EQ(textures[0]["sampler"].toInt(), 1);
    const QJsonArray materials = scene.json["materials"].toArray();
    ASSERT_EQ(materials.size(), 3);
    EXPECT_EQ(materials[0]["pbrMetallicRoughness"]["baseColorTexture"]["index"].toInt(),
              materials[1]["pbrMetallicRoughness"]["baseColorTexture"]["index"].toInt());
    const int tilesAlbedo = materials[2]["pbrMetallicRoughness"]["baseColorTexture"]["index"].toInt();
    EXPECT_NE(tilesAlbedo, 0);
    EXPECT_EQ(textures[tilesAlbedo]["sampler"].toInt(), 0);

    // A flat height map is the straight-up normal everywhere, and has no scale.
    const QJsonObject stoneNormal = materials[0]["normalTexture"].toObject();
    // Stone's bump of 2.0 has no slope to act on in a flat image, so it must not turn up as a
    // scale either.
    EXPECT_FALSE(stoneNormal.contains("scale"));
    const QImage height = scene.image(stoneNormal["index"].toInt());
    EXPECT_EQ(height.pixel(3, 3), qRgba(128, 128, 255, 255));
    // Gloss from alpha: (255, 255 - alpha, 255, 255).
    const QImage roughness = scene.image(materials[0]["pbrMetallicRoughness"]["metallicRoughnessTexture"]["index"].toInt());
    // glTF reads roughness from green and metalness from blue. The gloss alpha of 200 turns into a
    // roughness of 255 - 200 = 55, and blue stays full.
    EXPECT_EQ(roughness.pixel(1, 1), qRgba(255, 55, 255, 255));
    // A normal map on projected coordinates with no flip keeps its green.
    const QJsonObject tilesNormal = materials[2]["normalTexture"].toObject();
    // Tiles inherits a bump of 2.0 through the copies, so a scale of 1.0 shows that bump is not
    // applied to a normal map.
    EXPECT_DOUBLE_EQ(tilesNormal["scale"].toDouble(), 1.0);
    // A flipped green would read 255 - 60 = 195.
    EXPECT_EQ(qGreen(scene.image(tilesNormal["index"].toInt()).pixel(0, 0)), 60);
    EXPECT_EQ(scene.json["samplers"].toArray(),
              (QJsonArray{QJsonObject{{"wrapS", 10497}, {"wrapT", 10497}}, QJsonObject{{"wrapS", 33648}, {"wrapT", 33648}}}));
}

} // namespace
