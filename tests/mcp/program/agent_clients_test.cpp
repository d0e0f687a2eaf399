// Agents that we did not write work with the open project through varno --mcp.
#include "model/document/project_file.h"
#include "model/document/selection_transforms.h"
#include "model/records/project_data.h"
#include "tests/mcp/program/agent_session.h"
#include "tests/support/ezdxf_writer.h"

#include <QImage>
#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using mcp_test::AgentSession;

namespace {

// A small kitchen: two cabinets and a worktop in a group; the base cabinet
// is a box of 600 x 560 x 720 mm.
ruvo::ProjectData kitchen()
{
    ruvo::ProjectData project;
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.name = "Kitchen";
    // The list receives a copy with the same id, so the parts can go on naming `group.id` as their
    // parent.
    project.objects.push_back(group);
    for (const char* name : {"Base cabinet", "Tall cabinet", "Worktop"}) {
        ruvo::Entity part(ruvo::EntityKind::Rectangle);
        part.name = QString::fromLatin1(name);
        part.parentId = group.id;
        project.objects.push_back(part);
    }
    // Index 1 is the base cabinet, right after the group. The reference is taken only once the
    // loop is done, because a further `push_back` could move the elements and leave it dangling.
    ruvo::Entity& base = project.objects[1];
    base.width = 600;
    base.depth = 560;
    base.height = 720;
    return project;
}

// Output that is not a JSON object becomes an empty object, so a broken reply shows up as missing
// values in the checks that follow.
QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Data that is not a PNG gives a null image instead of stopping here, so callers check the size or
// `isNull` before they trust the pixels.
QImage decoded(const QJsonValue& image)
{
    EXPECT_EQ(image.toObject().value("mimeType"), QJsonValue("image/png"));
    return QImage::fromData(QByteArray::fromBase64(image.toObject().value("data").toString().toLatin1()), "PNG");
}

// Keeps the order of the reply, which the comparisons rely on. An object without a name adds an
// empty string, so it still shows up as a difference.
QStringList names(const QJsonArray& objects)
{
    QStringList out;
    for (const QJsonValue& each : objects)
        out.append(each.toObject().value("name").toString());
    return out;
}

// Lists are compared in order, so a client must report these tools in this sequence, with none
// missing or added.
const QStringList toolNames{"varno_scene", "varno_measure", "varno_view",    "varno_draw",
                            "varno_edit",  "varno_surface", "varno_workspace", "varno_project",
                            "varno_walk",  "varno_mesh",    "varno_undo"};

} // namespace

