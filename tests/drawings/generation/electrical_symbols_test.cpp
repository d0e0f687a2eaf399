/*
 * Checks how electrical symbols become block definitions and references in a drawing. The first
 * tests call electricalBlockName and addElectricalSymbols on symbols built by hand; the last one
 * starts from model entities, so generateDrawing has to find the points, project them and place
 * their blocks. addElectricalSymbols is run again on the same document after the view settings
 * change, which works because it replaces its earlier blocks and inserts instead of adding to
 * them. blockNames keeps the block order, so the comparisons check order as well as content.
 */
#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/electrical_drawing_symbols.h"

#include "generation_support.h"
#include "import/electrical/electrical_points.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace generation_test;

namespace {

DrawingSymbol symbol(const char* id, int kind, bool existing, double size = 100)
{
    // The fixed position (10, 20) and rotation 30 are the values the insert checks read back.
    return DrawingSymbol{id, kind, existing, 10, 20, size, 30};
}

QList<QString> blockNames(const DrawingDocument& d)
{
    QList<QString> names;
    for (const DrawingBlock& b : d.blocks)
        names.append(b.name);
    return names;
}

// An electrical point: its group carries the metadata, and so does its symbol.
QString point(std::vector<Entity>& objects, ElectricalKind kind, Vec3 at, Vec3 rotation = {}, double angle = 0)
{
    Entity group(EntityKind::Group);
    applyElectricalSymbol(group, ElectricalMetadata{kind, false, 80, angle});
    // Position and rotation go on the group, while the symbol entity is tied to it by group.id.
    // That id is returned because the generated drawing symbols are named after it.
    group.position = at;
    group.rotation = rotation;
    objects.push_back(group);
    objects.push_back(makeElectricalEntity(ElectricalMetadata{kind, false, 80, angle}, group.id));
    return group.id;
}

} // namespace

TEST(ElectricalDrawingSymbols, BlockNamesFollowKindAndPhase)
{
    EXPECT_EQ(electricalBlockName(symbol("a", 1, false)), "RUVO_ELEC_DOUBLE_SOCKET_NEW");
    EXPECT_EQ(electricalBlockName(symbol("a", 23, true)), "RUVO_ELEC_LED_STRIP_EXISTING");
    EXPECT_EQ(electricalBlockName(symbol("a", 25, false)), "RUVO_ELEC_DOORBELL_NEW");
    // Kinds outside the named ones, here 26 and -1, leave the middle part empty instead of
    // failing, hence the double underscore.
    EXPECT_EQ(electricalBlockName(symbol("a", 26, false)), "RUVO_ELEC__NEW");
    EXPECT_EQ(electricalBlockName(symbol("a", -1, true)), "RUVO_ELEC__EXISTING");
}

TEST(ElectricalDrawingSymbols, OneBlockPerNameReferencesInOrderFilteredByPlan)
{
    DrawingDocument d;
    // s1, s2, s4 and the model symbol share one block, while s3 is the same kind in the other
    // phase and needs a second one.
    d.view.symbols = {symbol("s1", 2, false), symbol("s2", 2, false), symbol("s3", 2, true), symbol("s4", 2, false),
                      symbol("led", 23, true), symbol("socket", 1, false)};
    d.modelSymbols = {symbol("model-electrical:p", 2, false)};
    DrawingBlock other;
    other.name = "TITLE";
    d.blocks = {other};
    d.inserts = {DrawingInsert{"TITLE", "t", "0", {}, 1, 0}};

    addElectricalSymbols(d);
    EXPECT_EQ(blockNames(d), (QList<QString>{"TITLE", "RUVO_ELEC_SINGLE_SWITCH_NEW", "RUVO_ELEC_SINGLE_SWITCH_EXISTING",
                                             "RUVO_ELEC_LED_STRIP_EXISTING", "RUVO_ELEC_DOUBLE_SOCKET_NEW"}));
    // The TITLE insert, six placed symbols and one model symbol make 8, which puts led at index 5
    // and the model symbol at index 7.
    ASSERT_EQ(d.inserts.size(), 8u);
    EXPECT_EQ(d.inserts[0].blockName, "TITLE");
    EXPECT_EQ(d.inserts[1].source, "s1");
    EXPECT_EQ(d.inserts[5].layer, "ELECTRICAL_EXISTING");
    EXPECT_EQ(d.inserts[5].blockName, "RUVO_ELEC_LED_STRIP_EXISTING");
    EXPECT_EQ(d.inserts[7].source, "model-electrical:p"); // placed symbols come first
    EXPECT_EQ(d.inserts[7].blockName, d.inserts[1].blockName);
    EXPECT_EQ(d.inserts[1].position, QPointF(10, 20));
    EXPECT_EQ(d.inserts[1].rotation, 30.0);
    for (const DrawingCurve& c : d.blocks[1].curves)
        EXPECT_EQ(c.layer, "ELECTRICAL_NEW");

    // Idempotent.
    const DrawingDocument once = d;
    // TITLE does not come from a symbol and has to survive the second run, while the symbol blocks
    // and inserts must not double.
    addElectricalSymbols(d);
    EXPECT_EQ(d, once);

    // Plans show their own kinds only.
    d.view.electricalPlan = ElectricalPlanPower;
    addElectricalSymbols(d);
    EXPECT_EQ(blockNames(d), (QList<QString>{"TITLE", "RUVO_ELEC_DOUBLE_SOCKET_NEW"}));
    d.view.electricalPlan = ElectricalPlanLighting;
    // The switches come back after the power plan dropped them, so filtering has to leave
    // view.symbols itself untouched.
    addElectricalSymbols(d);
    EXPECT_EQ(blockNames(d), (QList<QString>{"TITLE", "RUVO_ELEC_SINGLE_SWITCH_NEW", "RUVO_ELEC_SINGLE_SWITCH_EXISTING",
                                             "RUVO_ELEC_LED_STRIP_EXISTING"}));

    // The plan symbol scale sizes symbols on plans only.
    DrawingDocument sized;
    sized.view.electricalSymbolScale = 2;
    sized.view.symbols = {symbol("s", 0, false, 100)};
    addElectricalSymbols(sized);
    // 100 x 2 = 200 on a plan; the same document turned into a front view below goes back to 100.
    EXPECT_EQ(sized.inserts[0].scale, 200.0);
    sized.view.type = DrawingFront;
    addElectricalSymbols(sized);
    EXPECT_EQ(sized.inserts[0].scale, 100.0);
}

