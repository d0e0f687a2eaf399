// A texture image goes into one slot of a copy of the mesh's material; the
// image file is checked before anything is built.
#include "mesh/editing/mesh_texture.h"

#include "editing_shapes.h"
#include "mesh/editing/mesh_uv_editing.h"
#include "model/document/material_ids.h"
#include "model/records/polygon_mesh.h"
#include "model/records/texture_store.h"
#include "tests/support/error_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ruvo;
using varno_test::errorOf;

namespace {

// The folder and its contents are deleted with this object, so it must outlive every use of the
// paths it hands out.
struct Files {
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // The file closes when the function returns, so its bytes are flushed before the caller opens
    // the returned path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QString image(const QString& name, int width, int height, QColor colour = Qt::red) const
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        EXPECT_TRUE(picture.save(path(name), "PNG"));
        return path(name);
    }
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Works out the expected texture id independently of the store: lowercase hex SHA-256 of the
// file's bytes, not of the decoded pixels.
QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// UVs have to be projected before encoding, because the entity keeps only the encoded bytes and
// later changes to `mesh` would not reach it.
Entity boxEntity(bool withUvs)
{
    PolygonMesh mesh = editing_test::box({0, 0, 0}, {100, 50, 20});
    if (withUvs)
        projectMeshUvs(mesh, 3);
    Entity e(EntityKind::Mesh);
    e.geometryData = encodePolygonMeshData(mesh);
    e.width = e.depth = e.height = 1; // stale on purpose: only a new projection refits them
    return e;
}

} // namespace

TEST(MeshTexture, BadFilesAreRefusedWithTheStoreMessages)
{
    Files files;
    const QByteArray png = bytesOf(files.image("small.png", 4, 4));
    // The messages show the order of the checks: reading, empty data, dimensions, then decoding.
    // The cut-off image keeps its header, so its size passes and only decoding fails. Plain text
    // yields no usable size and stops at the dimension check. Each side is limited by itself:
    // 30,000 x 1 is refused despite its few pixels.
    const struct {
        const char* name;
        QString path;
        const char* message;
    } cases[] = {
        {"missing file", files.path("absent.png"), "Cannot read material image, or image exceeds 64 MiB"},
        {"a folder", files.dir.path(), "Cannot read material image, or image exceeds 64 MiB"},
        {"empty file", files.write("empty.png", {}), "Invalid texture data (maximum 64 MiB per image)"},
        {"text, not an image", files.write("notes.png", "just some words, no picture"),
         "Texture dimensions must be at most 8192 × 8192"},
        {"cut-off image", files.write("cut.png", png.left(png.size() - 30)), "Cannot decode material texture"},
        {"30,000 px wide", files.image("wide.png", 30000, 1), "Texture dimensions must be at most 8192 × 8192"},
        {"9000 × 100 px", files.image("tall.png", 9000, 100), "Texture dimensions must be at most 8192 × 8192"},
    };
    for (const auto& c : cases) {
        // A fresh entity and an untouched copy for each case, so that a refusal that had already
        // altered the entity would show up in the comparison.
        const Entity before = boxEntity(false);
        Entity entity = before;
        EXPECT_EQ(errorOf([&] { applyMeshTexture(entity, RenderMaterial{}, c.path, "n", 0, 0); }), c.message)
            << c.name;
        EXPECT_TRUE(entity == before) << c.name;
    }
    // The file is valid here, so the exception comes from the slot: 0 to 3 are the ones in use,
    // and 4 is one past the end.
    EXPECT_THROW(applyMeshTexture(boxEntity(false), {}, files.path("small.png"), "n", 4, 0), std::out_of_range);
}

TEST(MeshTexture, SizeLimitIsSixtyFourMebibytesInclusive)
{
    Files files;
    // Bytes after a PNG's end are ignored by the decoder, so padding makes a
    // valid image of any length.
    QByteArray bytes = bytesOf(files.image("pad.png", 2, 2));
    // 64 x 1024 x 1024 = 67,108,864 bytes, reached exactly. The id is the hash of the padded
    // bytes, so padding counts towards a texture's identity. One byte more is refused.
    bytes.append(QByteArray(67'108'864 - bytes.size(), '\0'));
    TextureStore store;
    EXPECT_EQ(importTextureFile(files.write("exact.png", bytes), store), sha(bytes));
    bytes.append('\0');
    EXPECT_EQ(errorOf([&] { importTextureFile(files.write("over.png", bytes), store); }),
              "Cannot read material image, or image exceeds 64 MiB");
    // Only the first import is in the store; the refused one left nothing behind.
    EXPECT_EQ(store.size(), 1);
}

