// Importing a texture from the UV page: the image is embedded in the project
// and referenced from the mesh's material as one undo step; unusable files
// change nothing.
#include "page_input.h"
#include "workbench_window.h"

#include "mesh/workbench/polygon_uv_canvas.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

// Replaces the file dialog with a prepared answer and keeps the test pictures in a temporary
// directory that is removed with the fixture.
class TextureImportTest : public workbench_test::WorkbenchPageTest {
protected:
    // The point matches the position that each test here gives its ball, so a mesh placed
    // elsewhere would need another one.
    ruvo::PolygonWorkbench& uvPage(ruvo::MainWindow& main) { return onPage(main, {0, 0, 200}, 2); }
    // The file dialog answers `path`, after `meanwhile` ran while it was "open".
    void chooseFile(const QString& path, std::function<void()> meanwhile = {})
    {
        // Path and callback are captured by value because the handler runs long after this
        // function has returned. It also writes to the fixture through this, so it must not be
        // called once the fixture is gone. A later call replaces it, which lets a loop give a new
        // answer for each file.
        ruvo::shellDialogs().openFileName = [=, this](QWidget*, const QString& title, const QString& filter) {
            asked = title + " | " + filter;
            if (meanwhile)
                meanwhile();
            return path;
        };
    }
    // Writes a single-colour PNG whatever the name says. A plain fill compresses well, so even a
    // very wide picture stays a small file.
    QString picture(const char* name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 160, 90));
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QTemporaryDir dir;
    QString asked;
};

// Hex SHA-256 of the file's bytes, the form in which the project names its textures. It depends on
// the encoded file and not on the pixels, so the same picture saved differently would get another
// id.
QString hashOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

TEST_F(TextureImportTest, EmbedsTheImageAsOneUndoStep)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::PolygonWorkbench& dock = uvPage(main);
    const ruvo::ProjectData before = main.document.data();
    const std::size_t steps = main.document.undoIndex();
    chooseFile(picture("walnut veneer.png", 16, 8));
    press(dock, "polygonImportTexture");
    // The import may finish after the press returns, hence the wait. It is an ASSERT because the
    // material lookup below makes no sense without a finished import.
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Texture embedded in the project"; }))
        << status(dock).toStdString();
    EXPECT_EQ(asked, "Import mesh texture | Images (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff)");

    const ruvo::Entity& mesh = *main.document.find("a");
    const QString id = hashOf(dir.filePath("walnut veneer.png"));
    // Comparing the whole key list shows that exactly one texture was stored, under the hash of
    // its file.
    EXPECT_EQ(main.document.data().renderTextures.keys(), QStringList{id});
    // Checked first, because looking up a missing key with [] would give an empty default material
    // instead of failing.
    ASSERT_TRUE(main.document.data().renderMaterials.contains(mesh.renderMaterial));
    const ruvo::RenderMaterial& material = main.document.data().renderMaterials[mesh.renderMaterial];
    EXPECT_EQ(material.albedo, id);
    // The material is named after the file without its extension, and the space is kept.
    EXPECT_EQ(material.name, "walnut veneer");
    EXPECT_FALSE(material.mirrored);
    EXPECT_FALSE(ruvo::decodePolygonMeshData(mesh.geometryData).uvs.empty()); // box atlas by default
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Import mesh texture");
    auto* canvas = dock.findChild<ruvo::PolygonUvCanvas*>(QStringLiteral("polygonUvCanvas"));
    EXPECT_EQ(canvas->texture().size(), QSize(16, 8));
    EXPECT_TRUE(canvas->hasUvs());

    main.undoAction->trigger();
    // Comparing the whole entity covers the material reference and the UVs added by the import, so
    // both must go with the same undo.
    EXPECT_TRUE(*main.document.find("a") == *ruvo::findEntity(before.objects, "a"));
    EXPECT_EQ(main.document.data().renderMaterials, before.renderMaterials);
    EXPECT_EQ(main.document.data().renderTextures, before.renderTextures);
}

TEST_F(TextureImportTest, UnusableFilesChangeNothing)
{
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("a shopping list, not a picture");
    text.close();
    // The first file can be read but holds no image, and it gets the same message as an oversized
    // one. The second breaks the limit by its width alone, 30000 against 8192. The third was never
    // created, so reading it fails first.
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {dir.filePath("notes.png"), "Texture dimensions must be at most 8192 × 8192"},
        {picture("panorama.png", 30000, 1), "Texture dimensions must be at most 8192 × 8192"},
        {dir.filePath("gone.png"), "Cannot read material image, or image exceeds 64 MiB"},
    };
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::PolygonWorkbench& dock = uvPage(main);
    for (const auto& c : cases) {
        const std::size_t revision = main.document.revision();
        const ruvo::ProjectData before = main.document.data();
        chooseFile(c.path);
        press(dock, "polygonImportTexture");
        // Read without a wait: a refusal must be on the label by the time the press returns.
        EXPECT_EQ(status(dock), QString::fromUtf8(c.message)) << c.path.toStdString();
        EXPECT_EQ(main.document.revision(), revision);
        EXPECT_TRUE(main.document.data().objects == before.objects);
        // A texture left behind without a material using it would slip past the object comparison,
        // so the store is checked on its own.
        EXPECT_TRUE(main.document.data().renderTextures.isEmpty());
    }
}

TEST_F(TextureImportTest, KeepsAChangeMadeWhileTheFileWasChosen)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::PolygonWorkbench& dock = uvPage(main);
    // Renames the mesh while the dialog counts as open. An import that wrote back a copy of the
    // mesh taken before the dialog would lose the new name, so the name and the material are both
    // checked afterwards.
    chooseFile(picture("oak.png", 4, 4), [&] {
        main.document.edit("a", [](ruvo::Entity& e) { e.name = "Renamed"; }, "Rename");
    });
    press(dock, "polygonImportTexture");
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Texture embedded in the project"; }))
        << status(dock).toStdString();
    EXPECT_EQ(main.document.find("a")->name, "Renamed");
    EXPECT_FALSE(main.document.find("a")->renderMaterial.isEmpty());
}

} // namespace
