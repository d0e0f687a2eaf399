/*
 * Pins down when a stored drawing counts as outdated. drawingSignatureText turns a view and the
 * objects it draws into compact JSON, drawingSourceSignature hashes that, and markGenerated
 * records the hash and the document revision in the stored view, provided the model has not
 * changed in what the view draws since the drawing was generated. drawingIsOutdated then tells
 * whether the model has moved away from that record. Fixture wraps a document with one stored view
 * that tests can edit and undo; the last test checks which objects a view may draw.
 */
#include "drawings/generation/source_signature.h"

#include "drawings/generation/drawing_generation.h"
#include "generation_support.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <functional>

using namespace ruvo;
using namespace generation_test;

namespace {

// The id of the view is part of the hashed text, so it is set to a constant to make the bytes
// repeatable.
DrawingView fixedView(const ProjectData& p)
{
    DrawingView v = view(p, DrawingTop);
    v.id = "view-1";
    return v;
}

// A document holding one stored view of a box and a cylinder.
struct Fixture {
    Document document;
    QString viewId;

    // By default the view draws the box alone, and the tube is the object it leaves out. An empty
    // source list makes the view draw both.
    explicit Fixture(QList<QString> sources = {"box"})
    {
        ProjectData p = project();
        p.objects = {box("box", 100, 50, 20), cylinder("tube", 30, 60, {500, 0, 0})};
        DrawingView v = view(p, DrawingFront, sources);
        viewId = v.id;
        p.drawings = {v};
        document.reset(p);
    }

    // Looks the view up on each call, so it reflects the latest edit or undo. The document must
    // hold a drawing, since front() on an empty list is undefined.
    const DrawingView& stored() const { return document.data().drawings.front(); }
    bool outdated() const { return drawingIsOutdated(document.data(), stored()); }
    DrawingDocument generate() const { return generateDrawing(document.data(), stored()); }

    void editEntity(const char* id, const std::function<void(Entity&)>& change)
    {
        document.edit(QString::fromLatin1(id), change, "Edit");
    }
    void editView(const std::function<void(DrawingView&)>& change)
    {
        document.commit("Edit view", [&](ProjectData& p) { change(p.drawings.front()); });
    }
};

} // namespace

// The signature hashes these exact bytes; a change of the JSON writer that
// alters them would make every stored drawing outdated.
TEST(SourceSignature, HashesPinnedCompactJson)
{
    ProjectData p = project();
    Entity board = box("board", 600, 400, 18, {10, 20, 30});
    board.name = "Board";
    p.objects = {board};
    const DrawingView v = fixedView(p);
    const QByteArray text = drawingSignatureText(p, v);
    // Keys stand in order of their character codes without spaces, and the adjacent raw strings
    // join into one text. Fields that a rectangle has no use for are written as well, such as its
    // radius, so changing their defaults would change the hash too.
    const QByteArray pinned =
        R"({"annotations":null,"entities":[{"color":"#c4ad8b","depth":400,"end":[600,0,0],"height":18,)"
        R"("id":"board","kind":"rectangle","layer":"MODEL","locked":false,"name":"Board",)"
        R"("phase":"New Construction","position":[10,20,30],"radius":100,"revision":1,"rotation":[0,0,0],)"
        R"("visible":true,"width":600}],"view":{"autoDimensions":{},"azimuth":45,"dimensionEdits":{},)"
        R"("dimensions":false,"electricalPlan":0,"electricalSymbolScale":1,"elevation":35.264389682754654,)"
        R"("excludedIds":[],"faceColors":false,"frameGroupId":"","hiddenLines":true,"id":"view-1",)"
        R"("include3DDimensions":false,"interior":false,"name":"Top / 頂視","phases":["Existing",)"
        R"("New Construction"],"projection":"orthographic","scale":20,"sectionAxis":1,"sectionDepth":300,)"
        R"("sectionReverse":false,"sourceProjectId":"project-1","sources":[],"symbols":[],"type":0}})";
    EXPECT_EQ(text, pinned);
    // The signature is the raw 32-byte hash of the text. The hex constant below pins it a second
    // time, independently of the hash call here.
    EXPECT_EQ(drawingSourceSignature(p, v), QCryptographicHash::hash(pinned, QCryptographicHash::Sha256));
    EXPECT_EQ(drawingSourceSignature(p, v).toHex(), "9cfaf4ae7f2789d8f883d7dfaac027558c51a984ec35c5a72e0346e95adfa467");
}

