// The CAD import commands of the File menu: the dialogs they show, the one
// undo step they commit, recentring and the shared CAD origin, the walls
// dialog of a services import, the report file, and what a refusal leaves.
#include "tests/app/shell/shown_window_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "tests/support/ezdxf_writer.h"
#include "tests/support/modal_steps.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_electrical_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using shell_test::ShownWindowTest;

// What the preview showed when it came up.
struct Preview {
    bool shown = false;
    bool move = false;
    bool moveEnabled = false;
    QString moveText;
    QString report;
    bool notice = false;
    int items = 0;
    int visibleItems = 0;
};

class CadImportCommandTest : public ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        QDir(logFolder()).removeRecursively();
    }

    static QString logFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/ImportLogs");
    }

    static QStringList reports() { return QDir(logFolder()).entryList({QStringLiteral("*.json")}, QDir::Files); }

    static QJsonObject lastReport()
    {
        QFile file(QDir(logFolder()).filePath(reports().last()));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // A DXF that ezdxf writes from `body` (its modelspace is `msp`), in millimetres.
    QString drawing(const QString& name, const QString& body)
    {
        const QString path = files.filePath(name);
        const QString error = varno_test::writeWithEzdxf(
            QStringLiteral("doc = ezdxf.new('R2010')\ndoc.header['$INSUNITS'] = 4\nmsp = doc.modelspace()\n") + body
                + QStringLiteral("\ndoc.saveas(path)\n"),
            path);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    // Runs an import command on `path`: the options are accepted, the preview
    // is looked at, changed by `adjust` and answered with `answer`.
    Preview import(ruvo::MainWindow& main, bool services, const QString& path,
                   const std::function<void(QDialog&)>& adjust = {}, int answer = QDialog::Accepted)
    {
        Preview seen;
        ruvo::shellDialogs().openFileName = [path](QWidget*, const QString& title, const QString& filter) {
            EXPECT_EQ(title, "匯入 DXF");
            EXPECT_EQ(filter, "DXF (*.dxf)");
            return path;
        };
        ruvo::shellDialogs().dialog = [&](QDialog& dialog) {
            if (dialog.objectName() == "cadImportOptions")
                return int(QDialog::Accepted);
            EXPECT_EQ(dialog.objectName(), "cadImportPreview");
            auto* move = dialog.findChild<QCheckBox*>("cadMoveNearOrigin");
            seen.shown = true;
            seen.move = move->isChecked();
            seen.moveEnabled = move->isEnabled();
            seen.moveText = move->text();
            seen.report = dialog.findChild<QPlainTextEdit*>("cadImportReport")->toPlainText();
            seen.notice = dialog.findChild<QLabel*>("cadSkippedNotice") != nullptr;
            for (QGraphicsItem* item : dialog.findChild<QGraphicsView*>()->scene()->items()) {
                ++seen.items;
                seen.visibleItems += item->isVisible();
            }
            if (adjust)
                adjust(dialog);
            return answer;
        };
        main.command(services ? "importCadServices" : "importCad")->trigger();
        return seen;
    }

    // The edges' box of everything imported under the group `top`.
    static ruvo::Bounds importedBounds(const ruvo::MainWindow& main, const QString& top)
    {
        const std::vector<ruvo::Entity>& objects = main.document.data().objects;
        bool first = true;
        ruvo::Bounds all;
        for (const ruvo::Entity& e : objects) {
            if (e.kind != ruvo::EntityKind::Brep || !ruvo::descendantIds(objects, top, false).contains(e.id))
                continue;
            const ruvo::Bounds box = ruvo::shapeBounds(ruvo::readBrepPayload(e.geometryData));
            if (first)
                all = box;
            else
                all.unite(box);
            first = false;
        }
        return all;
    }

    QTemporaryDir files;
};

const char* const kFarAway = "msp.add_line((150000, 200000), (151000, 200000), dxfattribs={'layer': 'Walls'})\n"
                             "msp.add_line((151000, 200000), (151000, 201000), dxfattribs={'layer': 'Walls'})\n"
                             "msp.add_text('kitchen', dxfattribs={'layer': 'Notes'})";

} // namespace

