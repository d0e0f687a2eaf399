// An agent offsets lines, paths and faces of objects that stand moved or
// turned with varno_surface "curve_offset" through the official MCP SDK
// client; the saved offsets lie 30 mm beside the profiles where they stand.
#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mcp/program/agent_session.h"
#include "tests/support/placed_profiles.h"
#include "tests/support/polyline_gap.h"
#include "tests/support/shape_measures.h"

#include <QJsonArray>

namespace {

// Adds nothing to DrivenAgent but a suite name of its own; each test still gets a fresh home
// folder, display, desktop and agent from the base fixture.
class CurveOffsetAgent : public mcp_test::DrivenAgent {};

TEST_F(CurveOffsetAgent, TheOffsetLiesBesideTheProfileWhereItStands)
{
    const std::vector<varno_test::PlacedProfile> profiles = varno_test::placedProfiles();
    ruvo::ProjectData project;
    for (const varno_test::PlacedProfile& c : profiles)
        project.objects.push_back(c.entity);
    const QString path = home.path() + "/profiles.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();
    startAgent();

    std::vector<QString> made;
    for (const varno_test::PlacedProfile& c : profiles) {
        // projectId and revision are read anew for each profile: call() has stored the ones from
        // the previous answer, so each offset is asked for on the project as the last one left it.
        const QJsonObject reply =
            call("varno_surface", {{"operation", "curve_offset"},
                                   {"targets", QJsonArray{QJsonObject{{"object_id", c.entity.id}}}},
                                   {"parameters", QJsonObject{{"distance", 30}}},
                                   {"project_id", projectId},
                                   {"revision", revision}});
        const QJsonObject result = reply.value("result").toObject();
        EXPECT_EQ(result.value("geometry").toObject().value("valid"), QJsonValue(true))
            << c.what << mcp_test::text(reply);
        // Pushed even when the check above fails, so that made[i] keeps belonging to profiles[i]
        // in the second loop.
        made.push_back(result.value("object_id").toString());
    }

    const ruvo::ProjectData offsets = saved();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const varno_test::PlacedProfile& c = profiles[i];
        SCOPED_TRACE(c.what);
        const ruvo::Entity* entity = ruvo::findEntity(offsets.objects, made[i]);
        EXPECT_TRUE(entity && made[i] != c.entity.id);
        // Skips just this profile; an ASSERT would leave the test and the remaining profiles
        // unchecked.
        if (!entity || made[i] == c.entity.id)
            continue;
        // Measured in world coordinates, so an offset of the right size at the wrong placement
        // fails too.
        const TopoDS_Shape shape = ruvo::entityWorldShape(ruvo::worldPlacedEntity(offsets.objects, *entity));
        EXPECT_EQ(varno_test::count(shape, TopAbs_FACE), c.face ? 1 : 0);
        EXPECT_LT(varno_test::polylineGap(shape, c.offset, c.face), 1e-6);
        // 81,600 mm²: a distance of 30 adds 60 to each side, as from 280 by 180 with sharp
        // corners.
        if (c.face)
            EXPECT_NEAR(varno_test::area(shape), 340.0 * 240.0, 1e-3);
    }
}

} // namespace
