/*
 * Drives the preview renderer through successive rebuilds of an entity list and checks what it
 * reuses, builds, hides or drops. A rebuild matches entities with the objects it already holds,
 * then with prepared and hidden ones, and builds what remains, taking the mesh of a moved copy
 * where it can. The tests read this from mesh serials, the list version and the counters of the
 * shared performance log. Those counters add up across rebuilds, so a test clears the log just
 * before the rebuild it wants to measure.
 */
#include "viewport/display/preview_renderer.h"

#include "model/records/scene_hierarchy.h"
#include "model/document/visibility.h"

#include "viewport_test_support.h"

#include <QSet>

#include <memory>

namespace {

using ruvo::DisplayObject;
using ruvo::Entity;
using ruvo::PreviewRenderer;

class PreviewRendererTest : public vt::PipelineTest {
protected:
    // The boxes have equal sizes and stand 200 apart along x, so each is a moved copy of the
    // others. Tests that expect rigid mesh reuse depend on that.
    static std::vector<Entity> row(int n)
    {
        std::vector<Entity> list;
        for (int i = 0; i < n; ++i)
            list.push_back(vt::box(QStringLiteral("e%1").arg(i), i * 200.0, 0, 0));
        return list;
    }
    // The pointer leads into the renderer's own list, so use it before the next rebuild replaces
    // the objects. An id that is not shown gives null, which tests also use to prove absence.
    static const DisplayObject* find(const PreviewRenderer& r, const QString& id)
    {
        for (const DisplayObject& o : r.objects)
            if (o.id == id)
                return &o;
        return nullptr;
    }
};

// One large scene shared by the tests that measure reuse at scale.
class LargeSceneTest : public PreviewRendererTest {
protected:
    // Built once for the suite because 5000 entities are costly to repeat. The tests share it, so
    // they copy the list before editing. Rows hold 100 boxes at a pitch of 150: s1234 stands at x
    // = 34 x 150 = 5100, y = 12 x 150 = 1800.
    static void SetUpTestSuite()
    {
        scene = new std::vector<Entity>();
        for (int i = 0; i < 5000; ++i)
            scene->push_back(vt::box(QStringLiteral("s%1").arg(i), (i % 100) * 150.0, (i / 100) * 150.0, 0.0));
    }
    static void TearDownTestSuite()
    {
        delete scene;
        scene = nullptr;
    }
    static std::vector<Entity>* scene;
};

// Null until the suite's set-up has run, so it can be read inside the tests but not during static
// initialisation.
std::vector<Entity>* LargeSceneTest::scene = nullptr;

TEST_F(LargeSceneTest, CommitOfOneEntityBuildsExactlyThatObject)
{
    PreviewRenderer renderer;
    renderer.rebuild(*scene, {});
    ASSERT_EQ(renderer.objects.size(), 5000u);
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 5000.0);

    std::vector<Entity> edited = *scene;
    edited[1234].height = 260.0;
    // Serials are kept by id, so the loop below can pick out a rebuilt object without relying on
    // its position.
    QHash<QString, std::int64_t> serials;
    for (const DisplayObject& o : renderer.objects)
        serials.insert(o.id, o.meshSerial);
    // The serial counter is shared beyond this renderer, so the test compares differences and not
    // absolute values.
    const std::int64_t serialBefore = ruvo::lastMeshSerial();
    const std::uint64_t versionBefore = renderer.version;
    ruvo::PerformanceLog::instance().clear();

