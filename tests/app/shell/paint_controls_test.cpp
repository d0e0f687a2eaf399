// The paint group of the properties dock: the mode box, the colour and tint
// dialogs answered through the dialog seam, the fill button and the eyedroppers.
#include "tests/app/shell/shell_test_support.h"

#include "model/document/material_ids.h"
#include "model/records/builtin_materials.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using ruvo::SelectionItem;

// A cube of 100 a side, moved along x. The id doubles as the name, and the object colour is what a
// face shows when it has neither a material nor a colour of its own.
ruvo::Entity box(const QString& id, double x)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.name = id;
    e.width = 100;
    e.depth = 100;
    e.height = 100;
    e.position = {x, 0, 0};
    e.color = QColor(200, 60, 40);
    return e;
}

// Fields other than name and tint keep their defaults, so two calls with the same arguments give
// equal materials with the same hash. The tint test relies on this to work out the id it expects.
ruvo::RenderMaterial material(const char* name, QColor tint)
{
    ruvo::RenderMaterial m;
    m.name = QString::fromLatin1(name);
    m.tint = tint;
    return m;
}

// Gives the tests one window with known surfaces and a colour dialog that answers at once. A test
// sets `answer_colour`, clicks a button, then reads the title and start colour the dialog was
// given.
class PaintControlsTest : public shell_test::WindowTest {
protected:
    // A window on one box whose face 1 carries "oak", face 2 "oak" too, face 3
    // "ash", and a locked box beside it.
    ruvo::MainWindow& paintWindow()
    {
        ruvo::Entity a = box("a", 0);
        a.renderFaceMaterials = {{1, "oak"}, {2, "oak"}, {3, "ash"}};
        // Face 5 has a plain colour of its own, while faces 4 and 6 have no entry and fall back to
        // the object colour. Together with oak and ash this gives the tests shared, mixed and
        // plain selections.
        a.faceColors = {{5, QColor(1, 2, 3)}};
        ruvo::Entity locked = box("locked", 300);
        locked.locked = true;
        ruvo::MainWindow& main = open(true);
        ruvo::ProjectData project;
        project.objects = {a, locked};
        project.renderMaterials.insert("oak", material("Oak", QColor(180, 140, 90)));
        project.renderMaterials.insert("ash", material("Ash", QColor(230, 220, 200)));
        // The project goes in through `reset`, not as edits, so the undo index starts at 0 and the
        // tests can count steps from there.
        main.document.reset(project);
        main.refresh();
        // `answer_colour` is read when the dialog is asked for, so a test can change the answer
        // between two clicks on the same window.
        ruvo::shellDialogs().colour = [this](QWidget*, const QColor& initial, const QString& title) {
            dialogStart = initial;
            dialogTitle = title;
            return answer_colour;
        };
        return main;
    }

    // The selection is written straight into the viewport, so the paint group has to be brought up
    // to date by hand before its labels and buttons are read. The third value of an item is the
    // face number the tests look up afterwards.
    void select(ruvo::MainWindow& main, std::vector<SelectionItem> items)
    {
        main.viewport->selection.items = std::move(items);
        main.updatePaintControls();
    }

    // A missing widget is reported by name, but the null pointer is still returned, because the
    // ASSERT macros work only in functions that return void.
    template <class T>
    T* child(ruvo::MainWindow& main, const char* name)
    {
        T* widget = main.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The id must exist in the document, as the lookup result is dereferenced directly. The tests
    // call this again after an edit and do not hold on to the reference.
    const ruvo::Entity& entity(ruvo::MainWindow& main, const char* id) { return *main.document.find(id); }

    QColor answer_colour; // invalid: the dialog is cancelled
    QColor dialogStart;
    QString dialogTitle;
};

} // namespace

