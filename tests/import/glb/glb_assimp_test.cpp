// GLB files as Assimp writes them from an OBJ model with materials and a
// texture, validated by Khronos' glTF validator before they are read.
#include "assimp_models.h"

#include "import/glb/glb_mesh_import.h"
#include "model/document/project_file.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

using glb_test::assimpModels;
using varno_test::errorOf;

// Reads the export with the embedded texture and follows each OBJ value to where it ends up: six
// quads become 12 triangles, metres become millimetres, and the linear Kd colours become sRGB
// tints. Counts are asserted before the entities, materials and textures are indexed, so a short
// result stops the test there.
TEST(GlbAssimp, AnExportedShelfArrivesInMillimetresWithItsHierarchyAndMaterials)
{
    const ruvo::GlbMeshImport read = ruvo::readGlbFile(assimpModels().path("shelf.glb"), nullptr);
    // Root group for the file, Assimp's root node, the Shelf node, its two primitives.
    ASSERT_EQ(read.entities.size(), 5u);
    const auto& e = read.entities;
    EXPECT_EQ(e[0].kind, ruvo::EntityKind::Group);
    EXPECT_EQ(e[0].name, QStringLiteral("shelf"));
    EXPECT_TRUE(e[0].parentId.isEmpty());
    EXPECT_EQ(e[1].kind, ruvo::EntityKind::Group);
    EXPECT_EQ(e[1].name, QStringLiteral("shelf.obj"));
    EXPECT_EQ(e[1].parentId, e[0].id);
    EXPECT_EQ(e[2].name, QStringLiteral("Shelf"));
    EXPECT_EQ(e[2].parentId, e[1].id);
    EXPECT_EQ(e[3].name, QStringLiteral("Shelf · 1"));
    EXPECT_EQ(e[4].name, QStringLiteral("Shelf · 2"));
    EXPECT_EQ(read.triangles, 12);
    EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.join('\n').toStdString();

    // Both primitives must measure the whole board. The four Oak quads reach all eight corners,
    // and so do the two Steel ends at x = 0 and x = 1.
    for (const ruvo::Entity* mesh : {&e[3], &e[4]}) {
        SCOPED_TRACE(mesh->name.toStdString());
        EXPECT_EQ(mesh->kind, ruvo::EntityKind::Mesh);
        EXPECT_EQ(mesh->parentId, e[2].id);
        // 1 m along glTF x, 20 mm up glTF y (model z), 500 mm along glTF z (model -y).
        EXPECT_NEAR(mesh->width, 1000.0, 1e-3);
        EXPECT_NEAR(mesh->depth, 500.0, 1e-3);
        EXPECT_NEAR(mesh->height, 20.0, 1e-3);
        const ruvo::PolygonMesh decoded = ruvo::decodePolygonMeshData(mesh->geometryData);
        for (const ruvo::Vec3& v : decoded.vertices) {
            // The board runs from 0 to 0.5 m along glTF z, which is 0 down to -500 mm along model
            // y. The 1e-3 allows for rounding in the stored floats.
            EXPECT_GE(v.y, -500.0 - 1e-3);
            EXPECT_LE(v.y, 1e-3);
            EXPECT_GE(v.z, -1e-3);
        }
        // Every triangle winds about its authored normals, so the axis change kept faces outward.
        ASSERT_EQ(decoded.normals.size(), decoded.vertices.size());
        // Texture coordinates are stored per triangle corner, not per vertex, hence three for each
        // triangle.
        EXPECT_EQ(decoded.uvs.size(), decoded.triangles.size() * 3);
        for (const auto& t : decoded.triangles) {
            // The cross product of two edges from the first corner points to the side from which
            // the corners run counter-clockwise. A positive dot product with the normal means that
            // winding and normal agree.
            const ruvo::Vec3 face = ruvo::cross(decoded.vertices[t[1]] - decoded.vertices[t[0]],
                decoded.vertices[t[2]] - decoded.vertices[t[0]]);
            EXPECT_GT(ruvo::dot(face, decoded.normals[t[0]]), 0.0);
        }
    }
    // Oak has four quads and Steel two, and each quad is split into two triangles.
    EXPECT_EQ(ruvo::decodePolygonMeshData(e[3].geometryData).triangles.size(), 8u);
    EXPECT_EQ(ruvo::decodePolygonMeshData(e[4].geometryData).triangles.size(), 4u);

    // Oak carries the embedded texture; Steel only its colour.
    ASSERT_EQ(read.materials.size(), 2);
    const ruvo::RenderMaterial oak = read.materials.value(e[3].renderMaterial);
    const ruvo::RenderMaterial steel = read.materials.value(e[4].renderMaterial);
    EXPECT_EQ(oak.name, QStringLiteral("Oak"));
    EXPECT_EQ(oak.category, QStringLiteral("GLB"));
    // Kd 0.8 0.6 0.4 is read as linear light and encoded as sRGB: 0.8 gives about 0.906, times 255
    // is 231. In the same way 0.6 gives 203 and 0.4 gives 170.
    EXPECT_EQ(oak.tint, QColor(231, 203, 170));
    EXPECT_EQ(e[3].color, oak.tint);
    EXPECT_DOUBLE_EQ(oak.metallic, 0.0);
    EXPECT_NEAR(oak.roughness, 0.97764, 1e-4);
    EXPECT_FALSE(oak.mirrored);
    EXPECT_EQ(oak.roughnessChannel, 1);
    EXPECT_EQ(steel.name, QStringLiteral("Steel"));
    EXPECT_EQ(steel.tint, QColor(188, 188, 188));
    EXPECT_TRUE(steel.albedo.isEmpty());
    ASSERT_EQ(read.textures.size(), 1);
    const QByteArray image = read.textures.first();
    EXPECT_EQ(oak.albedo, read.textures.firstKey());
    // The texture key is the SHA-256 of the encoded image bytes, so it can be recomputed here
    // without the reader.
    EXPECT_EQ(oak.albedo, QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()));
    const QImage decoded = QImage::fromData(image);
    EXPECT_EQ(decoded.size(), QSize(16, 8));
    EXPECT_EQ(decoded.pixelColor(3, 3), QColor(160, 82, 45));
}