    renderer.rebuild(edited, {});
    EXPECT_EQ(ruvo::lastMeshSerial(), serialBefore + 1); // one object built and installed
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 1.0);
    EXPECT_EQ(vt::counter("mesh_cache_hits"), 4999.0);
    EXPECT_EQ(vt::counter("parallel_geometry_jobs"), 0.0); // a single build runs on the caller
    EXPECT_EQ(renderer.version, versionBefore + 1);
    ASSERT_EQ(renderer.objects.size(), 5000u);
    int rebuilt = 0;
    for (std::size_t i = 0; i < renderer.objects.size(); ++i) {
        const DisplayObject& o = renderer.objects[i];
        EXPECT_EQ(o.id, edited[i].id);
        if (o.meshSerial != serials.value(o.id)) {
            ++rebuilt;
            EXPECT_EQ(o.id, "s1234");
            EXPECT_NEAR(o.topology->bounds.max.z, 260.0, 1e-6);
        }
    }
    EXPECT_EQ(rebuilt, 1);

    // A moved copy of an existing box reuses the source's mesh.
    Entity copy = edited[10];
    copy.id = "copy";
    copy.position = {-900.0, -900.0, 40.0};
    edited.push_back(copy);
    ruvo::PerformanceLog::instance().clear();
    renderer.rebuild(edited, {});
    // A moved copy counts twice: as a miss, since no object exists for its id, and as a rigid hit,
    // since its mesh need not be built.
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 1.0);
    EXPECT_EQ(vt::counter("rigid_mesh_cache_hits"), 1.0);
    EXPECT_GT(vt::counter("rigid_source_lookup_bytes"), 0.0);
    const DisplayObject* placed = find(renderer, "copy");
    ASSERT_TRUE(placed);
    // Equal keys show that both objects draw on the same source shape, while the bounds below
    // belong to each placement.
    EXPECT_EQ(placed->rigidSource->key, find(renderer, "s10")->rigidSource->key);
    EXPECT_NEAR(placed->topology->bounds.min.x, -900.0, 1e-6);
    EXPECT_NEAR(placed->topology->bounds.min.z, 40.0, 1e-6);
    EXPECT_EQ(placed->mesh.vertices.size(), find(renderer, "s10")->mesh.vertices.size());
}

TEST_F(LargeSceneTest, HiddenCacheStaysWithinBudgetAndEvictedObjectsComeBack)
{
    set("performance/hiddenCacheMiB", 64);
    // The setting is in MiB and the renderer reports bytes; this must match the value set above.
    const std::uint64_t budget = 64u * 1048576u;
    PreviewRenderer renderer;
    renderer.rebuild(*scene, {});
    std::vector<Entity> hidden = *scene;
    for (Entity& e : hidden)
        e.visible = false;
    renderer.rebuild(hidden, {});
    EXPECT_TRUE(renderer.objects.empty());
    // With nothing shown, the memory measured here is that of the hidden objects.
    EXPECT_LE(renderer.memoryBytes(), budget);
    ASSERT_GT(renderer.objectCount(), 0u);
    // Without an overflow nothing would be evicted and the checks below would prove nothing. If
    // boxes become cheaper to store, the scene must grow or the budget shrink.
    ASSERT_LT(renderer.objectCount(), 5000u) << "the scene should overflow the budget";
    const double evicted = vt::counter("hidden_mesh_cache_evictions");
    // Each hidden object is either kept or counted as evicted: with 3000 kept the counter must
    // read 2000.
    EXPECT_EQ(evicted, 5000.0 - static_cast<double>(renderer.objectCount()));

    ruvo::PerformanceLog::instance().clear();
    // Read before the rebuild, because showing the scene takes the objects out of the hidden
    // cache.
    const std::size_t kept = renderer.objectCount();
    renderer.rebuild(*scene, {});
    EXPECT_EQ(vt::counter("hidden_mesh_cache_hits"), static_cast<double>(kept));
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 5000.0 - static_cast<double>(kept));
    ASSERT_EQ(renderer.objects.size(), 5000u);
    for (std::size_t i = 0; i < renderer.objects.size(); ++i) {
        const DisplayObject& o = renderer.objects[i];
        // The objects now come from two sources, the cache and new builds, yet must stand in the
        // order of the entities.
        ASSERT_EQ(o.id, (*scene)[i].id);
        EXPECT_NEAR(o.topology->bounds.min.x, (*scene)[i].position.x, 1e-6) << o.id.toStdString();
        EXPECT_NEAR(o.topology->bounds.min.y, (*scene)[i].position.y, 1e-6) << o.id.toStdString();
        EXPECT_EQ(o.topology->faces.Extent(), 6);
        EXPECT_FALSE(o.mesh.vertices.empty());
    }
    // Objects are moved out of the cache and not copied, so none is left once the whole scene
    // shows. The count covers hidden objects only.
    EXPECT_EQ(renderer.objectCount(), 0u);
}