TEST_F(PaintControlsTest, ModeBoxSwitchesMaterialPaintingAndOpensTheLibrary)
{
    auto& main = paintWindow();
    auto* mode = child<QComboBox>(main, "paintMode");
    auto* library = child<QPushButton>(main, "paintMaterialLibrary");
    ASSERT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->itemText(1), "Paint bucket · Material");
    // Kept to show that switching modes and opening the library do not edit the document.
    const std::size_t revision = main.document.revision();

    // Emitted by hand because Qt sends `activated` for a choice made by the user, not for
    // `setCurrentIndex`.
    emit mode->activated(1);
    EXPECT_TRUE(main.viewport->paintState->materialPaintMode);
    ASSERT_TRUE(main.viewport->paintState->currentRenderMaterial.has_value());
    // No paint material was chosen before, so the switch takes the first one of the built-in
    // library.
    EXPECT_EQ(*main.viewport->paintState->currentRenderMaterial, ruvo::builtinMaterialLibrary().first());
    EXPECT_EQ(mode->currentIndex(), 1);
    EXPECT_EQ(library->text(), QString::fromUtf8("Material · 橡木 · 原木 · Change…"));
    // The library opens in paint mode on the paint material.
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("materialLibraryDock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(child<QLineEdit>(main, "materialName")->text(), ruvo::builtinMaterialLibrary().first().name);

    emit mode->activated(0);
    EXPECT_FALSE(main.viewport->paintState->materialPaintMode);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(library->text(), "Choose material / edit parameters…");
    EXPECT_EQ(main.document.revision(), revision);
    EXPECT_TRUE(messages.isEmpty());
    // Counting the docks shows that going back to colour mode neither removed the library nor
    // built a second one.
    EXPECT_EQ(main.findChildren<QDockWidget*>(QStringLiteral("materialLibraryDock")).size(), 1);

    // "Edit selected material parameters…" edits the selection's shared material.
    select(main, {SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 2}});
    child<QPushButton>(main, "paintSelectedMaterial")->click();
    EXPECT_TRUE(child<QCheckBox>(main, "materialEditSelected")->isChecked());
    EXPECT_EQ(child<QLineEdit>(main, "materialName")->text(), "Oak");
    EXPECT_EQ(main.document.revision(), revision);
}

TEST_F(PaintControlsTest, EditingTheSelectedMaterialWaitsForOneSharedMaterial)
{
    auto& main = paintWindow();
    auto* edit = child<QPushButton>(main, "paintSelectedMaterial");
    // The button needs one material common to the whole selection. No face, two materials or a
    // face without a material leave it disabled.
    const struct {
        std::vector<SelectionItem> faces;
        bool enabled;
    } cases[] = {{{}, false},
        {{SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 3}}, false}, // oak and ash
        {{SelectionItem{"a", 1, 4}}, false},                          // a plain colour
        {{SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 2}}, true}};  // oak twice
    for (const auto& c : cases) {
        select(main, c.faces);
        EXPECT_EQ(edit->isEnabled(), c.enabled) << c.faces.size();
    }

    // Without a shared material a click opens nothing, so no library in paint mode either.
    select(main, {SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 3}});
    QTest::mouseClick(edit, Qt::LeftButton);
    // This window has not opened the library before, so finding no dock at all means the click did
    // not even build it.
    EXPECT_FALSE(main.findChild<QDockWidget*>(QStringLiteral("materialLibraryDock")));
    EXPECT_FALSE(main.viewport->paintState->materialPaintMode);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PaintControlsTest, PaintColourDialogSetsTheColourAndAlwaysFocusesTheView)
{
    auto& main = paintWindow();
    auto* button = child<QPushButton>(main, "paintColor");
    const QColor before = main.viewport->paintState->paintColor;

    // Focus goes to the button first, so finding it on the view afterwards shows that the click
    // handler moved it there.
    button->setFocus();
    button->click();
    EXPECT_EQ(dialogTitle, "Paint colour");
    EXPECT_EQ(dialogStart, before);
    // `answer_colour` is still invalid, which counts as cancelling: the colour stays, yet the
    // focus returns to the view all the same.
    EXPECT_EQ(main.viewport->paintState->paintColor, before);
    EXPECT_EQ(main.focusWidget(), main.viewport);

    // The alpha of 100 must be dropped, because the result is compared with an opaque colour. 10,
    // 20 and 30 are 0a, 14 and 1e in hex, hence "#0a141e" in the settings and the same digits in
    // capitals on the button.
    answer_colour = QColor(10, 20, 30, 100);
    button->setFocus();
    button->click();
    EXPECT_EQ(main.viewport->paintState->paintColor, QColor(10, 20, 30));
    EXPECT_EQ(QSettings().value("paint/color").toString(), "#0a141e");
    EXPECT_EQ(button->text(), "Colour (click to use) · #0A141E · Change…");
    EXPECT_EQ(main.focusWidget(), main.viewport);
    EXPECT_EQ(main.document.undoIndex(), 0u); // the model is not touched
}