TEST_F(CadImportCommandTest, AFarAwayDrawingMovesToTheOriginInOneUndoStepWithItsReport)
{
    auto& main = shown({});
    const QString path = drawing("site.dxf", kFarAway);
    const std::size_t steps = main.document.undoIndex();
    const Preview preview = import(main, false, path);
    ASSERT_TRUE(preview.shown);
    EXPECT_TRUE(preview.move);
    EXPECT_TRUE(preview.notice); // the text is listed as skipped
    EXPECT_FALSE(preview.report.contains("Recentered")); // the report as read
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    ASSERT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Import CAD geometry");
    const std::vector<ruvo::Entity>& objects = main.document.data().objects;
    ASSERT_FALSE(objects.empty());
    const QString top = objects.front().id;
    EXPECT_EQ(objects.front().name, "site");
    const ruvo::Bounds box = importedBounds(main, top);
    EXPECT_NEAR(box.min.x, 0, 1e-6);
    EXPECT_NEAR(box.min.y, 0, 1e-6);
    EXPECT_NEAR(box.max.x, 1000, 1e-6);
    // Selected, in the 3D tab, seen from above.
    EXPECT_EQ(main.viewport->selection.selectedIds(), QList<QString>{top});
    EXPECT_EQ(main.workspaces->currentIndex(), 0);
    EXPECT_NEAR(main.viewport->cameraState->cameraPitch, 89.99, 1e-3);
    EXPECT_FALSE(main.document.data().cadReferenceOrigin);
    EXPECT_TRUE(main.document.data().drawings.empty());

    // The file holds the final result: source bounds and the recentring line.
    ASSERT_EQ(reports().size(), 1);
    const QJsonObject report = lastReport();
    EXPECT_EQ(report["bounds_min"].toArray(), (QJsonArray{150000, 200000, 0}));
    EXPECT_EQ(report["warnings"].toArray().last().toString(),
              "Recentered by (-150000, -200000, 0) mm; recorded bounds refer to source coordinates");
    EXPECT_EQ(report["skipped_types"].toObject()["TEXT"].toInt(), 1);

    // One undo takes the whole import back.
    main.undoAction->trigger();
    EXPECT_TRUE(main.document.data().objects.empty());
    EXPECT_EQ(main.document.undoIndex(), steps);
}

// A corner of two 1,000 mm lines far out in survey coordinates, where single
// precision steps by 65,536 mm: the preview still draws both lines, the one
// along x at the foot of the one up y, in a plan as wide as it is high.
TEST_F(CadImportCommandTest, AFarDrawingShowsBothOfItsLinesInThePreview)
{
    auto& main = shown({});
    const QString path = drawing("corner.dxf", "msp.add_line((9e11, 0), (9e11 + 1000, 0))\n"
                                               "msp.add_line((9e11 + 1000, 0), (9e11 + 1000, 1000))");
    QImage plan;
    const Preview preview = import(main, false, path, [&](QDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QGraphicsView*>("cadImportPlan");
        // The view fits the plan on the first turn of the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->transform().isIdentity(); }));
        plan = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }, QDialog::Rejected);
    ASSERT_TRUE(preview.shown);
    ASSERT_FALSE(plan.isNull());

    // The pixels in the lines' colour, their box, and how much of its foot
    // row and its right column they fill.
    const QRgb line = QColor("#C9E2F0").rgb();
    QRect box;
    for (int y = 0; y < plan.height(); ++y)
        for (int x = 0; x < plan.width(); ++x)
            if (plan.pixel(x, y) == line)
                box |= QRect(x, y, 1, 1);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.width(), 100) << box.width();
    EXPECT_GT(box.height(), 100) << box.height();
    EXPECT_NEAR(double(box.width()) / box.height(), 1.0, 0.05);
    int foot = 0, side = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        foot += plan.pixel(x, box.bottom()) == line || plan.pixel(x, box.bottom() - 1) == line;
    for (int y = box.top(); y <= box.bottom(); ++y)
        side += plan.pixel(box.right(), y) == line || plan.pixel(box.right() - 1, y) == line;
    EXPECT_GE(foot, box.width() * 9 / 10);
    EXPECT_GE(side, box.height() * 9 / 10);
    EXPECT_TRUE(main.document.data().objects.empty());
}