TEST_F(PreviewRendererTest, SecondRebuildWithSameEntitiesBuildsNothing)
{
    PreviewRenderer renderer;
    const auto entities = row(10);
    renderer.rebuild(entities, {});
    EXPECT_EQ(renderer.version, 1u);
    // The generation counts rebuilds for the whole process, so earlier tests have already raised
    // it.
    const std::uint64_t generation = ruvo::previewRebuildGeneration();
    ruvo::PerformanceLog::instance().clear();
    renderer.rebuild(entities, {});
    EXPECT_EQ(vt::counter("mesh_cache_hits"), 10.0);
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 0.0);
    // The version rises when the list or its geometry changes, not with each rebuild. The
    // generation below rises even when nothing was built.
    EXPECT_EQ(renderer.version, 1u);
    EXPECT_EQ(ruvo::previewRebuildGeneration(), generation + 1);
    for (const DisplayObject& o : renderer.objects)
        EXPECT_EQ(o.generation, static_cast<std::int64_t>(generation + 1));
    EXPECT_EQ(vt::timingCount("scene_update"), 1u);
}

TEST_F(PreviewRendererTest, ColourFollowsWithoutRebuilding)
{
    PreviewRenderer renderer;
    auto entities = row(3);
    renderer.rebuild(entities, {});
    const auto serial = renderer.objects[1].meshSerial;
    // Holding the shared topology lets the test compare identity: an equal but rebuilt shape would
    // not pass.
    const auto topology = renderer.objects[1].topology;
    entities[1].color = QColor(10, 20, 30);
    entities[1].faceColors.insert(3, QColor(Qt::green));
    entities[1].renderMaterial = "walnut";
    renderer.rebuild(entities, {});
    EXPECT_EQ(renderer.objects[1].meshSerial, serial);
    EXPECT_EQ(renderer.objects[1].topology, topology);
    EXPECT_EQ(renderer.objects[1].color, QColor(10, 20, 30));
    EXPECT_EQ(renderer.objects[1].faceColors.value(3), QColor(Qt::green));
    EXPECT_EQ(renderer.objects[1].renderMaterial, "walnut");
    // Appearance does not raise the version, so code that watches only the version would miss a
    // new colour.
    EXPECT_EQ(renderer.version, 1u);
}

// The renderer's copy of the flags follows the entity for every kind, polygon
// meshes included, whether the object was just built or reused.
TEST_F(PreviewRendererTest, FlagsFollowTheEntityForPolygonMeshesToo)
{
    PreviewRenderer renderer;
    std::vector<ruvo::Entity> entities{vt::polygonMesh("m", vt::squareGrid(2, 10.0))};
    entities[0].faceColors.insert(1, QColor(Qt::red));
    renderer.rebuild(entities, {});
    ASSERT_EQ(renderer.objects.size(), 1u);
    EXPECT_EQ(renderer.objects[0].faceColors.value(1), QColor(Qt::red));
    const auto serial = renderer.objects[0].meshSerial;
    // Removing a colour must follow as well. Copying only the entries that are set would leave
    // face 1 red.
    entities[0].faceColors.clear();
    entities[0].renderFaceMaterials.insert(2, "oak");
    renderer.rebuild(entities, {});
    EXPECT_EQ(renderer.objects[0].meshSerial, serial);
    EXPECT_TRUE(renderer.objects[0].faceColors.isEmpty());
    EXPECT_EQ(renderer.objects[0].renderFaceMaterials.value(2), "oak");
}

TEST_F(PreviewRendererTest, MovingOneEntityReusesItsMeshRigidly)
{
    PreviewRenderer renderer;
    auto entities = row(3);
    renderer.rebuild(entities, {});
    const auto serial = renderer.objects[2].meshSerial;
    ruvo::PerformanceLog::instance().clear();
    entities[2].position.z = 500.0;
    renderer.rebuild(entities, {});
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 1.0);
    EXPECT_EQ(vt::counter("rigid_mesh_cache_hits"), 1.0);
    // The mesh is reused, but the moved object still gets a new serial, so anything keyed by
    // serial sees the new placement.
    EXPECT_NE(renderer.objects[2].meshSerial, serial);
    EXPECT_EQ(renderer.version, 2u);
    EXPECT_NEAR(renderer.objects[2].topology->bounds.min.z, 500.0, 1e-6);
}

