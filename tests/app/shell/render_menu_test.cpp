/*
 * Drives the Render menu of a running main window by simulated clicks and key presses, then reads
 * the results from framebuffer pixels, the document, action states and files written to temporary
 * folders. A test gets its window from shown(), builds the scene from the entities passed in, and
 * works through the fixture's click helpers. Modal dialogs are answered by hooks or queued steps,
 * which have to be in place before the command that opens the dialog. Where a test reads messages,
 * an empty list means the application reported nothing to the user.
 */
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/modal_steps.h"
#include "tests/support/wait_until.h"
#include "model/document/material_ids.h"

#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QToolBar>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using shell_test::ShownWindowTest;

// The helpers take the window as an argument and keep nothing themselves, so a test can mix menu
// clicks with direct calls on the same reference.
class RenderMenuTest : public ShownWindowTest {
protected:
    // Opens the Render menu on the menu bar and clicks the entry, as a user does.
    void clickRenderEntry(ruvo::MainWindow& main, const char* name)
    {
        // An entry that is absent or disabled is a fatal failure, but a fatal assertion leaves
        // only this helper. The calling test carries on, so its later expectations may fail as
        // well; the first failure, which prints the entry's name, is the one to read.
        QAction* entry = main.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(entry && entry->isEnabled()) << name;
        clickRenderAction(main, entry);
    }

    void clickRenderAction(ruvo::MainWindow& main, QAction* entry)
    {
        clickMenuBarEntry(main, QStringLiteral("Render"), entry);
    }

    // Samples a quarter of the way in from the left and from the top, so an 800 by 600 image is
    // read at (200, 150). The position comes from the grabbed image and not from the widget, since
    // the two differ in size when the screen is scaled.
    static QColor centrePixel(ruvo::MainWindow& main)
    {
        const QImage image = main.viewport->grabFramebuffer();
        return image.pixelColor(image.width() / 4, image.height() / 4);
    }
};

TEST_F(RenderMenuTest, LiveRenderSwitchesThePresentationDisplayOnAndOff)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    // The view is set before the reference pixel is read. The three readings in this test can only
    // be compared if they look at the same scene from the same place.
    look(*main.viewport, 0, {0.0, 0.0, 0.0}, 2400.0);
    const QColor modelling = centrePixel(main);
    clickRenderEntry(main, "liveRender");
    EXPECT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    EXPECT_TRUE(main.findChild<QAction*>(QStringLiteral("liveRender"))->isChecked());
    // The two comparisons use different tolerances: the live picture has to differ clearly from
    // the modelling one, by more than 6, while the picture after switching off has to come back to
    // within 2 of it.
    EXPECT_FALSE(wt::near(centrePixel(main), modelling, 6));
    clickRenderEntry(main, "liveRender");
    EXPECT_FALSE(main.viewport->presentationMode());
    EXPECT_TRUE(wt::colourNear(centrePixel(main), modelling, 2));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RenderMenuTest, ExportWritesAPngWithItsBackendTextAndSrgb)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    QTemporaryDir folder;
    // The path is given without a suffix on purpose. The file is looked for below as kitchen.png,
    // so the test also covers the export adding the extension.
    const QString path = folder.filePath(QStringLiteral("kitchen"));
    shell_test::answerRenderExport(path);
    command(main, "exportRenderImage");
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QString written = path + QStringLiteral(".png");
    ASSERT_TRUE(QFile::exists(written));

    QProcess identify;
    // The picture is read by ImageMagick's identify, a reader independent of Qt, which wrote or
    // could have hidden a malformed text entry. The program must be on the search path: if it
    // cannot start, waitForFinished returns false and the test stops there.
    identify.start(QStringLiteral("identify"), {QStringLiteral("-verbose"), written});
    ASSERT_TRUE(identify.waitForFinished(20000));
    const QString report = QString::fromUtf8(identify.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QStringLiteral("Geometry: 640x360+0+0"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("RenderBackend: OpenGL raster"))) << report.toStdString();
    // Either way of declaring the colour space will do, an sRGB chunk or an embedded ICC profile.
    EXPECT_TRUE(report.contains(QStringLiteral("png:sRGB")) || report.contains(QStringLiteral("png:iCCP")))
        << report.toStdString();
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kitchen.png")});
}