TEST(SourceSignature, FollowsWhatTheViewDraws)
{
    Fixture f({"box"});
    const QByteArray before = drawingSourceSignature(f.document.data(), f.stored());
    auto signature = [&] { return drawingSourceSignature(f.document.data(), f.stored()); };

    struct Edit {
        const char* what;
        std::function<void(Fixture&)> apply;
        bool changes;
    };
    // lastGeneratedRevision stays out of the hash because markGenerated writes it: if it were
    // hashed, recording a drawing would make that same drawing outdated.
    const Edit edits[] = {
        {"a note", [](Fixture& x) { x.editView([](DrawingView& v) { v.notes.push_back({"n", "Note", "", 1, 2}); }); }, false},
        {"the stamps", [](Fixture& x) { x.editView([](DrawingView& v) { v.lastGeneratedRevision = 7; }); }, false},
        {"an undrawn object", [](Fixture& x) { x.editEntity("tube", [](Entity& e) { e.position.x += 10; }); }, false},
        {"the scale", [](Fixture& x) { x.editView([](DrawingView& v) { v.scale = 50; }); }, true},
        {"hidden lines", [](Fixture& x) { x.editView([](DrawingView& v) { v.hiddenLines = false; }); }, true},
        {"the phases", [](Fixture& x) { x.editView([](DrawingView& v) { v.phases = {"New Construction"}; }); }, true},
        {"a drawn object", [](Fixture& x) { x.editEntity("box", [](Entity& e) { e.position.z += 1; }); }, true},
        {"its colour", [](Fixture& x) { x.editEntity("box", [](Entity& e) { e.color = Qt::red; }); }, true},
    };
    for (const Edit& edit : edits) {
        // Each edit is undone before the next, so all are measured against the same starting
        // point. This relies on an edit being a single undo step.
        edit.apply(f);
        EXPECT_EQ(signature() != before, edit.changes) << edit.what;
        f.document.undo();
        EXPECT_EQ(signature(), before) << edit.what;
    }

    // Objects the view does not draw: excluded, on a switched-off layer, in
    // another phase.
    Fixture all(QList<QString>{});
    auto allSignature = [&] { return drawingSourceSignature(all.document.data(), all.stored()); };
    all.editView([](DrawingView& v) { v.excludedIds = {"tube"}; });
    // The reference is taken after the view edit, since excludedIds is itself hashed and alters
    // the signature. What is compared is the effect of the tube's change.
    QByteArray reference = allSignature();
    all.editEntity("tube", [](Entity& e) { e.position.y += 5; });
    EXPECT_EQ(allSignature(), reference);
    // Both objects are in the phase "New Construction", so showing "Existing" alone drops them.
    all.editView([](DrawingView& v) { v.excludedIds.clear(); v.phases = {"Existing"}; });
    reference = allSignature();
    all.editEntity("tube", [](Entity& e) { e.width += 5; });
    EXPECT_EQ(allSignature(), reference);
    all.editView([](DrawingView& v) { v.phases = {"Existing", "New Construction"}; });
    all.document.commit("Layer off", [](ProjectData& p) { p.visibility.layers.insert("MODEL", false); });
    reference = allSignature();
    all.editEntity("tube", [](Entity& e) { e.height += 5; });
    EXPECT_EQ(allSignature(), reference);
}

TEST(SourceSignature, FrameGroupAndModelDimensions)
{
    ProjectData p = project();
    p.objects = {group("cabinet"), under(box("side", 18, 500, 700), "cabinet")};
    DrawingView v = view(p, DrawingFront, {"cabinet"});
    v.frameGroupId = "cabinet";
    const QByteArray before = drawingSourceSignature(p, v);

    // Moving the whole cabinet moves its frame, even with the side unchanged relative to it.
    p.objects[0].position.x = 1000;
    const QByteArray moved = drawingSourceSignature(p, v);
    EXPECT_NE(moved, before);
    // The parent link is cleared first, while the side is still at index 1. The view keeps
    // "cabinet" as its frame group, and with that object gone the text records null instead of
    // failing.
    p.objects[1].parentId.clear();
    p.objects.erase(p.objects.begin());
    EXPECT_TRUE(drawingSignatureText(p, v).contains(R"("frameTransform":null)"));

    ProjectData q = project();
    q.objects = {box("box", 100, 50, 20)};
    ModelDimension dimension;
    dimension.id = "dim";
    dimension.anchors = {DimensionAnchor{"", {0, 0, 0}}, DimensionAnchor{"", {100, 0, 0}}};
    q.dimensions = {dimension};
    DrawingView w = view(q, DrawingTop);
    // Model dimensions enter the hash once the view includes them. With the flag off, a text
    // height of 30 changes nothing; with it on, going from 30 to 14 does.
    const QByteArray without = drawingSourceSignature(q, w);
    q.dimensions[0].textHeight = 30;
    EXPECT_EQ(drawingSourceSignature(q, w), without);
    w.include3DDimensions = true;
    const QByteArray with = drawingSourceSignature(q, w);
    q.dimensions[0].textHeight = 14;
    EXPECT_NE(drawingSourceSignature(q, w), with);
}

