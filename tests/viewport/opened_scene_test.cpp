/*
 * Checks that display objects prepared ahead for an opened project are the ones the renderer would
 * build itself. Entities are selected from the project, prepared into a map by id and handed to a
 * renderer, whose rebuild then takes them over. A second renderer without preparation serves as
 * the reference for order, visibility, geometry and faults.
 */
#include "viewport/display/opened_scene.h"

#include "viewport/display/preview_renderer.h"

#include "viewport_test_support.h"

#include <QStringList>

#include <Standard_Failure.hxx>

#include <string>

namespace {

using ruvo::DisplayObject;
using ruvo::Entity;
using ruvo::PreviewRenderer;

// The sample project covers each reason why an entity may be hidden or placed differently from its
// own position.
class OpenedSceneTest : public vt::PipelineTest {
protected:
    // A hidden board, one on a layer switched off, one in a group that moves
    // it and a cylinder standing free.
    static ruvo::ProjectData project()
    {
        ruvo::ProjectData p;
        p.visibility.layers.insert("OFF", false);
        Entity group(ruvo::EntityKind::Group);
        group.id = "g";
        // The group shifts its member by 1000 in y, so a preparation that ignored parents would
        // give other bounds.
        group.position = {0.0, 1000.0, 0.0};
        p.objects = {vt::box("hidden", 0, 0, 0), vt::box("off", 200, 0, 0), vt::box("grouped", 400, 0, 0),
            vt::cylinder("free", 600, 0, 0, 50, 80), group};
        p.objects[0].visible = false;
        p.objects[1].layer = "OFF";
        p.objects[2].parentId = "g";
        return p;
    }

    // What a call throws, a kernel failure included; empty when it returns.
    template <class F>
    static std::string faultOf(F&& f)
    {
        try {
            f();
        } catch (const Standard_Failure& failure) {
            // The prefix keeps a kernel failure from comparing equal to a standard exception with
            // the same text.
            return std::string("kernel: ") + failure.GetMessageString();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    static QStringList ids(const std::vector<DisplayObject>& objects)
    {
        QStringList list;
        for (const DisplayObject& o : objects)
            list << o.id;
        return list;
    }
};

} // namespace

TEST_F(OpenedSceneTest, TheSceneTakesEveryPreparedObjectAndShowsWhatItWouldBuild)
{
    const ruvo::ProjectData opened = project();
    for (const bool showHidden : {false, true}) {
        SCOPED_TRACE(showHidden);
        PreviewRenderer built;
        // The renderer stores a pointer, so the project has to outlive it; here it is declared
        // outside the loop.
        built.visibility = &opened.visibility;
        built.showHiddenObjects = showHidden;
        built.rebuild(opened.objects, {});

        const std::vector<Entity> shown = ruvo::openedSceneEntities(opened, showHidden);
        // The selection must agree with what a rebuild shows, for both values of `showHidden`.
        EXPECT_EQ(shown.size(), built.objects.size());
        const std::atomic<bool> cancelled{false};
        PreviewRenderer taken;
        taken.visibility = &opened.visibility;
        taken.showHiddenObjects = showHidden;
        taken.preparedObjects = ruvo::prepareOpenedScene(shown, cancelled);
        // Topology addresses are noted before the rebuild, so that equal pointers afterwards prove
        // an object was taken over and not built again.
        std::map<QString, const ruvo::DisplayTopology*> prepared;
        for (const auto& [id, object] : taken.preparedObjects)
            prepared[id] = object.topology.get();
        // Clears what the reference build and the preparation logged, leaving the counter to this
        // rebuild alone.
        ruvo::PerformanceLog::instance().clear();
        taken.rebuild(opened.objects, {});

        EXPECT_EQ(ids(taken.objects), ids(built.objects));
        EXPECT_EQ(vt::counter("drawing_display_prepared_reused"), double(built.objects.size()));
        for (std::size_t i = 0; i < taken.objects.size(); ++i) {
            // An id that was not prepared yields null here and so fails the comparison.
            EXPECT_EQ(taken.objects[i].topology.get(), prepared[taken.objects[i].id]);
            EXPECT_EQ(taken.objects[i].hidden, built.objects[i].hidden);
            EXPECT_EQ(taken.objects[i].mesh.vertices.size(), built.objects[i].mesh.vertices.size());
            EXPECT_EQ(taken.objects[i].topology->bounds.min.y, built.objects[i].topology->bounds.min.y);
        }
    }
}

TEST_F(OpenedSceneTest, ACancelPreparesNothingAndAFaultyObjectIsLeftToTheScene)
{
    const ruvo::ProjectData opened = project();
    const std::atomic<bool> cancelled{true};
    // The flag is already set on entry, so the result is an empty map and not an error.
    EXPECT_TRUE(ruvo::prepareOpenedScene(ruvo::openedSceneEntities(opened, false), cancelled).empty());

    // The scene's own rebuild meets the fault and reports it as without preparation.
    Entity broken(ruvo::EntityKind::Brep);
    broken.id = "broken";
    broken.geometryData = "not a shape";
    const std::vector<Entity> entities{vt::box("board", 0, 0, 0), broken};
    const std::atomic<bool> going{false};
    PreviewRenderer taken;
    taken.preparedObjects = ruvo::prepareOpenedScene(entities, going);
    // The fault does not escape from the preparation: the broken entity is left out and the board
    // is still prepared.
    ASSERT_EQ(taken.preparedObjects.size(), 1u);
    EXPECT_EQ(taken.preparedObjects.begin()->first, "board");
    PreviewRenderer plain;
    const std::string fault = faultOf([&] { plain.rebuild(entities, {}); });
    // Without this check, two rebuilds that both succeed would return equal empty strings and pass
    // the next comparison.
    EXPECT_FALSE(fault.empty());
    EXPECT_EQ(faultOf([&] { taken.rebuild(entities, {}); }), fault);
}
