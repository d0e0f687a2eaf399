// Render materials through the view: applying them to objects, groups and
// faces as one undo step, the refusals that leave the model as it was, the
// appearance summary of the selection and painting with a material.
#include "tests/support/error_text.h"
#include "tests/viewport/widget_edits/edits_test_support.h"
#include "viewport/widget/viewport_paint_state.h"

#include "model/document/document.h"
#include "model/document/material_ids.h"
#include "model/records/builtin_materials.h"

namespace {

using ruvo::Entity;
using ruvo::RenderMaterial;
using ruvo::SelectionItem;

using et::pngBytes;
using et::textureId;

// Applies, clears, samples and paints render materials through a viewport, then reads the outcome
// back from the document, its undo index and the messages sent. An object or face stores a
// material as the id that ruvo::renderMaterialHash gives, and the project's renderMaterials table
// maps that id to the material itself. Equal fields must therefore give equal ids, which is why a
// test can build walnut() again and still compute the id it expects. The fixture builds the scene
// anew for each test, but edits inside a test pile up, so later expectations rest on the earlier
// calls.
RenderMaterial walnut()
{
    RenderMaterial m;
    m.name = QStringLiteral("Walnut");
    m.tint = QColor(120, 80, 50);
    m.albedo = QStringLiteral("builtin:walnut");
    return m;
}

// Box b is plain, a has one face entry, and group g holds a visible box c and a hidden box d. The
// line and the locked box are there to be refused. The boxes stand 300 apart in x, so a ray aimed
// at x 350 meets b and one at x 650 meets c.
class RenderMaterialsTest : public et::EditsTest {
protected:
    void SetUp() override
    {
        et::EditsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        Entity a = wt::box("a", 0, 0, 0);
        // Gives a an appearance that differs on one face: the summary test needs it as mixed, and
        // the apply test needs it as an entry to remove.
        a.renderFaceMaterials.insert(3, QStringLiteral("old"));
        Entity b = wt::box("b", 300, 0, 0);
        Entity group(ruvo::EntityKind::Group);
        group.id = "g";
        Entity c = wt::box("c", 600, 0, 0);
        c.parentId = "g";
        Entity hidden = wt::box("d", 900, 0, 0);
        hidden.parentId = "g";
        // Hidden but still a member, so group edits can be seen to reach it.
        hidden.visible = false;
        Entity line(ruvo::EntityKind::Line);
        line.id = "line";
        Entity locked = wt::box("locked", 1200, 0, 0);
        locked.locked = true;
        ruvo::ProjectData project;
        project.objects = {a, b, group, c, hidden, line, locked};
        // Backs the id that face 3 of a refers to; it also counts in the table size checked later.
        project.renderMaterials.insert(QStringLiteral("old"), RenderMaterial());
        document->reset(project);
        viewport->syncDocument();
        // Keeps the whole sequence of texts, so a test can check the latest one and also that a
        // call sent none.
        viewport->messageCallback = [this](const QString& text) { messages.append(text); };
    }

    // Dereferences the lookup unchecked, so the id must exist in the document. Tests call it again
    // after an edit instead of keeping the reference.
    const Entity& entity(const char* id) { return *document->find(QString::fromLatin1(id)); }

    QStringList messages;
};

} // namespace

