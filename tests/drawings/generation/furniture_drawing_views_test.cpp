/*
 * Checks the sets of drawing views built for furniture, from generation through reuse to the sets
 * prepared for CAD export. The tests start from the small project of wardrobes() and mostly from
 * the options of everything(), then change one thing at a time. Views are found by their index, so
 * the order within a set is part of what is checked. Refused requests are compared by their exact
 * message. Reuse depends on the order of calls: a generated set must be stored in the project's
 * drawings before the next call can pick it up.
 */
#include "drawings/generation/furniture_drawing_views.h"

#include "generation_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace generation_test;

namespace {

Entity assembly(const char* id, const char* name, bool furniture = true)
{
    return group(id, name, furniture);
}

Entity part(const char* id, const char* parent)
{
    return under(box(id, 600, 18, 720), parent);
}

// Two furniture assemblies and one plain group, G, whose furniture flag is false. A has two parts,
// so a test can hide the door and still leave the side to draw.
ProjectData wardrobes()
{
    ProjectData p = project();
    p.objects = {assembly("A", "Wardrobe"), part("A-door", "A"), part("A-side", "A"),
                 assembly("B", "Desk"), part("B-top", "B"), assembly("G", "Loose shelf", false), part("G-board", "G")};
    return p;
}

// Sets what a full set needs on top of the default options: the five engineering views come from
// the default, and ISO, custom angle and interior front make eight. The hidden ids cover both
// assemblies, so the same options serve a selection of A, of B or of both.
FurnitureDrawingOptions everything()
{
    FurnitureDrawingOptions o;
    o.iso = true;
    o.customAngle = true;
    o.azimuth = 30;
    o.elevation = 20;
    o.faceColors = true;
    o.interiorFront = true;
    o.interiorHiddenIds = {"A-door", "B-top"};
    return o;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

template <class F>
QString refusal(F&& f)
{
    return QString::fromStdString(varno_test::errorOf(f));
}

} // namespace

TEST(FurnitureDrawingViews, EightViewsPerAssemblyInOrder)
{
    const ProjectData p = wardrobes();
    const std::vector<DrawingView> views = furnitureDrawingViews(p, {"A", "B"}, everything());
    ASSERT_EQ(views.size(), 16u);
    // Front stands twice: the eighth view is the interior front, which has the same type and is
    // told apart by its interior flag. It has no entry in the labels below because its name is
    // checked separately.
    const int kinds[] = {DrawingFront, DrawingBack, DrawingLeft, DrawingRight, DrawingTop, DrawingIso, DrawingCustom,
                         DrawingFront};
    const char* labels[] = {"Front / 正面", "Back / 背面", "Left / 左面", "Right / 右面", "Top / 頂視", "ISO / 等角",
                            "Custom / 自訂角度"};
    for (int i = 0; i < 16; ++i) {
        const DrawingView& v = views[std::size_t(i)];
        const QString id = i < 8 ? "A" : "B";
        const QString name = i < 8 ? "Wardrobe" : "Desk";
        // Position within one assembly's set: i = 13 gives k = 5, the ISO view of B.
        const int k = i % 8;
        EXPECT_EQ(v.type, kinds[k]) << i;
        EXPECT_EQ(v.frameGroupId, id) << i;
        EXPECT_EQ(v.sources, QList<QString>{id}) << i;
        EXPECT_EQ(v.interior, k == 7) << i;
        // Face colours are switched on in the options, yet the five engineering views stay without
        // them.
        EXPECT_EQ(v.faceColors, k >= 5) << i;
        if (k < 7) {
            EXPECT_EQ(v.name, name + text(" — ") + text(labels[k])) << i;
            EXPECT_TRUE(v.hiddenLines) << i;
            EXPECT_TRUE(v.excludedIds.isEmpty()) << i;
        }
        // The engineering views carry the overall rule and its presentations, keyed by assembly id
        // and axis as in "A:X". The pictorial and interior views carry no dimensions.
        if (k < 5) {
            EXPECT_EQ(v.autoDimensions.value(id), QList<QString>{"overall"}) << i;
            const DimensionPresentation x = v.dimensionPresentation(id + ":X");
            EXPECT_EQ(x.offset, 80.0);
            EXPECT_EQ(x.textHeight, 50.0);
            EXPECT_TRUE(v.dimensionEdits.contains(id + ":Y"));
        } else {
            EXPECT_TRUE(v.autoDimensions.isEmpty()) << i;
            EXPECT_FALSE(v.dimensions) << i;
        }
    }
    EXPECT_EQ(views[6].azimuth, 30.0);
    EXPECT_EQ(views[6].elevation, 20.0);
    const DrawingView& interior = views[7];
    EXPECT_EQ(interior.name, text("Wardrobe — Interior Front / 內籠正面（隱藏前板）"));
    // The options also list B-top, but an assembly's interior view takes over just the ids of its
    // own parts.
    EXPECT_EQ(interior.excludedIds, QList<QString>{"A-door"});
    EXPECT_FALSE(interior.hiddenLines);
    EXPECT_EQ(interior.azimuth, 0.0);
    EXPECT_EQ(views[15].excludedIds, QList<QString>{"B-top"});

    // The interior view can be asked for alone: two assemblies then give two views.
    FurnitureDrawingOptions onlyInterior;
    onlyInterior.fiveViews = false;
    onlyInterior.interiorFront = true;
    onlyInterior.interiorHiddenIds = {"A-door", "B-top"};
    const std::vector<DrawingView> interiors = furnitureDrawingViews(p, {"A", "B"}, onlyInterior);
    ASSERT_EQ(interiors.size(), 2u);
    EXPECT_TRUE(interiors[0].interior && interiors[1].interior);
}

TEST(FurnitureDrawingViews, Refusals)
{
    ProjectData p = wardrobes();
    FurnitureDrawingOptions none;
    none.fiveViews = false;
    FurnitureDrawingOptions outside = everything();
    // B-top is no part of A, so A is left with nothing to hide and its interior view is refused,
    // with the assembly's name in front of the message.
    outside.interiorHiddenIds = {"B-top"};
    EXPECT_EQ(refusal([&] { furnitureDrawingViews(p, {}, everything()); }),
              text("沒有選取傢俬。請先建立傢俬組件，再勾選出圖來源。"));
    EXPECT_EQ(refusal([&] { furnitureDrawingViews(p, {"A"}, none); }), text("請至少選擇五面工程圖、ISO 或自訂角度。"));
    // A-door exists but is a part inside an assembly, and a part is not accepted as a selection.
    EXPECT_EQ(refusal([&] { furnitureDrawingViews(p, {"A-door"}, everything()); }), text("請選取完整嘅傢俬群組。"));
    EXPECT_EQ(refusal([&] { furnitureDrawingViews(p, {"A"}, outside); }),
              text("Wardrobe：請選擇內籠圖要隱藏的前門／前板。"));

    // 25 assemblies of eight views each pass; one more is refused.
    ProjectData many = project();
    QList<QString> ids;
    // The bound is inclusive and makes 26 units: the first 25 give 25 * 8 = 200 views, and all 26
    // would give 208.
    for (int i = 0; i <= 25; ++i) {
        // The helpers take C strings, so the numbered ids are filled in afterwards. The door's
        // parentId must be the new unit id, or the unit would have no part to hide.
        Entity g = assembly("", "Unit");
        g.id = QStringLiteral("unit-%1").arg(i);
        Entity door = part("", "");
        door.id = g.id + "-door";
        door.parentId = g.id;
        many.objects.push_back(g);
        many.objects.push_back(door);
        ids.append(g.id);
    }
    FurnitureDrawingOptions all = everything();
    // Without its own door in the list a unit would be refused for its interior view, and the test
    // would not reach the limit on the number of views.
    for (const QString& id : ids)
        all.interiorHiddenIds.append(id + "-door");
    EXPECT_EQ(furnitureDrawingViews(many, ids.mid(0, 25), all).size(), 200u);
    EXPECT_EQ(refusal([&] { furnitureDrawingViews(many, ids, all); }),
              text("單次最多 200 個視圖，請減少傢俬或視圖數量。"));
}

TEST(FurnitureDrawingViews, LaterSetsReuseStoredViews)
{
    ProjectData p = wardrobes();
    std::vector<DrawingView> first = furnitureDrawingViews(p, {"A"}, everything());
    // Changes made to a generated view as a user would make them; the later sets must carry them
    // over instead of starting afresh.
    first[0].notes = {DrawingNote{"n", "Handle left", "", 0, 0}};
    first[0].scale = 10;
    first[0].autoDimensions["A"] = {"overall", "thickness"};
    first[0].dimensionEdits["A:X"].offset = 7;
    first[7].notes = {DrawingNote{"m", "Inside", "", 0, 0}};
    // Storing the changed views in the project is what lets the following calls find them.
    p.drawings = first;

    std::vector<DrawingView> second = furnitureDrawingViews(p, {"A"}, everything());
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(second[i].id, first[i].id) << i;
    EXPECT_EQ(second[0].notes, first[0].notes);
    EXPECT_EQ(second[0].scale, 10.0);
    EXPECT_EQ(second[7].notes, first[7].notes);

    // Without overall dimensions the rule goes, the others and the presentations stay.
    FurnitureDrawingOptions plain = everything();
    plain.overallDimensions = false;
    std::vector<DrawingView> third = furnitureDrawingViews(p, {"A"}, plain);
    EXPECT_EQ(third[0].autoDimensions.value("A"), QList<QString>{"thickness"});
    EXPECT_EQ(third[0].dimensionEdits.value("A:X").offset, 7.0);
    // This view held no rule but "overall", so its entry for A goes altogether instead of staying
    // as an empty list.
    EXPECT_FALSE(third[1].autoDimensions.contains("A"));

    // Another custom angle is another view.
    FurnitureDrawingOptions turned = everything();
    // Even a millionth of a degree makes a different custom view, while the ISO view keeps its id.
    turned.azimuth += 1e-6;
    const std::vector<DrawingView> fourth = furnitureDrawingViews(p, {"A"}, turned);
    EXPECT_NE(fourth[6].id, first[6].id);
    EXPECT_EQ(fourth[5].id, first[5].id);
}

// The second argument picks the contents: 0 gives engineering views, 1 furniture views and 2 both,
// engineering first. The options keep their defaults, so an assembly contributes five views.
TEST(FurnitureDrawingViews, PreparedSetsOfTheCadExport)
{
    ProjectData p = wardrobes();
    FurnitureDrawingOptions options;
    // Engineering views only.
    std::vector<DrawingView> views = prepareFurnitureDrawingSet(p, 0, ChoiceTop, {}, nullptr, 300, options);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].type, DrawingTop);

    // Furniture only, nothing selected: every assembly.
    views = prepareFurnitureDrawingSet(p, 1, ChoiceTop, {}, nullptr, 300, options);
    ASSERT_EQ(views.size(), 10u);
    EXPECT_EQ(views[0].frameGroupId, "A");
    EXPECT_EQ(views[5].frameGroupId, "B");

    // A selected plain group makes a set of its own after the assemblies it touches.
    views = prepareFurnitureDrawingSet(p, 2, ChoiceFront, {"G", "A-door"}, nullptr, 300, options);
    // One engineering view, five for A, which is reached through its part A-door, and five for G.
    // B is not touched by the selection and adds nothing.
    ASSERT_EQ(views.size(), 11u);
    EXPECT_TRUE(views[0].frameGroupId.isEmpty());
    EXPECT_EQ(views[1].frameGroupId, "A");
    EXPECT_EQ(views[6].frameGroupId, "G");
    EXPECT_EQ(views[6].name, text("Loose shelf — Front / 正面"));

    // All views leave out the stored furniture views; the set brings them once.
    p.drawings = furnitureDrawingViews(p, {"A"}, options);
    // A stored view that belongs to no furniture set, so the choice of all views has one view to
    // pass on.
    p.drawings.push_back(newDrawingView(p, DrawingRight, {}));
    views = prepareFurnitureDrawingSet(p, 2, ChoiceAllViews, {"A"}, nullptr, 300, options);
    // The stored right view plus the five of A. Passing on the stored furniture views as well
    // would give 11.
    ASSERT_EQ(views.size(), 6u);
    EXPECT_EQ(views[0].type, DrawingRight);
    // The set reuses the stored front view, as its id shows.
    EXPECT_EQ(views[1].id, p.drawings[0].id);

    ProjectData bare = project();
    bare.objects = {box("box", 10, 10, 10)};
    EXPECT_EQ(refusal([&] { prepareFurnitureDrawingSet(bare, 1, ChoiceTop, {}, nullptr, 300, options); }),
              text("未有已命名傢俬，請先在「傢俬」選單將群組標記為一件傢俬。"));
    // Without any furniture the combined set is not refused as the furniture-only one is; it comes
    // out as five views.
    views = prepareFurnitureDrawingSet(bare, 2, ChoiceAllViews, {}, nullptr, 300, options);
    EXPECT_EQ(views.size(), 5u);
}
