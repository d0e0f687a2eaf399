// The photo-form tool from the main window: opened from the Tools menu, a
// photo chosen in the file dialog, widths dragged on the canvas and the part
// created, each by real input on the widgets; and its refusals.
#include "tests/app/shell/shown_window_support.h"
#include "tests/furniture/photo_form/photo_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/when_modal.h"

#include "furniture/photo_form/photo_form_dialog.h"
#include "furniture/photo_form/section_canvas.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImageReader>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using shell_test::ShownWindowTest;

// Helpers that drive the tool through its widgets. A test shows the main window, opens the tool
// with openTool(), loads a photo with choosePattern() or choosePhoto(), drags widths with
// traceWidth() or traceStrip() and then clicks the create button. Most outcomes are read from
// status() or from the document.
class PhotoFormCommandTest : public ShownWindowTest {
protected:
    // Opens the Tools menu from the menu bar and clicks "Model from photo…".
    ruvo::PhotoFormDialog* openTool(ruvo::MainWindow& main)
    {
        QMenuBar* bar = main.menuBar();
        QAction* tools = nullptr;
        for (QAction* each : bar->actions())
            if (each->text() == QStringLiteral("Tools"))
                tools = each;
        // A function that returns a value cannot use ASSERT, so a failure is recorded with EXPECT
        // and a null pointer is returned; callers must check it before going on.
        EXPECT_NE(tools, nullptr);
        if (!tools)
            return nullptr;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools).center());
        // The popup opens through the event loop, so the menu is fetched only after it has become
        // the active popup.
        EXPECT_TRUE(varno_test::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 5000));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        // If no entry has this text nothing is clicked, the popup stays open and the wait below
        // runs out. The missing dialog is then what gets reported.
        for (QAction* entry : menu->actions())
            if (entry->text() == QStringLiteral("Model from photo…"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        varno_test::waitUntil([] { return !QApplication::activePopupWidget(); }, 5000);
        // The dialog is looked up as a QDialog by object name and cast without a run-time check,
        // so that name must stay reserved for this class. A null result stays null through the
        // cast.
        auto* dialog = static_cast<ruvo::PhotoFormDialog*>(main.findChild<QDialog*>(QStringLiteral("photoFormDialog")));
        EXPECT_TRUE(dialog && varno_test::waitUntil([dialog] { return dialog->isVisible(); }, 5000));
        return dialog;
    }

    // Chooses the file in the dialog's file chooser as a user would.
    static void choosePhoto(ruvo::PhotoFormDialog& dialog, const QString& path)
    {
        // The answer is arranged before the click, because a modal file dialog keeps the click
        // from returning until it is closed. The ASSERT inside leaves only this callback, not the
        // test.
        varno_test::whenModal([path](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr);
            // fileNameEdit and buttonBox are object names inside Qt's own file dialog; a native
            // dialog of the platform would not offer these child widgets.
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            QTest::mouseClick(files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open),
                              Qt::LeftButton);
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("formOpen")), Qt::LeftButton);
    }

    // Drags a width across the photo, in image pixels.
    static void traceWidth(ruvo::SectionCanvas& canvas, QPointF from, QPointF to)
    {
        // Positions are rounded to whole widget pixels here, so a traced end can differ slightly
        // from the image position asked for. Tests that need exact positions read them back from
        // the canvas.
        const QPoint a = canvas.toWidget(from).toPoint();
        const QPoint b = canvas.toWidget(to).toPoint();
        QTest::mousePress(&canvas, Qt::LeftButton, {}, a);
        // The stop halfway makes this a drag with movement under way, not a jump from the press to
        // the release point.
        QTest::mouseMove(&canvas, (a + b) / 2);
        QTest::mouseMove(&canvas, b);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, b);
    }

    // Writes a 400 × 300 photo in the format and chooses it.
    void choosePattern(ruvo::PhotoFormDialog& dialog, const QString& name, const char* format)
    {
        const QString path = folder.filePath(name);
        // An ASSERT in a helper ends the helper alone, which is why callers wrap this function in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(form_test::writeImage(path, form_test::pattern(400, 300), format));
        choosePhoto(dialog, path);
        // Checked straight after choosing, so the photo must be loaded by the time choosePhoto()
        // returns. On failure the status line tells why it was refused.
        ASSERT_EQ(dialog.canvas->image.size(), QSize(400, 300)) << status(dialog).toStdString();
    }

    // Three level widths down the middle of the photo.
    static void traceStrip(ruvo::SectionCanvas& canvas)
    {
        // The widths lie at y = 100, 140 and 180, from x = 150 to 250, and are drawn in order from
        // top to bottom.
        for (int i = 0; i < 3; ++i)
            traceWidth(canvas, {150, 100.0 + 40 * i}, {250, 100.0 + 40 * i});
    }

    // The label under this name is where the tool reports both hints and refusals, so the tests
    // compare its text with the exact wording.
    static QString status(ruvo::PhotoFormDialog& dialog)
    {
        return dialog.findChild<QLabel*>(QStringLiteral("formStatus"))->text();
    }

    // The test framework makes a new fixture object per test, so each has its own folder, removed
    // along with the fixture.
    QTemporaryDir folder;
};