TEST_F(RenderMenuTest, ExportOfAnEmptyModelSaysWhyAndWritesNothing)
{
    ruvo::MainWindow& main = shown({});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.png"));
    // This hook accepts the dialog with its settings untouched, so the export goes on to the point
    // where it finds nothing to draw. Both hooks must be set before the command runs. The second
    // refers to path instead of copying it, so path has to outlive the command.
    ruvo::shellDialogs().dialog = [](QDialog&) { return int(QDialog::Accepted); };
    ruvo::shellDialogs().saveFileName = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    command(main, "exportRenderImage");
    // Fatal, because front() on an empty list is not allowed. It also pins the count: one message
    // for one refused export.
    ASSERT_EQ(messages.size(), 1);
    // The expected text says that there are no visible faces to render and asks the user to show a
    // model first. Only the end is compared, so a prefix before it does not matter.
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("沒有可渲染的可見面。請先顯示模型。"))) << messages.front().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// The text a screen reader is given for what the menu or tab bar shows:
// Qt's own reading of the mnemonic marks.
QString shownName(QObject* widget, int child)
{
    // The child number is the action's index in a menu and the tab's index in a tab bar. A widget
    // without an accessible interface, or an index without a child, gives an empty string, which
    // then fails the caller's comparison. Qt owns the interfaces, so they are not deleted here.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface* item = face ? face->child(child) : nullptr;
    return item ? item->text(QAccessible::Name) : QString();
}

TEST_F(RenderMenuTest, TheWorkspaceAndMaterialEntriesOpenTheirDocks)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("box"), 0, 0, 0)});
    // Kept for the last check: opening the docks must leave the document's revision as it was.
    const std::size_t revision = main.document.revision();
    QAction* daylight = main.findChild<QAction*>(QStringLiteral("renderDaylight"));
    ASSERT_TRUE(daylight);
    QMenu* menu = nullptr;
    // The menu is found by its exact title, so a mnemonic mark added to that title would make this
    // search come back empty.
    for (QAction* each : main.menuBar()->actions())
        if (each->text() == QStringLiteral("Render"))
            menu = each->menu();
    ASSERT_TRUE(menu);
    // In an action's text a single ampersand marks a mnemonic and is not displayed; only a doubled
    // one shows as a character. The spoken name, the tool tip and the command id are checked
    // separately because each could lose the ampersand or show it twice.
    EXPECT_EQ(shownName(menu, int(menu->actions().indexOf(daylight))), QStringLiteral("Daylight & HDR…"));
    EXPECT_EQ(daylight->toolTip(), QStringLiteral("Daylight & HDR…"));
    EXPECT_EQ(daylight->property("commandId").toString(), QStringLiteral("Daylight & HDR…"));
    clickRenderEntry(main, "renderDaylight");
    auto* workspace = main.findChild<QDockWidget*>(QStringLiteral("renderSettingsDock"));
    ASSERT_TRUE(workspace);
    EXPECT_TRUE(workspace->isVisible());
    auto* tabs = main.findChild<QTabWidget*>(QStringLiteral("renderSettingsTabs"));
    // Index 1 is the second tab, Daylight & HDR in the list checked below. The entry must open the
    // dock at its own page, not merely make the dock visible.
    EXPECT_EQ(tabs->currentIndex(), 1);
    QTabBar* bar = tabs->tabBar();
    QStringList shown;
    // Runs to the bar's own tab count, since the accessible children of a tab bar can also include
    // its scroll buttons.
    for (int tab = 0; tab < bar->count(); ++tab)
        shown << shownName(bar, tab);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Appearance"), QStringLiteral("Daylight & HDR"), QStringLiteral("Quality & GPU")}));
    clickRenderEntry(main, "materialLibrary");
    auto* library = main.findChild<QDockWidget*>(QStringLiteral("materialLibraryDock"));
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(main.document.revision(), revision);
}

