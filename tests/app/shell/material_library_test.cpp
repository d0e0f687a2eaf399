// The material library dock in a shown window: opening it, searching and
// picking presets with real clicks, painting a face with the paint bucket and
// seeing its texture, live editing of the selected surfaces, and custom
// material files saved and loaded through the real file dialog.
#include "tests/app/shell/shown_window_support.h"

#include "model/document/material_ids.h"
#include "model/records/builtin_materials.h"
#include "model/records/render_material_json.h"
#include "model/document/project_document.h"
#include "model/records/texture_store.h"
#include "render/materials/material_file.h"
#include "render/workspace/render_parameter_track.h"
#include "tests/support/file_bytes.h"
#include "tests/support/type_text.h"
#include "tests/support/when_modal.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <utility>

namespace {

using ruvo::SelectionItem;
using shell_test::ShownWindowTest;

// Adds what these tests share to the shown-window fixture: finding widgets by object name,
// clicking dock controls, reading the preset list, measuring the drawn view and making test images
// and documents. Tests open the dock through `openDock` or `showMaterialLibrary` before they look
// for its widgets.
class MaterialLibraryTest : public ShownWindowTest {
protected:
    template <class T>
    static T* child(ruvo::MainWindow& main, const char* name)
    {
        T* widget = main.findChild<T*>(QString::fromLatin1(name));
        // EXPECT does not end the test: a missing widget is reported by its name and null still
        // goes back to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The dock opened with the properties panel's button, clicked.
    QDockWidget* openDock(ruvo::MainWindow& main)
    {
        auto* open = child<QPushButton>(main, "paintMaterialLibrary");
        if (!open)
            return nullptr;
        QTest::mouseClick(open, Qt::LeftButton);
        settle();
        // Null when no dock came up, so the caller has to assert on the result.
        return main.findChild<QDockWidget*>(QStringLiteral("materialLibraryDock"));
    }

    // Clicks a control of the dock where a user would: scrolled into sight first.
    static void press(ruvo::MainWindow& main, const char* name)
    {
        auto* control = main.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        // Climbs from the control to the nearest scroll area and stops there; a control outside of
        // one is clicked where it stands.
        for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(control);
                break;
            }
        // Lets the scrolling and any pending layout take effect, so the click lands on the
        // control's final place.
        QCoreApplication::processEvents();
        // A control in a part that is still folded fails here. The ASSERT leaves this helper only,
        // and the calling test goes on.
        ASSERT_TRUE(control->isVisible()) << name;
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // The first row that is not hidden and whose text contains the given part, or null when there
    // is none.
    static QListWidgetItem* shownPreset(QListWidget* presets, const QString& nameHolds)
    {
        for (int row = 0; row < presets->count(); ++row)
            if (!presets->item(row)->isHidden() && presets->item(row)->text().contains(nameHolds))
                return presets->item(row);
        return nullptr;
    }

    // The search hides rows and leaves them in the list, so `count()` would still give the full
    // number; only rows that are not hidden are added up.
    static int shownRows(QListWidget* presets)
    {
        int shown = 0;
        for (int row = 0; row < presets->count(); ++row)
            shown += presets->item(row)->isHidden() ? 0 : 1;
        return shown;
    }

    // The range of brightness in a square about the view's centre.
    static int centreRange(ruvo::MainWindow& main)
    {
        // Compares the grey values of 160 × 160 pixels, from 80 before the middle to 79 after it.
        // A face of one shade gives a difference near 0, a texture with light and dark parts a
        // large one. The view must be at least 160 pixels wide and high, or `pixel` would be asked
        // for points outside the image.
        const QImage image = main.viewport->grabFramebuffer();
        const QPoint centre(image.width() / 2, image.height() / 2);
        int darkest = 255;
        int brightest = 0;
        for (int y = centre.y() - 80; y < centre.y() + 80; ++y)
            for (int x = centre.x() - 80; x < centre.x() + 80; ++x) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
            }
        return brightest - darkest;
    }

