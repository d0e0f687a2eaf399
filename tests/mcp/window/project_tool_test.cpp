// varno_project: an agent inspects, saves, saves as and opens project files
// of the window, and asks for DXF exports.
#include "drawings/views/view_choices.h"
#include "model/document/project_file.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/window/window_support.h"
#include "tests/support/file_bytes.h"
#include "viewport/widget/viewport_preview_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Drives the project tool against a live window and checks its answers, the files on disk and the
// document together. ProjectTool calls the tool directly and receives the bare result, while
// ProjectAgent goes through the client and receives an envelope holding a result or an error.
// Requests to save, open or export are wrapped by current(), which ties them to the open project
// and its revision, so it must be called again after an edit. Refusals are mostly tried first as
// tables, followed by checks that nothing was written or changed, and then the accepted calls run
// on that same state.
class ProjectTool : public mcp_test::WindowToolTest {
protected:
    // The common starting point: one object, no file path and no unsaved work. Tests rely on all
    // three, for instance when inspect must report an empty path.
    ruvo::MainWindow& cabinet()
    {
        return shownWith({mcp_test::box("Cabinet", {0, 0, 0})});
    }

    // Gives the tool's result for calls expected to succeed; expected refusals go through errorOf
    // instead, which yields the message text.
    QJsonObject project(const QJsonObject& arguments) { return call("varno_project", arguments); }

    // Changes the open project, so that it has unsaved work.
    void rename(const QString& name)
    {
        // Takes the first object, so the project must hold at least one. The tests later recognise
        // which state reached a file by this object's name.
        const QString id = window->document.data().objects.front().id;
        window->document.edit(id, [&](ruvo::Entity& entity) { entity.name = name; }, "Rename");
    }

    // Only builds an absolute path inside the temporary folder; nothing is created there.
    QString at(const QString& name) const { return folder.filePath(name); }

    // The test framework builds a new fixture for each test, so each starts with an empty folder,
    // which is deleted with its files when the fixture goes.
    QTemporaryDir folder;
};

} // namespace

// Inspect is called without current(), since it reads the state whatever the revision. The same
// project is inspected before and after a drawing is committed, so the differences come from that
// commit.
TEST_F(ProjectTool, InspectTellsTheFileStateAndTheSavedDrawings)
{
    ruvo::MainWindow& main = cabinet();
    const QJsonObject untitled = project({{"operation", "inspect"}});
    EXPECT_EQ(untitled.value("path"), QJsonValue(""));
    EXPECT_EQ(untitled.value("dirty"), QJsonValue(false));
    EXPECT_EQ(untitled.value("drawings"), QJsonArray{});
    EXPECT_EQ(untitled.value("export_formats"), (QJsonArray{"dxf"}));
    EXPECT_EQ(untitled.value("object_count"), QJsonValue(1));

    // The view is made against a copy of the project and the whole copy is then committed in one
    // step, so the document never holds a half-added drawing.
    ruvo::ProjectData withDrawing = main.document.data();
    ruvo::DrawingView front = ruvo::newDrawingView(withDrawing, ruvo::DrawingFront, {});
    front.name = "Cabinet front";
    withDrawing.drawings.push_back(front);
    main.document.commit("Drawing", [&](ruvo::ProjectData& data) { data = withDrawing; });
    const QJsonObject listed = project({{"operation", "inspect"}});
    EXPECT_EQ(listed.value("drawings"),
              (QJsonArray{QJsonObject{{"drawing_id", front.id}, {"name", "Cabinet front"}, {"view", "Front / 正面"}}}));
    // The committed drawing is what makes the project dirty; the first inspect reported false for
    // the same window.
    EXPECT_EQ(listed.value("dirty"), QJsonValue(true));
    // Parameters are checked per operation: a revision, which saving needs, is refused by inspect
    // rather than ignored.
    EXPECT_EQ(errorOf("varno_project", {{"operation", "inspect"}, {"revision", "1"}}),
              "Unexpected surface parameter: revision");
}