// The second export ran without -embtex, so its image is named by a file beside the GLB. The
// reader must refuse it and not load or drop the texture.
TEST(GlbAssimp, ATextureLeftBesideTheFileIsRefused)
{
    EXPECT_EQ(errorOf([] { ruvo::readGlbFile(assimpModels().path("shelf-external.glb"), nullptr); }),
        "Save the GLB with embedded images.");
}

TEST(GlbAssimp, AnEmbeddedTextureIsSavedAndReopenedWithTheFileBytes)
{
    const QString path = assimpModels().path("shelf.glb");
    // The expected bytes come from a separate small parse of the file, so the reader's own result
    // is not compared with itself.
    const QList<QByteArray> images = glb_test::embeddedImages(path);
    ASSERT_EQ(images.size(), 1);
    const QString id = QString::fromLatin1(QCryptographicHash::hash(images[0], QCryptographicHash::Sha256).toHex());

    // Taken into a project as the import command takes it, once the reader is gone.
    ruvo::ProjectData project;
    {
        // The braces matter: the import result is destroyed at their end, so the project must
        // still hold valid texture bytes on its own when it is saved.
        const ruvo::GlbMeshImport read = ruvo::readGlbFile(path, nullptr);
        project.objects = read.entities;
        // Keys are carried over unchanged because entities name their material by key, and
        // materials name their texture the same way.
        for (auto it = read.materials.cbegin(); it != read.materials.cend(); ++it)
            project.renderMaterials.insert(it.key(), it.value());
        for (auto it = read.textures.cbegin(); it != read.textures.cend(); ++it)
            project.renderTextures.insert(it.key(), it.value());
    }
    ASSERT_EQ(project.renderTextures.keys(), QStringList{id});
    EXPECT_EQ(project.renderTextures.value(id), images[0]);

    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("shelf.ruvo"));
    ruvo::saveProjectFile(saved, project, true);
    const ruvo::ProjectData reopened = ruvo::loadProjectFile(saved);
    EXPECT_EQ(reopened.renderTextures.keys(), QStringList{id});
    EXPECT_EQ(reopened.renderTextures.value(id), images[0]);
    // Found by name, so the check does not rest on the order of objects after reloading.
    const auto oak = std::find_if(reopened.objects.begin(), reopened.objects.end(),
        [](const ruvo::Entity& e) { return e.name == QStringLiteral("Shelf · 1"); });
    ASSERT_NE(oak, reopened.objects.end());
    // Follows the whole chain after the reload: entity to material key, material to texture key,
    // and that key is still the hash of the file's bytes.
    EXPECT_EQ(reopened.renderMaterials.value(oak->renderMaterial).albedo, id);
}