TEST_F(PhotoFormCommandTest, APartTracedOverAPhotoIsCreatedAsOneUndoStep)
{
    ruvo::MainWindow& main = shown({});
    ruvo::PhotoFormDialog* dialog = openTool(main);
    ASSERT_NE(dialog, nullptr);
    // Choosing the menu entry again must return the same object; the count below rules out a
    // second dialog kept beside it.
    ASSERT_EQ(openTool(main), dialog) << "the open tool comes to the front";
    EXPECT_EQ(main.findChildren<QDialog*>(QStringLiteral("photoFormDialog")).size(), 1);

    ASSERT_NO_FATAL_FAILURE(choosePattern(*dialog, QStringLiteral("carving.png"), "png"));
    ruvo::SectionCanvas& canvas = *dialog->canvas;

    auto* create = dialog->findChild<QPushButton*>(QStringLiteral("formCreate"));
    traceWidth(canvas, {150, 100}, {250, 100});
    // The hint follows the tracing with a delay, so it is waited for. Reading the button before
    // that could see the state from before the drag.
    ASSERT_TRUE(varno_test::waitUntil([&] {
        return status(*dialog).startsWith(QStringLiteral("Drag across the part"));
    }, 5000));
    EXPECT_FALSE(create->isEnabled()) << "one width is no part yet";
    // Drawn from right to left, unlike its neighbours, and still accepted as part of the same
    // strip.
    traceWidth(canvas, {255, 140}, {145, 140}); // from the other side
    traceWidth(canvas, {160, 180}, {240, 180});
    ASSERT_EQ(canvas.sections.size(), 3u);
    ASSERT_TRUE(varno_test::waitUntil([&] { return create->isEnabled(); }, 5000)) << status(*dialog).toStdString();

    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("formName"));
    // The spaces around the name are typed on purpose: the stored name must come without them.
    QTest::keyClicks(name, QStringLiteral("  Carved rose  "));
    // The undo position and the camera are noted right before the click, so that differences
    // afterwards come from creating the part alone.
    const std::size_t steps = main.document.undoIndex();
    const ruvo::CameraPose before = main.viewport->cameraPose();
    QTest::mouseClick(create, Qt::LeftButton);

    ASSERT_EQ(main.document.undoIndex(), steps + 1) << status(*dialog).toStdString();
    // The project was empty until now, which is the case in which the camera moves to the new
    // part.
    EXPECT_NE(main.viewport->cameraPose(), before) << "the first part of a project is fitted into view";
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Model part from widths"));
    const std::vector<ruvo::Entity>& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 1u);
    const ruvo::Entity& part = objects.front();
    EXPECT_EQ(part.kind, ruvo::EntityKind::Mesh);
    EXPECT_EQ(part.name, QStringLiteral("Carved rose"));
    EXPECT_EQ(part.color, QColor(QStringLiteral("#D6B890")));
    const ruvo::PolygonMesh mesh = ruvo::decodePolygonMeshData(part.geometryData);
    // A loose lower bound: enough to show that a full surface was stored, without tying this test
    // to the mesh density.
    EXPECT_GT(mesh.triangles.size(), 100u);
    EXPECT_EQ(main.viewport->selectedId(), part.id);
    // The widths are used up by creating the part, while the photo stays loaded for tracing
    // another one over it.
    EXPECT_TRUE(canvas.sections.empty()) << "ready for the next part";
    EXPECT_EQ(canvas.image.size(), QSize(400, 300));

    // A single undo has to remove the part, which would fail if creating it had taken several
    // steps.
    main.document.undo();
    EXPECT_TRUE(main.document.data().objects.empty());
}