TEST(MeshTexture, MeshWithoutUvsIsProjectedAndRefitted)
{
    Files files;
    const QString path = files.image("Oak board.png", 8, 4);
    const PolygonTexture t = applyMeshTexture(boxEntity(false), RenderMaterial{}, path, "Oak board", 0, 3);

    const QString id = sha(bytesOf(path));
    EXPECT_EQ(t.textures.keys(), QStringList{id});
    EXPECT_EQ(t.material.albedo, id);
    EXPECT_EQ(t.material.name, "Oak board");
    EXPECT_FALSE(t.material.mirrored);
    // The entity refers to its material by a hash of the material's contents, so the hash must be
    // taken after the name and the slot are set.
    EXPECT_EQ(t.entity.renderMaterial, renderMaterialHash(t.material));

    PolygonMesh expected = editing_test::box({0, 0, 0}, {100, 50, 20});
    projectMeshUvs(expected, 3);
    EXPECT_EQ(decodePolygonMeshData(t.entity.geometryData), expected);
    // The entity was stored with a size of 1 on each axis, so 100, 50 and 20 can only come from
    // refitting it to the projected mesh.
    EXPECT_EQ(t.entity.width, 100);
    EXPECT_EQ(t.entity.depth, 50);
    EXPECT_EQ(t.entity.height, 20);

    // The same picture again gives the same ids.
    const PolygonTexture again = applyMeshTexture(boxEntity(false), RenderMaterial{}, path, "Oak board", 0, 3);
    EXPECT_EQ(again.entity.renderMaterial, t.entity.renderMaterial);
}

TEST(MeshTexture, ExistingMaterialKeepsItsNameAndOtherSlots)
{
    Files files;
    const QString path = files.image("bumps.png", 4, 4, Qt::gray);
    RenderMaterial start;
    start.name = "Walnut";
    start.albedo = "builtin:walnut";
    // Each slot fills one field of the material. Only the height slot touches the bump: 0.0
    // becomes 1.0, while a value already set, such as 0.3, stays. The normal and roughness slots
    // leave 0.0 alone.
    const struct {
        int slot;
        double bump;
        double expectedBump;
        QString RenderMaterial::*field;
    } cases[] = {
        {1, 0.0, 0.0, &RenderMaterial::normal},
        {2, 0.0, 0.0, &RenderMaterial::roughnessMap},
        {3, 0.0, 1.0, &RenderMaterial::heightMap},
        {3, 0.3, 0.3, &RenderMaterial::heightMap},
    };
    for (const auto& c : cases) {
        Entity entity = boxEntity(true);
        entity.renderMaterial = "old-material";
        const QByteArray blob = entity.geometryData;
        RenderMaterial material = start;
        material.bump = c.bump;
        // "ignored" must not appear in the result, because the material already has the name
        // "Walnut".
        const PolygonTexture t = applyMeshTexture(entity, material, path, "ignored", c.slot, 0);
        EXPECT_EQ(t.material.name, "Walnut");
        EXPECT_EQ(t.material.albedo, "builtin:walnut");
        EXPECT_EQ(t.material.*c.field, sha(bytesOf(path))) << c.slot;
        EXPECT_EQ(t.material.bump, c.expectedBump) << c.slot;
        // UVs the mesh has are kept, with its stored size.
        EXPECT_EQ(t.entity.geometryData, blob);
        // Still the stale 1: with UVs present there is no projection, hence no refit.
        EXPECT_EQ(t.entity.width, 1);
        EXPECT_NE(t.entity.renderMaterial, "old-material");
    }
}

TEST(MeshTexture, NewMaterialIsNamedFromTheFile)
{
    Files files;
    const QString path = files.image("x.png", 2, 2);
    // A name of blanks alone counts as empty and gets the default, but a name with other
    // characters keeps its outer spaces. Long names are cut to 128 characters, so 200 become 128.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {"   ", "Mesh texture"},
        {"", "Mesh texture"},
        {" padded ", " padded "},
        {QString(200, 'a'), QString(128, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyMeshTexture(boxEntity(false), {}, path, c.name, 0, 0).material.name, c.expected) << c.name.toStdString();
}
