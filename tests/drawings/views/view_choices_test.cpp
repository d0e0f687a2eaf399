/*
 * Checks how a menu choice becomes the list of views to draw. viewsForDrawingChoice takes the
 * project, the choice, the selected sources, the view now shown or null, and a section depth. It
 * returns stored or shown views where they fit, makes new ones where they don't, and throws a
 * message for the user when the choice can't be met. How close the fit must be differs: single
 * kinds compare sources as a set, while plans also need the same order and no foreign frame group.
 */
#include "drawings/views/view_choices.h"

#include "model/records/project_data.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QUuid>


using namespace ruvo;

namespace {

// Builds a view with an id of its own but does not add it to the project. A test has to put it
// into project.drawings before it can be found there.
DrawingView stored(const ProjectData& project, int type, const QList<QString>& sources, const char* name)
{
    DrawingView view = newDrawingView(project, type, sources);
    view.name = QString::fromUtf8(name);
    return view;
}

// Runs the call and returns the text of the error it throws, as a QString so that it compares with
// the bilingual messages.
template <class F>
QString refusal(F&& call)
{
    return QString::fromStdString(varno_test::errorOf(call));
}

} // namespace

TEST(ViewChoices, NewViewTakesTheProjectAndTheKindsLabel)
{
    ProjectData project;
    const DrawingView view = newDrawingView(project, DrawingRight, {"a", "b"});
    EXPECT_EQ(view.sourceProjectId, project.projectId);
    EXPECT_EQ(view.type, DrawingRight);
    EXPECT_EQ(view.sources, (QList<QString>{"a", "b"}));
    EXPECT_EQ(view.name, QString::fromUtf8("Right / 右面"));
    EXPECT_FALSE(view.id.contains('{'));
    EXPECT_FALSE(QUuid(view.id).isNull());
    EXPECT_NE(newDrawingView(project, DrawingRight, {}).id, view.id);
    EXPECT_NO_THROW(view.validate());
}

TEST(ViewChoices, AllViewsAreTheStoredOnesOrFiveNewOnes)
{
    ProjectData project;
    // The source "x" is not taken over: the new views have empty sources. The depth of 750 goes
    // into all five, not just into the section.
    const std::vector<DrawingView> fresh = viewsForDrawingChoice(project, ChoiceAllViews, {"x"}, nullptr, 750.0);
    const char* names[] = {"Top / 頂視", "Front / 正面", "Right / 右面", "Left / 左面", "Section / 剖面"};
    const int kinds[] = {DrawingTop, DrawingFront, DrawingRight, DrawingLeft, DrawingSection};
    ASSERT_EQ(fresh.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fresh[i].name, QString::fromUtf8(names[i]));
        EXPECT_EQ(fresh[i].type, kinds[i]);
        EXPECT_TRUE(fresh[i].sources.isEmpty());
        EXPECT_EQ(fresh[i].sectionDepth, 750.0);
    }

    // Once the project holds views, the stored list comes back as it is, in its own order, and no
    // missing kinds are added.
    project.drawings = {stored(project, DrawingBack, {}, "B"), stored(project, DrawingTop, {"a"}, "T")};
    EXPECT_EQ(viewsForDrawingChoice(project, ChoiceAllViews, {}, nullptr, 750.0), project.drawings);
}

TEST(ViewChoices, SingleKindsReuseAStoredOrTheCurrentViewOfTheSameSources)
{
    ProjectData project;
    // The plan comes first in the list and has the wanted type and source order, yet must be
    // passed over because it is an electrical plan. The top view matches although its sources are
    // listed the other way round.
    const DrawingView top = stored(project, DrawingTop, {"B", "A"}, "stored top");
    DrawingView plan = stored(project, DrawingTop, {"A", "B"}, "stored plan");
    plan.electricalPlan = ElectricalPlanPower;
    project.drawings = {plan, top};

    struct Case {
        int choice;
        int kind;
        bool reused;
    };
    // 42 is no known choice and falls back to a new section view.
    for (const Case c : {Case{ChoiceTop, DrawingTop, true}, Case{ChoiceFront, DrawingFront, false},
                         Case{ChoiceRight, DrawingRight, false}, Case{ChoiceLeft, DrawingLeft, false},
                         Case{ChoiceSection, DrawingSection, false}, Case{42, DrawingSection, false}}) {
        const std::vector<DrawingView> views = viewsForDrawingChoice(project, c.choice, {"A", "B"}, nullptr, 1200.0);
        ASSERT_EQ(views.size(), 1u) << c.choice;
        EXPECT_EQ(views[0].type, c.kind) << c.choice;
        EXPECT_EQ(views[0].id == top.id, c.reused) << c.choice;
        // A reused view keeps its own source order, here B, A, while a new one takes the order
        // asked for.
        EXPECT_EQ(views[0].sources, c.reused ? top.sources : QList<QString>({"A", "B"})) << c.choice;
    }
    // Only the section choice applies the depth; an unknown choice keeps the default.
    EXPECT_EQ(viewsForDrawingChoice(project, 42, {}, nullptr, 1200.0)[0].sectionDepth, 300.0);

    DrawingView section = stored(project, DrawingSection, {"A"}, "stored section");
    project.drawings.push_back(section);
    // The stored section keeps its id, but the returned copy takes the depth of this call in place
    // of its own.
    const DrawingView reused = viewsForDrawingChoice(project, ChoiceSection, {"A"}, nullptr, 1200.0)[0];
    EXPECT_EQ(reused.id, section.id);
    EXPECT_EQ(reused.sectionDepth, 1200.0);

    // The shown view wins over a stored one when it matches as well.
    DrawingView current = stored(project, DrawingTop, {"A", "B"}, "current");
    EXPECT_EQ(viewsForDrawingChoice(project, ChoiceTop, {"B", "A"}, &current, 0.0)[0].id, current.id);
    current.sources = {"A"};
    EXPECT_EQ(viewsForDrawingChoice(project, ChoiceTop, {"B", "A"}, &current, 0.0)[0].id, top.id);
}