TEST_F(RenderMenuTest, TheMenuListsItsEntriesInOrderAllEnabled)
{
    ruvo::MainWindow& main = shown({});
    QMenu* menu = nullptr;
    for (QAction* each : main.menuBar()->actions())
        if (each->text() == QStringLiteral("Render"))
            menu = each->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->property("paletteCategory").toString(), QStringLiteral("render"));
    // Separators are recorded as a bar, so the comparison covers where the groups are divided as
    // well as the order of the entries.
    QStringList names;
    for (QAction* each : menu->actions())
        names << (each->isSeparator() ? QStringLiteral("|") : each->objectName());
    auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("renderToolbar"));
    ASSERT_TRUE(toolbar);
    // The last entry is the action Qt makes for the tool bar, so it is compared by identity and
    // then dropped from the names. That is why the expected list ends with a separator.
    EXPECT_EQ(menu->actions().last(), toolbar->toggleViewAction());
    names.removeLast();
    EXPECT_EQ(names.join(QLatin1Char(' ')),
        QStringLiteral("liveRender materialPreview renderEyedropper plainEyedropper materialLibrary aiWhiteModelMaterial "
                       "aiMaterialAction renderSettings renderDaylight renderLights aiRenderFixtures autoRenderLights "
                       "walkPickStart renderWalkthrough exportRenderImage |"));
    // The photoreal entries are absent: this test's program folder holds no renderer.
    for (const char* name : {"liveRender", "materialPreview", "renderEyedropper", "plainEyedropper", "materialLibrary",
             "aiWhiteModelMaterial", "aiMaterialAction", "renderSettings", "renderDaylight", "renderLights",
             "aiRenderFixtures", "autoRenderLights", "walkPickStart", "renderWalkthrough", "exportRenderImage"})
        EXPECT_TRUE(main.command(QString::fromLatin1(name))->isEnabled()) << name;

    // The tool bar has its own order and its own selection, including two camera view actions that
    // the menu lacks, so it is compared with a separate list.
    QStringList tools;
    for (QAction* each : toolbar->actions()) {
        tools << each->objectName();
        EXPECT_FALSE(each->icon().isNull()) << each->objectName().toStdString();
    }
    EXPECT_EQ(tools.join(QLatin1Char(' ')),
        QStringLiteral("liveRender renderSettings renderDaylight renderLights materialLibrary renderEyedropper "
                       "plainEyedropper renderWalkthrough saveCameraView savedCameraViews exportRenderImage"));
    EXPECT_EQ(main.toolBarArea(toolbar), Qt::TopToolBarArea);
    // On a line of its own: no other top tool bar beside it.
    EXPECT_TRUE(main.toolBarBreak(toolbar));
    // The break above only says that a new line starts at this tool bar; another bar could still
    // follow it on the same line. Hence the check that vertical ranges do not overlap. With this
    // bar covering rows 30 to 59, a bar ending at 29 passes and one starting at 40 fails. Strict
    // comparison is right because QRect's bottom() is the last row inside the rectangle.
    const QRect line = toolbar->geometry();
    for (QToolBar* other : main.findChildren<QToolBar*>())
        if (other != toolbar && other->isVisible() && main.toolBarArea(other) == Qt::TopToolBarArea)
            EXPECT_TRUE(other->geometry().bottom() < line.top() || other->geometry().top() > line.bottom())
                << other->objectName().toStdString();
    // The last entry hides and shows the tool bar.
    clickRenderAction(main, toolbar->toggleViewAction());
    EXPECT_FALSE(toolbar->isVisible());
    clickRenderAction(main, toolbar->toggleViewAction());
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(RenderMenuTest, MaterialPreviewFollowsTheViewportFromMenuAndCheckBoxAlike)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    QAction* entry = main.command(QStringLiteral("materialPreview"));
    auto* box = main.findChild<QCheckBox*>(QStringLiteral("paintMaterialPreview"));
    ASSERT_TRUE(entry && box);
    // The starting state is read and not assumed, so the test holds whichever way the preview is
    // set at first. Everything after is expected as this value or its opposite.
    const bool start = main.viewport->displayState->materialPreview;
    EXPECT_EQ(entry->isChecked(), start);
    clickRenderEntry(main, "materialPreview");
    EXPECT_EQ(main.viewport->displayState->materialPreview, !start);
    EXPECT_EQ(box->isChecked(), !start);
    EXPECT_EQ(entry->isChecked(), !start);
    // Clicks near the left edge, where the indicator is. A check box ignores clicks beyond its
    // label, and the middle of a wide one may lie there.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(main.viewport->displayState->materialPreview, start);
    EXPECT_EQ(entry->isChecked(), start);
    // The second toggle came from the check box, so this also shows that the stored setting agrees
    // with the state reached by that route.
    EXPECT_EQ(QSettings().value(QStringLiteral("renderBeta/materialPreview")).toBool(), start);
}