TEST_F(RenderMaterialsTest, AppliesToObjectsGroupsAndFacesAsOneStep)
{
    const QString id = ruvo::renderMaterialHash(walnut());
    // Taken by value before the edit, because expectOneUndoStep is given this copy and the index
    // as the state to measure from.
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    // The second field tells what an item names: 0 the whole object, 1 a face, 2 an edge. Faces
    // count from 1, so {"b", 1, 2} is face 2 of b. The count is 1 for a, 1 for the repeated face
    // and 2 for the members of g.
    EXPECT_EQ(viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"a", 0, 0}, SelectionItem{"b", 1, 2},
                                                             SelectionItem{"b", 1, 2}, SelectionItem{"g", 0, 0}}),
              4); // a, b's face once, and the group's two boxes, the hidden one too
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Apply render material"));
    EXPECT_EQ(entity("a").renderMaterial, id);
    EXPECT_TRUE(entity("a").renderFaceMaterials.isEmpty()); // the whole object loses its face entries
    EXPECT_EQ(entity("b").renderFaceMaterials.value(2), id);
    EXPECT_TRUE(entity("b").renderMaterial.isEmpty());
    EXPECT_EQ(entity("c").renderMaterial, id);
    EXPECT_EQ(entity("d").renderMaterial, id);
    // A group is only a way to its members; the id goes onto c and d, not onto g.
    EXPECT_TRUE(entity("g").renderMaterial.isEmpty());
    EXPECT_EQ(document->data().renderMaterials.value(id), walnut());
    EXPECT_EQ(messages.back(), QStringLiteral("已套用「Walnut」至 4 個面／物件。"));
    expectOneUndoStep(before, steps, "apply");

    // Targets that already carry it: counted, nothing committed, no message.
    const int said = messages.size();
    EXPECT_EQ(viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"a", 0, 0}, SelectionItem{"b", 1, 2}}), 2);
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(messages.size(), said);

    // The same material again is one entry; renamed it is a second.
    RenderMaterial renamed = walnut();
    // The name takes part in the hash, so a change of name alone gives another id and another
    // table entry.
    renamed.name = QStringLiteral("Walnut 2");
    // Both assignments aim at the same face within one call. They run in list order, and the
    // message still counts 2 because it adds up the targets of the two assignments, not the
    // distinct faces.
    viewport->applyRenderMaterials({{walnut(), {}, {SelectionItem{"b", 1, 1}}}, {renamed, {}, {SelectionItem{"b", 1, 1}}}},
                                   false);
    EXPECT_EQ(document->data().renderMaterials.size(), 3); // "old", walnut, renamed
    EXPECT_EQ(entity("b").renderFaceMaterials.value(1), ruvo::renderMaterialHash(renamed)); // the later wins
    EXPECT_EQ(messages.back(), QStringLiteral("已將 2 款材質套用至 2 個面／物件。"));
}

TEST_F(RenderMaterialsTest, RefusalsLeaveTheModelAsItWas)
{
    RenderMaterial badTint = walnut();
    // A default QColor is invalid, which makes the material fail on its tint.
    badTint.tint = QColor();
    RenderMaterial missingImage = walnut();
    // The id of an image that neither the project nor the empty store passed below contains.
    missingImage.albedo = textureId(pngBytes(Qt::red));
    // The cases share one scene without a reset between them, which works only because a refusal
    // changes nothing.
    const struct {
        const char* what;
        RenderMaterial material;
        std::vector<SelectionItem> targets;
        const char* message;
    } cases[] = {
        {"nothing", walnut(), {}, "請先選擇面或物件，再套用材質。"},
        {"edges only", walnut(), {SelectionItem{"a", 2, 1}}, "請先選擇面或物件，再套用材質。"},
        {"a line has no faces", walnut(), {SelectionItem{"line", 0, 0}}, "請先選擇面或物件，再套用材質。"},
        {"face 0", walnut(), {SelectionItem{"a", 1, 0}}, "所選面已改變，請重新選取。"},
        {"face 7 of a box", walnut(), {SelectionItem{"b", 0, 0}, SelectionItem{"a", 1, 7}}, "所選面已改變，請重新選取。"},
        {"locked among others", walnut(), {SelectionItem{"a", 0, 0}, SelectionItem{"locked", 0, 0}},
         "物件或所屬群組已鎖定。"},
        {"invalid material", badTint, {SelectionItem{"a", 0, 0}}, "Invalid render material name or tint"},
        {"custom image nowhere", missingImage, {SelectionItem{"a", 0, 0}}, "自訂貼圖已遺失，請重新匯入。"},
    };
    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    for (const auto& c : cases) {
        EXPECT_EQ(varno_test::errorOf([&] { viewport->applyRenderMaterial(c.material, {}, c.targets); }), c.message)
            << c.what;
        EXPECT_EQ(document->undoIndex(), steps) << c.what;
        // Two cases list a valid target before the bad one, b before face 7 of a and a before the
        // locked box. Comparing the whole project shows that the valid one was not written before
        // the refusal.
        EXPECT_TRUE(document->data() == before) << c.what;
    }
    // A locked member of a selected group refuses the whole group.
    document->edit("d", [](Entity& e) { e.locked = true; }, "Lock");
    EXPECT_EQ(varno_test::errorOf([&] { viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"g", 0, 0}}); }),
              "物件或所屬群組已鎖定。");
    EXPECT_TRUE(entity("c").renderMaterial.isEmpty());
}