TEST_F(PaintControlsTest, TintOfASharedMaterialKeepsTheMaterial)
{
    auto& main = paintWindow();
    select(main, {SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 2}});
    // The label shows the material's tint: 180, 140 and 90 are B4, 8C and 5A in hex.
    EXPECT_EQ(child<QLabel>(main, "paintSelectionAppearance")->text(), "Selected surface: Oak · #B48C5A");

    answer_colour = QColor(20, 120, 220);
    // Taken just before the click, so the check below proves that recolouring two faces makes a
    // single undo step.
    const std::size_t steps = main.document.undoIndex();
    child<QPushButton>(main, "paintSelectedColor")->click();
    EXPECT_EQ(dialogTitle, "Edit selected colour / tint");
    EXPECT_EQ(dialogStart, QColor(180, 140, 90)); // the common colour
    // The expected material keeps the name Oak and changes the tint alone. Ids are hashes of the
    // content, so the new tint means a new id, and faces 1 and 2 must move to it while face 3
    // stays on ash.
    ruvo::RenderMaterial tinted = material("Oak", QColor(20, 120, 220));
    const QString id = ruvo::renderMaterialHash(tinted);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(entity(main, "a").renderFaceMaterials.value(1), id);
    EXPECT_EQ(entity(main, "a").renderFaceMaterials.value(2), id);
    EXPECT_EQ(entity(main, "a").renderFaceMaterials.value(3), "ash");
    // The tinted material also becomes the current paint material, and the mode box follows to
    // material painting.
    ASSERT_TRUE(main.viewport->paintState->currentRenderMaterial.has_value());
    EXPECT_EQ(*main.viewport->paintState->currentRenderMaterial, tinted);
    EXPECT_TRUE(main.viewport->paintState->materialPaintMode);
    EXPECT_EQ(child<QComboBox>(main, "paintMode")->currentIndex(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PaintControlsTest, TintOfDifferentMaterialsPaintsAPlainColour)
{
    auto& main = paintWindow();
    select(main, {SelectionItem{"a", 1, 1}, SelectionItem{"a", 1, 3}});
    EXPECT_EQ(child<QLabel>(main, "paintSelectionAppearance")->text(), "Selected surface: Mixed colours / materials");
    // Differs from the fixture's colours and from the answer below, so the later check on the
    // paint colour passes only if the edit itself set it.
    main.viewport->setPaintColor(QColor(9, 9, 9));

    // Cancelled: nothing changes.
    child<QPushButton>(main, "paintSelectedColor")->click();
    EXPECT_EQ(main.document.undoIndex(), 0u);

    answer_colour = QColor(0, 200, 100);
    child<QPushButton>(main, "paintSelectedColor")->click();
    EXPECT_EQ(main.document.undoIndex(), 1u);
    // Oak and ash have no common material to tint, so both faces get a plain colour and lose their
    // material. An absent entry reads as an empty id here. Face 2 was not selected and keeps its
    // oak.
    for (int face : {1, 3}) {
        EXPECT_EQ(entity(main, "a").faceColors.value(face), QColor(0, 200, 100)) << face;
        EXPECT_TRUE(entity(main, "a").renderFaceMaterials.value(face).isEmpty()) << face;
    }
    EXPECT_EQ(entity(main, "a").renderFaceMaterials.value(2), "oak");
    EXPECT_EQ(main.viewport->paintState->paintColor, QColor(0, 200, 100));
    EXPECT_FALSE(main.viewport->paintState->materialPaintMode);
}

TEST_F(PaintControlsTest, MixedPlainColoursStartTheDialogAtThePaintColour)
{
    auto& main = paintWindow();
    // Face 4 shows the object colour (200, 60, 40) and face 5 its own (1, 2, 3). With no common
    // colour to start from, the dialog falls back to this paint colour.
    main.viewport->setPaintColor(QColor(50, 60, 70));
    select(main, {SelectionItem{"a", 1, 4}, SelectionItem{"a", 1, 5}}); // object colour and a face colour
    child<QPushButton>(main, "paintSelectedColor")->click();
    EXPECT_EQ(dialogStart, QColor(50, 60, 70));

    // The same face twice still has one common colour, so the dialog starts at (1, 2, 3), shown as
    // #010203. The first dialog was cancelled, which left face 5 as it was.
    select(main, {SelectionItem{"a", 1, 5}, SelectionItem{"a", 1, 5}});
    EXPECT_EQ(child<QLabel>(main, "paintSelectionAppearance")->text(), "Selected surface: #010203");
    child<QPushButton>(main, "paintSelectedColor")->click();
    EXPECT_EQ(dialogStart, QColor(1, 2, 3));
}

TEST_F(PaintControlsTest, FillButtonPaintsTheSelectionAsOneStep)
{
    auto& main = paintWindow();
    auto* fill = child<QPushButton>(main, "paintFaces");
    // With nothing selected both edit buttons are off and the label tells the user what to do.
    select(main, {});
    EXPECT_FALSE(fill->isEnabled());
    EXPECT_FALSE(child<QPushButton>(main, "paintSelectedColor")->isEnabled());
    EXPECT_EQ(child<QLabel>(main, "paintSelectionAppearance")->text(),
              "Select a face to inspect and edit its appearance here.");

    // Face 5 already has a colour and the other two have none. All three count in the button's
    // label and end up with the same colour.
    select(main, {SelectionItem{"a", 1, 4}, SelectionItem{"a", 1, 5}, SelectionItem{"a", 1, 6}});
    EXPECT_EQ(fill->text(), "Fill 3 selected surfaces");
    ASSERT_TRUE(fill->isEnabled());
    main.viewport->setPaintColor(QColor(0, 0, 255));
    fill->click();
    // Three faces make one step, so a single undo takes back the whole fill.
    EXPECT_EQ(main.document.undoIndex(), 1u);
    EXPECT_EQ(main.document.steps().back().label, "Paint selection");
    for (int face : {4, 5, 6})
        EXPECT_EQ(entity(main, "a").faceColors.value(face), QColor(0, 0, 255)) << face;
    EXPECT_EQ(main.focusWidget(), main.viewport);

    // A locked object: the guarded runner shows the refusal and nothing is painted.
    select(main, {SelectionItem{"locked", 0, 0}});
    fill->click();
    // Still the one step from the fill above, so the refused fill left nothing on the undo stack.
    EXPECT_EQ(main.document.undoIndex(), 1u);
    // Stops the test here if no message came, since `back()` on an empty list is not allowed.
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back(), QString::fromUtf8("Operation not completed: 物件或所屬群組已鎖定；沒有套用顏色。"));
}

