// A polygon mesh changed in the document reaches the view: moved vertices in
// place, the mesh as a build of it shows it; new triangles of a large mesh
// are built in the background, and before any input meets the view it shows
// the mesh the document holds.
#include "widget_test_support.h"

#include "tests/mesh/mesh_test_shapes.h"
#include "tests/viewport/shown_mesh.h"

#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/geometry_pool.h"

#include <QMouseEvent>

#include <cmath>
#include <functional>
#include <memory>

using varno_test::expectShownAsBuilt;
using varno_test::shownObject;

namespace {

ruvo::Entity meshEntity(const ruvo::PolygonMesh& mesh)
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    entity.id = QStringLiteral("m");
    entity.position = {30.0, -20.0, 10.0};
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    return entity;
}

// Every vertex within 150 mm of (520, 0, 0) pushed 20 mm away from the z axis.
ruvo::PolygonMesh bumped(ruvo::PolygonMesh mesh)
{
    for (ruvo::Vec3& v : mesh.vertices) {
        if (ruvo::length(v - ruvo::Vec3{520.0, 0.0, 0.0}) > 150.0)
            continue;
        const double r = std::hypot(v.x, v.y);
        v.x += 20.0 * v.x / r;
        v.y += 20.0 * v.y / r;
    }
    return mesh;
}

// Corner UVs from the corners' positions, turned by `turn`.
ruvo::PolygonMesh withUvs(ruvo::PolygonMesh mesh, double turn)
{
    mesh.uvs.clear();
    for (const auto& t : mesh.triangles)
        for (const std::uint32_t v : t)
            mesh.uvs.push_back({std::atan2(mesh.vertices[v].y, mesh.vertices[v].x) + turn,
                                mesh.vertices[v].z / 120.0});
    return mesh;
}

// Authored normals pointing away from the z axis, tilted up by `tilt` near (520, 0, 0).
ruvo::PolygonMesh withNormals(ruvo::PolygonMesh mesh, double tilt)
{
    mesh.normals.clear();
    for (const ruvo::Vec3& v : mesh.vertices) {
        const double r = std::hypot(v.x, v.y);
        ruvo::Vec3 n{v.x / r, v.y / r, ruvo::length(v - ruvo::Vec3{520.0, 0.0, 0.0}) < 150.0 ? tilt : 0.0};
        mesh.normals.push_back(n / ruvo::length(n));
    }
    return mesh;
}

class ChangedMeshView : public wt::ViewportTest {
protected:
    void show(const ruvo::PolygonMesh& mesh)
    {
        setObjects({meshEntity(mesh)});
        viewport->fitAll();
    }

    // One undo step that gives the mesh `mesh`, as a tool commits it, then the view's refresh.
    void commit(const ruvo::PolygonMesh& mesh)
    {
        const QByteArray blob = ruvo::encodePolygonMeshData(mesh);
        document->commit(QStringLiteral("Edit mesh"), [&](ruvo::ProjectData& project) {
            ruvo::findEntity(project.objects, QStringLiteral("m"))->geometryData = blob;
        });
        viewport->syncDocument();
    }

    void undo()
    {
        document->undo();
        viewport->syncDocument();
    }

    const ruvo::PolygonMeshPicker* picker() const
    {
        const ruvo::DisplayObject* object = shownObject(*viewport, QStringLiteral("m"));
        return object && object->topology ? object->topology->meshPicker.get() : nullptr;
    }

    std::size_t shownTriangles() const { return picker() ? picker()->triangles().size() : 0; }
};

} // namespace

TEST_F(ChangedMeshView, AMeshWhoseTrianglesStayShowsWhatABuildShowsAndUndoShowsTheEarlierMesh)
{
    const ruvo::PolygonMesh torus = mesh_test::torus(60, 30, 400.0, 120.0);
    struct Case {
        const char* name;
        ruvo::PolygonMesh before;
        ruvo::PolygonMesh after;
        bool inPlace; // its pick tree is refitted, not built again
    };
    const Case cases[] = {
        {"vertices moved under a brush", torus, bumped(torus), true},
        {"other UVs on the same corners", withUvs(torus, 0.0), withUvs(torus, 0.5), true},
        {"other authored normals", withNormals(torus, 0.0), withNormals(torus, 0.6), true},
        {"moved with authored normals", withNormals(torus, 0.0), withNormals(bumped(torus), 0.3), true},
        // These cannot follow in place: normals worked out afresh reach
        // corners nothing moved at, and other triangles are another mesh.
        {"authored normals dropped", withNormals(torus, 0.0), bumped(torus), false},
        {"other triangles", torus, mesh_test::torus(40, 30, 400.0, 120.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.before);
        const ruvo::PolygonMeshPicker* built = picker();
        const std::vector<ruvo::MeshVertex> earlier = shownObject(*viewport, "m")->mesh.vertices;
        commit(c.after);
        expectShownAsBuilt(*viewport, *document, "m");
        if (c.inPlace)
            EXPECT_EQ(picker(), built);
        undo();
        expectShownAsBuilt(*viewport, *document, "m");
        EXPECT_TRUE(shownObject(*viewport, "m")->mesh.vertices == earlier);
        if (c.inPlace)
            EXPECT_EQ(picker(), built);
    }
}

TEST_F(ChangedMeshView, ALargeMeshWithOtherTrianglesIsBuiltAfterTheChangeAndShownBeforeInputMeetsTheView)
{
    // 90,000 triangles: a blob past the size whose builds go to the background.
    const ruvo::PolygonMesh coarse = mesh_test::torus(300, 150, 400.0, 120.0);
    ASSERT_GE(ruvo::encodePolygonMeshData(coarse).size(), ruvo::laterBuildBytes);
    show(coarse);
    commit(mesh_test::torus(400, 150, 400.0, 120.0));
    // The refresh came back before the build: the view still shows the earlier one.
    EXPECT_EQ(shownTriangles(), coarse.triangles.size());
    const QPointF middle(viewport->width() / 2.0, viewport->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, middle, viewport->mapToGlobal(middle), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport.get(), &move);
    expectShownAsBuilt(*viewport, *document, "m");
    EXPECT_EQ(shownTriangles(), 120'000u);
}

TEST_F(ChangedMeshView, AnUndoBeforeTheBuildComesInKeepsTheEarlierMeshShown)
{
    const ruvo::PolygonMesh coarse = mesh_test::torus(300, 150, 400.0, 120.0);
    show(coarse);
    const ruvo::PolygonMeshPicker* built = picker();
    commit(mesh_test::torus(400, 150, 400.0, 120.0));
    undo();
    // The build of the undone mesh ends and is handed to the view, which
    // must not take it.
    ruvo::geometryPool().waitForDone();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    expectShownAsBuilt(*viewport, *document, "m");
    EXPECT_EQ(picker(), built);
    EXPECT_EQ(shownTriangles(), coarse.triangles.size());
}