TEST_F(RenderMaterialsTest, CustomImagesComeFromTheStoreOnce)
{
    const QByteArray image = pngBytes(QColor(10, 200, 30));
    RenderMaterial custom = walnut();
    // The id comes from the image bytes, and the store must be keyed by that same id for the
    // lookup to succeed.
    custom.albedo = textureId(image);
    const QMap<QString, QByteArray> store{{custom.albedo, image}};
    EXPECT_EQ(viewport->applyRenderMaterial(custom, store, {SelectionItem{"a", 0, 0}}), 1);
    // Applying copies the image from the store into the project.
    EXPECT_EQ(document->data().renderTextures.value(custom.albedo), image);
    // Held by the project now, so a later call needs no store.
    EXPECT_EQ(viewport->applyRenderMaterial(custom, {}, {SelectionItem{"b", 0, 0}}), 1);
    EXPECT_EQ(entity("b").renderMaterial, ruvo::renderMaterialHash(custom));
}

TEST_F(RenderMaterialsTest, ClearingTakesMaterialsOffFacesAndGroupMembers)
{
    const QString id = ruvo::renderMaterialHash(walnut());
    viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"b", 0, 0}, SelectionItem{"g", 0, 0}});
    const std::size_t steps = document->undoIndex();
    // Face 4 of b had no entry of its own; its walnut came from the object. Clearing just that
    // face therefore has to add an entry, while for g it empties the material on c and d.
    viewport->clearRenderMaterial({SelectionItem{"b", 1, 4}, SelectionItem{"g", 0, 0}});
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Remove render material"));
    EXPECT_EQ(entity("b").renderMaterial, id);
    // The key must be checked first: value() also returns an empty string for a missing key, so
    // the next line alone would pass with no entry at all.
    ASSERT_TRUE(entity("b").renderFaceMaterials.contains(4)); // an empty entry hides the object's material there
    EXPECT_TRUE(entity("b").renderFaceMaterials.value(4).isEmpty());
    EXPECT_TRUE(entity("c").renderMaterial.isEmpty());
    EXPECT_TRUE(entity("d").renderMaterial.isEmpty());
    EXPECT_TRUE(document->data().renderMaterials.contains(id)); // the table keeps it

    const ruvo::ProjectData before = document->data();
    EXPECT_EQ(varno_test::errorOf([&] { viewport->clearRenderMaterial({SelectionItem{"locked", 0, 0}}); }), "物件已鎖定。");
    EXPECT_TRUE(document->data() == before);
}

TEST_F(RenderMaterialsTest, SelectionSummaryTellsCommonAndMixedAppearance)
{
    viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"b", 0, 0}});
    viewport->grabFramebuffer();
    // Sets the selection directly, without clicks, so a case can name exact faces.
    const auto summary = [&](std::vector<SelectionItem> items) {
        viewport->selection.items = std::move(items);
        return viewport->selectionMaterial();
    };
    EXPECT_EQ(summary({SelectionItem{"a", 2, 1}}).faceCount, 0); // no faces or objects selected

    // Neither face has its own entry, so both fall back to the object's walnut and agree.
    auto shared = summary({SelectionItem{"b", 1, 1}, SelectionItem{"b", 1, 5}});
    EXPECT_EQ(shared.faceCount, 2);
    EXPECT_FALSE(shared.mixed);
    ASSERT_TRUE(shared.material.has_value());
    EXPECT_EQ(shared.material->name, QStringLiteral("Walnut"));
    EXPECT_EQ(shared.colour, walnut().tint);
    EXPECT_EQ(viewport->selectionRenderMaterial(), shared.material);

    // Box a carries "old" on face 3 only: as a whole it is mixed.
    auto mixed = summary({SelectionItem{"a", 0, 0}});
    // A whole box is counted by its faces, here 6: face 3 shows "old" and the other five have no
    // material.
    EXPECT_EQ(mixed.faceCount, 6);
    EXPECT_TRUE(mixed.mixed);
    EXPECT_FALSE(mixed.material.has_value());

    // Leaves out face 3, so the two faces agree on having no material, and the colour reported is
    // not a material's tint.
    auto plain = summary({SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 2}});
    EXPECT_FALSE(plain.mixed);
    EXPECT_FALSE(plain.material.has_value());
    EXPECT_EQ(plain.colour, QColor(200, 60, 40));
}

