// Custom material files on disk: what a save writes, what a load takes, and
// the hostile files a load refuses.
#include "render/materials/material_file.h"

#include "model/document/material_ids.h"
#include "model/document/project_document.h"
#include "model/records/project_data.h"
#include "model/records/texture_store.h"
#include "tests/support/error_text.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace ruvo {
namespace {

using varno_test::errorOf;
using varno_test::fileBytes;

// Returns the encoded file, not pixels, since textures are stored and hashed as file bytes.
QByteArray png(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the fill the bytes, and so their hash, could
    // change from run to run.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString sha256(const QByteArray& bytes)
{
    // Lower-case hex, 64 characters, worked out here with Qt alone so that the keys in a saved
    // file are checked independently of the program's own hashing.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A document of the given project, written without the material file's checks.
QByteArray documentOf(const ProjectData& project)
{
    return writeProjectJson(project);
}

TEST(MaterialFile, SuffixIsAppendedOnlyWhenMissing)
{
    // The suffix is recognised in any case and left as typed. Another suffix is not replaced:
    // oak.png becomes oak.png.varmat.
    const struct {
        QString typed;
        QString written;
    } cases[] = {
        {"/m/oak", "/m/oak.varmat"},
        {"/m/oak.varmat", "/m/oak.varmat"},
        {"/m/oak.VarMat", "/m/oak.VarMat"},
        {"/m/oak.png", "/m/oak.png.varmat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withMaterialSuffix(c.typed), c.written);
}

TEST(MaterialFile, SavedEmbeddedTextureComesBackByteForByte)
{
    QTemporaryDir folder;
    TextureStore store;
    const QByteArray image = png({6, 4}, QColor(20, 140, 90));
    RenderMaterial material;
    material.name = QStringLiteral("Green felt");
    // The store receives the image, and the returned name is what ties the material to it. The
    // normal map below is a built-in name and has no entry in the store.
    material.albedo = storeTexture(image, store);
    material.normal = QStringLiteral("builtin:water-calm-normal");
    material.roughness = 0.7;
    const QString path = folder.filePath(QStringLiteral("felt.varmat"));
    saveMaterialFile(path, material, store);

    // The file's own JSON, read here without the program's reader.
    const QJsonObject root = QJsonDocument::fromJson(fileBytes(path)).object();
    const QJsonObject materials = root.value(QStringLiteral("renderMaterials")).toObject();
    // A material's key is the SHA-256 of its own compact JSON, so changing a field or the way it
    // is written changes the key.
    ASSERT_EQ(materials.keys(), QStringList{sha256(QJsonDocument(materials.begin()->toObject()).toJson(QJsonDocument::Compact))});
    EXPECT_EQ(materials.begin()->toObject().value(QStringLiteral("name")).toString(), "Green felt");
    const QJsonObject textures = root.value(QStringLiteral("renderTextures")).toObject();
    // One key only: the built-in normal map must not be embedded. This stops the test on a
    // mismatch, because the next line reads the first entry.
    ASSERT_EQ(textures.keys(), QStringList{sha256(image)});
    EXPECT_EQ(QByteArray::fromBase64(textures.begin()->toString().toLatin1()), image);

    const MaterialFile loaded = loadMaterialFile(path);
    EXPECT_EQ(loaded.material, material);
    // Comparing whole stores also catches a texture that was added or lost on the way.
    EXPECT_EQ(loaded.textures, store);
}

TEST(MaterialFile, BuiltinTexturesTravelByNameAndEachSaveIsANewProject)
{
    QTemporaryDir folder;
    RenderMaterial oak;
    oak.albedo = QStringLiteral("builtin:oak");
    const QString first = folder.filePath(QStringLiteral("a.varmat"));
    const QString second = folder.filePath(QStringLiteral("b.varmat"));
    // An empty store is enough, as a built-in texture needs no bytes from it.
    saveMaterialFile(first, oak, {});
    saveMaterialFile(second, oak, {});
    const QJsonObject a = QJsonDocument::fromJson(fileBytes(first)).object();
    const QJsonObject b = QJsonDocument::fromJson(fileBytes(second)).object();
    // The key itself must be absent, not present with an empty object.
    EXPECT_FALSE(a.contains(QStringLiteral("renderTextures")));
    EXPECT_EQ(a.value(QStringLiteral("renderMaterials")).toObject().keys(), QStringList{renderMaterialHash(oak)});
    EXPECT_EQ(a.value(QStringLiteral("renderMaterials")), b.value(QStringLiteral("renderMaterials")));
    // Equal materials give equal entries, yet each save gets its own project id, so two saves of
    // one material are not the same file byte for byte.
    EXPECT_NE(a.value(QStringLiteral("projectId")), b.value(QStringLiteral("projectId")));
    const MaterialFile loaded = loadMaterialFile(first);
    EXPECT_EQ(loaded.material, oak);
    EXPECT_TRUE(loaded.textures.isEmpty());
}

TEST(MaterialFile, HostileFilesAreRefusedWithTheirMessage)
{
    RenderMaterial plain;
    RenderMaterial other;
    // The name makes the two hashes differ. With equal hashes the second insert would replace the
    // first and leave a valid single-material project.
    other.name = QStringLiteral("Other");
    ProjectData two;
    two.renderMaterials.insert(renderMaterialHash(plain), plain);
    two.renderMaterials.insert(renderMaterialHash(other), other);
    ProjectData lit;
    // Exactly one material, so the light added below is the sole ground for refusing this project.
    lit.renderMaterials.insert(renderMaterialHash(plain), plain);
    RenderLight light;
    light.id = QStringLiteral("5b0c3e0a-8d3c-4f4e-9a55-2f1f7f8c9d01");
    lit.renderLights.push_back(light);
    ProjectData none;

    // Embedded textures that are no image, and one of 30,000 pixels across.
    const auto withTexture = [](const QByteArray& bytes) {
        RenderMaterial textured;
        // Keyed by the true hash of its bytes, so the refusal comes from the image itself and not
        // from a key that does not match.
        textured.albedo = sha256(bytes);
        ProjectData project;
        project.renderMaterials.insert(renderMaterialHash(textured), textured);
        project.renderTextures.insert(textured.albedo, bytes);
        return documentOf(project);
    };
    // Bytes that are no image get the same message as an image that is too large. The 30000 × 1
    // picture is a proper PNG that breaks the 8192 limit in its width alone.
    const struct {
        const char* what;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"two materials", documentOf(two), "Not a single-material file"},
        {"a render light", documentOf(lit), "Not a single-material file"},
        {"no material", documentOf(none), "Not a single-material file"},
        {"not an image", withTexture("not an image at all"), "Texture dimensions must be at most 8192 × 8192"},
        {"30000 pixels", withTexture(png({30000, 1}, Qt::red)), "Texture dimensions must be at most 8192 × 8192"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { (void)readMaterialFile(c.bytes); }), c.message) << c.what;
    // Not a project document at all: the reader's own message.
    EXPECT_NE(errorOf([] { (void)readMaterialFile("GIF89a"); }), "");
    // A missing file gives the loader's message, before there is any content to judge.
    EXPECT_EQ(errorOf([] { (void)loadMaterialFile(QStringLiteral("/nonexistent/a.varmat")); }),
              "Cannot read custom material");
}

TEST(MaterialFile, FailedSaveLeavesTheTargetAsItWas)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kept.varmat"));
    RenderMaterial oak;
    saveMaterialFile(path, oak, {});
    // Taken after a good save, so the comparison below is with a real file and not with an empty
    // one.
    const QByteArray before = fileBytes(path);

    // A texture the store does not hold is refused before anything is written.
    RenderMaterial missing;
    // As long as a SHA-256 name in hex, while the store passed with it is empty, so the save has
    // no bytes to embed.
    missing.albedo = QString(64, QLatin1Char('0'));
    EXPECT_NE(errorOf([&] { saveMaterialFile(path, missing, {}); }), "");
    EXPECT_EQ(fileBytes(path), before);
    // The save does not create missing folders; it fails with its own message.
    EXPECT_EQ(errorOf([&] { saveMaterialFile(folder.filePath(QStringLiteral("no/such/folder.varmat")), oak, {}); }),
              "Cannot save custom material");
    // Neither failed save may leave a partial or temporary file beside the kept one.
    EXPECT_EQ(varno_test::filesIn(folder.path()), QStringList{"kept.varmat"});
}

} // namespace
} // namespace ruvo