    // Encodes an image of one colour in memory. The tests need the exact bytes, to write them to
    // files, to hash them into texture ids and to compare them after loading.
    static QByteArray png(const QSize& size, const QColor& colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // A window on one box whose face 1 carries `walnut`; face 2 has none.
    ruvo::MainWindow& materialWindow(const ruvo::RenderMaterial& walnut)
    {
        ruvo::Entity box = wt::box(QStringLiteral("box"), -500, -500, 0, 1000, 1000, 1000);
        // The hash of a material is its id. The face entry and the project's material table must
        // use the same one, or the face would point to a material the project does not hold.
        const QString id = ruvo::renderMaterialHash(walnut);
        box.renderFaceMaterials = {{1, id}};
        ruvo::MainWindow& main = shown({});
        ruvo::ProjectData project;
        project.objects = {box};
        project.renderMaterials.insert(id, walnut);
        // Swaps in the whole project, material table included; `refresh` then brings the window in
        // line with it.
        main.document.reset(project);
        main.refresh();
        main.viewport->grabFramebuffer();
        return main;
    }
};

TEST_F(MaterialLibraryTest, SearchPickPaintSeeTheTextureAndUndo)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), -500, -500, 0, 1000, 1000, 1000)});
    // The camera aims at the middle of the box, so the square that `centreRange` reads and the
    // click at the view's centre both fall on one face.
    look(*main.viewport, 0, {0.0, 0.0, 500.0}, 1600.0);
    // Kept to show that neither opening the dock nor picking a preset changes the document; the
    // first change may come with the click on the face.
    const std::size_t revision = main.document.revision();
    QDockWidget* dock = openDock(main);
    ASSERT_TRUE(dock);
    ASSERT_TRUE(dock->isVisible());
    EXPECT_EQ(main.document.revision(), revision);
    auto* presets = child<QListWidget>(main, "materialPresets");
    auto* count = child<QLabel>(main, "materialSearchCount");
    const int library = static_cast<int>(ruvo::builtinMaterialLibrary().size());
    EXPECT_EQ(count->text(), QStringLiteral("%1 materials").arg(library));
    EXPECT_EQ(shownRows(presets), library);

    auto* search = child<QLineEdit>(main, "materialSearch");
    QTest::keyClicks(search, QStringLiteral("zzq"));
    EXPECT_EQ(count->text(), "No materials match. Try another keyword.");
    EXPECT_EQ(shownRows(presets), 0);
    search->clear();
    // `QTest::keyClicks` works on Latin-1 characters, so the Chinese keyword goes in through
    // `typeText`.
    varno_test::typeText(search, QString::fromUtf8("磚牆"));
    EXPECT_EQ(count->text(), "6 materials");
    EXPECT_EQ(shownRows(presets), 6);

    QListWidgetItem* brick = shownPreset(presets, QString::fromUtf8("古紅"));
    ASSERT_TRUE(brick);
    presets->scrollToItem(brick);
    // `visualItemRect` gives coordinates of the list's viewport, so the click is sent there and
    // not to the list itself. The row has to be scrolled into sight first, or its rectangle could
    // lie outside.
    QTest::mouseClick(presets->viewport(), Qt::LeftButton, {}, presets->visualItemRect(brick).center());
    settle();
    // The item carries its index in the built-in library, which stays right however many rows the
    // search has hidden.
    const ruvo::RenderMaterial picked = ruvo::builtinMaterialLibrary()[brick->data(Qt::UserRole).toInt()];
    EXPECT_EQ(picked.albedo, "builtin:brick");
    // Picking a preset is enough to switch the view to the paint tool with this material; no
    // further button is pressed.
    EXPECT_EQ(main.viewport->toolState->tool, 25);
    ASSERT_TRUE(main.viewport->paintState->currentRenderMaterial);
    EXPECT_EQ(*main.viewport->paintState->currentRenderMaterial, picked);
    EXPECT_TRUE(main.viewport->paintState->materialPaintMode);
    EXPECT_EQ(child<QLineEdit>(main, "materialName")->text(), picked.name);
    EXPECT_EQ(main.document.revision(), revision);

    // Measured on the bare face, as the value that the painted and the undone face are compared
    // with at the end.
    const int plainRange = centreRange(main);
    const QPointF centre(main.viewport->width() / 2.0, main.viewport->height() / 2.0);
    click(*main.viewport, centre);
    settle();
    const ruvo::Entity* painted = main.document.find(QStringLiteral("box"));
    ASSERT_TRUE(painted);
    // One click paints one face: the box had no material, so exactly one entry appears. It holds
    // just the hash, and the material itself must be in the project's table under that hash.
    ASSERT_EQ(painted->renderFaceMaterials.size(), 1);
    EXPECT_EQ(painted->renderFaceMaterials.first(), ruvo::renderMaterialHash(picked));
    EXPECT_EQ(main.document.data().renderMaterials.value(ruvo::renderMaterialHash(picked)), picked);

    // The live render draws the face with its brick texture: mortar and bricks.
    command(main, "liveRender");
    ASSERT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    main.viewport->grabFramebuffer();
    const int texturedRange = centreRange(main);
    // With this variable set, the frame is also saved as a picture in that folder; without it
    // nothing is written.
    if (const QByteArray folder = qgetenv("VARNO_SCREENSHOT_DIR"); !folder.isEmpty())
        main.viewport->grabFramebuffer().save(QString::fromLocal8Bit(folder) + QStringLiteral("/material-brick.png"));
    // Qt matches a window's shortcuts only while that window is active, and the Ctrl+Z below
    // depends on it.
    QApplication::setActiveWindow(&main);
    // The first Undo takes back the render configuration that live rendering kept, the second the paint.
    QTest::keyClick(main.viewport, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(main.document.find(QStringLiteral("box"))->renderFaceMaterials.isEmpty());
    EXPECT_TRUE(main.document.data().renderConfiguration.isEmpty());
    QTest::keyClick(main.viewport, Qt::Key_Z, Qt::ControlModifier);
    settle();
    main.viewport->grabFramebuffer();
    EXPECT_TRUE(main.document.find(QStringLiteral("box"))->renderFaceMaterials.isEmpty());
    const int undoneRange = centreRange(main);
    // Mortar joints against brick; the plain face is one shade.
    EXPECT_GT(texturedRange, 20) << texturedRange;
    EXPECT_LT(undoneRange, 6) << undoneRange;
    EXPECT_LT(plainRange, 6) << plainRange;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MaterialLibraryTest, OpeningTwiceKeepsOneDockAndTheModelAsItWas)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), 0, 0, 0)});
    main.viewport->setPaintColor(QColor(196, 173, 139));
    const std::size_t revision = main.document.revision();
    // Opened once with each argument and with nothing selected: the second call must reuse the
    // dock of the first.
    main.showMaterialLibrary(true);
    main.showMaterialLibrary(false);
    EXPECT_EQ(main.findChildren<QDockWidget*>(QStringLiteral("materialLibraryDock")).size(), 1);
    EXPECT_EQ(main.document.revision(), revision);
    // Opening the dock neither turns material painting on nor chooses a material; that takes a
    // click on a preset.
    EXPECT_FALSE(main.viewport->paintState->materialPaintMode);
    EXPECT_FALSE(main.viewport->paintState->currentRenderMaterial);
    // With no material chosen, the paint colour stands in as name and tint: 196, 173, 139 is c4,
    // ad, 8b in hex.
    EXPECT_EQ(child<QLineEdit>(main, "materialName")->text(), "#c4ad8b");
    EXPECT_EQ(child<QPushButton>(main, "materialTint")->text(), "#c4ad8b");
    EXPECT_FALSE(child<QCheckBox>(main, "materialEditSelected")->isChecked());
    EXPECT_EQ(child<QLabel>(main, "materialEditingTarget")->text(),
              "Choose a material, then click a face or use Apply to selection.");
    EXPECT_TRUE(child<QPushButton>(main, "materialAi")->isEnabled());
}