TEST(ElectricalDrawingSymbols, ModelPointsBecomePlanSymbolsOnTheirLayers)
{
    ProjectData p = project();
    const QString socket = point(p.objects, ElectricalKind::DoubleSocket, {1000, 200, 300}, {}, 15);
    const QString sideways = point(p.objects, ElectricalKind::SingleSocket, {0, 0, 300}, {0, 90, 0}, 10);
    const QString light = point(p.objects, ElectricalKind::CeilingLight, {500, 500, 2700});
    p.objects.push_back(box("wall", 100, 100, 100, {-500, 0, 0}));

    DrawingView plan = view(p, DrawingTop);
    plan.electricalPlan = ElectricalPlanPower;
    DrawingDocument d = generateDrawing(p, plan);
    // The ceiling light is filtered out by the power plan. The top view keeps world x and y, so
    // the first socket lands at (1000, 200) and its height of 300 plays no part.
    ASSERT_EQ(d.modelSymbols.size(), 2u);
    const DrawingSymbol& first = d.modelSymbols[0];
    EXPECT_EQ(first.id, "model-electrical:" + socket);
    EXPECT_EQ(first.kind, int(ElectricalKind::DoubleSocket));
    EXPECT_NEAR(first.x, 1000, 1e-9);
    EXPECT_NEAR(first.y, 200, 1e-9);
    EXPECT_NEAR(first.size, 80, 1e-9);
    EXPECT_NEAR(first.rotation, 15, 1e-9); // upright: its own angle
    EXPECT_EQ(d.modelSymbols[1].id, "model-electrical:" + sideways);
    // The tilted point's direction on the plan gives -90 and its own angle of 10 is added, which
    // makes -80.
    EXPECT_NEAR(d.modelSymbols[1].rotation, -90 + 10, 1e-9); // local z along world +x
    EXPECT_EQ(d.inserts.size(), 2u);
    for (const DrawingInsert& insert : d.inserts)
        EXPECT_EQ(insert.layer, "ELECTRICAL_NEW");
    // The symbols stand in for the points; the wall is drawn as usual.
    EXPECT_EQ(d.sourceIds.size(), 3);
    // A curve from a socket would draw that point twice, once as a symbol and once as geometry.
    for (const DrawingCurve& c : d.curves)
        EXPECT_EQ(c.source, "wall");

    plan.electricalPlan = ElectricalPlanLighting;
    d = generateDrawing(p, plan);
    ASSERT_EQ(d.modelSymbols.size(), 1u);
    EXPECT_EQ(d.modelSymbols[0].id, "model-electrical:" + light);
    EXPECT_EQ(blockNames(d), QList<QString>{"RUVO_ELEC_CEILING_LIGHT_NEW"});

    // Seen from the front the points are drawn as exact curves in their own colour.
    d = generateDrawing(p, view(p, DrawingFront));
    EXPECT_TRUE(d.modelSymbols.empty());
    // Counts the electrical curves, because the loop alone would also pass if none had been drawn.
    int coloured = 0;
    for (const DrawingCurve& c : d.curves) {
        if (c.source == "wall") {
            EXPECT_TRUE(c.color.isEmpty());
            continue;
        }
        EXPECT_EQ(c.color, "#e53935");
        EXPECT_EQ(c.layer.startsWith("ELECTRICAL_NEW"), true);
        ++coloured;
    }
    EXPECT_GT(coloured, 0);
}
