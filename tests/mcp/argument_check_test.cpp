// The desktop's check of a forwarded call against the published input schema.
#include "mcp/bridge/argument_check.h"
#include "tests/mcp/mcp_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using mcp_test::parsed;
using varno_test::errorOf;

namespace {

// These texts reach the client word for word, so changing one in the checker means changing it
// here too.
constexpr const char* missing = "A required tool argument is missing.";
constexpr const char* invalid = "Unknown tool argument or invalid argument type.";
constexpr const char* unknownTool = "Unknown varno tool. Refresh the MCP connection and check tools/list.";

} // namespace

TEST(McpArgumentCheck, TopLevelTypesAndRequiredArguments)
{
    // Arguments are kept as JSON text so that the cases can tell apart number forms such as 3.0
    // and 3.5.
    struct Case {
        const char* tool;
        const char* arguments;
        const char* error; // empty when the call passes
    };
    // An integer argument takes a number that is whole and fits 32 bits: 3.0 and -2147483648 pass,
    // 3.5 and 2147483648 do not. Nothing is converted, so "3" is no number and 1 is no boolean,
    // and names must match in case. Only types are looked at here: an unknown operation word, an
    // empty plan or a long walking distance passes and is left to the tool.
    const Case cases[] = {
        {"varno_scene", "{}", ""},
        {"varno_scene", R"({"offset": 3.0, "limit": 100, "parent_id": ""})", ""},
        {"varno_scene", R"({"offset": 3.5})", invalid},
        {"varno_scene", R"({"offset": 3000000000})", invalid},
        {"varno_scene", R"({"offset": -2147483648})", ""},
        {"varno_scene", R"({"offset": 2147483648})", invalid},
        {"varno_scene", R"({"offset": "3"})", invalid},
        {"varno_scene", R"({"offset": null})", invalid},
        {"varno_scene", R"({"Offset": 3})", invalid},
        {"varno_measure", R"({"radius_mm": -0.5, "faces": true, "object_ids": []})", ""},
        {"varno_measure", R"({"radius_mm": "12"})", invalid},
        {"varno_measure", R"({"faces": 1})", invalid},
        {"varno_measure", R"({"object_ids": {}})", invalid},
        {"varno_draw", R"({"project_id": "p", "revision": "1", "plan": {}})", ""},
        {"varno_draw", R"({"project_id": "p", "revision": "1", "plan": []})", invalid},
        {"varno_draw", R"({"project_id": "p", "revision": "1"})", missing},
        // The required check comes first.
        {"varno_draw", R"({"project_id": "p", "revision": "1", "stray": 1})", missing},
        {"varno_undo", R"({"project_id": "p", "revision": 12})", invalid},
        {"varno_undo", R"({"project_id": "p", "revision": "12", "action": "redo"})", ""},
        {"varno_surface", R"({"operation": "anything"})", ""},
        {"varno_mesh", R"({})", missing},
        {"varno_walk", R"({"operation": "move", "distance_mm": 99999})", ""},
        {"varno_Scene", "{}", unknownTool},
        {"", "{}", unknownTool},
    };
    // A passing call throws nothing, so errorOf gives an empty text, which matches the empty
    // `error` of its row.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { ruvo::checkToolArguments(c.tool, parsed(c.arguments)); }), c.error)
            << c.tool << " " << c.arguments;
    // Values JSON text cannot carry.
    const QJsonObject infinite{{"radius_mm", std::numeric_limits<double>::infinity()}};
    // A radius of -0.5 passes above, so the type is right here and only the missing finiteness is
    // refused.
    EXPECT_EQ(errorOf([&] { ruvo::checkToolArguments("varno_measure", infinite); }), invalid);
}
