// The paint bucket and eyedropper on a real box in a shown viewport.
#include "tests/support/error_text.h"
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_paint_state.h"

#include "model/document/material_ids.h"
#include "model/records/scene_hierarchy.h"

#include <QSettings>

using namespace ruvo;

namespace {

// Paints faces and whole objects with a colour or a material and samples them back through the
// eyedropper. SetUp fills the document with three boxes, one made of oak and one locked, and syncs
// the viewport to it. The tests then paint by item list or by clicking at projected screen points.
// Each outcome is read from the document's entities and undo index, from the viewport's paint
// state and from the recorded messages. A test that edits the document directly must call
// syncDocument before it picks again.
class PaintToolsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this check keeps
        // the lines below from using a viewport that was not set up.
        if (HasFatalFailure())
            return;
        ProjectData project;
        Entity box = wt::box("box", 0, 0, 0, 100, 100, 100, QColor(200, 60, 40));
        box.renderMaterial = "oak";
        Entity other = wt::box("other", 300, 0, 0);
        Entity locked = wt::box("locked", 600, 0, 0);
        locked.locked = true;
        project.objects = {box, other, locked};
        RenderMaterial oak;
        oak.name = "Oak";
        oak.tint = QColor(180, 140, 90);
        project.renderMaterials.insert("oak", oak);
        document->reset(project);
        viewport->syncDocument();
        // Installed after the load, so the list holds only what is reported from here on.
        viewport->messageCallback = [this](const QString& text) { messages.append(text); };
    }

    // The id must exist, because the lookup result is dereferenced unchecked. Look the entity up
    // again after an edit instead of keeping the reference.
    const Entity& entity(const char* id) const { return *findEntity(document->data().objects, id); }

    QStringList messages;
};

} // namespace

TEST_F(PaintToolsTest, PaintColourIsOpaqueAndStored)
{
    // The alpha of 128 is dropped, so the colour equals the opaque one. 10, 20, 30 is 0a, 14, 1e
    // in hexadecimal, which is the stored text.
    viewport->setPaintColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(viewport->paintState->paintColor, QColor(10, 20, 30));
    EXPECT_EQ(QSettings().value("paint/color").toString(), QStringLiteral("#0a141e"));
    // An invalid colour is ignored and the previous one stays.
    viewport->setPaintColor(QColor());
    EXPECT_EQ(viewport->paintState->paintColor, QColor(10, 20, 30));
}

TEST_F(PaintToolsTest, FacesAndObjectsPaintAsOneStepEach)
{
    viewport->setPaintColor(QColor(0, 128, 255));
    const std::size_t steps = document->undoIndex();
    // An item is an object id, a kind and an index: kind 0 is the whole object, 1 a face, 2 an
    // edge.
    EXPECT_EQ(viewport->paintFaces({SelectionItem{"box", 1, 2}}), 1);
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Paint selection"));
    EXPECT_EQ(entity("box").faceColors.value(2), QColor(0, 128, 255));
    // The object's material stays on the other faces; this face shows the colour.
    EXPECT_EQ(entity("box").renderMaterial, QStringLiteral("oak"));
    // value(2) also returns an empty string for a missing key, so contains is needed to prove that
    // the face has an explicit empty entry overriding the oak.
    ASSERT_TRUE(entity("box").renderFaceMaterials.contains(2));
    EXPECT_TRUE(entity("box").renderFaceMaterials.value(2).isEmpty());
    EXPECT_EQ(messages.back(), QStringLiteral("已填色 1 個面／物件 · #0080ff；選取保留，可繼續更改。"));

    // Painting it again changes nothing: no step, no message, same count.
    const int messageCount = messages.size();
    EXPECT_EQ(viewport->paintFaces({SelectionItem{"box", 1, 2}}), 1);
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(messages.size(), messageCount);

    // A whole object: its colour set, face colours and materials cleared.
    EXPECT_EQ(viewport->paintFaces({SelectionItem{"box", 0, 0}}), 1);
    EXPECT_EQ(document->undoIndex(), steps + 2);
    EXPECT_EQ(entity("box").color, QColor(0, 128, 255));
    EXPECT_TRUE(entity("box").faceColors.isEmpty());
    EXPECT_TRUE(entity("box").renderMaterial.isEmpty());
    EXPECT_TRUE(entity("box").renderFaceMaterials.isEmpty());
    document->undo();
    // Undoing the whole-object paint must bring back the earlier face colour, not just the
    // object's old colour.
    EXPECT_EQ(entity("box").faceColors.value(2), QColor(0, 128, 255));
    document->redo();
    document->undo();
    // After the redo, two undos step back over the object paint and then the face paint, to the
    // state before either.
    document->undo();
    EXPECT_TRUE(entity("box").faceColors.isEmpty());
    EXPECT_TRUE(entity("box").renderFaceMaterials.isEmpty());
}