TEST_F(CadImportCommandTest, ADrawingNearTheOriginStaysWhereItIs)
{
    auto& main = shown({});
    // Exactly 100,000 mm out is still near enough; z plays no part.
    const QString path = drawing("near.dxf", "msp.add_line((100000, -100000, 900000), (100500, -99000, 900000))");
    const Preview preview = import(main, false, path);
    EXPECT_FALSE(preview.move);
    EXPECT_FALSE(preview.notice);
    const ruvo::Bounds box = importedBounds(main, main.document.data().objects.front().id);
    EXPECT_NEAR(box.min.x, 100000, 1e-6);
    EXPECT_NEAR(box.min.z, 900000, 1e-6);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(lastReport()["warnings"].toArray().isEmpty());
}

TEST_F(CadImportCommandTest, APlainImportFollowsTheProjectsCadOriginAndLeavesIt)
{
    auto& main = shown({});
    ruvo::ProjectData project;
    project.cadReferenceOrigin = ruvo::Vec3{149000, 199000, 0};
    main.document.reset(project);
    const Preview preview = import(main, false, drawing("site.dxf", kFarAway));
    EXPECT_TRUE(preview.move);
    EXPECT_TRUE(preview.moveEnabled); // only a services import holds it
    const ruvo::Bounds box = importedBounds(main, main.document.data().objects.front().id);
    EXPECT_NEAR(box.min.x, 1000, 1e-6);
    EXPECT_NEAR(box.min.y, 1000, 1e-6);
    EXPECT_EQ(main.document.data().cadReferenceOrigin, (ruvo::Vec3{149000, 199000, 0}));
    EXPECT_TRUE(main.document.data().drawings.empty());
}