TEST_F(RenderMaterialsTest, MaterialPaintingStartsFromTheFirstBuiltinMaterial)
{
    int notices = 0;
    viewport->paintStateCallback = [&] { ++notices; };
    viewport->setMaterialPaintMode(true);
    // One switch calls the callback twice here, so a listener must cope with repeated notices.
    EXPECT_EQ(notices, 2);
    ASSERT_TRUE(viewport->paintState->currentRenderMaterial.has_value());
    EXPECT_EQ(*viewport->paintState->currentRenderMaterial, ruvo::builtinMaterialLibrary().first());
    EXPECT_TRUE(viewport->paintState->materialPaintMode);

    const std::size_t steps = document->undoIndex();
    // Two faces painted in one call return 2 but commit a single step.
    EXPECT_EQ(viewport->paintFaces({SelectionItem{"b", 1, 1}, SelectionItem{"b", 1, 2}}), 2);
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(entity("b").renderFaceMaterials.value(2),
              ruvo::renderMaterialHash(*viewport->paintState->currentRenderMaterial));

    // Off keeps the material for a later switch back; a colour turns it off too.
    viewport->setMaterialPaintMode(false);
    EXPECT_FALSE(viewport->paintState->materialPaintMode);
    EXPECT_TRUE(viewport->paintState->currentRenderMaterial.has_value());
    viewport->setMaterialPaintMode(true);
    viewport->setPaintColor(QColor(1, 2, 3));
    EXPECT_FALSE(viewport->paintState->materialPaintMode);

    RenderMaterial broken = walnut();
    broken.roughness = 5;
    // The refusal comes before any state is touched: the mode stays off and the built-in material
    // stays current.
    EXPECT_EQ(varno_test::errorOf([&] { viewport->setCurrentRenderMaterial(broken, {}); }), "Invalid surface parameters");
    EXPECT_FALSE(viewport->paintState->materialPaintMode);
    EXPECT_EQ(viewport->paintState->currentRenderMaterial->name, ruvo::builtinMaterialLibrary().first().name);
}

