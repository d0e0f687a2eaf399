/*
 * Drives surface making, solid booleans and turned profiles from picked entities to the finished
 * document. A surface or turning job gets a request holding the entities and returns a result; the
 * document changes only when commitDirectSurface applies it, which adds one undoable step.
 * runSolidEdit computes and commits in a single call, so its refusals are checked by comparing the
 * document before and after. Outcomes are measured on the world shape of the stored entity, with
 * expected numbers worked out from the simple input shapes.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/direct_surface_job.h"
#include "surfaces/operations/solid_edit.h"
#include "surfaces/operations/surface_operation.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

constexpr double pi = std::numbers::pi;

// Zero for both kind and index picks the entire object. Elsewhere in these tests kind 1 picks a
// face and kind 2 an edge, with indices counted from 1.
SelectionItem whole(const Entity& entity)
{
    return SelectionItem{entity.id, 0, 0};
}

// Takes the document's objects as they are at the call, so reset the document first. Options such
// as pull stay at their defaults until a test sets them.
DirectSurfaceRequest requestFor(const Document& document, QList<SelectionItem> curves)
{
    DirectSurfaceRequest request;
    request.entities = document.data().objects;
    request.curves = std::move(curves);
    return request;
}

// A single closed curve picked as a whole is turned into its own filling, so id and name survive
// and nothing needs hiding. Radius 50 gives an area of 2500π.
TEST(DirectSurfaceJob, FillingACircleReplacesItInPlace)
{
    Document document;
    Entity circle = entityOf(circleEdge(50, 0), QStringLiteral("Ring"));
    document.reset(std::vector<Entity>{circle});
    const DirectSurfaceResult result = computeDirectSurface(requestFor(document, {whole(circle)}));
    EXPECT_TRUE(result.replacesObject);
    EXPECT_TRUE(result.hiddenIds.isEmpty());
    EXPECT_EQ(result.entity.id, circle.id);
    EXPECT_FALSE(result.display.mesh.vertices.empty());

    commitDirectSurface(document, result);
    ASSERT_EQ(document.data().objects.size(), 1u);
    const Entity& filled = document.data().objects.front();
    EXPECT_EQ(filled.name, QStringLiteral("Ring"));
    EXPECT_NEAR(area(entityWorldShape(filled)), pi * 2500.0, 1e-3);
    EXPECT_EQ(document.steps().back().label, QStringLiteral("Make surface"));
    document.undo();
    // The object is fetched again after undo, because the earlier reference into the list may no
    // longer be valid. Zero faces means the bare curve is back.
    EXPECT_EQ(count(entityWorldShape(document.data().objects.front()), TopAbs_FACE), 0);
}

// Several input curves cannot all become the one face, so the surface is appended as a fourth
// object and the lines are hidden together. The legs of 100 and 80 enclose 100 × 80 / 2 = 4000.
TEST(DirectSurfaceJob, ThreeLinesBecomeANewSurfaceAndHideAsOneBatch)
{
    Document document;
    std::vector<Entity> lines{entityOf(line({0, 0, 0}, {100, 0, 0}), "a"), entityOf(line({100, 0, 0}, {0, 80, 0}), "b"),
                              entityOf(line({0, 80, 0}, {0, 0, 0}), "c")};
    // Only the first line gets a layer, which shows that the new surface takes its layer from the
    // first pick.
    lines[0].layer = QStringLiteral("WALLS");
    document.reset(lines);
    const DirectSurfaceResult result =
        computeDirectSurface(requestFor(document, {whole(lines[0]), whole(lines[1]), whole(lines[2])}));
    EXPECT_FALSE(result.replacesObject);
    EXPECT_EQ(result.hiddenIds.size(), 3);
    EXPECT_EQ(result.entity.name, QStringLiteral("起面 / Make Surface"));
    EXPECT_EQ(result.entity.layer, QStringLiteral("WALLS"));

    commitDirectSurface(document, result);
    ASSERT_EQ(document.data().objects.size(), 4u);
    EXPECT_NEAR(area(entityWorldShape(document.data().objects.back())), 4000.0, 1e-6);
    ASSERT_EQ(document.data().visibility.hiddenBatches.size(), 1u);
    EXPECT_EQ(document.data().visibility.hiddenBatches.front().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(document.data().objects[static_cast<size_t>(i)].visible);
}

TEST(DirectSurfaceJob, PulledFaceTakesItsColourAndLeavesTheSolid)
{
    Document document;
    Entity solid = entityOf(box(100, 100, 100), "Block");
    // The colour is keyed by the same face index that is picked below, so finding it on the result
    // proves the lookup by face. The solid is neither hidden nor replaced, as only one of its
    // faces was used.
    solid.faceColors.insert(6, QColor(10, 20, 30));
    document.reset(std::vector<Entity>{solid});
    DirectSurfaceRequest request = requestFor(document, {SelectionItem{solid.id, 1, 6}});
    request.pull = true;
    request.pullVector = {0, 0, 50};
    const DirectSurfaceResult result = computeDirectSurface(request);
    EXPECT_TRUE(result.hiddenIds.isEmpty());
    EXPECT_FALSE(result.replacesObject);
    EXPECT_EQ(result.entity.name, QStringLiteral("拉出 / Pull"));
    EXPECT_EQ(result.entity.color, QColor(10, 20, 30));
    EXPECT_EQ(directSurfaceUndoLabel(result), QStringLiteral("Pull profile"));
}

TEST(DirectSurfaceJob, PartlyPickedOrLockedCurvesAreNeitherHiddenNorReplaced)
{
    Document document;
    // One object holds the whole triangle; the user picks two of its edges and a third line.
    Entity triangle = entityOf(polygon({{0, 0, 0}, {100, 0, 0}, {0, 80, 0}}), "tri");
    // This line lies where the triangle's unpicked slanted side is, so the three picks still close
    // a loop. The triangle is spared because it is only partly picked, the line because it is
    // locked.
    Entity closing = entityOf(line({100, 0, 0}, {0, 80, 0}), "closing");
    closing.locked = true;
    document.reset(std::vector<Entity>{triangle, closing});
    const DirectSurfaceResult result = computeDirectSurface(requestFor(
        document, {SelectionItem{triangle.id, 2, 1}, SelectionItem{triangle.id, 2, 3}, whole(closing)}));
    EXPECT_TRUE(result.hiddenIds.isEmpty());
    EXPECT_FALSE(result.replacesObject);
}

TEST(DirectSurfaceJob, CancelledJobCommitsNothing)
{
    Document document;
    Entity circle = entityOf(circleEdge(50, 0), "Ring");
    document.reset(std::vector<Entity>{circle});
    // The revision is read after reset, so the comparison covers the job alone.
    const std::size_t revision = document.revision();
    DirectSurfaceRequest request = requestFor(document, {whole(circle)});
    // The flag is raised before the job starts, so the outcome does not depend on timing.
    request.cancelFlag->store(true);
    EXPECT_EQ(errorOf([&] { computeDirectSurface(request); }), "Cancelled");
    EXPECT_EQ(document.revision(), revision);
    EXPECT_FALSE(document.canUndo());
}

// A raised flag reaches the kernel through the progress range, and the interrupted build is
// reported with the operation's ordinary failure message, not as "Cancelled".
TEST(DirectSurfaceJob, UserBreakStopsTheKernelBuilders)
{
    auto flag = std::make_shared<std::atomic<bool>>(true);
    Handle(DirectSurfaceProgress) progress = new DirectSurfaceProgress(flag);
    SurfaceOptions options;
    // The corners alternate between heights 0 and 30, so no plane holds the loop and a curved
    // filling has to be fitted.
    const std::vector<TopoDS_Shape> saddle{line({0, 0, 0}, {100, 0, 30}), line({100, 0, 30}, {100, 100, 0}),
                                           line({100, 100, 0}, {0, 100, 30}), line({0, 100, 30}, {0, 0, 0})};
    EXPECT_EQ(errorOf([&] {
                  computeSurfaceOperation(SurfaceOperation::Fill, saddle, options, nullptr, progress->Start());
              }),
              "未能貼住三維輪廓補面。請檢查輪廓有冇交叉或重疊 / Could not fit the 3D boundary; check for crossed or "
              "overlapping curves");
    // Point first, then normal: the plane lies at z = 50 and halves the box.
    options.cutPlane = std::pair{Vec3{0, 0, 50}, Vec3{0, 0, 1}};
    EXPECT_EQ(errorOf([&] {
                  computeSurfaceOperation(SurfaceOperation::Split, {box(100, 100, 100)}, options, nullptr,
                                          progress->Start());
              }),
              "切割未能完成 / The split could not be built");
    // The same plane and progress object now succeed, which proves that the raised flag caused the
    // failure above. Start is called anew for each run to get a fresh range.
    flag->store(false);
    EXPECT_NO_THROW(computeSurfaceOperation(SurfaceOperation::Split, {box(100, 100, 100)}, options, nullptr,
                                            progress->Start()));
}

// An empty operation means unite. The boxes span x 0 to 100 and 50 to 150, so the union is 150 ×
// 100 × 100 = 1.5e6, where a plain sum would give 2e6.
TEST(SolidEdit, UniteKeepsTheFirstSolidAndHidesTheOther)
{
    Document document;
    const Entity first = entityOf(box(100, 100, 100), "First");
    const Entity second = entityOf(box(100, 100, 100, gp_Pnt(50, 0, 0)), "Second");
    document.reset(std::vector<Entity>{first, second});
    const ProjectData before = document.data();
    // The second solid is picked through one of its faces, yet the whole solid takes part.
    runSolidEdit(nullptr, document, {whole(first), SelectionItem{second.id, 1, 2}}, {}, std::nullopt);
    const Entity& united = document.data().objects.front();
    EXPECT_EQ(united.id, first.id);
    EXPECT_EQ(united.name, QStringLiteral("First"));
    EXPECT_NEAR(volume(entityWorldShape(united)), 1.5e6, 1e-3);
    EXPECT_FALSE(document.data().objects.back().visible);
    EXPECT_EQ(document.steps().back().label, QStringLiteral("Unite solids"));
    document.undo();
    EXPECT_EQ(document.data().objects, before.objects);
}

// Subtracting leaves x 0 to 50 and intersecting leaves 50 to 100, both 5e5, so volume alone cannot
// tell the two apart and the step labels are checked too.
TEST(SolidEdit, SubtractAndIntersectCommitOneStep)
{
    Document document;
    const Entity target = entityOf(box(100, 100, 100), "Target");
    const Entity tool = entityOf(box(100, 100, 100, gp_Pnt(50, 0, 0)), "Tool");
    document.reset(std::vector<Entity>{target, tool});
    runSolidEdit(nullptr, document, {whole(target), whole(tool)}, {}, SolidBoolean::Subtract);
    EXPECT_NEAR(volume(entityWorldShape(document.data().objects.front())), 5e5, 1e-3);
    EXPECT_EQ(document.steps().back().label, QStringLiteral("Subtract solids"));
    // Without this undo the target would end at x = 50, where the tool begins, and the
    // intersection would have no volume to find.
    document.undo();
    runSolidEdit(nullptr, document, {whole(target), whole(tool)}, {}, SolidBoolean::Intersect);
    EXPECT_NEAR(volume(entityWorldShape(document.data().objects.front())), 5e5, 1e-3);
    EXPECT_EQ(document.steps().back().label, QStringLiteral("Intersect solids"));
}

// One row of the refusal table: arrange alters the entities before the document is filled, select
// makes the picks from the stored objects, and message is the exact error text expected. An empty
// operation stands for unite.
struct SolidRefusal {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(std::vector<Entity>&)> arrange;
    std::function<QList<SelectionItem>(const std::vector<Entity>&)> select;
    std::optional<SolidBoolean> operation;
    const char* message;
};

// Order matters for subtraction: the first pick is the target and the second the tool.
QList<SelectionItem> both(const std::vector<Entity>& e)
{
    return {whole(e[0]), whole(e[1])};
}

class SolidEditRefusal : public ::testing::TestWithParam<SolidRefusal> {};

// A and B overlap from x 50 to 100, while Far starts at 500 and touches neither. Each row picks
// among these three.
TEST_P(SolidEditRefusal, LeavesTheDocumentAsItWas)
{
    std::vector<Entity> entities{entityOf(box(100, 100, 100), "A"), entityOf(box(100, 100, 100, gp_Pnt(50, 0, 0)), "B"),
                                 entityOf(box(10, 10, 10, gp_Pnt(500, 0, 0)), "Far")};
    // Arranging comes before reset, so a lock or member id belongs to the starting state and
    // leaves no undo step that would upset the canUndo check.
    GetParam().arrange(entities);
    Document document;
    document.reset(entities);
    const ProjectData before = document.data();
    EXPECT_EQ(errorOf([&] {
                  runSolidEdit(nullptr, document, GetParam().select(document.data().objects), {}, GetParam().operation);
              }),
              GetParam().message);
    EXPECT_EQ(document.data().objects, before.objects);
    EXPECT_FALSE(document.canUndo());
}

// Rows that change nothing still need a callable here, since calling an empty std::function
// throws.
auto untouched = [](std::vector<Entity>&) {};

// Rows using both pick two overlapping boxes, so their refusal comes from the member id or lock
// and not from the geometry. Rows using e[2] pick the far box, which leaves 400 mm between the
// solids. An object together with its own face still counts as one solid.
INSTANTIATE_TEST_SUITE_P(
    Table, SolidEditRefusal,
    ::testing::Values(
        SolidRefusal{"SubtractObjectAndItsFace", untouched,
                     [](const std::vector<Entity>& e) { return QList<SelectionItem>{whole(e[0]), {e[0].id, 1, 1}}; },
                     SolidBoolean::Subtract,
                     "依次選取兩件完整實體：先選要改嘅實體，再選工具 / Select two complete solids: the target first, then "
                     "the tool"},
        SolidRefusal{"UniteOne", untouched, [](const std::vector<Entity>& e) { return QList<SelectionItem>{whole(e[0])}; },
                     std::nullopt, "請選取兩件或以上互相接觸嘅實體 / Select at least two touching solids"},
        SolidRefusal{"UniteApart", untouched,
                     [](const std::vector<Entity>& e) { return QList<SelectionItem>{whole(e[0]), whole(e[2])}; },
                     std::nullopt, "結果未成為一件實體，請令各件接觸或相交 / Move the parts together before uniting"},
        SolidRefusal{"SubtractComponentMember", [](std::vector<Entity>& e) { e[0].memberId = QStringLiteral("m"); }, both,
                     SolidBoolean::Subtract,
                     "請喺同一編輯範圍選未鎖定嘅實體 / Select unlocked solids in the same editing context"},
        SolidRefusal{"Locked", [](std::vector<Entity>& e) { e[1].locked = true; }, both, std::nullopt,
                     "請喺同一編輯範圍選未鎖定嘅實體 / Select unlocked solids in the same editing context"},
        SolidRefusal{"ToolOutside", untouched,
                     [](const std::vector<Entity>& e) { return QList<SelectionItem>{whole(e[0]), whole(e[2])}; },
                     SolidBoolean::Subtract, "The tool removes no volume from the target."},
        SolidRefusal{"IntersectDisjoint", untouched,
                     [](const std::vector<Entity>& e) { return QList<SelectionItem>{whole(e[0]), whole(e[2])}; },
                     SolidBoolean::Intersect, "The solids share no enclosed volume."}),
    [](const ::testing::TestParamInfo<SolidRefusal>& info) { return info.param.name; });

} // namespace

namespace {

TEST(TurnProfileJob, CommitsTheTurnedPartUnderItsKindsLabel)
{
    Document document;
    Entity group(EntityKind::Group);
    group.position = {1000, 0, 0};
    document.reset(std::vector<Entity>{group});
    TurnProfileRequest request;
    request.entities = document.data().objects;
    // Working inside the group makes the turned part its child. The group sits at x = 1000, so a
    // missing conversion into its frame would show in the bounds below.
    request.editContext = group.id;
    // The first value runs along the axis and the second is a diameter: 40 gives radius 20, hence
    // the volume π × 20² × 100 checked below.
    request.stations = {TurnStation{0, 0, 0, 10}, TurnStation{0, 40, 0, 10}, TurnStation{100, 40, 0, 10},
                        TurnStation{100, 0, 0, 10}};
    const DirectSurfaceResult result = computeTurnProfile(request);
    EXPECT_EQ(result.entity.parentId, group.id);
    EXPECT_FALSE(result.replacesObject);
    commitDirectSurface(document, result);
    EXPECT_EQ(document.steps().back().label, QStringLiteral("旋轉實體 / Revolved solid"));
    // Built in world coordinates, stored inside the group's frame.
    const Entity placed = worldPlacedEntity(document.data().objects, document.data().objects.back());
    // A part stored without allowing for the group's offset would reach x = 1100 here.
    EXPECT_NEAR(shapeBounds(entityWorldShape(placed)).max.x, 100.0, 1e-6);
    EXPECT_NEAR(volume(entityWorldShape(placed)), pi * 400.0 * 100.0, 1e-3);

    request.result = static_cast<int>(TurnResult::SectionOnly);
    EXPECT_EQ(computeTurnProfile(request).undoLabel, QStringLiteral("尺寸截面 / Dimensioned section"));
    // Cancelling comes last because the request is reused, and a raised flag would stop the
    // earlier runs as well.
    request.cancelFlag->store(true);
    EXPECT_EQ(errorOf([&] { computeTurnProfile(request); }), "Cancelled");
}

} // namespace