TEST_F(PreviewRendererTest, HidingMovesToHiddenCacheAndShowingComesBackUnbuilt)
{
    PreviewRenderer renderer;
    auto entities = row(4);
    renderer.rebuild(entities, {});
    entities[1].visible = false;
    renderer.rebuild(entities, {});
    EXPECT_EQ(renderer.objects.size(), 3u);
    ASSERT_EQ(renderer.hiddenCache.size(), 1u);
    EXPECT_EQ(renderer.hiddenCache[0].id, "e1");
    // Hiding changes the list of shown objects, which raises the version although nothing was
    // built.
    EXPECT_EQ(renderer.version, 2u);
    const auto serial = renderer.hiddenCache[0].meshSerial;
    ruvo::PerformanceLog::instance().clear();
    entities[1].visible = true;
    renderer.rebuild(entities, {});
    EXPECT_EQ(vt::counter("hidden_mesh_cache_hits"), 1.0);
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 0.0);
    EXPECT_EQ(renderer.objects[1].id, "e1");
    // The unchanged serial shows that the very object from the hidden cache came back, in its old
    // place in the order.
    EXPECT_EQ(renderer.objects[1].meshSerial, serial);
    EXPECT_TRUE(renderer.hiddenCache.empty());

    // Deleting drops the object; it does not wait in the cache.
    entities.erase(entities.begin() + 2);
    renderer.rebuild(entities, {});
    EXPECT_EQ(renderer.objects.size(), 3u);
    EXPECT_TRUE(renderer.hiddenCache.empty());
}

TEST_F(PreviewRendererTest, HiddenObjectPreviewAndVisibilityReasons)
{
    ruvo::VisibilitySettings settings;
    // Each entity tests one reason: e0 is hidden by its own flag, e1 by this layer and e2 by its
    // group, while e3 shows.
    settings.layers.insert("OFF", false);
    auto entities = row(4);
    entities[0].visible = false;
    entities[1].layer = "OFF";
    Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    group.visible = false;
    group.position = {0.0, 1000.0, 0.0};
    entities[2].parentId = "g";
    entities.push_back(group);

    PreviewRenderer renderer;
    // The renderer holds a plain pointer, so the settings must outlive the rebuilds that read
    // them.
    renderer.visibility = &settings;
    renderer.rebuild(entities, {});
    ASSERT_EQ(renderer.objects.size(), 1u);
    EXPECT_EQ(renderer.objects[0].id, "e3");

    renderer.showHiddenObjects = true;
    renderer.rebuild(entities, {});
    QStringList ids;
    for (const DisplayObject& o : renderer.objects)
        ids << o.id + (o.hidden ? "*" : "");
    // The star marks objects shown only as hidden previews. e1 is missing because the preview does
    // not bring back entities on a layer that is off.
    EXPECT_EQ(ids, (QStringList{"e0*", "e2*", "e3"}));
    // The grouped entity carries its world placement; groups get no objects.
    EXPECT_NEAR(find(renderer, "e2")->topology->bounds.min.y, 1000.0, 1e-6);
    EXPECT_FALSE(find(renderer, "g"));

    // Outside the edit context is never shown.
    group.visible = true;
    // The list holds a copy of the group, so the change has to be written back.
    entities.back() = group;
    // Inside group g only its member e2 remains. The hidden preview is still on, yet it does not
    // bring back e0 or e3.
    renderer.rebuild(entities, "g");
    ids.clear();
    for (const DisplayObject& o : renderer.objects)
        ids << o.id;
    EXPECT_EQ(ids, (QStringList{"e2"}));
}

TEST_F(PreviewRendererTest, AliasesAndMissingReasons)
{
    auto entities = row(2);
    PreviewRenderer renderer;
    ruvo::VisibilitySettings settings;
    renderer.visibility = &settings;
    renderer.visibilityAliases.insert("e0", "e1");
    renderer.visibilityAliases.insert("e1", "nowhere");
    // e1's own flag is on, so its hiding below can only come from the alias.
    entities[1].visible = true;
    renderer.rebuild(entities, {});
    // e0 follows e1's reasons (shown); e1 follows an id with no reasons (hidden).
    ASSERT_EQ(renderer.objects.size(), 1u);
    EXPECT_EQ(renderer.objects[0].id, "e0");
    renderer.showHiddenObjects = true;
    renderer.rebuild(entities, {});
    ASSERT_EQ(renderer.objects.size(), 2u);
    // The hidden preview brings e1 back, marked as hidden, as it does for an entity that is
    // switched off.
    EXPECT_TRUE(renderer.objects[1].hidden);
}

TEST_F(PreviewRendererTest, ReorderingRaisesVersionWithoutBuilding)
{
    PreviewRenderer renderer;
    auto entities = row(3);
    renderer.rebuild(entities, {});
    std::swap(entities[0], entities[2]);
    ruvo::PerformanceLog::instance().clear();
    renderer.rebuild(entities, {});
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 0.0);
    // The order of the objects is part of what the version covers, so a swap raises it even with
    // no build.
    EXPECT_EQ(renderer.version, 2u);
    EXPECT_EQ(renderer.objects[0].id, "e2");
}