TEST(SourceSignature, MarkGeneratedIsOneUndoStepGuardedByTheSignature)
{
    Fixture f({"box"});
    EXPECT_TRUE(f.outdated()); // never generated

    // The revision is read before markGenerated because the stamp names the revision the drawing
    // was made from, while recording it adds an undo step of its own.
    const std::size_t revision = f.document.revision();
    const std::size_t steps = f.document.undoIndex();
    markGenerated(f.document, f.viewId, f.generate());
    EXPECT_FALSE(f.outdated());
    EXPECT_EQ(f.stored().lastGeneratedRevision, revision);
    EXPECT_EQ(f.document.undoIndex(), steps + 1);
    EXPECT_EQ(f.document.steps().back().label, "Update drawing");

    f.document.undo();
    EXPECT_TRUE(f.outdated());
    EXPECT_TRUE(f.stored().generatedSignature.isEmpty());
    f.document.redo();
    EXPECT_FALSE(f.outdated());

    // A drawn object edited while the drawing was generated: refused, nothing recorded.
    DrawingDocument drawing = f.generate();
    f.editEntity("box", [](Entity& e) { e.depth += 1; });
    // Both values are read after the edit, so the later comparison shows that the refused call
    // itself added no step and left the earlier stamp in place.
    const QByteArray stamped = f.stored().generatedSignature;
    const std::size_t afterEdit = f.document.undoIndex();
    EXPECT_EQ(varno_test::errorOf([&] { markGenerated(f.document, f.viewId, drawing); }),
              "Model changed during generation");
    EXPECT_EQ(f.document.undoIndex(), afterEdit);
    EXPECT_EQ(f.stored().generatedSignature, stamped);
    EXPECT_TRUE(f.outdated());

    // An object it does not draw may change meanwhile.
    drawing = f.generate();
    f.editEntity("tube", [](Entity& e) { e.radius = 40; });
    markGenerated(f.document, f.viewId, drawing);
    EXPECT_FALSE(f.outdated());

    // The view deleted meanwhile.
    drawing = f.generate();
    // The view is looked up by its id when the result is recorded. After this commit f.stored()
    // must not be called, as no drawing is left.
    f.document.commit("Delete view", [](ProjectData& p) { p.drawings.clear(); });
    EXPECT_EQ(varno_test::errorOf([&] { markGenerated(f.document, f.viewId, drawing); }), "Drawing no longer exists");
}

TEST(SourceSignature, EligibleSources)
{
    ProjectData p = project();
    Entity guide = box("guide", 10, 10, 10);
    guide.guide = true;
    Entity socket = box("socket", 10, 10, 10);
    socket.electrical = ElectricalMetadata{ElectricalKind::DoubleSocket, false, 100, 0};
    Entity light = box("light", 10, 10, 10);
    light.electrical = ElectricalMetadata{ElectricalKind::CeilingLight, false, 100, 0};
    // The orphan names a parent that does not exist, and loop-a and loop-b are each other's
    // parent. The walk up the parents has to end in both cases.
    p.objects = {group("g"), under(box("a", 10, 10, 10), "g"), under(box("orphan", 10, 10, 10), "nowhere"), guide,
                 socket, light, under(box("loop-a", 10, 10, 10), "loop-b"), under(group("loop-b"), "loop-a")};

    struct Case {
        const char* entity;
        QList<QString> sources;
        QList<QString> excluded;
        int plan;
        bool eligible;
    };
    // Plan 1 takes the socket and leaves the light, plan 2 does the reverse, and plan 0 takes the
    // light as an ordinary object. The orphan matches the source "nowhere" because parent ids are
    // compared even if no such object exists.
    const Case cases[] = {
        {"a", {}, {}, 0, true},
        {"a", {"g"}, {}, 0, true},         // a listed group brings in what it holds
        {"a", {"g"}, {"g"}, 0, false},     // an excluded group leaves it out
        {"a", {"orphan"}, {}, 0, false},
        {"orphan", {}, {}, 0, true},       // the walk stops at a missing parent
        {"orphan", {"nowhere"}, {}, 0, true},
        {"guide", {}, {}, 0, false},
        {"g", {}, {}, 0, false},
        {"socket", {}, {}, 1, true},
        {"socket", {}, {}, 2, false},
        {"light", {}, {}, 1, false},
        {"light", {}, {}, 2, true},
        {"light", {}, {}, 0, true},
        {"loop-a", {"g"}, {}, 0, false}, // a damaged, cyclic chain ends instead of looping
        {"loop-a", {"loop-b"}, {}, 0, true},
    };
    for (const Case& c : cases) {
        DrawingView v = view(p, DrawingTop, c.sources);
        v.excludedIds = c.excluded;
        v.electricalPlan = c.plan;
        const Entity* e = findEntity(p.objects, c.entity);
        EXPECT_EQ(isEligibleDrawingSource(*e, v, p.objects), c.eligible) << c.entity << " " << c.plan;
    }
}
