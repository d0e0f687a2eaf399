// Scaling, turning and mirroring a SubD surface through the selection
// transforms keeps its cage editable.

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_control_edit.h"
#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subd_evaluation.h"
#include "model/document/selection_transforms.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <gp_Ax1.hxx>

#include <numbers>

using namespace ruvo;

namespace {

// A SubD level-2 cube with one creased edge and one painted side.
Entity subdCube(int level = 2)
{
    Entity entity = subd_test::meshEntity(subd_test::cube(10.0), QStringLiteral("cube"));
    storeSubdCreases(entity, subd_test::cube(10.0), SubdCreases{{{edgeKey(0, 2), 2.0}}, {}});
    entity.faceColors.insert(1, QColor(200, 30, 30));
    entity.faceColors.insert(2, QColor(200, 30, 30));
    return subd_test::withSubd(entity, level);
}

PolygonMesh mesh(const Entity& entity)
{
    return decodePolygonMeshData(entity.geometryData);
}

// The control edit opens, its replay matches the stored surface, and a
// moved control re-evaluates exactly as the cage says.
void expectEditableCage(const Entity& entity, const char* name)
{
    SubdControlEdit edit;
    ASSERT_NO_THROW(edit = beginSubdControlEdit(entity)) << name;
    const std::vector<Vec3> replayed = edit.evaluate(edit.cage.vertices);
    const PolygonMesh surface = mesh(entity);
    for (std::size_t i = 0; i < replayed.size(); ++i)
        ASSERT_LT(length(replayed[i] - surface.vertices[i]), 1e-9) << name << " vertex " << i;
    EXPECT_FALSE(edit.creases.empty()) << name;
    const Entity moved = moveSubdControls(edit, entity, {{0, edit.cage.vertices[0] + Vec3{0, 0, 3}}});
    EXPECT_NO_THROW(beginSubdControlEdit(moved)) << name;
}

} // namespace

TEST(SubdTransform, ScaledTurnedAndMirroredSurfacesKeepTheirCage)
{
    const Entity original = subdCube();
    const QList<QString> ids{QStringLiteral("cube")};
    const double volume = meshDiagnostics(mesh(original), false, {}, nullptr).value("volume_mm3").toDouble();

    struct Case {
        const char* name;
        std::function<void(std::vector<Entity>&)> transform;
        double volumeFactor;
    };
    const Case cases[] = {
        {"uniform scale", [&](auto& e) { scaleSelection(e, ids, {5, 5, 5}, {2, 2, 2}, false); }, 8.0},
        {"stretch", [&](auto& e) { scaleSelection(e, ids, {0, 0, 0}, {3, 1, 0.5}, false); }, 1.5},
        {"mirror", [&](auto& e) { mirrorSelection(e, ids, {1, 2, 3}, 0); }, 1.0},
        {"stretch along turned axes",
         [&](auto& e) {
             gp_Trsf turn;
             turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), std::numbers::pi / 6);
             setLocalTransform(e.front(), turn);
             scaleSelection(e, ids, {0, 0, 0}, {2, 1, 1}, false);
         },
         2.0},
    };
    for (const Case& c : cases) {
        std::vector<Entity> entities{original};
        c.transform(entities);
        const Entity& moved = entities.front();
        EXPECT_NE(moved.geometryData, original.geometryData) << c.name;
        expectEditableCage(moved, c.name);
        const QJsonObject report = meshDiagnostics(mesh(moved), false, {}, nullptr);
        EXPECT_EQ(report.value("inward_wound_closed_components").toInt(-1), 0) << c.name;
        EXPECT_NEAR(report.value("signed_volume_mm3").toDouble(), c.volumeFactor * volume, 1e-6 * volume) << c.name;
        // The surface keeps the cage's painting on the right triangles.
        EXPECT_EQ(moved.faceColors.size(), original.faceColors.size()) << c.name;
    }
}

TEST(SubdTransform, MirroredSurfaceMatchesTheMirroredCage)
{
    std::vector<Entity> entities{subdCube()};
    mirrorSelection(entities, {QStringLiteral("cube")}, {0, 0, 0}, 2);
    const Entity& mirrored = entities.front();
    // Back to the cage: it is the mirrored cube, its crease and colours kept.
    Entity cage = mirrored;
    PolygonMesh control = mesh(mirrored);
    QJsonObject reply;
    makeSubdCage(reply, control, cage, 0);
    PolygonMesh expected = subd_test::cube(10.0);
    expected.applyMatrix(gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, -1));
    EXPECT_EQ(control, expected);
    EXPECT_EQ(readSubdCreases(control, cage), (SubdCreases{{{edgeKey(0, 2), 2.0}}, {}}));
    EXPECT_EQ(cage.faceColors.keys(), (QList<int>{1, 2}));
}

TEST(SubdTransform, MirroringEvaluatesTheCageOnce)
{
    for (int level = 1; level <= 3; ++level) {
        std::vector<Entity> entities{subdCube(level)};
        const std::size_t before = catmullClarkStepsEvaluated();
        mirrorSelection(entities, {QStringLiteral("cube")}, {0, 0, 0}, 0);
        EXPECT_EQ(catmullClarkStepsEvaluated() - before, static_cast<std::size_t>(level)) << level;
        expectEditableCage(entities.front(), "mirror");
    }
}

TEST(SubdTransform, WorkOnTheSurfaceStillLocksTheCage)
{
    // A surface sculpted after SubD already refuses its cage; a scale must
    // not make its record look current again.
    Entity edited = subdCube();
    PolygonMesh sculpted = mesh(edited);
    sculpted.vertices[5].z += 0.5;
    subd_test::store(edited, sculpted);
    std::vector<Entity> entities{edited};
    scaleSelection(entities, {QStringLiteral("cube")}, {0, 0, 0}, {2, 2, 2}, false);
    EXPECT_EQ(varno_test::errorOf([&] { beginSubdControlEdit(entities.front()); }),
              "The evaluated SubD mesh was edited. Undo that edit to restore its control cage.");

    // A mirrored surface that was painted apart from its cage keeps its
    // paint; its cage then refuses as edited, as before.
    Entity painted = subdCube();
    painted.faceColors.insert(50, QColor(0, 0, 255));
    entities = {painted};
    mirrorSelection(entities, {QStringLiteral("cube")}, {0, 0, 0}, 1);
    EXPECT_EQ(entities.front().faceColors.value(50), QColor(0, 0, 255));
    EXPECT_THROW(beginSubdControlEdit(entities.front()), std::runtime_error);
}