TEST_F(PreviewRendererTest, PreparedObjectsAreTakenWhenTheirKeyMatches)
{
    PreviewRenderer renderer;
    auto entities = row(2);
    renderer.rebuild(entities, {});
    Entity drawn = vt::box("new", 0, 600, 0, 50, 50, 50);
    Entity stale = vt::box("stale", 0, 900, 0, 50, 50, 50);
    // Tools prepare the world-placed entity, as the rebuild compares it.
    renderer.preparedObjects.emplace("new", ruvo::prepareDisplayObject(ruvo::flattened({drawn})[0], nullptr));
    renderer.preparedObjects.emplace("stale", ruvo::prepareDisplayObject(ruvo::flattened({stale})[0], nullptr));
    // Taken before the rebuild, which empties the map of prepared objects whether or not they were
    // used.
    const auto preparedTopology = renderer.preparedObjects.at("new").topology;
    stale.height = 90.0; // committed differently from its preview
    entities.push_back(drawn);
    entities.push_back(stale);
    ruvo::PerformanceLog::instance().clear();
    renderer.rebuild(entities, {});
    EXPECT_TRUE(renderer.preparedObjects.empty());
    EXPECT_EQ(vt::counter("drawing_display_prepared_reused"), 1.0);
    EXPECT_EQ(find(renderer, "new")->topology, preparedTopology);
    EXPECT_GT(find(renderer, "new")->meshSerial, 0);
    EXPECT_NEAR(find(renderer, "stale")->topology->bounds.max.z, 90.0, 1e-6);
    // Both new entities count as misses. The prepared object saves the build for one of them, and
    // the stale one is built again from its committed height.
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 2.0);
}

TEST_F(PreviewRendererTest, FailedBuildKeepsThePreviousLists)
{
    PreviewRenderer renderer;
    auto entities = row(9);
    renderer.rebuild(entities, {});
    const auto before = renderer.objects.size();
    const auto version = renderer.version;
    Entity broken(ruvo::EntityKind::Brep);
    broken.id = "broken";
    // This text cannot be read as a shape, so building the entity throws.
    broken.geometryData = "not a shape";
    entities.push_back(broken);
    for (Entity& e : entities)
        e.position.z += 1.0; // enough jobs to run on the pool
    // The error must reach the caller even when it arises on a worker thread.
    EXPECT_ANY_THROW(renderer.rebuild(entities, {}));
    EXPECT_EQ(renderer.objects.size(), before);
    EXPECT_EQ(renderer.version, version);
    // The nine valid boxes had moved to z = 1, so a bottom still at 0 shows that no finished part
    // of the failed rebuild was installed.
    EXPECT_EQ(renderer.objects[0].topology->bounds.min.z, 0.0);
}

TEST_F(PreviewRendererTest, RetainHiddenGeometryOffEmptiesTheCacheAndShowingRebuilds)
{
    set("performance/retainHiddenGeometry", false);
    // Switching retention off acts as a budget of zero, so hidden objects go through the ordinary
    // eviction and are counted there.
    EXPECT_EQ(ruvo::hiddenCacheBudgetBytes(), 0);
    PreviewRenderer renderer;
    auto entities = row(3);
    renderer.rebuild(entities, {});
    entities[0].visible = false;
    entities[1].visible = false;
    renderer.rebuild(entities, {});
    EXPECT_TRUE(renderer.hiddenCache.empty());
    EXPECT_EQ(vt::counter("hidden_mesh_cache_evictions"), 2.0);
    ruvo::PerformanceLog::instance().clear();
    entities[0].visible = true;
    renderer.rebuild(entities, {});
    EXPECT_EQ(vt::counter("mesh_cache_misses"), 1.0);
    // Its copy e2 still shows, so the rebuilt object takes e2's mesh.
    EXPECT_EQ(vt::counter("rigid_mesh_cache_hits"), 1.0);
    // The mesh comes from e2, which stands at x = 2 x 200 = 400. Bounds of 0 to 100 show that it
    // was moved to e0's own place.
    EXPECT_NEAR(renderer.objects[0].topology->bounds.min.x, 0.0, 1e-6);
    EXPECT_NEAR(renderer.objects[0].topology->bounds.max.x, 100.0, 1e-6);
}

} // namespace