TEST_F(RenderMenuTest, MaterialPreviewDrawsTheObjectInItsRenderMaterial)
{
    ruvo::RenderMaterial red;
    red.name = QStringLiteral("Red lacquer");
    red.tint = QColor(220, 20, 20);
    // The id is computed once the name and tint are set. The same string then goes into the entity
    // and serves as the key in the project's materials, which is how the box finds its material. A
    // later change to the material would need a new id in both places.
    const QString id = ruvo::renderMaterialHash(red);
    ruvo::Entity box = wt::box("box", -500, -500, 0, 1000, 1000, 1000);
    box.renderMaterial = id;
    ruvo::MainWindow& main = shown({});
    ruvo::ProjectData project;
    project.objects = {box};
    project.renderMaterials.insert(id, red);
    // The material belongs to the project and not to the entity, so the window starts empty and
    // receives box and material together. The refresh comes before the viewport is asked for a
    // projection or a picture.
    main.document.reset(project);
    main.refresh();
    // Puts the preview in a known off state, so the first click below is certain to switch it on.
    main.viewport->setMaterialPreview(false, false);
    // The box spans -500 to 500 in x and y and 0 to 1000 in z, so this point is its centre. From a
    // view outside the box, the centre projects onto one of its visible faces.
    const QPoint at = main.viewport->projectToScreen({0, 0, 500}).toPoint();
    const auto pixel = [&] { return main.viewport->grabFramebuffer().pixelColor(at); };
    const QColor plain = pixel();

    clickRenderEntry(main, "materialPreview");
    ASSERT_TRUE(main.viewport->displayState->materialPreview);
    const QColor previewed = pixel();
    // The tint has 200 more red than green or blue. The margin of 80 leaves room for shading: at
    // half brightness, 110 against 10 still passes, while a grey surface does not.
    EXPECT_GT(previewed.red(), previewed.green() + 80) << previewed.name().toStdString();
    EXPECT_GT(previewed.red(), previewed.blue() + 80);
    // Shaded by the material under the preview's own light, not as the modelling display draws it.
    EXPECT_NE(previewed, plain) << plain.name().toStdString();

    clickRenderEntry(main, "materialPreview");
    // Compared exactly, without a tolerance: same view, same scene, so switching the preview off
    // must restore the modelling picture in full.
    EXPECT_EQ(pixel(), plain);
}