TEST_F(PhotoFormCommandTest, RefusalsLeaveThePhotoAndTheModelAsTheyWere)
{
    ruvo::PolygonMesh speck;
    // A tiny triangle about 5000 units from the origin: it is a proper mesh, so it can be chosen
    // as support, yet no traced width lies over it.
    speck.vertices = {{5000, 0, 5000}, {5001, 0, 5000}, {5000, 0, 5001}};
    speck.triangles = {{0, 1, 2}};
    ruvo::Entity support(ruvo::EntityKind::Mesh);
    support.id = QStringLiteral("speck");
    support.name = QStringLiteral("Speck");
    support.geometryData = ruvo::encodePolygonMeshData(speck);
    ruvo::MainWindow& main = shown({support, wt::box(QStringLiteral("board"), 0, 0, 0)});
    // This is a copy, not a reference, so it keeps the objects as they were while the document
    // could change.
    const ruvo::ProjectData before = main.document.data();
    const std::size_t steps = main.document.undoIndex();
    ruvo::PhotoFormDialog* dialog = openTool(main);
    ASSERT_NE(dialog, nullptr);
    ruvo::SectionCanvas& canvas = *dialog->canvas;

    ASSERT_NO_FATAL_FAILURE(choosePattern(*dialog, QStringLiteral("photo.jpg"), "jpeg"));
    traceWidth(canvas, {150, 100}, {250, 100});
    traceWidth(canvas, {150, 160}, {250, 160});
    ASSERT_EQ(canvas.sections.size(), 2u);

    // Not an image, and a photo too large to decode: the tracing stays.
    const QString notes = folder.filePath(QStringLiteral("notes.png"));
    ASSERT_TRUE(form_test::writeBytes(notes, "a shopping list"));
    choosePhoto(*dialog, notes);
    EXPECT_EQ(status(*dialog), QStringLiteral("Choose a PNG, JPEG or WebP image."));
    const QString huge = folder.filePath(QStringLiteral("huge.png"));
    // The file declares 9000 × 8000 pixels and holds almost no image data, so a message naming
    // that size must come from the header. At 4 bytes a pixel it would need 288 million bytes.
    ASSERT_TRUE(form_test::writeBytes(huge, form_test::pngHeaderOnly(9000, 8000)));
    choosePhoto(*dialog, huge);
    // Only the beginning is compared, as the rest of the message names the memory limit in force,
    // which this test does not set.
    EXPECT_TRUE(status(*dialog).startsWith(QStringLiteral("The photo is too large to open: 9000 × 8000 pixels")))
        << status(*dialog).toStdString();
    // Both failed choices must leave the earlier photo and its two widths in place, so a wrong
    // file costs the user no work.
    EXPECT_EQ(canvas.image.size(), QSize(400, 300));
    EXPECT_EQ(canvas.sections.size(), 2u);

    // A board cannot carry the part; a mesh that lies off the traced widths cannot either.
    auto* attach = dialog->findChild<QCheckBox*>(QStringLiteral("formSupport"));
    auto* create = dialog->findChild<QPushButton*>(QStringLiteral("formCreate"));
    // The board is selected but is no mesh, so the box springs back to unchecked and the status
    // line says what to select instead.
    main.viewport->selectObject(QStringLiteral("board"));
    QTest::mouseClick(attach, Qt::LeftButton);
    EXPECT_FALSE(attach->isChecked());
    EXPECT_EQ(status(*dialog), QStringLiteral("Select a supporting mesh in the model, then enable attachment."));
    main.viewport->selectObject(QStringLiteral("speck"));
    QTest::mouseClick(attach, Qt::LeftButton);
    EXPECT_TRUE(attach->isChecked());
    // The tool tip names the support that was taken, which shows that the selection was read at
    // the moment of the click.
    EXPECT_EQ(attach->toolTip(), QStringLiteral("Speck"));
    // Attaching succeeds at once; that the widths miss the support comes out later, when the part
    // is worked out again.
    ASSERT_TRUE(varno_test::waitUntil([&] {
        return status(*dialog)
            == QStringLiteral("Some of this part falls outside the chosen support. Move the widths onto the surface.");
    }, 5000)) << status(*dialog).toStdString();
    EXPECT_FALSE(create->isEnabled());
    // A click on a disabled button does nothing, so the comparisons below prove that no part slips
    // into the document this way.
    QTest::mouseClick(create, Qt::LeftButton);

    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(main.document.data().objects, before.objects);
}