TEST_F(MaterialLibraryTest, TintTextFollowsLightnessAndRestoreBringsBackThePreset)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), 0, 0, 0)});
    main.showMaterialLibrary(false);
    auto* presets = child<QListWidget>(main, "materialPresets");
    // The list is not filtered here, so row 1 and entry 1 of the library are taken to be the same
    // preset.
    QListWidgetItem* second = presets->item(1);
    presets->scrollToItem(second);
    QTest::mouseClick(presets->viewport(), Qt::LeftButton, {}, presets->visualItemRect(second).center());
    const ruvo::RenderMaterial preset = ruvo::builtinMaterialLibrary()[1];
    auto* tint = child<QPushButton>(main, "materialTint");
    QColor answered;
    // Answers the colour dialog without showing it. `answered` is captured by reference, so each
    // case sets the colour that its own press receives.
    ruvo::shellDialogs().colour = [&answered](QWidget*, const QColor&, const QString&) { return answered; };
    // Two greys on either side of the switch: 128 still gets white text, and 129, one step
    // lighter, gets black.
    const struct {
        QColor colour;
        const char* text;
    } cases[] = {{QColor(128, 128, 128), "white"}, {QColor(129, 129, 129), "black"}};
    for (const auto& c : cases) {
        answered = c.colour;
        press(main, "materialTint");
        EXPECT_EQ(tint->text(), c.colour.name());
        EXPECT_EQ(tint->styleSheet(), QStringLiteral("background:%1;color:%2").arg(c.colour.name(), QString::fromLatin1(c.text)));
    }
    // Every change applies live to the paint material; Restore returns to the preset.
    ASSERT_TRUE(main.viewport->paintState->currentRenderMaterial);
    EXPECT_EQ(main.viewport->paintState->currentRenderMaterial->tint, QColor(129, 129, 129));
    // `press` asks for a visible control, so the advanced part is unfolded before the reset button
    // is clicked.
    press(main, "materialAdvanced");
    press(main, "materialReset");
    EXPECT_EQ(tint->text(), preset.tint.name());
    EXPECT_EQ(*main.viewport->paintState->currentRenderMaterial, preset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MaterialLibraryTest, EditSelectedAppliesEachChangeAsOneUndoStep)
{
    ruvo::RenderMaterial walnut = ruvo::builtinMaterialLibrary()[1];
    ruvo::MainWindow& main = materialWindow(walnut);
    // The last number is the face: 1 carries the walnut, while 2, selected at the end of the test,
    // has no material.
    main.viewport->selection.items = {SelectionItem{QStringLiteral("box"), 1, 1}};
    main.showMaterialLibrary(true);
    auto* editSelected = child<QCheckBox>(main, "materialEditSelected");
    // Opened with true while the selected face has a material, the dock starts in editing mode:
    // the box is ticked, the fields show that material and the preset list is out of sight.
    EXPECT_TRUE(editSelected->isChecked());
    EXPECT_TRUE(main.viewport->paintState->materialEditing);
    EXPECT_FALSE(child<QListWidget>(main, "materialPresets")->isVisible());
    EXPECT_EQ(child<QLineEdit>(main, "materialName")->text(), walnut.name);
    const std::size_t revision = main.document.revision();

    auto* roughness = child<QDoubleSpinBox>(main, "material_roughness");
    roughness->setFocus();
    // The old number is selected so that the typing replaces it, and Return commits the new one.
    roughness->selectAll();
    QTest::keyClicks(roughness, QStringLiteral("0.9"));
    QTest::keyClick(roughness, Qt::Key_Return);
    settle();
    // Three typed characters and Return make one revision, not one for each key.
    EXPECT_EQ(main.document.revision(), revision + 1);
    ruvo::RenderMaterial rougher = walnut;
    rougher.roughness = 0.9;
    // A changed material has another hash, so the face must now carry the hash of the walnut with
    // roughness 0.9. Everything else in the material has to be unchanged for the two to match.
    EXPECT_EQ(main.document.find(QStringLiteral("box"))->renderFaceMaterials.value(1), ruvo::renderMaterialHash(rougher));
    ASSERT_TRUE(main.document.lastStep());
    EXPECT_EQ(main.document.lastStep()->label, "Apply render material");

    // An empty name is refused without a word; the model keeps the last material.
    auto* name = child<QLineEdit>(main, "materialName");
    name->setFocus();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(main.document.revision(), revision + 1);
    EXPECT_TRUE(messages.isEmpty());

    // Hiding the dock stops the editing display; a face without material ends the editing.
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("materialLibraryDock"));
    dock->hide();
    EXPECT_FALSE(main.viewport->paintState->materialEditing);
    dock->show();
    EXPECT_TRUE(main.viewport->paintState->materialEditing);
    // The selection is written straight into its list, so `refresh` is what lets the dock find out
    // about it.
    main.viewport->selection.items = {SelectionItem{QStringLiteral("box"), 1, 2}};
    main.refresh();
    EXPECT_FALSE(editSelected->isChecked());
    EXPECT_FALSE(main.viewport->paintState->materialEditing);
}