TEST_F(PaintToolsTest, ChecksRunBeforeAnythingIsPainted)
{
    viewport->setPaintColor(QColor(1, 2, 3));
    const std::size_t steps = document->undoIndex();
    // The valid face comes first in the list. It must still be unpainted below, which shows that
    // the whole list is checked before the first change.
    EXPECT_EQ(varno_test::errorOf([&] { viewport->paintFaces({SelectionItem{"other", 1, 1}, SelectionItem{"locked", 1, 1}}); }),
              "物件或所屬群組已鎖定；沒有套用顏色。");
    // A box has six faces, so index 7 points at none of them.
    EXPECT_EQ(varno_test::errorOf([&] { viewport->paintFaces({SelectionItem{"other", 1, 7}}); }), "面編號已過期，請重新選取。");
    EXPECT_EQ(varno_test::errorOf([&] { viewport->paintFaces({SelectionItem{"gone", 1, 1}}); }), "所選面已不存在，請重新選取。");
    EXPECT_EQ(document->undoIndex(), steps);
    EXPECT_TRUE(entity("other").faceColors.isEmpty());
    // An empty list is not an error: it paints nothing and counts 0.
    EXPECT_EQ(viewport->paintFaces({}), 0);
}

TEST_F(PaintToolsTest, ClickPaintsTheFaceOrTheSelectionAndTheEyedropperSamples)
{
    lookFront({50, 50, 50}, 400);
    viewport->setPaintColor(QColor(9, 9, 9));
    const QPointF front = viewport->projectToScreen({50, 0, 50});
    // The test asks for the face number under the point instead of assuming one, and uses
    // hit.index for the checks below.
    const ViewportPick hit = viewport->pick(front, false, false);
    ASSERT_EQ(hit.id, QStringLiteral("box"));
    ASSERT_EQ(hit.kind, 1);

    viewport->selection.items = {SelectionItem{"other", 2, 1}}; // edges only: the clicked face alone
    viewport->paintClickedFaces(front);
    EXPECT_EQ(entity("box").faceColors.value(hit.index), QColor(9, 9, 9));
    EXPECT_TRUE(entity("other").faceColors.isEmpty());

    viewport->selection.items = {SelectionItem{"other", 0, 0}}; // an object: the selection
    viewport->setPaintColor(QColor(7, 7, 7));
    viewport->paintClickedFaces(front);
    EXPECT_EQ(entity("other").color, QColor(7, 7, 7)); // the whole object, not face by face
    EXPECT_TRUE(entity("other").faceColors.isEmpty());
    // The click landed on this face, yet it keeps 9, 9, 9: with an object selected, the click
    // point does not add its own face.
    EXPECT_EQ(entity("box").faceColors.value(hit.index), QColor(9, 9, 9));

    // The painted face has no material any more: its colour is sampled.
    viewport->setPaintColor(QColor(1, 1, 1));
    // The paint colour has just been set to 1, 1, 1, so finding 9, 9, 9 afterwards proves that it
    // was sampled.
    viewport->startEyedropper(false);
    viewport->pickPaintSample(front);
    EXPECT_EQ(viewport->paintState->paintColor, QColor(9, 9, 9));
    // A successful sample ends sampling, so each further one needs startEyedropper again.
    EXPECT_FALSE(viewport->paintState->eyedropperArmed);
    EXPECT_EQ(messages.back(), QStringLiteral("已吸取 / Sampled · #090909 · 可直接上色 / Ready to paint"));

    // A face of the box still under its material: base colour only takes the tint.
    document->edit("box", [](Entity& e) { e.faceColors.clear(); e.renderFaceMaterials.clear(); }, "Reset");
    // The edit above went straight to the document. It removed the face's empty material entry
    // too, so the face falls back to the object's oak.
    viewport->syncDocument();
    viewport->startEyedropper(true);
    viewport->pickPaintSample(viewport->projectToScreen({50, 0, 50}));
    EXPECT_EQ(viewport->paintState->paintColor, QColor(180, 140, 90));
    // Without base colour only the material becomes current for painting.
    viewport->startEyedropper(false);
    viewport->pickPaintSample(viewport->projectToScreen({50, 0, 50}));
    EXPECT_TRUE(viewport->paintState->materialPaintMode);
    // Stops here if no material was taken, because the optional is dereferenced next.
    ASSERT_TRUE(viewport->paintState->currentRenderMaterial.has_value());
    EXPECT_EQ(viewport->paintState->currentRenderMaterial->name, QStringLiteral("Oak"));
    // Applied materials are stored under their content id.
    EXPECT_EQ(viewport->paintFaces({SelectionItem{"other", 1, 1}}), 1);
    // The id is computed from the sampled material, so the face's reference and the project's
    // material table must both agree with it.
    const QString oakId = renderMaterialHash(*viewport->paintState->currentRenderMaterial);
    EXPECT_EQ(entity("other").renderFaceMaterials.value(1), oakId);
    EXPECT_EQ(document->data().renderMaterials.value(oakId).name, QStringLiteral("Oak"));

    // A click beside the model leaves sampling on.
    viewport->startEyedropper(false);
    viewport->pickPaintSample(QPointF(2, 2));
    EXPECT_TRUE(viewport->paintState->eyedropperArmed);
    EXPECT_EQ(messages.back(), QStringLiteral("請點一下可見的模型表面 / Click a visible model surface"));
}