TEST_F(PhotoFormCommandTest, A16BitPhotoIsMeasuredAtTheProgramsLimitBeforeItIsDecoded)
{
    // Held for the whole test, so the size rule and the header readings below work under the same
    // 256 MB; the earlier limit returns when it goes out of scope.
    const form_test::ProgramDecodingLimit programLimit;
    // 16-bit RGB photos decode to 8 bytes a pixel: 8192 × 4096 fill the 256 MB
    // exactly, one row more passes them. ImageMagick writes them as a camera
    // tool would.
    const auto photo16 = [this](int w, int h) {
        const QString path = folder.filePath(QStringLiteral("%1x%2.png").arg(w).arg(h));
        QProcess convert;
        // The PNG48 prefix makes ImageMagick write 16 bits for each of the three colours, even
        // where the gradient would fit into fewer.
        convert.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h),
                                                  QStringLiteral("-depth"), QStringLiteral("16"),
                                                  QStringLiteral("gradient:#a08060-#604830"), "PNG48:" + path});
        // If the converter is missing or fails, the failure is recorded with its error output and
        // the lambda goes on to return the path.
        EXPECT_TRUE(convert.waitForFinished(120000) && convert.exitCode() == 0) << convert.readAllStandardError().toStdString();
        QImageReader header(path);
        EXPECT_EQ(header.size(), QSize(w, h));
        // Confirms that Qt will decode the file to 8 bytes a pixel. With a 4-byte format both
        // photos would need only half as much and the limit would not be tested.
        EXPECT_EQ(header.imageFormat(), QImage::Format_RGBX64);
        return path;
    };
    // 8192 × 4096 × 8 is 268,435,456 bytes, exactly 256 × 1024 × 1024. One more row adds 65,536
    // bytes and goes over.
    const QString fits = photo16(8192, 4096);
    const QString over = photo16(8192, 4097);

    ruvo::MainWindow& main = shown({});
    ruvo::PhotoFormDialog* dialog = openTool(main);
    ASSERT_NE(dialog, nullptr);
    // The larger photo is tried first, while the canvas is still empty, so a null image afterwards
    // shows that nothing of it was kept.
    choosePhoto(*dialog, over);
    EXPECT_EQ(status(*dialog), QStringLiteral("The photo is too large to open: 8192 × 4097 pixels need more than 256 MB. "
                                              "Use a smaller copy of it."));
    EXPECT_TRUE(dialog->canvas->image.isNull());
    choosePhoto(*dialog, fits);
    ASSERT_EQ(dialog->canvas->image.size(), QSize(8192, 4096)) << status(*dialog).toStdString();
    const QRgb top = dialog->canvas->image.pixel(4096, 0);
    // The top row has the gradient's first colour, a08060. The tolerance of 2 allows for rounding
    // from 16 to 8 bits.
    EXPECT_NEAR(qRed(top), 0xa0, 2);
    EXPECT_NEAR(qGreen(top), 0x80, 2);
}