// A power plan, then a lighting plan on the same origin: walls and points
// from the walls dialog, the shared origin fixed once, the two plan views
// added once, and the points' heights handed to the view's electrical tool.
TEST_F(CadImportCommandTest, ServicesImportsShareTheirOriginAndAddThePlanViewsOnce)
{
    auto& main = shown({});
    const QString power = drawing("power.dxf", QStringLiteral(R"(
msp.add_lwpolyline([(0, 0), (4000, 0), (4000, 3000), (0, 3000)], close=True, dxfattribs={'layer': 'A-WALL'})
msp.add_lwpolyline([(100, 100), (3900, 100), (3900, 2900), (100, 2900)], close=True, dxfattribs={'layer': 'A-WALL'})
block = doc.blocks.new('RUVO_ELEC_DOUBLE_SOCKET_NEW')
block.add_line((-50, 0), (50, 0))
msp.add_blockref('RUVO_ELEC_DOUBLE_SOCKET_NEW', (1000, 100), dxfattribs={'layer': 'E-POWER'})
)"));
    varno_test::ModalSteps walls;
    walls.then("cadWallsDialog", [](QWidget& dialog) {
        auto* socket = dialog.findChild<QDoubleSpinBox*>("cadSocketHeight");
        socket->setFocus();
        QTest::keyClick(socket, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(socket, "250");
        QTest::keyClick(socket, Qt::Key_Return);
        auto* generate = dialog.findChild<QPushButton*>("generateCadWalls");
        QTest::mouseClick(generate, Qt::LeftButton);
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_TRUE(ok->isEnabled()) << dialog.findChild<QPlainTextEdit*>("cadWallReport")->toPlainText().toStdString();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    const std::size_t steps = main.document.undoIndex();
    const Preview first = import(main, true, power);
    EXPECT_TRUE(walls.done());
    EXPECT_FALSE(first.move);
    ASSERT_EQ(main.document.undoIndex(), steps + 1);
    const ruvo::ProjectData& project = main.document.data();
    EXPECT_EQ(project.cadReferenceOrigin, (ruvo::Vec3{0, 0, 0}));
    ASSERT_EQ(project.drawings.size(), 2u);
    EXPECT_EQ(project.drawings[0].electricalPlan, 1);
    EXPECT_EQ(project.drawings[1].electricalPlan, 2);
    int walled = 0;
    int points = 0;
    for (const ruvo::Entity& e : project.objects) {
        walled += e.layer == "CAD_WALLS";
        points += e.kind == ruvo::EntityKind::Group && e.electrical.has_value();
    }
    EXPECT_EQ(walled, 1);
    EXPECT_EQ(points, 1);
    // The walls group is selected; the imported plan is reference content, hidden.
    const ruvo::Entity* group = ruvo::findEntity(project.objects, main.viewport->selection.selectedIds().value(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "CAD 牆身及電位");
    EXPECT_FALSE(project.objects.front().visible);
    EXPECT_EQ(project.objects.front().phase, "Hidden / Reference");
    EXPECT_EQ(main.viewport->electricalState->electricalSocketHeight, 250);
    EXPECT_EQ(lastReport()["warnings"].toArray().last().toString(), "CAD auto walls: 1; electrical placements: 1");

    // The second plan follows the stored origin without a choice, and the views are not added again.
    const QString lighting = drawing("lighting.dxf", "msp.add_line((0, 0), (100, 0), dxfattribs={'layer': 'E-LIGHT'})");
    varno_test::ModalSteps points2;
    points2.then("cadWallsDialog", [](QWidget& dialog) {
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("cadBuildWalls")->isChecked()); // the walls are there already
        dialog.findChild<QCheckBox*>("cadBuildWalls")->click();
        auto* layers = dialog.findChild<QListWidget*>("cadWallLayers");
        layers->setCurrentRow(0);
        QTest::keyClick(layers, Qt::Key_Space);
        QTest::mouseClick(dialog.findChild<QPushButton*>("generateCadWalls"), Qt::LeftButton);
        // A lone line is no closed outline: refused, and the dialog is left.
        EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("cadWallReport")->toPlainText().startsWith("未加入工程："));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    const std::size_t before = main.document.undoIndex();
    const QStringList filed = reports();
    const Preview second = import(main, true, lighting);
    EXPECT_TRUE(points2.done());
    EXPECT_TRUE(second.move);
    EXPECT_FALSE(second.moveEnabled);
    EXPECT_EQ(second.moveText, "沿用工程內 CAD 共同原點（電圖／燈圖對位）");
    // The walls dialog was left: nothing committed, no report, the heights as they were.
    EXPECT_EQ(main.document.undoIndex(), before);
    EXPECT_EQ(reports(), filed);
    EXPECT_EQ(main.document.data().drawings.size(), 2u);
}

TEST_F(CadImportCommandTest, RefusalsSayWhyAndCommitNothing)
{
    auto& main = shown({});
    const std::size_t steps = main.document.undoIndex();
    // A refused file: the reader's own message in the warning box.
    QFile binary(files.filePath("binary.dxf"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write("AutoCAD Binary DXF\r\n\x1a");
    binary.close();
    import(main, false, binary.fileName());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().endsWith("Binary DXF is not supported; save as ASCII DXF or import the DWG"))
        << messages.front().toStdString();
    // Declining the preview, or the file dialog, is quiet.
    messages.clear();
    const Preview declined = import(main, false, drawing("ok.dxf", "msp.add_line((0, 0), (1, 0))"), {}, QDialog::Rejected);
    EXPECT_TRUE(declined.shown);
    ruvo::shellDialogs().openFileName = [](QWidget*, const QString&, const QString&) { return QString(); };
    main.command("importCad")->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_TRUE(reports().isEmpty());

    // A drawing whose only layer is off, into an empty project: committed, but
    // there is nothing to frame, so it says so and files no report.
    const QString off = drawing("off.dxf", "doc.layers.add('Off').off()\nmsp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'Off'})");
    const Preview hidden = import(main, false, off);
    EXPECT_EQ(hidden.items, 1);
    EXPECT_EQ(hidden.visibleItems, 0);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().endsWith("Empty scene")) << messages.front().toStdString();
    EXPECT_TRUE(reports().isEmpty());
}

// Geometry that a saved project could not hold is refused with the limit's
// message before anything is committed: parts lying too far apart, moved or
// not, and a survey plan whose move near the origin was turned off.
TEST_F(CadImportCommandTest, GeometryBeyondTheExactLimitIsRefusedBeforeTheCommit)
{
    auto& main = shown({});
    const std::size_t steps = main.document.undoIndex();
    const QString apart = drawing("apart.dxf", "msp.add_line((0, 0), (1000, 0))\nmsp.add_line((9e11, 0), (9e11 + 1000, 0))");
    const QString survey = drawing("survey.dxf", "msp.add_line((2.5e8, 2.7e9), (2.5e8 + 4000, 2.7e9))");
    const auto setMove = [](bool on) {
        return [on](QDialog& dialog) { dialog.findChild<QCheckBox*>("cadMoveNearOrigin")->setChecked(on); };
    };
    const struct {
        QString path;
        std::function<void(QDialog&)> adjust;
    } refused[] = {{apart, {}}, {apart, setMove(true)}, {survey, setMove(false)}};
    for (const auto& r : refused) {
        messages.clear();
        EXPECT_TRUE(import(main, false, r.path, r.adjust).shown);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.front().endsWith(ruvo::exactCoordinateMessage)) << messages.front().toStdString();
        EXPECT_EQ(main.document.undoIndex(), steps);
        EXPECT_TRUE(main.document.data().objects.empty());
        EXPECT_TRUE(reports().isEmpty());
    }
    // Moved near the origin, as the preview offers, the survey plan imports.
    messages.clear();
    EXPECT_TRUE(import(main, false, survey).move);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(main.document.undoIndex(), steps + 1);
    const ruvo::Bounds box = importedBounds(main, main.document.data().objects.front().id);
    EXPECT_NEAR(box.min.x, 0, 1e-6);
    EXPECT_NEAR(box.max.x, 4000, 1e-6);
}

TEST_F(CadImportCommandTest, ShowingHiddenLayersMakesEverythingImportedVisible)
{
    auto& main = shown({});
    const QString path = drawing("layers.dxf", QStringLiteral(R"(
doc.layers.add('Off').off()
msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'Off'})
msp.add_line((0, 5), (10, 5), dxfattribs={'layer': 'On'})
)"));
    const Preview preview = import(main, false, path, [](QDialog& dialog) {
        auto* box = dialog.findChild<QCheckBox*>("cadShowHiddenLayers");
        auto* scene = dialog.findChild<QGraphicsView*>()->scene();
        const auto visible = [&] {
            int n = 0;
            for (QGraphicsItem* item : scene->items())
                n += item->isVisible();
            return n;
        };
        EXPECT_EQ(visible(), 1);
        // Laid out and on screen, so the click lands on the box.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // On the box itself: the row is wider than what takes the click.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_EQ(visible(), 2);
    });
    EXPECT_EQ(preview.items, 2);
    for (const ruvo::Entity& e : main.document.data().objects)
        EXPECT_TRUE(e.visible) << e.name.toStdString();
}