// The script makes all its calls in one run and prints its findings as one JSON object keyed by
// step. The checks start only after it has ended, so they read recorded replies, and the files on
// disk show the state the last steps left. Checks on whole objects also fail on an extra field.
TEST_F(AgentSession, TheSdkClientListsTheToolsAndWorksOnTheOpenProject)
{
    const ruvo::ProjectData project = kitchen();
    const QString path = home.path() + "/kitchen.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    const Run run = node({"sdk_client.mjs", mcp_test::varnoProgram, home.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject findings = parsed(run.out);
    EXPECT_EQ(findings.value("server").toObject().value("info").toObject(),
              (QJsonObject{{"name", "varno"}, {"version", "1.7.0"}}));
    EXPECT_TRUE(findings.value("server").toObject().value("instructions").toString().contains("Read varno_scene first."));
    QStringList tools;
    for (const QJsonValue& each : findings.value("tools").toArray())
        tools.append(each.toString());
    EXPECT_EQ(tools, toolNames);

    const QJsonObject scene = findings.value("scene").toObject().value("result").toObject();
    EXPECT_EQ(scene.value("project_id"), QJsonValue(project.projectId));
    EXPECT_TRUE(scene.value("revision").isString());
    // The group counts as an object too, so the three parts make four.
    EXPECT_EQ(scene.value("object_count"), QJsonValue(4));
    EXPECT_EQ(names(scene.value("objects").toArray()),
              (QStringList{"Kitchen", "Base cabinet", "Tall cabinet", "Worktop"}));
    EXPECT_EQ(scene.value("objects").toArray().at(1).toObject().value("parent_id"), QJsonValue(project.objects[0].id));
    // With four objects and a page of two, the next page starts at offset 2.
    const QJsonObject page = findings.value("firstPage").toObject().value("result").toObject();
    EXPECT_EQ(page.value("objects").toArray().size(), 2);
    EXPECT_EQ(page.value("next_offset"), QJsonValue(2));

    EXPECT_EQ(findings.value("wrongType").toObject(),
              (QJsonObject{{"error", "Unknown tool argument or invalid argument type."}}));
    EXPECT_EQ(findings.value("notYet").toObject(),
              (QJsonObject{{"error", "The open project or revision changed. Read varno_scene again."}}))
        << QJsonDocument(findings.value("notYet").toObject()).toJson().toStdString();

    const QJsonObject measured = findings.value("measure").toObject().value("result").toObject();
    const QJsonObject cabinet = measured.value("objects").toArray().at(0).toObject();
    EXPECT_EQ(cabinet.value("name"), QJsonValue("Base cabinet")) << findings.value("measure").toString().toStdString();
    // 600 x 560 x 720 gives 241,920,000 mm³, and the six sides on the next line add up to
    // 2,342,400 mm².
    EXPECT_NEAR(cabinet.value("volume_mm3").toDouble(), 600.0 * 560 * 720, 1e-3);
    EXPECT_NEAR(cabinet.value("surface_area_mm2").toDouble(), 2 * (600.0 * 560 + 600 * 720 + 560 * 720), 1e-3);

    // The observation image shows the cabinet in its palette colour at the centre.
    const QJsonObject image = findings.value("image").toObject();
    // The assertion guards the `at(0)` that follows and prints the whole reply if the picture is
    // absent.
    ASSERT_EQ(image.value("images").toArray().size(), 1) << QJsonDocument(image).toJson().toStdString();
    const QImage picture = decoded(image.value("images").toArray().at(0));
    ASSERT_EQ(picture.size(), QSize(320, 240));
    const QJsonArray rgb = image.value("result").toObject().value("object_palette").toArray().at(0).toObject()
                               .value("rgb").toArray();
    // (160, 120) is the centre of the 320 x 240 picture. An exact match is possible only if the
    // object is drawn in its flat palette colour, without shading or blending at that point.
    EXPECT_EQ(picture.pixel(160, 120), qRgb(rgb.at(0).toInt(), rgb.at(1).toInt(), rgb.at(2).toInt()));
    // The picture travels as image content, so its raw data must not be repeated in the JSON
    // result.
    EXPECT_FALSE(image.value("result").toObject().contains("images_png"));

    // The screenshot is what the window's 3D view shows.
    const QJsonObject screenshot = findings.value("screenshot").toObject();
    ASSERT_EQ(screenshot.value("images").toArray().size(), 1) << QJsonDocument(screenshot).toJson().toStdString();
    const QImage frame = decoded(screenshot.value("images").toArray().at(0));
    EXPECT_FALSE(frame.isNull());
    // The window's own size is not fixed by this test, so only the upper limits of 1280 x 960 can
    // be checked.
    EXPECT_LE(frame.width(), 1280);
    EXPECT_LE(frame.height(), 960);
    EXPECT_EQ(screenshot.value("result").toObject().value("project_id"), QJsonValue(project.projectId));
    // The path render traces the view on the processor: a 64 x 48 picture
    // carrying its settings, with the tracer's statistics beside it.
    const QJsonObject render = findings.value("render").toObject();
    ASSERT_EQ(render.value("images").toArray().size(), 1) << QJsonDocument(render).toJson().toStdString();
    const QImage traced = decoded(render.value("images").toArray().at(0));
    ASSERT_EQ(traced.size(), QSize(64, 48));
    // The settings are read from the PNG's text entries, so they stay with the picture when it is
    // saved apart from the reply. The denoiser needs only to be named, whichever one it is.
    EXPECT_EQ(traced.text("RenderBackend"), "CPU path tracing");
    EXPECT_EQ(traced.text("PathSamples"), "4");
    EXPECT_EQ(traced.text("PathDepth"), "4");
    EXPECT_FALSE(traced.text("PathDenoiser").isEmpty());
    // An empty view would yield few colours among its 3072 pixels, while a lit and shaded model
    // yields many. The exact picture is not compared, only that more than 16 colours occur.
    QSet<QRgb> colours;
    for (int y = 0; y < traced.height(); ++y)
        for (int x = 0; x < traced.width(); ++x)
            colours.insert(traced.pixel(x, y));
    EXPECT_GT(colours.size(), 16) << "the traced view shows no model";
    const QJsonObject rendered = render.value("result").toObject();
    EXPECT_EQ(rendered.value("image_order").toArray(), QJsonArray{"render"});
    EXPECT_FALSE(rendered.contains("images_png"));
    EXPECT_EQ(rendered.value("project_id"), QJsonValue(project.projectId));
    const QJsonObject statistics = rendered.value("path_render").toObject();
    EXPECT_EQ(statistics.value("status"), QJsonValue("complete"));
    EXPECT_EQ(statistics.value("width"), QJsonValue(64));
    EXPECT_EQ(statistics.value("height"), QJsonValue(48));
    EXPECT_EQ(statistics.value("samples"), QJsonValue(4));
    EXPECT_TRUE(findings.value("renderTooNarrow").toObject().contains("error"));
    // Asking for the GPU on a device that cannot do it is refused outright and does not quietly
    // fall back to the processor.
    EXPECT_EQ(findings.value("renderOnGpu").toObject(),
              (QJsonObject{{"error", "This device does not support DXR 1.1. Choose CPU path tracing."}}));
    // -32602 is JSON-RPC's code for invalid parameters: an unknown tool fails in the protocol
    // itself, while a known tool that refuses a call answers with an "error" text, as above.
    EXPECT_EQ(findings.value("unknownTool").toObject().value("code"), QJsonValue(-32602));
    EXPECT_TRUE(findings.value("unknownTool").toObject().value("message").toString().contains("Unknown tool"));
    EXPECT_EQ(findings.value("ping").toObject(), QJsonObject{});

    // The agent's session on the project, each step against the last reply's revision.
    const auto reply = [&](const char* step) { return findings.value(step).toObject().value("result").toObject(); };
    // Revisions travel as text and are turned into numbers here, because as text "10" would sort
    // before "9". A missing step yields 0, which cannot be greater than an earlier revision.
    const auto revisionOf = [&](const char* step) { return reply(step).value("revision").toString().toULongLong(); };
    EXPECT_GT(revisionOf("draw"), revisionOf("read"));
    const QJsonArray drawnIds = reply("draw").value("object_ids").toArray();
    ASSERT_EQ(drawnIds.size(), 1) << QJsonDocument(findings.value("draw").toObject()).toJson().toStdString();
    // This is the id of the plan's root group; the drawn box is found in the saved file as its
    // child.
    const QString island = drawnIds.at(0).toString();
    EXPECT_EQ(reply("draw").value("created").toArray().at(0).toObject().value("name"), QJsonValue("Island"));
    EXPECT_TRUE(reply("firstGroup").contains("group_id"));
    EXPECT_GT(revisionOf("firstGroup"), revisionOf("draw"));
    EXPECT_EQ(findings.value("stale").toObject(),
              (QJsonObject{{"error", "The open project or revision changed. Read varno_scene again before changing the model."}}));
    // Undoing takes back the grouping but not the revision, which goes on rising, so a request
    // from before the undo can never match again.
    EXPECT_GT(revisionOf("undo"), revisionOf("firstGroup"));
    // Four kitchen objects, the island group and its box make six; a seventh would be the group
    // that the undo should have removed.
    EXPECT_EQ(reply("undo").value("object_count"), QJsonValue(6));
    const QString groupId = reply("group").value("group_id").toString();
    EXPECT_EQ(reply("saveAs").value("path"), QJsonValue(home.path() + "/agent.ruvo"));
    // Once saved, the project has no unsaved changes left.
    EXPECT_EQ(reply("saveAs").value("dirty"), QJsonValue(false));

    // Loading the file afresh checks what reached the disk, independently of the replies. Saving
    // under a new name keeps the project's id.
    const ruvo::ProjectData saved = ruvo::loadProjectFile(home.path() + "/agent.ruvo");
    EXPECT_EQ(saved.projectId, project.projectId);
    QStringList savedNames;
    int islandParts = 0;
    for (const ruvo::Entity& entity : saved.objects) {
        // Only children of the island are measured, and their count is checked after the loop;
        // without that, a missing box would skip these checks unnoticed.
        if (entity.parentId == island) {
            ++islandParts;
            const ruvo::Bounds bounds = ruvo::selectionBounds(saved.objects, {entity.id});
            EXPECT_NEAR(bounds.min.x, 3000, 1e-6);
            EXPECT_NEAR(bounds.max.x - bounds.min.x, 800, 1e-6);
            EXPECT_NEAR(bounds.max.y - bounds.min.y, 500, 1e-6);
            EXPECT_NEAR(bounds.max.z - bounds.min.z, 900, 1e-6);
        }
        savedNames.append(entity.name);
        if (entity.name == "Base cabinet" || entity.name == "Tall cabinet")
            EXPECT_EQ(entity.parentId, groupId) << entity.name.toStdString();
        if (entity.name == "Worktop")
            EXPECT_TRUE(entity.visible);
        // The new group takes its place inside the kitchen group, where its two cabinets were
        // before.
        if (entity.id == groupId)
            EXPECT_EQ(entity.parentId, project.objects[0].id);
    }
    EXPECT_TRUE(savedNames.contains("Cabinet pair"));
    EXPECT_FALSE(savedNames.contains("Undone pair"));
    EXPECT_EQ(islandParts, 1) << "the drawn box";
    // The four kitchen objects, the island with its box, and "Cabinet pair" make seven.
    EXPECT_EQ(saved.objects.size(), 7u);

    // The exported plan of the drawn box, read back by ezdxf.
    const QJsonObject exported = reply("exportPlan").value("export").toObject();
    ASSERT_EQ(exported.value("path"), QJsonValue(home.path() + "/island.dxf"))
        << QJsonDocument(findings.value("exportPlan").toObject()).toJson().toStdString();
    EXPECT_EQ(exported.value("format"), QJsonValue("dxf"));
    EXPECT_EQ(exported.value("view_count"), QJsonValue(1));
    // Equal revisions show that the model did not change between saving and exporting, so the
    // drawing and the saved file describe the same state.
    EXPECT_EQ(exported.value("source_revision"), reply("saveAs").value("revision"));
    const QString python = varno_test::ezdxfPython();
    // A missing ezdxf fails the test rather than skipping it.
    ASSERT_FALSE(python.isEmpty()) << "scripts/install-deps.sh installs python3-ezdxf";
    QProcess audit;
    // The script prints the number of audit errors and the rounded width and height of the
    // drawing. Only lines and polylines are measured, so that text or dimensions around the box
    // cannot widen the result.
    audit.start(python, {"-c", R"(import sys, ezdxf
import ezdxf.bbox
doc = ezdxf.readfile(sys.argv[1])
box = ezdxf.bbox.extents(doc.modelspace().query("LINE LWPOLYLINE POLYLINE"))
print(len(doc.audit().errors), round(box.size.x), round(box.size.y))
)", home.path() + "/island.dxf"});
    ASSERT_TRUE(audit.waitForFinished(120000));
    // No errors, and the box's 800 x 500 footprint seen from above; its height of 900 has no place
    // in a plan.
    EXPECT_EQ(QString::fromUtf8(audit.readAllStandardOutput()).trimmed(), "0 800 500")
        << audit.readAllStandardError().toStdString();
}

// A second client starts the server anew for each command, first to list the tools and then to
// call one, so each run has to reach the open desktop by itself.
TEST_F(AgentSession, TheInspectorListsTheToolsAndCallsTheScene)
{
    const ruvo::ProjectData project = kitchen();
    const QString path = home.path() + "/kitchen.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    // The command line reads its own package file relative to the working folder.
    const QString inspector = mcp_test::clientsFolder + "/node_modules/@modelcontextprotocol/inspector-cli/build";
    const Run listed = node({"index.js", mcp_test::varnoProgram, "--mcp", "--method", "tools/list"}, inspector);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList tools;
    for (const QJsonValue& each : parsed(listed.out).value("tools").toArray())
        tools.append(each.toObject().value("name").toString());
    EXPECT_EQ(tools, toolNames);

    // Arguments typed on a command line start out as text, so this also covers "limit" arriving in
    // a form the tool accepts. Naming the group as parent leaves the group itself out of the
    // answer.
    const Run called = node({"index.js", mcp_test::varnoProgram, "--mcp", "--method", "tools/call", "--tool-name",
                             "varno_scene", "--tool-arg", "limit=3", "parent_id=" + project.objects[0].id},
                            inspector);
    ASSERT_EQ(called.exitCode, 0) << called.err.toStdString();
    const QJsonObject result = parsed(called.out);
    EXPECT_FALSE(result.value("isError").toBool()) << called.out.toStdString();
    const QJsonObject scene = result.value("structuredContent").toObject();
    EXPECT_EQ(scene.value("project_id"), QJsonValue(project.projectId));
    EXPECT_EQ(names(scene.value("objects").toArray()), (QStringList{"Base cabinet", "Tall cabinet", "Worktop"}));
    // The limit of 3 equals the number of parts, so the page is full and still the last one; it
    // must not announce another.
    EXPECT_FALSE(scene.contains("next_offset"));
}

TEST_F(AgentSession, AValidatorReadsThePublishedSchemasAsTheyAreMeant)
{
    // No desktop needed: the tool list is the stdio server's own.
    const Run run = node({"schema_cases.mjs", mcp_test::varnoProgram});
    // The output is part of the message because the script reports its cases there, and the exit
    // code alone would not tell which one failed.
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // The space before the 0 matters: without it, "10 wrong" would pass as well.
    EXPECT_TRUE(run.out.contains(" 0 wrong")) << run.out.toStdString();
}
