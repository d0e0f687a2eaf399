// Starts the built program as a new user would and imports a DXF drawn by
// ezdxf through the File menu, the toolkit's file dialog, the options and the
// preview, then saves with Ctrl+S: the saved project holds the drawing's
// layers as groups of exact edges, in millimetres, and opens again in a
// later run, also for a drawing in survey coordinates far beyond the exact
// coordinate limit, which the preview moves near the origin.
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "program_support.h"
#include "tests/support/ezdxf_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QFileInfo>
#include <QPointF>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace varno_test;

namespace {

// The id of the visible window whose title is `title`, empty until there is one.
// How many visible windows have a title matching `title` (any, when empty).
int windowsNamed(const OwnDisplay& x, const QString& title)
{
    QByteArray ids;
    if (xdotool(x, {"search", "--onlyvisible", "--name", title}, &ids) != 0)
        return 0;
    return int(ids.trimmed().split('\n').size());
}

QString windowNamed(const OwnDisplay& x, const QString& title)
{
    QByteArray ids;
    if (xdotool(x, {"search", "--onlyvisible", "--name", title}, &ids) != 0)
        return {};
    return QString::fromLatin1(ids.trimmed().split('\n').last());
}

} // namespace

class ProgramCadImport : public testing::TestWithParam<QPointF> {};

INSTANTIATE_TEST_SUITE_P(Drawings, ProgramCadImport, testing::Values(QPointF(0, 0), QPointF(250000, 2700000)),
                         [](const testing::TestParamInfo<QPointF>& info) {
                             return std::string(info.param.isNull() ? "NearTheOrigin" : "InSurveyCoordinates");
                         });

TEST_P(ProgramCadImport, FileMenuImportsAnEzdxfDrawingThatSavesWithTheProject)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    const OwnDisplay x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    QTemporaryDir home;
    const QString root = home.path();
    const QProcessEnvironment environment = programEnvironment(x, root);

    const QString drawing = root + QStringLiteral("/ground floor.dxf");
    // In metres, at the offset.
    const QString written = writeWithEzdxf(QStringLiteral(R"(
x, y = %1, %2
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 6
msp = doc.modelspace()
msp.add_lwpolyline([(x, y), (x + 6, y), (x + 6, y + 4), (x, y + 4)], close=True, dxfattribs={'layer': 'A-WALL'})
msp.add_circle((x + 3, y + 2), 0.5, dxfattribs={'layer': 'Furniture'})
doc.saveas(path)
)").arg(GetParam().x(), 0, 'f', 3).arg(GetParam().y(), 0, 'f', 3), drawing);
    ASSERT_TRUE(written.isEmpty()) << written.toStdString();
    const QString project = root + QStringLiteral("/house.ruvo");
    ruvo::saveProjectFile(project, ruvo::ProjectData{}, false);

    QProcess varno;
    varno.setProcessEnvironment(environment);
    varno.setWorkingDirectory(root);
    varno.start(program, {project});
    ASSERT_TRUE(varno.waitForStarted(5000));
    QString main;
    const bool shown = waitUntil([&] { return !(main = windowNamed(x, "house.ruvo — varno")).isEmpty(); }, 60000);
    // Each step waits for the window it types into, as a user looks before
    // typing. Keys go through the server's test extension to the focused
    // window: a key sent to a window of its own reaches the program twice.
    const auto typeInto = [&](const QString& title, const QStringList& keys, const QString& text = {}) {
        QString id;
        if (!waitUntil([&] { return !(id = windowNamed(x, title)).isEmpty(); }, 60000))
            return false;
        xdotool(x, {"windowfocus", "--sync", id});
        if (!text.isEmpty())
            xdotool(x, {"type", "--delay", "20", text});
        xdotool(x, QStringList{"key"} + keys);
        return true;
    };
    // Nothing in the project to frame: the start says so in a box the user closes.
    const bool told = shown && closeMessageBox(x, QStringLiteral("Open"));
    bool dialogs = false;
    bool saved = false;
    if (told) {
        xdotool(x, {"windowfocus", "--sync", main});
        // File, then its fifth entry, "匯入 DXF… / Import CAD…", once the menu's own window is up.
        const int windows = windowsNamed(x, QString());
        xdotool(x, {"mousemove", "--window", main, "20", "10"});
        xdotool(x, {"click", "1"});
        // The menu is a window of its own, with no title that a search finds.
        dialogs = waitUntil([&] { return windowsNamed(x, QString()) > windows; }, 60000);
        xdotool(x, {"key", "Down", "Down", "Down", "Down", "Down", "Return"});
        dialogs = dialogs && typeInto("匯入 DXF", {"Return"}, drawing) && typeInto("CAD 匯入設定", {"Return"})
            && typeInto("CAD 匯入預覽 / Import preview", {"Return"});
        if (dialogs) {
            // Back in the main window once the preview is gone; the import is one change to save.
            dialogs = waitUntil([&] { return windowNamed(x, "CAD 匯入預覽 / Import preview").isEmpty(); }, 60000);
            typeInto("house.ruvo", {"ctrl+s"});
            // The backup is made before the new bytes land: saved once the title drops its change mark.
            saved = waitUntil([&] {
                return QFile::exists(project + QStringLiteral(".bak")) && !windowNamed(x, "house.ruvo — varno").isEmpty();
            }, 60000);
        }
    }
    varno.kill();
    varno.waitForFinished(5000);
    const std::string errors = varno.readAllStandardError().toStdString();
    ASSERT_TRUE(shown) << errors;
    ASSERT_TRUE(told) << errors;
    ASSERT_TRUE(dialogs) << errors;
    ASSERT_TRUE(saved) << errors;

    // This process has proven none of the program's payloads valid: it opens the file as a later run would.
    const ruvo::ProjectData read = ruvo::loadProjectFile(project);
    QStringList names;
    for (const ruvo::Entity& e : read.objects)
        names.append(e.name);
    EXPECT_EQ(names, (QStringList{"ground floor", "A-WALL", "A-WALL · 1", "Furniture", "Furniture · 1"}));
    const ruvo::Bounds walls = ruvo::shapeBounds(ruvo::readBrepPayload(read.objects[2].geometryData));
    EXPECT_NEAR(walls.max.x - walls.min.x, 6000, 1e-6);
    EXPECT_NEAR(walls.max.y - walls.min.y, 4000, 1e-6);
    EXPECT_LT(std::max(std::abs(walls.max.x), std::abs(walls.max.y)), 10000);
    EXPECT_EQ(ruvo::subShapeCount(ruvo::readBrepPayload(read.objects[2].geometryData), TopAbs_EDGE), 4);
    // The report of the committed import lies in the program's own data folder.
    QDir logs(root + QStringLiteral("/data/varno/varno/ImportLogs"));
    EXPECT_EQ(logs.entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1) << logs.path().toStdString();
}