TEST_F(RenderMaterialsTest, PaintBucketClicksPaintAndAltClicksSample)
{
    lookFront({350, 50, 50}, 400);
    viewport->setTool(25);
    viewport->selection.items.clear();
    viewport->setPaintColor(QColor(0, 90, 200));
    // The middle of b's front side, which lies in the plane y = 0.
    const QPointF front = screen({350, 0, 50});
    // The face number is taken from the pick, so the test does not depend on how the box numbers
    // its faces.
    const ruvo::ViewportPick hit = viewport->pick(front, false, false);
    ASSERT_EQ(hit.id, QStringLiteral("b"));
    ASSERT_EQ(hit.kind, 1);

    const ruvo::ProjectData before = document->data();
    const std::size_t steps = document->undoIndex();
    click(front);
    EXPECT_EQ(entity("b").faceColors.value(hit.index), QColor(0, 90, 200));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Paint selection"));
    expectOneUndoStep(before, steps, "paint click");

    // Give the face a material with an image of its own, then Alt-click
    // samples it for painting, the image with it.
    const QByteArray image = pngBytes(QColor(90, 60, 30));
    RenderMaterial custom = walnut();
    custom.albedo = textureId(image);
    viewport->applyRenderMaterial(custom, {{custom.albedo, image}}, {SelectionItem{"b", 1, hit.index}});
    // Brings the view up to date with the new material before the click samples the face.
    viewport->syncDocument();
    click(front, Qt::AltModifier);
    EXPECT_TRUE(viewport->paintState->materialPaintMode);
    ASSERT_TRUE(viewport->paintState->currentRenderMaterial.has_value());
    EXPECT_EQ(*viewport->paintState->currentRenderMaterial, custom);
    EXPECT_EQ(viewport->paintState->currentRenderTextures.value(custom.albedo), image);
    // Only the image the sampled material uses is carried along.
    EXPECT_EQ(viewport->paintState->currentRenderTextures.size(), 1);
    EXPECT_EQ(messages.back(), QStringLiteral("已吸取 / Sampled · Walnut · 可直接上色 / Ready to paint"));

    // The next click paints the sampled material onto the face under it.
    lookFront({650, 50, 50}, 400);
    // Projected after the camera has moved; a position computed earlier would belong to the old
    // view.
    const QPointF other = screen({650, 0, 50});
    const ruvo::ViewportPick otherHit = viewport->pick(other, false, false);
    ASSERT_EQ(otherHit.id, QStringLiteral("c"));
    click(other);
    EXPECT_EQ(entity("c").renderFaceMaterials.value(otherHit.index), ruvo::renderMaterialHash(custom));
}

// With unique off, one target that needs the change makes the call rewrite all counted targets, so
// a loses its redundant entry for face 1. With unique on, only b is written and a keeps the entry.
// Both passes return 2, because targets are counted, not writes.
TEST_F(RenderMaterialsTest, UniqueInstancesLeaveUnchangedTargetsAlone)
{
    const QString id = ruvo::renderMaterialHash(walnut());
    for (const bool unique : {false, true}) {
        // a carries the material already, face 1 also through its own entry; b does not.
        viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"a", 0, 0}});
        // The entry repeats the object's own id, so it changes nothing in the look and serves only
        // as a mark of whether a was rewritten.
        document->edit("a", [&](Entity& e) { e.renderFaceMaterials.insert(1, id); }, "Face entry");
        // The first pass leaves walnut on b; unless it is taken off, the second pass would have
        // nothing to commit.
        document->edit("b", [](Entity& e) { e.renderMaterial.clear(); }, "Plain");
        EXPECT_EQ(viewport->applyRenderMaterial(walnut(), {}, {SelectionItem{"a", 0, 0}, SelectionItem{"b", 0, 0}}, unique),
                  2);
        EXPECT_EQ(entity("b").renderMaterial, id) << unique;
        // Rewritten only when every counted target is: its same-id face entry goes.
        EXPECT_EQ(entity("a").renderFaceMaterials.contains(1), unique) << unique;
    }
}

TEST_F(RenderMaterialsTest, ToolResetEndsSampling)
{
    lookFront({350, 50, 50}, 400);
    viewport->setTool(25);
    viewport->selection.items.clear();
    // Choosing a colour also leaves material painting, so the click at the end should set a face
    // colour.
    viewport->setPaintColor(QColor(0, 90, 200));
    viewport->startEyedropper(false);
    ASSERT_TRUE(viewport->paintState->eyedropperArmed);
    // Another tool and back: the paint bucket paints again instead of sampling.
    viewport->setTool(1);
    viewport->setTool(25);
    EXPECT_FALSE(viewport->paintState->eyedropperArmed);
    const QPointF front = screen({350, 0, 50});
    const ruvo::ViewportPick hit = viewport->pick(front, false, false);
    ASSERT_EQ(hit.id, QStringLiteral("b"));
    // An armed eyedropper would sample here and leave the face unpainted, so the colour below
    // proves the reset in behaviour, not just in the flag.
    click(front);
    EXPECT_EQ(entity("b").faceColors.value(hit.index), QColor(0, 90, 200));
}