TEST_F(PhotoFormCommandTest, TheSidePanelFollowsTheCanvasAndTheProfile)
{
    ruvo::MainWindow& main = shown({});
    ruvo::PhotoFormDialog* dialog = openTool(main);
    ASSERT_NE(dialog, nullptr);
    ruvo::SectionCanvas& canvas = *dialog->canvas;
    ASSERT_NO_FATAL_FAILURE(choosePattern(*dialog, QStringLiteral("cloth.png"), "png"));

    auto* profile = dialog->findChild<QComboBox*>(QStringLiteral("formProfile"));
    auto* ridges = dialog->findChild<QSpinBox*>(QStringLiteral("formRidges"));
    auto* thickness = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("formThickness"));
    // The index in the profile list and whether the ridge and thickness fields must be usable with
    // it.
    struct Row {
        int profile;
        bool ridges;
        bool thickness;
    };
    // Index 1 uses ridges alone, index 2 ridges and thickness, and the other two neither. EXPECT
    // lets the remaining rows run after a failure, and the index is printed to tell them apart.
    for (const Row& row : {Row{0, false, false}, Row{1, true, false}, Row{2, true, true}, Row{3, false, false}}) {
        profile->setCurrentIndex(row.profile);
        EXPECT_TRUE(varno_test::waitUntil([&] {
            return ridges->isEnabled() == row.ridges && thickness->isEnabled() == row.thickness;
        }, 5000)) << row.profile;
    }
    profile->setCurrentIndex(0);

    auto* depth = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("formDepth"));
    auto* crown = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("formCrown"));
    // Without a width there is nothing these two fields could describe, so they start disabled.
    EXPECT_FALSE(depth->isEnabled());
    EXPECT_FALSE(crown->isEnabled());
    traceStrip(canvas);
    // The values are written straight into the width, past the panel. The click on its end then
    // selects it, and the fields have to pick the values up from there.
    canvas.sections[0].depth = 12;
    canvas.sections[0].crown = 0.5;
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.toWidget({250, 100}).toPoint());
    EXPECT_EQ(canvas.selectedSection, 0);
    EXPECT_TRUE(depth->isEnabled());
    EXPECT_DOUBLE_EQ(depth->value(), 12);
    // The field shows the crown as a percentage, so the stored 0.5 appears as 50.
    EXPECT_DOUBLE_EQ(crown->value(), 50);
    // Widths are numbered from 1 for the user, while selectedSection counts from 0.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("formCurrent"))->text(), QStringLiteral("Width 1"));

    // Removing the middle width selects the one that moved up; the last, the new last; the only, none.
    auto* remove = dialog->findChild<QPushButton*>(QStringLiteral("formRemove"));
    // The selection is set directly to the middle of three. After the first removal index 1 holds
    // the former third width; after the second it no longer exists, so the selection falls back to
    // 0, and then to -1 for none.
    canvas.selectedSection = 1;
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(canvas.sections.size(), 2u);
    EXPECT_EQ(canvas.selectedSection, 1);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(canvas.selectedSection, 0);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(canvas.sections.empty());
    EXPECT_EQ(canvas.selectedSection, -1);
    EXPECT_FALSE(depth->isEnabled());

    // The anchor taken from a click on the photo.
    auto* pick = dialog->findChild<QPushButton*>(QStringLiteral("formPickOrigin"));
    // The button arms the canvas for one click: the next one sets the anchor, and the button then
    // releases itself.
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_TRUE(canvas.anchorPick);
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.toWidget({300, 80}).toPoint());
    // One pixel of tolerance covers the rounding of the click to whole widget pixels.
    EXPECT_NEAR(canvas.anchor.x(), 300, 1);
    EXPECT_NEAR(canvas.anchor.y(), 80, 1);
    EXPECT_FALSE(pick->isChecked());
    EXPECT_TRUE(canvas.sections.empty()) << "the click only placed the anchor";

    // The view of the model, taken again after the camera moved.
    ruvo::CameraPose moved = main.viewport->cameraPose();
    // The three coordinates differ in size and sign, so fields filled in the wrong order would be
    // noticed.
    moved.target = {120, -40, 75};
    moved.yaw += 30;
    main.viewport->setCameraPose(moved);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("formUseCamera")), Qt::LeftButton);
    // The three anchor fields share one object name and are told apart by their order: x, y, then
    // z.
    const QList<QDoubleSpinBox*> anchor = dialog->findChildren<QDoubleSpinBox*>(QStringLiteral("formOrigin"));
    ASSERT_EQ(anchor.size(), 3);
    EXPECT_DOUBLE_EQ(anchor[0]->value(), 120);
    EXPECT_DOUBLE_EQ(anchor[1]->value(), -40);
    EXPECT_DOUBLE_EQ(anchor[2]->value(), 75);
    // The yaw is kept in degrees and converted here; the frame's right axis must follow the
    // camera's turn and not just its target.
    EXPECT_DOUBLE_EQ(dialog->formFrame().rightAxis.x, std::cos(moved.yaw * M_PI / 180));
}