// Follows one project through refusals, a first save_as, a plain save and an overwriting save_as,
// reading the file back from disk after each write.
TEST_F(ProjectTool, SaveAsWritesANewFileThatSaveThenKeepsCurrent)
{
    ruvo::MainWindow& main = cabinet();
    // A directory at the target path, used below to show that overwrite replaces files but not
    // folders.
    QDir(folder.path()).mkdir("folder");
    QFile existing(at("existing.ruvo"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    // Closing flushes the bytes, so the file really holds "kept" before the tool is asked to write
    // over it.
    existing.close();
    // The wrapped rows take their revision while the table is built, so a refusal that changed the
    // document would make later rows fail with the revision message. The second row gives the
    // right revision as a number and is still refused: replies carry revisions as strings.
    const struct {
        QJsonObject arguments;
        const char* error;
    } refusals[] = {
        {{{"operation", "publish"}}, "Choose a project operation."},
        {{{"operation", "save"}, {"project_id", main.document.data().projectId},
          {"revision", static_cast<double>(main.document.revision())}},
         "The open project or revision changed. Read varno_scene again."},
        {current({{"operation", "save"}}), "Use save_as with an absolute .ruvo path for a new project."},
        {current({{"operation", "save_as"}, {"path", "relative.ruvo"}}), "Supply an absolute local file path."},
        {current({{"operation", "save_as"}, {"path", ""}}), "Supply an absolute local file path."},
        {current({{"operation", "save_as"}, {"path", at("existing.ruvo")}}),
         "Output already exists. Choose a new path or request overwrite."},
        {current({{"operation", "save_as"}, {"path", at("folder")}, {"overwrite", true}}), "Choose a regular output file path."},
        {current({{"operation", "save_as"}, {"path", at("plan.dxf")}}), "Use a .ruvo path to save a complete varno project."},
        {current({{"operation", "save_as"}, {"path", at("new.ruvo")}, {"overwrite", "yes"}}),
         "Use true or false for boolean parameters."},
        {current({{"operation", "save_as"}, {"path", at("new.ruvo")}, {"save_current", true}}),
         "Unexpected surface parameter: save_current"},
    };
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf("varno_project", each.arguments), each.error);
    // The last two rows name this path and fail on a parameter, so its absence shows that
    // parameters are checked before a file is created.
    EXPECT_FALSE(QFile::exists(at("new.ruvo")));
    // Compares the content, not just the existence, so a refusal that had truncated or rewritten
    // the file would be caught.
    QFile kept(at("existing.ruvo"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");

    // Makes the state to be saved differ from the starting one, so the name read back proves that
    // the current edit was written.
    rename("Saved cabinet");
    // The suffix is matched without regard to case, and the path is reported as it was given, not
    // lowered to .ruvo.
    const QJsonObject saved = project(current({{"operation", "save_as"}, {"path", at("Kitchen.RUVO")}}));
    EXPECT_EQ(saved.value("path"), QJsonValue(at("Kitchen.RUVO")));
    EXPECT_EQ(saved.value("dirty"), QJsonValue(false));
    EXPECT_EQ(ruvo::loadProjectFile(at("Kitchen.RUVO")).objects.front().name, "Saved cabinet");

    rename("Saved again");
    // No path is passed: save writes to the file that the preceding save_as made current.
    EXPECT_EQ(project(current({{"operation", "save"}})).value("dirty"), QJsonValue(false));
    EXPECT_EQ(ruvo::loadProjectFile(at("Kitchen.RUVO")).objects.front().name, "Saved again");
    // The path refused earlier is accepted once overwrite is true, although the old content was
    // not a project.
    project(current({{"operation", "save_as"}, {"path", at("existing.ruvo")}, {"overwrite", true}}));
    EXPECT_EQ(ruvo::loadProjectFile(at("existing.ruvo")).objects.front().name, "Saved again");
    // A save_as to another path also moves the window to it, so a later plain save would write
    // there and leave Kitchen.RUVO alone.
    EXPECT_EQ(main.currentPath, at("existing.ruvo"));
}

// Two files are in play: mine.ruvo, open with an unsaved rename, and other.ruvo, the one to open.
// The object names and counts tell which project the window holds at each step.
TEST_F(ProjectTool, OpenKeepsUnsavedWorkUnlessToldToSaveIt)
{
    ruvo::MainWindow& main = cabinet();
    ruvo::ProjectData other;
    other.objects = {mcp_test::box("Other table", {0, 0, 0}), mcp_test::box("Other chair", {500, 0, 0})};
    ruvo::saveProjectFile(at("other.ruvo"), other, false);
    // Gives the open project a file, without which save_current would have nowhere to write.
    project(current({{"operation", "save_as"}, {"path", at("mine.ruvo")}}));

    rename("Unsaved");
    // The project already open answers at once, unsaved work and all.
    const QJsonObject same = project(current({{"operation", "open"}, {"path", at("mine.ruvo")}}));
    // Still dirty means the file was not loaded again; a reload would have dropped the rename and
    // come back unmodified.
    EXPECT_EQ(same.value("dirty"), QJsonValue(true));
    // The second row passes the folder itself, which exists but is not a project file, and so gets
    // the same answer as a missing path.
    const struct {
        QJsonObject arguments;
        const char* error;
    } refusals[] = {
        {current({{"operation", "open"}, {"path", at("missing.ruvo")}}), "Choose an existing .ruvo project file."},
        {current({{"operation", "open"}, {"path", folder.path()}}), "Choose an existing .ruvo project file."},
        {current({{"operation", "open"}, {"path", at("other.ruvo")}}),
         "Unsaved changes. Save the current project or pass save_current before opening another file."},
        {current({{"operation", "open"}, {"path", at("other.ruvo")}, {"overwrite", true}}),
         "Unexpected surface parameter: overwrite"},
    };
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf("varno_project", each.arguments), each.error);
    // A first point that is set counts as a drawing in progress. It blocks the open even with
    // save_current, because saving the project would not keep the half-drawn shape.
    main.viewport->previewState->firstPoint = ruvo::Vec3{};
    EXPECT_EQ(errorOf("varno_project", current({{"operation", "open"}, {"path", at("other.ruvo")}, {"save_current", true}})),
              "Finish the active drawing or drag in varno before opening another project.");
    // Must be cleared, or the accepted open below would be refused for the same reason.
    main.viewport->previewState->firstPoint.reset();
    EXPECT_EQ(main.document.data().objects.front().name, "Unsaved");

    // Puts another tab in front, so that finding the 3D tab shown afterwards is the work of the
    // open.
    showDrawingTab();
    const QJsonObject opened = project(current({{"operation", "open"}, {"path", at("other.ruvo")}, {"save_current", true}}));
    EXPECT_EQ(opened.value("project_id"), QJsonValue(other.projectId));
    EXPECT_EQ(opened.value("object_count"), QJsonValue(2));
    EXPECT_EQ(opened.value("path"), QJsonValue(at("other.ruvo")));
    EXPECT_TRUE(viewportTabShown());
    // The rename had reached no file before this call, so reading it from mine.ruvo proves that
    // save_current wrote the old project before the switch.
    EXPECT_EQ(ruvo::loadProjectFile(at("mine.ruvo")).objects.front().name, "Unsaved");
}

// The counterpart of the test above: with no path to save to, save_current cannot help, and the
// open is refused instead of losing the rename or choosing a file name itself.
TEST_F(ProjectTool, AnUntitledProjectWithUnsavedWorkMustBeSavedAsFirst)
{
    ruvo::MainWindow& main = cabinet();
    ruvo::saveProjectFile(at("other.ruvo"), ruvo::ProjectData(), false);
    rename("Unsaved");
    EXPECT_EQ(errorOf("varno_project", current({{"operation", "open"}, {"path", at("other.ruvo")}, {"save_current", true}})),
              "Save the current untitled project with save_as before opening another file.");
    EXPECT_EQ(main.document.data().objects.front().name, "Unsaved");
}

// Each row fails on its arguments alone, so neither a file nor an undo step may result.
TEST_F(ProjectTool, ExportRefusesBeforeDrawingAnything)
{
    ruvo::MainWindow& main = cabinet();
    QFile existing(at("plan.dxf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // The file stays empty, and a file of zero bytes still counts as existing output.
    existing.close();
    // An empty object_ids list is refused, not read as the whole project; leaving the parameter
    // out is how the later exports ask for that. A view named twice is refused too, not merged
    // into one.
    const struct {
        QJsonObject arguments;
        const char* error;
    } refusals[] = {
        {current({{"operation", "export"}, {"path", at("plan.dwg")}}), "Choose a .dxf export path."},
        {current({{"operation", "export"}, {"path", at("plan.dxf")}}),
         "Output already exists. Choose a new path or request overwrite."},
        {current({{"operation", "export"}, {"path", at("new.dxf")}, {"object_ids", QJsonArray{}}}),
         "Supply up to 24 existing object IDs."},
        {current({{"operation", "export"}, {"path", at("new.dxf")}, {"views", QJsonArray{"plan", "plan"}}}),
         "Choose distinct plan, front, back, left, right, iso or section views."},
        {current({{"operation", "export"}, {"path", at("new.dxf")}, {"save_current", true}}),
         "Unexpected surface parameter: save_current"},
    };
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf("varno_project", each.arguments), each.error);
    EXPECT_FALSE(QFile::exists(at("new.dxf")));
    EXPECT_EQ(main.document.undoIndex(), 0u);
}

TEST_F(ProjectTool, ExportWritesTheViewsAsOneVerifiedFileAndLeavesTheProjectAlone)
{
    ruvo::MainWindow& main = cabinet();
    // Noted before the export, to be compared both with the revision the reply names and with the
    // document afterwards.
    const std::size_t revision = main.document.revision();
    const QJsonObject reply =
        project(current({{"operation", "export"}, {"path", at("views.dxf")}, {"views", QJsonArray{"front", "plan"}}}));
    const QJsonObject exported = reply.value("export").toObject();
    EXPECT_EQ(exported.value("path"), QJsonValue(QFileInfo(at("views.dxf")).absoluteFilePath()));
    EXPECT_EQ(exported.value("format"), QJsonValue("dxf"));
    EXPECT_EQ(exported.value("view_count"), QJsonValue(2));
    EXPECT_GT(exported.value("curves").toInt(), 0);
    EXPECT_EQ(exported.value("source_revision"), QJsonValue(QString::number(revision)));
    QFile written(at("views.dxf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The size is taken from the file on disk, so the byte count in the reply must describe what
    // was really written.
    EXPECT_EQ(written.size(), exported.value("bytes").toInteger());
    EXPECT_EQ(main.document.revision(), revision);
    EXPECT_EQ(main.document.undoIndex(), 0u);
    EXPECT_TRUE(main.document.data().drawings.empty()) << "fresh views are never kept";

    // Overwriting is asked for; a saved view is exported by its id alone.
    ruvo::ProjectData withDrawing = main.document.data();
    withDrawing.drawings.push_back(ruvo::newDrawingView(withDrawing, ruvo::DrawingFront, {}));
    // The commit moves the revision on, which is why the calls below wrap their arguments anew.
    main.document.commit("Drawing", [&](ruvo::ProjectData& data) { data = withDrawing; });
    const QJsonArray saved{withDrawing.drawings.front().id};
    // Overwrite is already true here, so the existing file cannot be the cause: the refusal comes
    // from giving a projection setting together with saved drawings.
    EXPECT_EQ(errorOf("varno_project", current({{"operation", "export"}, {"path", at("views.dxf")}, {"overwrite", true},
                                                {"drawing_ids", saved}, {"hidden_lines", false}})),
              "Use saved drawing_ids or specify settings for a fresh projection.");
    const QJsonObject again = project(
        current({{"operation", "export"}, {"path", at("views.dxf")}, {"overwrite", true}, {"drawing_ids", saved}}));
    // One view, where the first export to this path had two: the count follows the saved ids and
    // the old file was replaced.
    EXPECT_EQ(again.value("export").toObject().value("view_count"), QJsonValue(1));
}

namespace {

// The same tool as an agent reaches it: through the official SDK client.
class ProjectAgent : public mcp_test::AgentWindowTest {
protected:
    // Visibility is the property that matters in these tests; boards share one position, which is
    // harmless because they are told apart by name and id.
    static ruvo::Entity board(const QString& name, bool visible)
    {
        ruvo::Entity entity = mcp_test::box(name, {0, 0, 0}, 400.0);
        entity.visible = visible;
        return entity;
    }

    // Everything in `path`, hidden names included.
    static QStringList entriesIn(const QString& path)
    {
        // Hidden entries are listed so that a leftover folder whose name starts with a dot is
        // noticed, and sorting by name lets the result be compared with a fixed list.
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
};

} // namespace

// One window opens three files in turn, so each round also replaces the project of the round
// before. An empty scene or a hidden board gives the camera nothing to fit, and the open must
// still succeed in full.
TEST_F(ProjectAgent, AnOpenedProjectIsOpenForTheAgentWhetherOrNotItHasAnythingToFrame)
{
    const struct {
        const char* what;
        std::vector<ruvo::Entity> objects;
    } cases[] = {
        {"no object", {}},
        {"a hidden board only", {board("Hidden", false)}},
        {"a visible board", {board("Shown", true)}},
    };
    ruvo::MainWindow& main = shownWith({board("Before", true)});
    startAgent();
    // Numbers the files opened-1 to opened-3, so each round opens a path that is not yet the
    // current one.
    int opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("opened-%1.ruvo").arg(++opened));
        ruvo::ProjectData project;
        project.objects = c.objects;
        ruvo::saveProjectFile(path, project, false);

        // A recovery copy of an edit that was then undone: the open project
        // has no unsaved work, and the copy belongs to it.
        main.document.add(board("Undone", true));
        main.autosaveTick();
        // The autosave finishes later, from the event loop. Undoing before the result is in could
        // leave no recovery copy for the open to clear.
        ASSERT_TRUE(varno_test::waitUntil([&] { return !main.autosaveResultTimer.isActive(); }));
        main.undoAction->trigger();
        // A precondition for the call below, which passes no save_current and would be refused if
        // the project were still modified.
        ASSERT_FALSE(main.document.isModified());
        ASSERT_TRUE(QFile::exists(ruvo::recoveryFilePath()));
        // Read after the autosave and before the open, so the increase of exactly one checked
        // below belongs to the open.
        const std::uint64_t generation = main.autosaveGeneration;
        showDrawingTab();

        const QJsonObject outcome = call("varno_project", current({{"operation", "open"}, {"path", path}}));
        EXPECT_TRUE(outcome.contains("result")) << QJsonDocument(outcome).toJson().toStdString();
        const QJsonObject status = outcome.value("result").toObject();
        EXPECT_EQ(status.value("project_id"), QJsonValue(project.projectId));
        EXPECT_EQ(status.value("revision"), QJsonValue(QString::number(main.document.revision())));
        EXPECT_EQ(status.value("object_count"), QJsonValue(int(c.objects.size())));
        EXPECT_EQ(status.value("path"), QJsonValue(path));
        EXPECT_EQ(status.value("dirty"), QJsonValue(false));
        EXPECT_EQ(main.currentPath, path);
        EXPECT_EQ(main.document.data().objects, project.objects);
        EXPECT_EQ(main.windowTitle(), QFileInfo(path).fileName() + QStringLiteral(" — varno 1.0.0"));
        EXPECT_FALSE(QFile::exists(ruvo::recoveryFilePath()));
        // All bits set is the largest value of the type, so the revision autosaved for the
        // previous project is no longer remembered for the new one.
        EXPECT_EQ(main.lastAutosavedRevision, ~std::uint64_t(0));
        EXPECT_EQ(main.autosaveGeneration, generation + 1);
        EXPECT_EQ(messages, QStringList());

        // The 3D view is in front, so the agent's next look at it is served.
        EXPECT_TRUE(viewportTabShown());
        const QJsonObject look = call("varno_view", {});
        EXPECT_TRUE(look.contains("result")) << QJsonDocument(look).toJson().toStdString().substr(0, 400);
        // One image is expected in each round, including those where nothing is visible.
        EXPECT_EQ(look.value("images").toArray().size(), 1);
    }
}

// Runs five exports that differ in target, overwrite and visible content, and compares the whole
// folder after each. The dividing line is whether the export began: a failed writer still leaves
// both reports, a refused argument leaves none.
TEST_F(ProjectAgent, EveryExportThatStartedLeavesItsReportsBesideTheTarget)
{
    // The writer refuses a drawing with nothing visible, after the export began.
    const char* const nothingDrawn = "DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。";
    const struct {
        const char* what;
        bool overwrite;
        bool existing;   // a file is at the target before
        bool hiddenOnly; // the views draw the hidden board alone
        QJsonArray views;
        const char* error; // "" for an export that succeeds
        bool reports;
    } cases[] = {
        {"a new file", false, false, false, {"plan"}, "", true},
        {"over an existing file", true, true, false, {"plan", "front"}, "", true},
        {"a new file refused by its writer", false, false, true, {"plan"}, nothingDrawn, true},
        {"over an existing file, refused by its writer", true, true, true, {"plan"}, nothingDrawn, true},
        {"refused before it started", false, false, false, {"plan", "plan"},
            "Choose distinct plan, front, back, left, right, iso or section views.", false},
    };
    ruvo::MainWindow& main = shownWith({board("Shown", true), board("Hidden", false)});
    // The hidden board was given second, so it is the last object; its id alone is exported in the
    // rows that must fail in the writer.
    const QString hidden = main.document.data().objects.back().id;
    startAgent();
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Folders 1 to 5, one for each row, so a listing cannot include files from another row.
        const QString where = folder.filePath(QString::number(++row));
        ASSERT_TRUE(QDir().mkpath(where));
        const QString target = where + QStringLiteral("/drawing.dxf");
        const QByteArray before = "an earlier drawing";
        // The file object ends with this block, which closes it and flushes the bytes before the
        // export starts.
        if (c.existing) {
            QFile earlier(target);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write(before);
        }
        QJsonObject arguments{{"operation", "export"}, {"path", target}, {"views", c.views}};
        if (c.overwrite)
            arguments.insert("overwrite", true);
        if (c.hiddenOnly)
            arguments.insert("object_ids", QJsonArray{hidden});
        const QJsonObject outcome = call("varno_project", current(arguments));
        const QString error = QString::fromUtf8(c.error);

        // The names are added in sorted order to match entriesIn. A new file refused by its writer
        // leaves the two reports alone, over an existing file there are three entries, and the row
        // refused at the start leaves an empty folder.
        QStringList expected;
        if (c.existing || error.isEmpty())
            expected << QStringLiteral("drawing.dxf");
        if (c.reports)
            expected << QStringLiteral("drawing.dxf.export.log") << QStringLiteral("drawing.dxf.validation.json");
        EXPECT_EQ(entriesIn(where), expected) << "no staging folder is left either";
        const QString log = QString::fromUtf8(varno_test::fileBytes(target + ".export.log"));
        const QJsonObject validation = QJsonDocument::fromJson(varno_test::fileBytes(target + ".validation.json")).object();
        if (error.isEmpty()) {
            ASSERT_TRUE(outcome.contains("result")) << QJsonDocument(outcome).toJson().toStdString().substr(0, 400);
            const QJsonObject exported = outcome.value("result").toObject().value("export").toObject();
            EXPECT_EQ(exported.value("path"), QJsonValue(target));
            // Ties the reply to the finished file at the target, after the export has put it in
            // place.
            EXPECT_EQ(exported.value("bytes").toInteger(), QFileInfo(target).size());
            // The report on disk is the verification the reply carries.
            EXPECT_EQ(validation, exported.value("validation").toObject());
            EXPECT_EQ(validation.value("writer_status").toString(), "Written and disk bytes verified");
            EXPECT_GT(validation.value("exported_entity_count").toInt(), 0);
            EXPECT_TRUE(log.contains(QStringLiteral("Writer Status: Written and disk bytes verified\n"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral(
                "Readback Status: Internal structure/geometry verified; independent CAD readback NOT RUN\n")))
                << log.toStdString();
        } else {
            EXPECT_EQ(outcome.value("error").toString(), error) << QJsonDocument(outcome).toJson().toStdString();
            // A failed overwrite must leave the earlier drawing byte for byte, so the target may
            // not be touched until the writer has succeeded.
            if (c.existing)
                EXPECT_EQ(varno_test::fileBytes(target), before);
            if (c.reports) {
                // The same message appears in four places: the reply, the writer status, the last
                // conversion error and the log.
                EXPECT_EQ(validation.value("writer_status").toString(), "FAILED: " + error);
                EXPECT_EQ(validation.value("readback_status").toString(), "Not run");
                EXPECT_EQ(validation.value("conversion_errors").toArray().last().toString(), error);
                EXPECT_TRUE(log.contains("Writer Status: FAILED: " + error + "\n")) << log.toStdString();
                EXPECT_TRUE(log.contains(QStringLiteral("Readback Status: Not run\n"))) << log.toStdString();
            }
        }
    }
    // Checked once after the loop, so it covers the five rows together: neither a finished nor a
    // failed export adds an undo step.
    EXPECT_EQ(main.document.undoIndex(), 0u);
}