TEST_F(RenderMenuTest, EyedroppersTakeThePaintToolAndTheWalkthroughStartsLiveRendering)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    for (const char* name : {"renderEyedropper", "plainEyedropper"}) {
        // Returning to tool 0 on each pass makes each eyedropper select tool 25 by itself. Without
        // it, the second pass would succeed on the tool left over from the first.
        main.activateTool(0);
        clickRenderEntry(main, name);
        EXPECT_EQ(main.viewport->toolState->tool, 25) << name;
    }
    main.activateTool(0);
    clickRenderEntry(main, "renderWalkthrough");
    EXPECT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    // Live rendering was started from another entry here, so its own entry has to follow the
    // viewport's state and not only its own clicks.
    EXPECT_TRUE(main.command(QStringLiteral("liveRender"))->isChecked());
    auto* walk = main.findChild<QDockWidget*>(QStringLiteral("walkDock"));
    ASSERT_TRUE(walk);
    EXPECT_TRUE(walk->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// Switched on, live rendering keeps the render configuration in the project
// as one undo step, which the saved file holds; switched off and on again with
// nothing changed, it adds none.
TEST_F(RenderMenuTest, LiveRenderKeepsTheRenderConfigurationInTheProject)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    ASSERT_TRUE(main.document.data().renderConfiguration.isEmpty());
    // The undo index before the change is also the position of the step about to be added. If it
    // is 0, the index becomes 1 and the new step is steps()[0], which is why the count is checked
    // fatally before the label is read.
    const std::size_t steps = main.document.undoIndex();
    clickRenderEntry(main, "liveRender");
    ASSERT_TRUE(main.viewport->presentationMode()) << main.viewport->lastRenderError().toStdString();
    ASSERT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps()[steps].label, QStringLiteral("Scene rendering configuration"));
    clickRenderEntry(main, "liveRender");
    clickRenderEntry(main, "liveRender");
    EXPECT_TRUE(main.viewport->presentationMode());
    EXPECT_EQ(main.document.undoIndex(), steps + 1);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lit.ruvo"));
    // Has to be set before the save, which takes its file name from this hook; the file is opened
    // again at the same path below.
    ruvo::shellDialogs().saveFileName = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    ASSERT_TRUE(main.saveProject(true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // A missing key gives an empty object, so the first check catches a configuration that was
    // never written. The comparison after it catches one that was written differently from what
    // the document holds.
    const QJsonObject saved = root.value(QStringLiteral("renderConfiguration")).toObject();
    EXPECT_FALSE(saved.isEmpty()) << QJsonDocument(root).toJson().left(400).toStdString();
    EXPECT_EQ(saved, main.document.data().renderConfiguration);
    EXPECT_TRUE(saved.contains(QStringLiteral("automatic")));
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 7);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The export dialog's samples and depth rows, each a caption, a slider and an
// editor without step buttons: the slider and the typed value set what the
// path tracer renders with, as the written image says.
TEST_F(RenderMenuTest, TheExportSlidersAndEditorsSetTheSamplesAndDepthThePathTracerUses)
{
    ruvo::MainWindow& main = shown({wt::box("box", -100, -100, 0, 200, 200, 300)});
    look(*main.viewport, 0, {0.0, 0.0, 0.0}, 2400.0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("traced.png"));
    ruvo::shellDialogs().saveFileName = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    // Lives outside the step so that it can be checked after the dialog has closed. It stays 0 if
    // the step stops before reading the editor, and then cannot pass for the expected 32.
    int shownSamples = 0;
    // The step is queued before the menu click, because that click does not return until the modal
    // dialog has closed. It captures locals by reference, which works because they are still in
    // scope while the dialog runs.
    varno_test::ModalSteps steps;
    steps.then(QStringLiteral("renderExportDialog"), [&](QWidget& dialog) {
        // A step that stops early closes the dialog rather than leaving the test waiting on it.
        const auto closing = qScopeGuard([&dialog] {
            // Rejecting through the event queue lets the step return first. After a normal run the
            // OK click has already hidden the dialog, so nothing is sent and the accepted result
            // stands.
            if (dialog.isVisible())
                QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
        });
        auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("renderExportEngine"));
        auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("renderImageSize"));
        auto* advanced = dialog.findChild<QCheckBox*>(QStringLiteral("renderExportAdvanced"));
        auto* samples = dialog.findChild<QSpinBox*>(QStringLiteral("pathSamples"));
        auto* depth = dialog.findChild<QSpinBox*>(QStringLiteral("pathDepth"));
        auto* samplesTrack = dialog.findChild<QSlider*>(QStringLiteral("pathSamplesSlider"));
        auto* depthTrack = dialog.findChild<QSlider*>(QStringLiteral("pathDepthSlider"));
        // A fatal assertion in here leaves only the step, and the guard above then closes the
        // dialog so that the menu click can return.
        ASSERT_TRUE(engine && sizes && advanced && samples && depth);
        ASSERT_TRUE(samplesTrack && depthTrack) << "no slider beside the editors";
        QTest::keyClick(sizes, Qt::Key_End); // Test · 640 x 360
        // End selects the last engine in the list. The text is checked next, so a change in the
        // order of engines fails here and not later as a puzzling sample count.
        QTest::keyClick(engine, Qt::Key_End);
        ASSERT_EQ(engine->currentText(), QStringLiteral("Path tracing · CPU"));
        QTest::mouseClick(advanced, Qt::LeftButton, {}, QPoint(8, advanced->height() / 2));
        // The rows appear only once the advanced box is ticked. Waiting for them matters because a
        // hidden widget cannot take the focus that the steps below give it.
        ASSERT_TRUE(varno_test::waitUntil([&] { return samples->isVisible() && depthTrack->isVisible(); }, 5000));
        EXPECT_EQ(samples->value(), 8);
        EXPECT_EQ(depth->value(), 4);

        // Each row: its caption on the left, the slider, then the centred editor without buttons.
        for (QSpinBox* editor : {samples, depth}) {
            SCOPED_TRACE(editor->objectName().toStdString());
            // The editor sits in a stacked widget, and that in the row. Positions are therefore
            // compared using the stack's geometry, which shares the row's coordinates with the
            // caption and slider; the editor's own geometry is relative to the stack.
            auto* stack = qobject_cast<QStackedWidget*>(editor->parentWidget());
            ASSERT_TRUE(stack);
            QWidget* row = stack->parentWidget();
            // Slider names follow from the editors' names: pathSamples gives pathSamplesSlider.
            auto* track = row->findChild<QSlider*>(editor->objectName() + QStringLiteral("Slider"));
            QLabel* caption = row->findChild<QLabel*>();
            ASSERT_TRUE(track && caption);
            EXPECT_EQ(caption->width(), 91);
            EXPECT_LT(caption->geometry().right(), track->geometry().left());
            EXPECT_LT(track->geometry().right(), stack->geometry().left());
            EXPECT_EQ(editor->buttonSymbols(), QAbstractSpinBox::NoButtons);
            EXPECT_EQ(editor->alignment(), Qt::AlignCenter);
        }

        // The samples slider pushed to its end reaches the CPU ceiling; the editor then takes 20.
        samplesTrack->setFocus();
        QTest::keyClick(samplesTrack, Qt::Key_End);
        // Read now, before 20 is typed over it; the check for 32 follows after the dialog has
        // closed.
        shownSamples = samples->value();
        // The depth slider to its start and one step on.
        depthTrack->setFocus();
        QTest::keyClick(depthTrack, Qt::Key_Home);
        QTest::keyClick(depthTrack, Qt::Key_Right);
        // The depth started at 4, so a 3 in the editor can only have come from the slider.
        EXPECT_EQ(depth->value(), 3);
        QLineEdit* typed = samples->findChild<QLineEdit*>();
        samples->setFocus();
        // Selects the old text so that typing replaces it. Otherwise the digits would be added to
        // the 32 already there.
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, QStringLiteral("20"));
        // The slider was left at its maximum by the End key, so any lower value shows that it
        // moved with the editor.
        EXPECT_LT(samplesTrack->value(), samplesTrack->maximum()) << "the slider follows the typed value";
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    clickRenderEntry(main, "exportRenderImage");
    // Tells a dialog that never opened, or a step that never ran, from a wrong result in the
    // checks below.
    ASSERT_TRUE(steps.done()) << steps.waitingFor().toStdString();
    EXPECT_EQ(shownSamples, 32);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    const QImage written(path);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(640, 360));
    // Both expected values differ from the dialog's starting 8 and 4, so they show that the edited
    // settings reached the renderer. Samples were last set by typing and depth by the slider,
    // which covers both ways of entering a value.
    EXPECT_EQ(written.text(QStringLiteral("PathSamples")), QStringLiteral("20"));
    EXPECT_EQ(written.text(QStringLiteral("PathDepth")), QStringLiteral("3"));
}

} // namespace