// Every parameter is a slider row; in edit-selected mode a drag changes
// nothing until the release, which applies the value under the handle once.
TEST_F(MaterialLibraryTest, ParameterSlidersApplyTheirValueOnceAtRelease)
{
    ruvo::RenderMaterial walnut = ruvo::builtinMaterialLibrary()[1];
    // A known low start value leaves the handle room to move to the right.
    walnut.roughness = 0.2;
    ruvo::MainWindow& main = materialWindow(walnut);
    main.viewport->selection.items = {SelectionItem{QStringLiteral("box"), 1, 1}};
    main.showMaterialLibrary(true);
    press(main, "materialAdvanced");
    settle();
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("materialLibraryDock"));
    for (const char* key : {"width", "height", "angle", "roughness", "metallic", "coat", "bump", "normalStrength",
             "offsetU", "offsetV", "transmission", "ior", "glassThickness"}) {
        // Spin box and slider are paired by name, such as `material_width` and
        // `material_widthSlider`; a new parameter has to follow this pattern to be found here.
        auto* box = dock->findChild<QDoubleSpinBox*>(QStringLiteral("material_") + QLatin1String(key));
        auto* track = dock->findChild<ruvo::RenderParameterTrack*>(QStringLiteral("material_%1Slider").arg(QLatin1String(key)));
        ASSERT_TRUE(box && track) << key;
        // The handle shows the material's value: the tile sizes on a cube-root curve.
        const double t = (box->value() - box->minimum()) / (box->maximum() - box->minimum());
        // For a value at one eighth of its range t is 0.125: with exponent 3 the width or height
        // handle stands at the cube root, 0.5, so half way along the track, while a linear
        // parameter stays at one eighth. The check allows one slider step for rounding.
        const double exponent = QByteArray(key) == "width" || QByteArray(key) == "height" ? 3.0 : 1.0;
        EXPECT_NEAR(track->value(), std::pow(t, 1.0 / exponent) * track->maximum(), 1.0) << key;
    }

    auto* roughness = dock->findChild<QDoubleSpinBox*>(QStringLiteral("material_roughness"));
    auto* track = dock->findChild<ruvo::RenderParameterTrack*>(QStringLiteral("material_roughnessSlider"));
    const std::size_t revision = main.document.revision();
    // The press must hit the handle itself, so that the moves drag it from where it stands.
    const QPoint grip = shell_test::sliderHandle(track).center();
    QTest::mousePress(track, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(track, grip + QPoint(20 * step, 0));
    settle();
    // The drag has covered 80 pixels in four moves with the button still down, and neither the box
    // nor the document may have followed.
    EXPECT_DOUBLE_EQ(roughness->value(), 0.2);
    EXPECT_EQ(main.document.revision(), revision);
    QTest::mouseRelease(track, Qt::LeftButton, {}, grip + QPoint(80, 0));
    settle();
    // How far 80 pixels carry the value depends on the track's width, so the test asks only for a
    // clear rise above 0.2.
    EXPECT_GT(roughness->value(), 0.25);
    EXPECT_EQ(main.document.revision(), revision + 1);
    ruvo::RenderMaterial rougher = walnut;
    // Takes the value the box ended on, and so checks that the model received the same number that
    // the dock shows.
    rougher.roughness = roughness->value();
    EXPECT_EQ(main.document.find(QStringLiteral("box"))->renderFaceMaterials.value(1), ruvo::renderMaterialHash(rougher));
    EXPECT_EQ(main.document.lastStep()->label, "Apply render material");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MaterialLibraryTest, SavesThroughTheRealDialogAndLoadsTheFileBack)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), 0, 0, 0)});
    main.showMaterialLibrary(false);
    // An imported albedo image, answered through the open seam.
    QTemporaryDir folder;
    const QByteArray image = png({5, 3}, QColor(30, 160, 90));
    const QString imagePath = folder.filePath(QStringLiteral("felt.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before the import reads them.
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    QString answer = imagePath;
    // Captured by reference: the same seam hands out the image now and the saved material file
    // later, once `answer` is changed.
    ruvo::shellDialogs().openFileName = [&answer](QWidget*, const QString&, const QString&) { return answer; };
    press(main, "materialAdvanced");
    press(main, "materialImport_albedo");
    // An imported texture is known by the SHA-256 of its file bytes in hex, and the label shows
    // the first 12 digits of it.
    const QString id = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(child<QLabel>(main, "materialMap_albedo")->text(), QStringLiteral("工程內嵌貼圖 · ") + id.left(12));
    auto* name = child<QLineEdit>(main, "materialName");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Felt"));
    QTest::keyClick(name, Qt::Key_Return);

    // An older "oak.varmat" is there; the real dialog is answered "oak" and asks about that file.
    const QString materials = ruvo::materialFolder();
    ASSERT_TRUE(QDir().mkpath(materials));
    const QString target = materials + QStringLiteral("/oak.varmat");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QString question;
    // Set up before the click on Save, because the modal dialog keeps `press` from returning until
    // something answers it.
    varno_test::whenModal([&question](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        // Qt's own file dialog gives its name field this object name. If it is not found, the
        // dialog is rejected so that the test can go on and fail instead of hanging.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field) {
            dialog->reject();
            return;
        }
        field->setText(QStringLiteral("oak"));
        // Has to be waiting before Return is sent, as the question about the existing file opens
        // on top of the dialog while that key is still being handled.
        varno_test::whenModal([&question](QWidget* box) {
            if (auto* asked = qobject_cast<QMessageBox*>(box)) {
                question = asked->text();
                asked->button(QMessageBox::Yes)->click();
            }
        });
        QTest::keyClick(field, Qt::Key_Return);
    });
    // The recorder is taken out for the save and put back right after it, so that later messages
    // are collected in `messages` again.
    const auto recorded = std::exchange(ruvo::shellDialogs().message, {}); // the real question box
    press(main, "materialSave");
    ruvo::shellDialogs().message = recorded;
    EXPECT_TRUE(question.contains(QStringLiteral("oak.varmat"))) << question.toStdString();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    // What is on disk, read by its JSON.
    const QJsonObject root = QJsonDocument::fromJson(varno_test::fileBytes(target)).object();
    const QJsonObject stored = root.value(QStringLiteral("renderMaterials")).toObject();
    // The older content was the plain word "old", so one readable material here also shows that
    // the file was replaced. The name "oak" typed without a suffix must have ended up at
    // `oak.varmat`.
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject felt = stored.begin()->toObject();
    EXPECT_EQ(felt.value(QStringLiteral("name")).toString(), "Felt");
    EXPECT_EQ(felt.value(QStringLiteral("albedo")).toString(), id);
    // The texture is stored under the id that the albedo names, as base64, and must decode to the
    // very bytes that were imported.
    EXPECT_EQ(QByteArray::fromBase64(root.value(QStringLiteral("renderTextures")).toObject().value(id).toString().toLatin1()),
              image);

    // Another material in the dock, then the file loaded back.
    press(main, "materialClear_albedo");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Other"));
    QTest::keyClick(name, Qt::Key_Return);
    answer = target;
    press(main, "materialLoad");
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(name->text(), "Felt");
    ASSERT_TRUE(main.viewport->paintState->currentRenderMaterial);
    EXPECT_EQ(main.viewport->paintState->currentRenderMaterial->albedo, id);
    // Loading must bring the image bytes along as well: the material alone holds just their id.
    EXPECT_EQ(main.viewport->paintState->currentRenderTextures.value(id), image);
}

