// The Shape page's SubD tools in the real window: a clicked triangle, a
// corner crease and a loop cut near the clicked control edge.

#include "workbench_window.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mesh/cage_shapes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>

using workbench_test::waitUntil;

namespace {

// A 200 mm cube cage of control quads with SubD applied at level 1.
ruvo::Entity subdCube(const QString& id)
{
    ruvo::Entity entity = subd_test::withSubd(cage_shapes::pairedEntity(subd_test::cube(100.0)), 1);
    entity.id = id;
    entity.name = id;
    return entity;
}

class ControlCageToolsTest : public workbench_test::WorkbenchWindowTest {
protected:
    // A point of the evaluated top near (x, y), nudged a little toward the top's middle.
    static QPointF towardTop(ruvo::Viewport& view, QPointF xy)
    {
        const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(ruvo::findEntity(view.sceneObjects(), "c")->geometryData);
        ruvo::Vec3 best = mesh.vertices.front();
        auto score = [&](const ruvo::Vec3& v) { return v.z - std::hypot(v.x - xy.x(), v.y - xy.y()); };
        for (const ruvo::Vec3& v : mesh.vertices)
            if (score(v) > score(best))
                best = v;
        const QPointF at = view.projectToScreen(best);
        const QPointF middle = view.projectToScreen({0, 0, best.z});
        return at + (middle - at) * 0.12;
    }
};

TEST_F(ControlCageToolsTest, ClicksPickTrianglesCutLoopsAndMarkCorners)
{
    ruvo::MainWindow& main = shown({subdCube("c")});
    ruvo::Viewport& view = *main.viewport;
    view.fitAll();
    view.grabFramebuffer();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 100});
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "c"; }));
    const QPointF top = view.projectToScreen({10, 20, 100});
    const std::optional<ruvo::SurfaceHit> hit = view.pickSurfaceHit(top);
    ASSERT_TRUE(hit && hit->id == "c");

    press(dock, "polygonPickFace");
    ASSERT_EQ(status(dock), "Click a mesh triangle.");
    click(view, top);
    EXPECT_EQ(dock.findChild<QSpinBox*>(QStringLiteral("polygonFace"))->value(), hit->triangle + 1);
    EXPECT_EQ(dock.toolMode(), 1);

    // Near the top square's corner (100, 100, 100): that corner gets the sharpness.
    press(dock, "polygonCreaseVertex");
    const std::size_t steps = main.document.undoIndex();
    const QPointF corner = towardTop(view, {100, 100});
    ASSERT_TRUE(view.pickSurfaceHit(corner) && view.pickSurfaceHit(corner)->id == "c");
    ASSERT_EQ(view.selectedId(), "c");
    click(view, corner);
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Change SubD crease"; })) << status(dock).toStdString();
    EXPECT_EQ(dock.toolMode(), 0);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    // The corner of the top square nearest the click: cage vertex 7 at (100, 100, 100).
    const QByteArray editing = QJsonDocument(main.document.find("c")->meshEditing).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(editing.contains(R"("vertices":[[7,0.5]])")) << editing.left(600).toStdString();

    // A loop cut through the top square's edges rings the cube with four more quads.
    const std::size_t before = ruvo::decodePolygonMeshData(main.document.find("c")->geometryData).triangles.size();
    press(dock, "polygonControlLoop");
    click(view, towardTop(view, {100, 0}));
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Insert SubD loop cut"; })) << status(dock).toStdString();
    EXPECT_EQ(ruvo::decodePolygonMeshData(main.document.find("c")->geometryData).triangles.size(),
              before + 4 * 2 * 4);
    EXPECT_EQ(dock.toolMode(), 0);
}

} // namespace
