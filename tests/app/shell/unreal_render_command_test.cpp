// The photoreal still command of a shown main window, run against the
// stand-in renderer (or VARNO_UNREAL_RENDERER): the save dialog is told the
// suffix so its overwrite question names the real file, the session renders
// and the 4K still lands at the chosen name.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wait_until.h"
#include "tests/unreal_bridge/glb_file.h"

#include "viewport/display/display_object.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

using varno_test::ScopedEnv;
using varno_test::waitUntil;

class UnrealCommandTest : public shell_test::ShownWindowTest {};

QDialog* sessionDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "unrealSession" && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

TEST_F(UnrealCommandTest, StillIsRenderedAndSavedUnderTheAskedName)
{
    ruvo::Entity floor(ruvo::EntityKind::Rectangle);
    floor.width = 2000;
    floor.depth = 2000;
    floor.height = 50;
    ruvo::MainWindow& main = shown({floor});

    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    ScopedEnv hold("VARNO_FAKE_RENDERER_HOLD", "1");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    QStringList asked;
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString& title, const QString& filter, const QString& suffix) {
        asked << title + " | " + filter + " | " + suffix;
        return dir.filePath("living room");
    };
    const QString renderer = qEnvironmentVariable("VARNO_UNREAL_RENDERER", QStringLiteral(VARNO_FAKE_UNREAL_RENDERER));
    main.runGuarded([&] { main.openUnrealRender(true, false, false, renderer); });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], main.bilingual("寫實出圖 · 3840 × 2160", "Photorealistic render · 3840 × 2160")
                            + " | PNG (*.png) | png");

    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    QLabel* status = dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).first();
    const QString rendering = main.bilingual("正在以寫實漫遊光影渲染 3840 × 2160…", "Rendering with walkthrough lighting at 3840 × 2160…");
    ASSERT_TRUE(waitUntil([&] { return status->text() == rendering; }));
    QFile folder(report);
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    QFile go(QDir(QString::fromUtf8(folder.readAll())).filePath("continue"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();

    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    const QString saved = dir.filePath("living room.png");
    EXPECT_EQ(QImageReader(saved, "png").size(), QSize(3840, 2160));
    EXPECT_TRUE(main.statusBar()->currentMessage().contains(saved));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(UnrealCommandTest, SceneIsWrittenFromTheMeshesTheViewShows)
{
    ruvo::Entity floor(ruvo::EntityKind::Rectangle);
    floor.width = 2000;
    floor.depth = 2000;
    floor.height = 50;
    ruvo::MainWindow& main = shown({floor});
    // The view's mesh of the floor becomes a marker triangle, which the
    // scene shows only when it was written from the view's mesh.
    ASSERT_EQ(main.viewport->sceneRenderer.objects.size(), 1u);
    ruvo::Mesh& viewMesh = main.viewport->sceneRenderer.objects.front().mesh;
    viewMesh.vertices = glb_file::markerTriangle()->vertices;
    viewMesh.faceRanges = glb_file::markerTriangle()->faceRanges;

    QTemporaryDir dir;
    const QString report = dir.filePath("folder.txt");
    ScopedEnv mode("VARNO_FAKE_RENDERER", "still");
    ScopedEnv hold("VARNO_FAKE_RENDERER_HOLD", "1");
    ScopedEnv where("VARNO_FAKE_RENDERER_REPORT", report.toUtf8());
    ruvo::shellDialogs().saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("floor.png");
    };
    main.runGuarded([&] { main.openUnrealRender(true, false, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); });
    QPointer<QDialog> dialog = sessionDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(report); }));
    QFile folder(report);
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    const QDir session(QString::fromUtf8(folder.readAll()));
    const glb_file::Glb scene = glb_file::readGlb(session.filePath("scene.glb"));
    EXPECT_EQ(glb_file::meshPositions(scene, 0).count, 3);
    dialog->close();
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(UnrealCommandTest, CancelledSaveOpensNoSessionAndNoRendererMeansNoEntries)
{
    ruvo::MainWindow& main = shown({ruvo::Entity(ruvo::EntityKind::Rectangle)});
    ruvo::shellDialogs().saveFileName = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    main.runGuarded([&] { main.openUnrealRender(true, true, false, QStringLiteral(VARNO_FAKE_UNREAL_RENDERER)); });
    EXPECT_EQ(sessionDialog(), nullptr);
    // The test program's folder holds no renderer: the menu gets nothing.
    QMenu menu;
    main.addUnrealRenderEntries(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
}

} // namespace