TEST_F(MaterialLibraryTest, ImportedMapsWhoseSizeCannotBeToldAreRefusedBySize)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), 0, 0, 0)});
    main.showMaterialLibrary(false);
    QTemporaryDir folder;
    const auto write = [&folder](const char* fileName, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(fileName));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QByteArray whole = png({64, 48}, Qt::darkCyan);
    // A PNG chunk starts with four bytes of length before its type, so four before "IDAT" is where
    // the pixel chunk begins and where another chunk can be put in.
    const qsizetype pixels = whole.indexOf("IDAT") - 4;
    // A text chunk whose length claims 2 GiB, more than the file holds.
    const QByteArray claim = QByteArray::fromHex("7ffffff0") + "tEXt" + QByteArray("Comment\0x", 9);
    const QString dimensions = QStringLiteral("Texture dimensions must be at most 8192 × 8192");
    // The first three files must stop at the size check: plain text, the 8-byte PNG signature with
    // no header behind it, and the false chunk length ahead of the pixels. The last keeps its
    // header and loses the final 20 bytes, so it passes that check and fails when decoded.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {write("notes.png", "a shopping list, not a picture"), dimensions},
        {write("header.png", whole.left(8) + "and then no header at all"), dimensions},
        {write("claim.png", whole.left(pixels) + claim + whole.mid(pixels)), dimensions},
        {write("cut.png", whole.left(whole.size() - 20)), QStringLiteral("Cannot decode material texture")},
    };
    press(main, "materialAdvanced");
    auto* map = child<QLabel>(main, "materialMap_albedo");
    const QString shownMap = map->text();
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison below proves exactly one message for this file.
        messages.clear();
        ruvo::shellDialogs().openFileName = [&c](QWidget*, const QString&, const QString&) { return c.path; };
        press(main, "materialImport_albedo");
        EXPECT_EQ(messages, QStringList{QStringLiteral("Material operation failed: ") + c.message}) << c.path.toStdString();
        // After a refusal the label must still describe the map from before.
        EXPECT_EQ(map->text(), shownMap) << c.path.toStdString();
    }
}