TEST_F(PaintControlsTest, EyedroppersAndPaintFacesStartThePaintBucket)
{
    auto& main = paintWindow();
    // The two eyedroppers differ in `baseOnly`, and the third button starts painting without
    // arming a sample. All three lead to the same tool.
    const struct {
        const char* button;
        bool armed;
        bool baseOnly;
    } rows[] = {{"paintEyedropper", true, false}, {"paintColourEyedropper", true, true}, {"paintContinuous", false, false}};
    for (const auto& row : rows) {
        // The tool and both flags are put back before each click, so a row cannot pass on what the
        // row before it left behind.
        main.activateTool(0);
        main.viewport->paintState->eyedropperArmed = false;
        main.viewport->paintState->eyedropperBaseOnly = false;
        child<QPushButton>(main, row.button)->click();
        EXPECT_EQ(main.viewport->toolState->tool, 25) << row.button;
        EXPECT_EQ(main.viewport->paintState->eyedropperArmed, row.armed) << row.button;
        EXPECT_EQ(main.viewport->paintState->eyedropperBaseOnly, row.baseOnly) << row.button;
        EXPECT_TRUE(main.findChild<QAction*>("tool_25")->isChecked()) << row.button;
        EXPECT_EQ(main.hintLabel->text(), "Paint bucket: click to paint · Alt+click to sample · Space to select");
    }

    auto* preview = child<QCheckBox>(main, "paintMaterialPreview");
    ASSERT_TRUE(preview->isEnabled());
    // Flipped instead of set to a fixed value, because `setChecked` signals nothing when the state
    // stays the same. The new state must reach both the view and the stored setting.
    preview->setChecked(!preview->isChecked());
    EXPECT_EQ(main.viewport->displayState->materialPreview, preview->isChecked());
    EXPECT_EQ(QSettings().value("renderBeta/materialPreview").toBool(), preview->isChecked());
}