TEST_F(PhotoFormCommandTest, APartLandsInTheOpenGroupWithThePhotoColourAndRefusesClosedGroups)
{
    ruvo::Entity shelf(ruvo::EntityKind::Group);
    shelf.id = QStringLiteral("shelf");
    shelf.name = QStringLiteral("Shelf");
    // The group is both moved and turned, so a part that was put into it without allowing for
    // either would end up visibly elsewhere.
    shelf.position = {500, 0, 200};
    shelf.rotation = {0, 0, 90};
    // The second group copies the first, placement included, and differs in its id and its lock.
    ruvo::Entity locked = shelf;
    locked.id = QStringLiteral("locked");
    locked.locked = true;
    ruvo::MainWindow& main = shown({shelf, locked});
    ruvo::PhotoFormDialog* dialog = openTool(main);
    ASSERT_NE(dialog, nullptr);
    ruvo::SectionCanvas& canvas = *dialog->canvas;
    ASSERT_NO_FATAL_FAILURE(choosePattern(*dialog, QStringLiteral("rose.png"), "png"));
    auto* create = dialog->findChild<QPushButton*>(QStringLiteral("formCreate"));
    const auto trace = [&] {
        traceStrip(canvas);
        return varno_test::waitUntil([&] { return create->isEnabled(); }, 5000);
    };

    main.viewport->enterGroup(QStringLiteral("locked"));
    // The button is enabled even inside the locked group; the refusal comes on the click, with the
    // reason in the status line.
    ASSERT_TRUE(trace());
    const std::size_t steps = main.document.undoIndex();
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(status(*dialog), QStringLiteral("Exit the locked or shared group first."));
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_EQ(canvas.sections.size(), 3u) << "the tracing stays after a refusal";

    // Inside the open group the part shows where the photo puts it in the world.
    main.viewport->exitGroup();
    main.viewport->enterGroup(QStringLiteral("shelf"));
    QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("formPhotoColour")), Qt::LeftButton);
    // Read before the click, because creating the part clears the widths.
    const ruvo::Vec3 firstCorner = dialog->formFrame().pointAt(canvas.sections[0].start, 0);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_EQ(main.document.undoIndex(), steps + 1) << status(*dialog).toStdString();
    const ruvo::ProjectData& project = main.document.data();
    ASSERT_EQ(project.objects.size(), 3u);
    const ruvo::Entity& part = project.objects.back();
    EXPECT_EQ(part.parentId, QStringLiteral("shelf"));
    // No name was typed, so the label of the chosen profile is used.
    EXPECT_EQ(part.name, QStringLiteral("Rounded · facial forms")) << "named after the profile";
    // The part's own placement must cancel the group's move to (500, 0, 200) and its quarter turn,
    // so that the two together come to no transform at all.
    const gp_Trsf world = ruvo::worldTransform(project.objects, part.id);
    EXPECT_LT(world.TranslationPart().Modulus(), 1e-9) << "mesh coordinates are world coordinates";
    EXPECT_LT(std::abs(world.GetRotation().GetRotationAngle()), 1e-9);
    // The first vertex of a rounded part is the start of its first width, so it can be compared
    // with the point taken from the frame.
    EXPECT_LT(ruvo::length(ruvo::decodePolygonMeshData(part.geometryData).vertices[0] - firstCorner), 1e-6);
    ASSERT_EQ(project.renderMaterials.size(), 1);
    ASSERT_EQ(project.renderTextures.size(), 1);
    // The part names its material by key and the material names its texture by key; if either link
    // broke, the part would lose its photo colours.
    EXPECT_EQ(project.renderMaterials.firstKey(), part.renderMaterial);
    EXPECT_EQ(project.renderMaterials.first().albedo, project.renderTextures.firstKey());

    main.document.undo();
    // The same undo step takes back the part, its material and its texture, leaving the two groups
    // and no unused picture data in the project.
    EXPECT_EQ(main.document.data().objects.size(), 2u);
    EXPECT_TRUE(main.document.data().renderMaterials.isEmpty());
    EXPECT_TRUE(main.document.data().renderTextures.isEmpty());

    // Another project opened under the tool.
    ASSERT_TRUE(trace());
    // The group is left before the project is replaced, so the refusal below comes from the
    // changed project and not from an open group.
    main.viewport->exitGroup();
    main.document.reset(ruvo::ProjectData());
    // The dialog still holds a complete tracing, but it was opened for the previous project, so
    // the click must leave the new one empty.
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(status(*dialog), QStringLiteral("Reopen this tool in the current project and finish any active edit."));
    EXPECT_TRUE(main.document.data().objects.empty());
}

} // namespace