TEST_F(MaterialLibraryTest, HostileMaterialFilesAreRefusedAndChangeNothing)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), 0, 0, 0)});
    main.showMaterialLibrary(false);
    auto* name = child<QLineEdit>(main, "materialName");
    const QString shownName = name->text();
    // Name, paint material and revision are noted before the first load and compared after each
    // case, so that a file refused halfway would show in one of them.
    const std::optional<ruvo::RenderMaterial> paintMaterial = main.viewport->paintState->currentRenderMaterial;
    const std::size_t revision = main.document.revision();

    QTemporaryDir folder;
    const auto write = [&folder](const char* fileName, const QByteArray& bytes) {
        const QString path = folder.filePath(QString::fromLatin1(fileName));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    // Builds a file with one material whose albedo is the true hash of the given bytes, so what
    // gets it refused is the image itself and not a wrong id.
    const auto withTexture = [](const QByteArray& bytes) {
        ruvo::RenderMaterial textured;
        textured.albedo = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        ruvo::ProjectData project;
        project.renderMaterials.insert(ruvo::renderMaterialHash(textured), textured);
        project.renderTextures.insert(textured.albedo, bytes);
        return ruvo::writeProjectJson(project);
    };
    ruvo::ProjectData withObject;
    withObject.objects = {wt::box(QStringLiteral("b"), 0, 0, 0)};
    ruvo::ProjectData two;
    ruvo::RenderMaterial a;
    ruvo::RenderMaterial b;
    // The table is keyed by hash, so the second material needs a difference of its own; two equal
    // ones would fall on the same key and leave one entry.
    b.name = QStringLiteral("B");
    two.renderMaterials = {{ruvo::renderMaterialHash(a), a}, {ruvo::renderMaterialHash(b), b}};
    // The first two are proper project files, but one holds an object and the other two materials.
    // Then come a texture that is no image and one of 30000 × 1, few pixels but wider than the
    // 8192 allowed. The last path is never written, so reading it fails.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {write("project.varmat", ruvo::writeProjectJson(withObject)), "Not a single-material file"},
        {write("two.varmat", ruvo::writeProjectJson(two)), "Not a single-material file"},
        {write("text.varmat", withTexture("this is no image")), "Texture dimensions must be at most 8192 × 8192"},
        {write("wide.varmat", withTexture(png({30000, 1}, Qt::red))), "Texture dimensions must be at most 8192 × 8192"},
        {folder.filePath(QStringLiteral("missing.varmat")), "Cannot read custom material"},
    };
    press(main, "materialAdvanced");
    ASSERT_TRUE(child<QPushButton>(main, "materialLoad")->isVisible());
    for (const auto& c : cases) {
        messages.clear();
        ruvo::shellDialogs().openFileName = [&c](QWidget*, const QString&, const QString&) { return c.path; };
        press(main, "materialLoad");
        EXPECT_EQ(messages, QStringList{QStringLiteral("Material operation failed: ") + c.message}) << c.path.toStdString();
        EXPECT_EQ(name->text(), shownName);
        // The comparison covers the empty case too: with no paint material before, there must be
        // none after the refusal.
        EXPECT_EQ(main.viewport->paintState->currentRenderMaterial, paintMaterial);
        EXPECT_EQ(main.document.revision(), revision);
    }
}

} // namespace