TEST(ViewChoices, PlansNeedTheSameSourcesInTheSameOrder)
{
    ProjectData project;
    // Each of these misses a request for the power plan of A, B on one point: source order, frame
    // group or kind of plan.
    DrawingView swapped = stored(project, DrawingTop, {"B", "A"}, "swapped");
    swapped.electricalPlan = ElectricalPlanPower;
    DrawingView framed = stored(project, DrawingTop, {"A", "B"}, "framed");
    framed.electricalPlan = ElectricalPlanPower;
    framed.frameGroupId = "g";
    DrawingView lighting = stored(project, DrawingTop, {"A", "B"}, "lighting");
    lighting.electricalPlan = ElectricalPlanLighting;
    project.drawings = {swapped, framed, lighting};

    std::vector<DrawingView> views = viewsForDrawingChoice(project, ChoicePowerPlan, {"A", "B"}, nullptr, 0.0);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_NE(views[0].id, swapped.id);
    EXPECT_NE(views[0].id, framed.id);
    EXPECT_EQ(views[0].electricalPlan, ElectricalPlanPower);
    EXPECT_EQ(views[0].type, DrawingTop);
    EXPECT_EQ(views[0].name, QString::fromUtf8("電圖 / Power plan"));

    // The two plans are matched separately and power comes first: a new power plan, then the
    // stored lighting plan unchanged.
    views = viewsForDrawingChoice(project, ChoicePowerAndLightingPlans, {"A", "B"}, nullptr, 0.0);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].electricalPlan, ElectricalPlanPower);
    EXPECT_EQ(views[1], lighting);

    views = viewsForDrawingChoice(project, ChoiceLightingPlan, {"B", "A"}, nullptr, 0.0);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].name, QString::fromUtf8("燈圖 / Lighting plan"));
    EXPECT_NE(views[0].id, lighting.id);
}

TEST(ViewChoices, CurrentDrawingAndSelectedFurniture)
{
    ProjectData project;
    const QString noDrawing = QString::fromUtf8("目前沒有工程圖，請選擇平面／立面／剖面。 / No current drawing");
    const QString noFurniture =
        QString::fromUtf8("請先在 3D 選取傢俬／群組，再從工程圖選單開啟出圖預覽。 / Select furniture first");
    EXPECT_EQ(refusal([&] { viewsForDrawingChoice(project, ChoiceCurrentDrawing, {}, nullptr, 0.0); }), noDrawing);

    DrawingView current = stored(project, DrawingRight, {"old"}, "current");
    current.frameGroupId = "old";
    current.scale = 50.0;
    EXPECT_EQ(viewsForDrawingChoice(project, ChoiceCurrentDrawing, {}, &current, 0.0),
              std::vector<DrawingView>{current});

    // An empty selection is refused even while a view is shown, so the shown view's sources are no
    // substitute.
    EXPECT_EQ(refusal([&] { viewsForDrawingChoice(project, ChoiceSelectedFurniture, {}, &current, 0.0); }),
              noFurniture);

    // A copy of the shown view under a new id, for the selection; its frame
    // group goes unless the selection holds it.
    DrawingView view = viewsForDrawingChoice(project, ChoiceSelectedFurniture, {"chair"}, &current, 0.0)[0];
    EXPECT_NE(view.id, current.id);
    EXPECT_EQ(view.type, DrawingRight);
    EXPECT_EQ(view.scale, 50.0);
    EXPECT_EQ(view.sources, QList<QString>{"chair"});
    EXPECT_TRUE(view.frameGroupId.isNull());
    EXPECT_EQ(view.name, QString::fromUtf8("Selected furniture / 選取傢俬"));
    current.frameGroupId = "chair";
    EXPECT_EQ(viewsForDrawingChoice(project, ChoiceSelectedFurniture, {"chair"}, &current, 0.0)[0].frameGroupId,
              "chair");

    // With no shown view to copy, the selection gets a front view.
    view = viewsForDrawingChoice(project, ChoiceSelectedFurniture, {"chair"}, nullptr, 0.0)[0];
    EXPECT_EQ(view.type, DrawingFront);
    EXPECT_EQ(view.name, QString::fromUtf8("Selected furniture / 選取傢俬"));
}

TEST(ViewChoices, SourceSetsIgnoreOrderAndRepeats)
{
    EXPECT_TRUE(sameSourceSet({}, {}));
    // Three entries match two once the repeated "a" is dropped, so comparing lengths would give
    // the wrong answer.
    EXPECT_TRUE(sameSourceSet({"a", "b", "a"}, {"b", "a"}));
    EXPECT_FALSE(sameSourceSet({"a"}, {"a", "b"}));
    EXPECT_FALSE(sameSourceSet({"a"}, {}));
}
