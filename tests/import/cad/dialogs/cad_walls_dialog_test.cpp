// The walls dialog driven with keys and clicks on its real widgets: what it
// starts with, the preview cycle, and what accepting and cancelling change.
#include "tests/import/cad/cad_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "import/cad_dialogs/cad_walls_dialog.h"
#include "model/records/scene_hierarchy.h"
#include "tests/support/modal_steps.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsPathItem>
#include <QGraphicsView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <BRepPrimAPI_MakeBox.hxx>

using namespace cad_test;

namespace {

// Returns only the entity record, so the caller must place it inside an ENTITIES section. Group 90
// gives the four vertices and flag 70 = 1 closes the outline, so the last corner joins the first
// without being repeated.
QByteArray rectangle(const char* layer, double x0, double y0, double x1, double y1)
{
    DxfText dxf;
    dxf.group(0, "LWPOLYLINE").group(8, layer).group(90, "4").group(70, "1");
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
        dxf.group(10, QString::number(x)).group(20, QString::number(y));
    return dxf.bytes();
}

// Writes no scale or rotation groups, so the DXF defaults of 1 and 0 degrees apply. The name must
// match a BLOCK record for the insertion to have content.
QByteArray insertOf(const QString& block, const char* layer, double x, double y)
{
    return DxfText().group(0, "INSERT").group(2, block).group(8, layer).group(10, QString::number(x))
        .group(20, QString::number(y)).bytes();
}

// A room in 100 mm walls on A-WALL, lines on other layers, and block insertions.
ruvo::CadImportResult plan()
{
    // The insertions below pick these names by index, so reordering the list changes which block
    // is placed how often.
    const QStringList blocks{"RUVO_ELEC_SINGLE_SOCKET_NEW", "RUVO_ELEC_SINGLE_SOCKET_EXISTING", "插座", "LAMP", "ODD", "GHOST"};
    DxfText dxf;
    // A negative colour in group 62 switches a layer off in DXF. GHOST is inserted on this layer,
    // which is why the dialog's table has no row for it.
    dxf.section("TABLES").group(0, "LAYER").group(2, "OFF").group(62, "-1").endSection().section("BLOCKS");
    for (const QString& name : blocks)
        dxf.group(0, "BLOCK").group(2, name).line("0", 0, 0, 10, 0).group(0, "ENDBLK");
    dxf.endSection().section("ENTITIES");
    // The inner rectangle is inset by 100 on each side (100 to 3900 and 100 to 2900), and the ring
    // between the two outlines is the wall.
    QByteArray entities = rectangle("A-WALL", 0, 0, 4000, 3000) + rectangle("A-WALL", 100, 100, 3900, 2900);
    // Four spellings to try the preselection of wall layers. Each holds one open line at y = -500,
    // clear of the room, so it can never close into an outline.
    for (const char* layer : {"Wall_ext", "牆身", "WA LL", "Partition"})
        entities += DxfText().line(QString::fromUtf8(layer), 0, -500, 4000, -500).bytes();
    // Six visible insertions: two new sockets and one each of the existing socket, 插座, LAMP and
    // ODD. The row labels and the point counts in the tests follow from these numbers.
    entities += insertOf(blocks[0], "E", 1000, 100) + insertOf(blocks[0], "E", 2000, 100)
        + insertOf(blocks[1], "E", 3000, 100) + insertOf(blocks[2], "E", 100, 1000) + insertOf(blocks[3], "E", 50, 50)
        + insertOf(blocks[4], "E", 60, 60) + insertOf(blocks[5], "OFF", 70, 70);
    // The first part ends with ENTITIES still open, the records follow, and a fresh DxfText
    // supplies the section end and the end of file. The order of the three parts matters.
    return importBytes(dxf.bytes() + entities + DxfText().endSection().eof());
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A missing widget is
// therefore reported by name and null is handed back.
template <class T>
T* child(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QPushButton* okButton(QWidget& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

QString report(QWidget& dialog)
{
    return child<QPlainTextEdit>(dialog, "cadWallReport")->toPlainText();
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Types a value into a millimetre box and ends the edit with Enter.
void typeValue(QDoubleSpinBox* box, const QString& text)
{
    // Ctrl+A selects the old number so that the typed digits replace it rather than being inserted
    // into it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The dialog reads its starting values from QSettings and writes them when accepted, so the store
// is emptied on both sides of each test. Otherwise one test's choices would become the next one's
// defaults.
class CadWallsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // The step is queued first because cadWallsDialog blocks until the dialog closes; the step
    // runs while it is open. Each step must therefore end by closing it, with Escape, OK or
    // Cancel. The return value tells whether it was accepted.
    bool run(ruvo::CadImportResult& result, const std::vector<ruvo::Entity>& objects,
             const varno_test::ModalSteps::Step& step)
    {
        varno_test::ModalSteps steps;
        steps.then(QStringLiteral("cadWallsDialog"), step);
        const bool accepted = ruvo::cadWallsDialog(nullptr, result, objects);
        EXPECT_TRUE(steps.done()) << "the dialog never came up";
        return accepted;
    }
};

} // namespace

TEST_F(CadWallsDialogTest, StartsFromTheLayersBlocksAndStoredChoices)
{
    QSettings settings;
    // Stored kinds sit one below the combo index: -1 is the "do not convert" entry at index 0, and
    // 22 appears as index 23.
    settings.setValue(ruvo::blockMappingKey("LAMP") + "/kind", -1);
    settings.setValue(ruvo::blockMappingKey("RUVO_ELEC_SINGLE_SOCKET_EXISTING") + "/kind", -1);
    // A number with no matching entry; the row is expected to fall back to index 0.
    settings.setValue(ruvo::blockMappingKey("ODD") + "/kind", 30);
    settings.setValue(ruvo::blockMappingKey("插座") + "/kind", 22);
    settings.setValue(ruvo::blockMappingKey("插座") + "/existing", true);
    settings.setValue(ruvo::blockMappingKey("插座") + "/angle", 45.5);
    // Above the box's upper limit, so the dialog shows 20000. The stored number itself must
    // survive the cancel at the end.
    settings.setValue("cad/wallHeight", 50'000);
    ruvo::CadImportResult result = plan();
    // The dialog takes the import by reference and may change it, so the comparison needs a copy
    // made beforehand.
    const ruvo::CadImportResult before = result;
    const bool accepted = run(result, {}, [](QWidget& dialog) {
        EXPECT_TRUE(child<QCheckBox>(dialog, "cadBuildWalls")->isChecked());
        auto* layers = child<QListWidget>(dialog, "cadWallLayers");
        QStringList names, checked;
        for (int i = 0; i < layers->count(); ++i) {
            names.append(layers->item(i)->text());
            if (layers->item(i)->checkState() == Qt::Checked)
                checked.append(layers->item(i)->text());
        }
        // The order is fixed here because the next test selects layers by row: Wall_ext is row 5
        // and 牆身 is row 6.
        EXPECT_EQ(names, (QStringList{"A-WALL", "E", "OFF", "Partition", "WA LL", "Wall_ext", "牆身"}));
        // The ticked names contain "wall" in either case or the character 牆. The space in "WA LL"
        // keeps it out, and so does a name like Partition.
        EXPECT_EQ(checked, (QStringList{"A-WALL", "Wall_ext", "牆身"}));
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "cadWallHeight")->value(), 20000);
        EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "cadWallThickness")->isEnabled());
        EXPECT_EQ(child<QDoubleSpinBox>(dialog, "cadSwitchHeight")->suffix(), " mm");

        // Visible insertions only, one row per block name in order; the
        // program's own symbol names map themselves unless a stored choice says otherwise.
        auto* table = child<QTableWidget>(dialog, "cadElectricalMapping");
        // Here kind and status are combo indexes, not stored values, and turn is the angle box.
        // The number in the label is the count of visible insertions, so the new socket shows 2.
        const struct {
            const char* label;
            int kind;
            int status;
            double turn;
        } rows[] = {{"LAMP (1)", 0, 0, 0},
                    {"ODD (1)", 0, 0, 0},
                    {"RUVO_ELEC_SINGLE_SOCKET_EXISTING (1)", 0, 0, 0},
                    {"RUVO_ELEC_SINGLE_SOCKET_NEW (2)", 1, 0, 0},
                    {"插座 (1)", 23, 1, 45.5}};
        // An ASSERT, since the loop indexes rows by table row and must not run past its end.
        ASSERT_EQ(table->rowCount(), int(std::size(rows)));
        for (int row = 0; row < table->rowCount(); ++row) {
            SCOPED_TRACE(rows[row].label);
            EXPECT_EQ(table->item(row, 0)->text(), QString::fromUtf8(rows[row].label));
            EXPECT_EQ(static_cast<QComboBox*>(table->cellWidget(row, 1))->currentIndex(), rows[row].kind);
            EXPECT_EQ(static_cast<QComboBox*>(table->cellWidget(row, 2))->currentIndex(), rows[row].status);
            EXPECT_EQ(static_cast<QDoubleSpinBox*>(table->cellWidget(row, 3))->value(), rows[row].turn);
        }
        EXPECT_EQ(static_cast<QComboBox*>(table->cellWidget(3, 1))->currentText(), "牆出13A單蘇");
        EXPECT_EQ(static_cast<QComboBox*>(table->cellWidget(0, 1))->currentText(), "不轉換／保留底圖");

        // The source lines of the chosen layers are drawn brighter.
        auto* view = child<QGraphicsView>(dialog, "cadWallSourcePreview");
        int bright = 0;
        // The unchecked cast relies on the preview scene holding nothing but path items. Each
        // comparison adds 0 or 1, so the sum counts items, and both A-WALL rectangles count once
        // as a single chunk.
        for (QGraphicsItem* item : view->scene()->items())
            bright += static_cast<QGraphicsPathItem*>(item)->pen().color() == QColor("#00D9FF");
        EXPECT_EQ(bright, 3); // the wall chunk, Wall_ext and 牆身
        // Nothing can be accepted before a preview has been generated.
        EXPECT_FALSE(okButton(dialog)->isEnabled());

        // The mode switch enables the thickness box and back.
        auto* mode = child<QComboBox>(dialog, "cadWallMode");
        QTest::keyClick(mode, Qt::Key_Down);
        EXPECT_TRUE(child<QDoubleSpinBox>(dialog, "cadWallThickness")->isEnabled());
        QTest::keyClick(mode, Qt::Key_Up);
        EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "cadWallThickness")->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(result.entities, before.entities);
    EXPECT_EQ(QSettings().value("cad/wallHeight").toInt(), 50'000);
}

TEST_F(CadWallsDialogTest, PreviewThenAcceptFoldsWallsAndPointsIntoTheImport)
{
    ruvo::CadImportResult result = plan();
    // Accepting appends after the imported entities, so this count is the index of the first new
    // one. The group id is saved as well because accepting replaces it in the result.
    const std::size_t imported = result.entities.size();
    const QString importGroup = result.groupId;
    const bool accepted = run(result, {}, [](QWidget& dialog) {
        auto* generate = child<QPushButton>(dialog, "generateCadWalls");
        // Only A-WALL: the lines of the other layers are open and would be noted.
        auto* layers = child<QListWidget>(dialog, "cadWallLayers");
        // Space toggles the tick of the current row, so this unticks Wall_ext and 牆身.
        for (int row : {5, 6}) {
            layers->setCurrentRow(row);
            QTest::keyClick(layers, Qt::Key_Space);
        }
        click(generate);
        // With no stored choices both program symbols map themselves: two new sockets and one
        // existing make three points. LAMP, ODD and 插座 are the three unmapped blocks, and GHOST is
        // not counted.
        EXPECT_EQ(report(dialog), "已建立 1 個牆體、3 個電位。\n未封閉牆輪廓：0；未對應 Block：3。\n"
                                  "3 個未對應 Block 留在 CAD 底圖，未轉成 3D 電位。散線符號須手動放電位。");
        EXPECT_TRUE(okButton(dialog)->isEnabled());
        EXPECT_EQ(dialog.findChild<QTabWidget*>()->currentIndex(), 1);

        // Any change takes the preview back until the next one.
        typeValue(child<QDoubleSpinBox>(dialog, "cadWallHeight"), "3000");
        EXPECT_EQ(report(dialog), "設定已改動，請重新產生預覽。");
        EXPECT_FALSE(okButton(dialog)->isEnabled());
        auto* table = child<QTableWidget>(dialog, "cadElectricalMapping");
        // Moves the combo from index 0 to 1, which raises the placements from three to four and is
        // stored later as kind 0.
        QTest::keyClick(table->cellWidget(4, 1), Qt::Key_Down); // 插座 becomes a single socket
        // The edits above withdrew the first preview, so OK needs a new one before it can be
        // clicked.
        click(generate);
        EXPECT_TRUE(okButton(dialog)->isEnabled());
        click(okButton(dialog));
    });
    ASSERT_TRUE(accepted);
    // The import is reference content now, its top group hidden; walls and points follow it.
    for (std::size_t i = 0; i < imported; ++i)
        EXPECT_EQ(result.entities[i].phase, "Hidden / Reference");
    EXPECT_FALSE(ruvo::findEntity(result.entities, importGroup)->visible);
    ASSERT_GT(result.entities.size(), imported);
    const ruvo::Entity& wallsGroup = result.entities[imported];
    EXPECT_EQ(wallsGroup.name, "CAD 牆身及電位");
    EXPECT_EQ(result.groupId, wallsGroup.id);
    const ruvo::Entity& wall = result.entities[imported + 1];
    EXPECT_EQ(wall.layer, "CAD_WALLS");
    // The ring covers 12,000,000 - 10,640,000 = 1,360,000 mm², and at the typed height of 3000
    // that makes 4.08e9 mm³.
    EXPECT_NEAR(ruvo::solidVolume(ruvo::readBrepPayload(wall.geometryData)),
                (4000.0 * 3000 - 3800.0 * 2800) * 3000, 1e-2);
    EXPECT_EQ(result.warnings.last(), "CAD auto walls: 1; electrical placements: 4");
    // The choices are kept for the next plan, a Chinese name under six hex digits a character.
    QSettings settings;
    EXPECT_EQ(settings.value("cad/wallHeight").toDouble(), 3000);
    // This height was never edited; accepting stores untouched defaults too.
    EXPECT_EQ(settings.value("electrical/socketHeight").toDouble(), 200);
    EXPECT_EQ(ruvo::blockMappingKey("插座"), "cad/blockMapping/e68f92e5baa7");
    EXPECT_EQ(settings.value("cad/blockMapping/e68f92e5baa7/kind").toInt(), 0);
    // A block left unconverted is saved as -1 rather than omitted.
    EXPECT_EQ(settings.value(ruvo::blockMappingKey("LAMP") + "/kind").toInt(), -1);
}

TEST_F(CadWallsDialogTest, EarlierWallsShowBesideTheNewPointsAndCancelKeepsEverything)
{
    // A project whose visible CAD_WALLS entity is not reference content starts without wall building.
    ruvo::Entity oldWall(ruvo::EntityKind::Brep);
    oldWall.layer = "CAD_WALLS";
    oldWall.geometryData = ruvo::writeBrep(BRepPrimAPI_MakeBox(100, 100, 100).Shape());
    ruvo::Entity reference = oldWall;
    // The copy carries the same id as the first wall, so it gets its own. Apart from that only the
    // phase differs, which makes the phase decide which wall counts.
    reference.id = ruvo::newId();
    reference.phase = "Hidden / Reference";
    ruvo::CadImportResult result = plan();
    const ruvo::CadImportResult before = result;
    const bool accepted = run(result, {oldWall, reference}, [](QWidget& dialog) {
        EXPECT_FALSE(child<QCheckBox>(dialog, "cadBuildWalls")->isChecked());
        auto* generate = child<QPushButton>(dialog, "generateCadWalls");
        click(generate);
        // Points alone are enough for a valid preview, although wall building is off.
        EXPECT_TRUE(okButton(dialog)->isEnabled()) << report(dialog).toStdString();
        // The earlier wall (not the reference one), the walls group and three points.
        EXPECT_EQ(dialog.findChild<ruvo::Viewport*>("cadWall3DPreview")->sceneObjects().size(), 1u + 1u + 3u * 2u);
        // A failure says why and leaves OK off.
        auto* table = child<QTableWidget>(dialog, "cadElectricalMapping");
        // Home selects index 0 for both socket rows. With walls off as well, nothing is left to
        // create and the preview fails.
        QTest::keyClick(table->cellWidget(2, 1), Qt::Key_Home);
        QTest::keyClick(table->cellWidget(3, 1), Qt::Key_Home);
        click(generate);
        EXPECT_EQ(report(dialog), "未加入工程：沒有起牆或對應電位；請選牆身圖層或設定 Block 種類。");
        EXPECT_FALSE(okButton(dialog)->isEnabled());
        // One mapped block is enough to recover, so an earlier failure does not stick.
        QTest::keyClick(table->cellWidget(2, 1), Qt::Key_Down);
        click(generate);
        EXPECT_TRUE(okButton(dialog)->isEnabled());
        // Cancelled while a valid preview exists, to show that generating alone changes neither
        // the import nor the settings.
        click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(result.entities, before.entities);
    EXPECT_EQ(result.groupId, before.groupId);
    // Tests for the key itself: the store was empty at the start, so its presence would mean the
    // dialog had written it.
    EXPECT_FALSE(QSettings().contains("cad/wallHeight"));
    EXPECT_FALSE(QSettings().contains(ruvo::blockMappingKey("LAMP") + "/kind"));
}
