// The tool commands with the Draw, Tools and Surfaces menus, and the
// modelling, work-plane, modelling-options and surface toolbars.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/shell/toolbar_keys.h"
#include "mesh/workbench/polygon_workbench.h"
#include "surfaces/tools/gumball_switch.h"
#include "surfaces/tools/nurbs_refinement_command.h"
#include "surfaces/tools/surface_control_editor.h"
#include "surfaces/tools/surface_workbench.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// One table row: the tool number, the two label texts and the shortcut key. The number is what
// activateTool receives and it ends up in the object name, so renumbering a tool also changes the
// name its action is found by. An empty key gives an empty QKeySequence, which means no shortcut.
struct ToolEntry {
    int tool;
    const char* chinese;
    const char* english;
    const char* key;
};

// In menu and toolbar order.
constexpr ToolEntry toolTable[] = {{0, "選取", "Select", "Space"},
    {27, "電掣／插座位置…", "Electrical positions…", ""}, {24, "套索選取", "Lasso Select", "Shift+Space"},
    {25, "油漆桶", "Paint Bucket", "B"}, {1, "直線  L", "Line  L", "L"}, {2, "矩形  R", "Rectangle  R", "R"},
    {28, "木板  W", "Board  W", "W"}, {3, "圓形  C", "Circle  C", "C"}, {31, "橢圓", "Ellipse", ""},
    {20, "畫曲線", "Curve", ""}, {34, "畫半邊轉一圈", "Draw Half and Revolve", ""}, {29, "球體", "Sphere", ""},
    {4, "圓弧  A", "Arc  A", "A"}, {5, "多邊形", "Polygon", ""}, {21, "修剪", "Trim", ""},
    {22, "延伸", "Extend", ""}, {8, "圓角", "Fillet", ""}, {7, "偏移  F", "Offset  F", "F"},
    {6, "推拉  P", "Push/Pull  P", "P"}, {9, "移動  M", "Move  M", "M"}, {10, "旋轉  Q", "Rotate  Q", "Q"},
    {11, "縮放  S", "Scale  S", "S"}, {26, "無限對位線", "Infinite Guide", ""}, {12, "捲尺  T", "Tape  T", "T"},
    {13, "標註", "Dimension", ""}, {14, "沿路掃掠（Follow Me）", "Follow Me", ""}, {15, "刪除  E", "Eraser  E", "E"},
    {17, "環視  O", "Orbit  O", "O"}, {18, "平移  H", "Pan  H", "H"}, {19, "縮放視圖  Z", "Zoom view  Z", "Z"}};

// Picks the rows for the Draw menu. createToolMenus asks surfaceTool first and this second, and a
// number that neither accepts goes to the Tools menu: 3 lands in Draw, 9 in Tools.
bool drawTool(int tool)
{
    return tool == 1 || tool == 2 || tool == 3 || tool == 4 || tool == 5 || tool == 27 || tool == 28 || tool == 29
        || tool == 31;
}

// Picks the rows for the Surfaces menu. The same answer keeps these tools off the modelling
// toolbar; createSurfacesMenu puts them on the surface toolbar instead.
bool surfaceTool(int tool)
{
    return tool == 14 || tool == 20 || tool == 34;
}

// Tools the 3D view itself carries (selection, navigation, tape, dimensions,
// eraser, trim and extend, the profile, push, offset, fillet, transform,
// guide, Follow Me and sphere tools); the others come with their own layers.
bool viewTool(int tool)
{
    // A new table row needs its number here too, or a special case like the one for 27 in
    // createToolMenus. Otherwise its action gets an empty handler and is passed to unavailable().
    return tool == 0 || tool == 12 || tool == 13 || tool == 15 || tool == 17 || tool == 18 || tool == 19 || tool == 21
        || tool == 22 || tool == 1 || tool == 2 || tool == 3 || tool == 5 || tool == 6 || tool == 9 || tool == 10
        || tool == 11 || tool == 28 || tool == 7 || tool == 8 || tool == 26 || tool == 4 || tool == 31 || tool == 24
        || tool == 14 || tool == 29 || tool == 34 || tool == 20 || tool == 25;
}

} // namespace

// Builds one checkable action for each table row and files it by tool number in toolActions. The
// three menus must exist before this runs, and it must run before createSurfacesMenu, which adds
// to toolGroup and fetches tools 14, 20 and 34 from toolActions.
void MainWindow::createToolMenus()
{
    auto* polygonWorkbench
        = action(toolsMenu, bilingual("網格建模…", "Polygon modelling…"), {}, [this] { openPolygonWorkbench(); });
    polygonWorkbench->setObjectName(QStringLiteral("openPolygonWorkbench"));
    auto* fromPhoto = action(toolsMenu, bilingual("按圖建形…", "Model from photo…"), {}, [this] { showPhotoForm(); });
    fromPhoto->setObjectName(QStringLiteral("modelFromPhoto"));
    auto* photoDraft = action(toolsMenu, bilingual("AI 按圖起模…", "AI model from photo…"), {},
                              [this] { runGuarded([this] { openPhotoDraft(); }); });
    photoDraft->setObjectName(QStringLiteral("photoDraftFromImage"));

    modellingToolbar = new QToolBar(bilingual("建模工具", "Modelling tools"), this);
    // QMainWindow::saveState and restoreState recognise toolbars by object name, so a renamed
    // toolbar no longer matches a layout stored earlier.
    modellingToolbar->setObjectName(QStringLiteral("modellingToolbar"));
    modellingToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::LeftToolBarArea, modellingToolbar);
    // Being exclusive, the group unchecks the previous tool's entry when another one is checked.
    // The NURBS curve action joins the same group later.
    toolGroup = new QActionGroup(this);
    toolGroup->setExclusive(true);

    for (const ToolEntry& row : toolTable) {
        // Copied out of the row so that the handlers below capture a plain number by value.
        const int tool = row.tool;
        // The order of the tests decides the menu: 14 is a surface tool and goes to Surfaces, 27
        // is a draw tool and goes to Draw, and 8 is neither and goes to Tools.
        QMenu* menu = surfaceTool(tool) ? surfacesMenu : drawTool(tool) ? drawMenu : toolsMenu;
        std::function<void()> run = [this, tool] { activateTool(tool); };
        if (tool == 0)
            run = [this] { selectOrReturn(); };
        // The Arc and Curve entries always start in their usual modes.
        if (tool == 4)
            run = [this] {
                // Mode 1 is "2 points + bulge" in the Arc mode submenu. It is chosen before the
                // tool starts, so a mode picked there earlier does not carry over to this entry.
                chooseArcMode(1);
                activateTool(4);
            };
        if (tool == 20)
            run = [this] {
                // The NURBS Curve entry runs the same tool 20 with curve mode 2. Setting mode 1
                // first keeps that choice from leaking into the plain curve.
                viewport->setCurveMode(1);
                activateTool(20);
            };
        // The electrical entry asks for the point's settings before switching tools.
        if (tool == 27)
            run = [this] { showElectricalSettings(); };
        // Tool 27 is not in viewTool but has its own handler, the settings form, so it counts as
        // built.
        const bool built = viewTool(tool) || tool == 27;
        auto* entry = action(menu, bilingual(row.chinese, row.english), QKeySequence(QString::fromLatin1(row.key)),
            built ? run : std::function<void()>());
        // Gives names such as "tool_27". They do not depend on the interface language, unlike the
        // labels.
        entry->setObjectName(QStringLiteral("tool_%1").arg(tool));
        entry->setCheckable(true);
        // Select sits on the Space key. With auto-repeat left on, holding the key down would run
        // selectOrReturn again and again.
        if (tool == 0)
            entry->setAutoRepeat(false);
        toolGroup->addAction(entry);
        if (!surfaceTool(tool))
            modellingToolbar->addAction(entry);
        // Later code fetches actions from here by number with at(), so the rows for 7, 14, 20, 27
        // and 34 have to stay in the table.
        toolActions[tool] = entry;
        if (!built)
            unavailable(entry);
    }
    auto* profile = toolActions.at(34);
    // Both ids are fixed English text, so they stay the same when the label changes with the
    // interface language.
    profile->setProperty("commandId", QStringLiteral("Draw Measured Profile"));
    profile->setProperty("shortcutKey", QStringLiteral("Draw Measured Profile"));
    profile->setStatusTip(bilingual("點起點，畫半邊輪廓，睇預覽再完成。",
        "Pick the start, draw half of the shape, then preview and finish."));

    // Both insertions go directly before the electrical entry, so the second one lands after the
    // first. The toolbar then begins with Select, Polygon modelling, Model from photo, Electrical
    // positions.
    modellingToolbar->insertAction(toolActions.at(27), polygonWorkbench);
    modellingToolbar->insertAction(toolActions.at(27), fromPhoto);

    createPreferencesMenu();

    auto* sharpen = action(toolsMenu, bilingual("圓角還原直角", "Restore Sharp Corners"), {}, [this] {
        // With something selected the command works on it at once and the current tool stays. With
        // nothing selected it starts tool 35, where the user picks the corners one by one.
        if (!viewport->selection.items.empty()) {
            viewport->sharpenSelectedCorners();
            return;
        }
        bringViewportForward();
        // Tool 35 has no table row and so no entry in toolActions; it is set on the viewport
        // directly instead of through a tool action.
        viewport->setTool(35);
        showToolHint(viewport->toolState->interruptedTool.has_value());
    });
    sharpen->setObjectName(QStringLiteral("sharpenCorners"));
    sharpen->setToolTip(bilingual("逐一點選圓角弧或圓角面，再按 Enter 一次還原。亦可預選多條邊或整件物件。",
        "Pick rounded edges or fillet faces, then press Enter. You can also preselect edges or whole objects."));
    // Tool 7 follows Fillet in the table, so the button ends up between Fillet and Offset, next to
    // the command it undoes.
    modellingToolbar->insertAction(toolActions.at(7), sharpen);
}

// The controls take their starting values from the viewport and write changes back to it, so the
// viewport must exist first. The zoomSelection command must have been created as well, because it
// is looked up here.
void MainWindow::createPlaneToolbar()
{
    auto* bar = new QToolBar(bilingual("工作平面", "Drawing plane"), this);
    bar->setObjectName(QStringLiteral("planeToolbar"));
    addToolBar(Qt::TopToolBarArea, bar);
    bar->addAction(command(QStringLiteral("zoomSelection")));
    bar->addSeparator();

    auto* free3d = new QCheckBox(bilingual("自由 3D", "Free 3D"), bar);
    free3d->setObjectName(QStringLiteral("freeDrawingToggle"));
    // Set before the signal is connected, so showing the present state does not send it back to
    // the viewport. The horizontal line and grid snap boxes follow the same order.
    free3d->setChecked(viewport->drawState->free3dDrawing);
    free3d->setToolTip(bilingual("保留跨高度磁吸；取消勾選可鎖定工作平面", "Keep 3D snap coordinates; uncheck to constrain planar tools"));
    connect(free3d, &QCheckBox::toggled, this, [this](bool on) { runGuarded([&] { viewport->setFree3dDrawing(on); }); });
    bar->addWidget(free3d);

    auto* horizontal = new QCheckBox(bilingual("水平畫線", "Horizontal line"), bar);
    horizontal->setObjectName(QStringLiteral("horizontalLineToggle"));
    horizontal->setChecked(viewport->drawState->horizontalLineDrawing);
    horizontal->setToolTip(bilingual("直線保持起點高度；向上箭嘴可暫時鎖定 Z 軸。",
        "Keep the starting elevation; Up arrow can override with a Z lock."));
    connect(horizontal, &QCheckBox::toggled, this, [this](bool on) {
        // The state takes effect at once and is also written to the settings, so the choice can
        // outlast the session.
        viewport->drawState->horizontalLineDrawing = on;
        QSettings().setValue(QStringLiteral("drawing/horizontalLine"), on);
    });
    bar->addWidget(horizontal);

    bar->addWidget(new QLabel(bilingual("  工作平面  ", "  Drawing plane  "), bar));
    auto* plane = new QComboBox(bar);
    // The position in this list is the plane number given to setWorkPlane: 0 for XY, 1 for XZ, 2
    // for YZ. Reordering the texts would change which plane a choice selects.
    plane->addItems({QStringLiteral("XY · Z ↑"), QStringLiteral("XZ · −Y ↑"), QStringLiteral("YZ · X ↑")});
    bar->addWidget(plane);
    bar->addWidget(new QLabel(bilingual("  平面位置 mm  ", "  Plane offset mm  "), bar));
    auto* offset = new QDoubleSpinBox(bar);
    offset->setRange(-10000000.0, 10000000.0);
    // The box rounds to three decimals, so an entry of 12.34567 reaches the work plane as 12.346.
    offset->setDecimals(3);
    offset->setValue(0.0);
    bar->addWidget(offset);
    // Both controls share this handler and it reads both of them, so changing one keeps the
    // other's value. With YZ chosen and 250 entered, the call is setWorkPlane(2, 250.0).
    const auto applyPlane = [this, plane, offset] { viewport->setWorkPlane(plane->currentIndex(), offset->value()); };
    // Connected after the list and the offset are filled. Adding the first items moves the index
    // from -1 to 0, which would otherwise already set a work plane during construction.
    connect(plane, &QComboBox::currentIndexChanged, this, applyPlane);
    connect(offset, &QDoubleSpinBox::valueChanged, this, applyPlane);

    auto* gridSnap = new QCheckBox(bilingual("格線吸附", "Grid snap"), bar);
    gridSnap->setObjectName(QStringLiteral("gridSnapToggle"));
    gridSnap->setChecked(viewport->snapState->snapSettings.grid);
    connect(gridSnap, &QCheckBox::toggled, this, [this](bool on) {
        // The setting is changed in place and saved straight away, so a toggle does not wait for a
        // later save.
        viewport->snapState->snapSettings.grid = on;
        viewport->snapState->snapSettings.save();
    });
    bar->addWidget(gridSnap);
    returnKeysToView(*bar, *viewport);
}

// Switches snapping in the viewport and repaints. Switching off also drops what the last snap left
// behind: the current and held snaps, the cycle of candidates, the label and the inference guides.
// It does not save the setting; the menu toggle in finishToolsMenu does that after calling it.
void MainWindow::setGeometrySnaps(bool on)
{
    viewport->setSnappingEnabled(on);
    if (!on) {
        // A marker left on screen would promise a snap that no longer happens.
        viewport->setCurrentSnap(std::nullopt);
        viewport->snapState->heldSnap.reset();
        viewport->snapState->snapCycle.clear();
        viewport->snapState->snapped = false;
        viewport->snapState->snapLabel.clear();
        viewport->snapState->inferenceGuides.clear();
    }
    viewport->update();
}

// Builds the toolbar for selection, display, gumball and axes. It has to run before
// createSurfacesMenu, which ends by calling addPolygonOptions to append more widgets to this same
// toolbar, and before the Gumball Toggle command is used, which needs gumballBox.
void MainWindow::createModelOptionsToolbar()
{
    modelOptionsToolbar = new QToolBar(bilingual("建模選項", "Modelling options"), this);
    modelOptionsToolbar->setObjectName(QStringLiteral("modelOptions"));
    addToolBar(Qt::TopToolBarArea, modelOptionsToolbar);

    auto* selectionMode = new QComboBox(modelOptionsToolbar);
    selectionMode->setObjectName(QStringLiteral("selectionMode"));
    // The list position is passed on as the selection mode, from 0 for Auto to 6 for Point, so the
    // order of the texts is part of the meaning. The display mode list below works the same way.
    selectionMode->addItems({QStringLiteral("Auto · 自動"), QStringLiteral("Object · 物件"), QStringLiteral("Face · 面"),
        QStringLiteral("Edge · 邊"), QStringLiteral("Group · 群組"), QStringLiteral("Component · 元件"),
        QStringLiteral("Point · 點／頂點")});
    connect(selectionMode, &QComboBox::currentIndexChanged, this, [this](int index) { viewport->setSelectionMode(index); });
    modelOptionsToolbar->addWidget(selectionMode);

    auto* displayMode = new QComboBox(modelOptionsToolbar);
    displayMode->setObjectName(QStringLiteral("displayMode"));
    displayMode->addItems({QStringLiteral("Shaded + Edges"), QStringLiteral("Wireframe"), QStringLiteral("Hidden Line"),
        QStringLiteral("X-Ray")});
    displayMode->setCurrentIndex(0);
    connect(displayMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        viewport->setDisplayMode(index);
        // Any mode other than Shaded + Edges unchecks the live render command. Going back to index
        // 0 does not check it again. The lookup result is tested because the command may not be
        // there.
        if (index != 0)
            if (auto* live = command(QStringLiteral("liveRender")))
                live->setChecked(false);
    });
    modelOptionsToolbar->addWidget(displayMode);

    auto* gumball = new QCheckBox(QStringLiteral("Gumball"), modelOptionsToolbar);
    // Kept as a member so that the Gumball Toggle command in the Tools menu can flip this same
    // box.
    gumballBox = gumball;
    gumball->setChecked(true);
    connect(gumball, &QCheckBox::toggled, this, [this](bool on) { setGumballSwitch(*viewport, on); });
    // The box shows what the view has, also while a surface editor holds the gumball off.
    viewport->transformState->gumballShown = [box = QPointer<QCheckBox>(gumball)](bool on) {
        // The callback is stored in the viewport and may be called after the toolbar is gone. The
        // QPointer turns null when the box is deleted, so the call then does nothing.
        if (!box)
            return;
        // This callback reports a state the view already has. Without the blocker, setChecked
        // would emit toggled and call setGumballSwitch again from inside that report.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    modelOptionsToolbar->addWidget(gumball);

    auto* axes = new QComboBox(modelOptionsToolbar);
    axes->addItems({QStringLiteral("World axes"), QStringLiteral("Local axes")});
    connect(axes, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is world axes and index 1 is local axes. The flag is a plain field, so the
        // repaint has to be asked for separately.
        viewport->transformState->gizmoLocalOrientation = index == 1;
        viewport->update();
    });
    modelOptionsToolbar->addWidget(axes);
}

// Shows the polygon dock, creating it on first use. Later calls find the existing dock among the
// window's children by type and object name, so the dock must carry the name "polygonWorkbench".
// The action that opens it has a different name, which keeps the two apart.
void MainWindow::openPolygonWorkbench()
{
    auto* dock = findChild<PolygonWorkbench*>(QStringLiteral("polygonWorkbench"));
    if (!dock) {
        // The host record gives the workbench what it needs from the window. The callbacks capture
        // the window and the document is passed by address, so both must outlive the dock; adding
        // the dock to the window makes the window its parent.
        PolygonWorkbenchHost host;
        host.window = this;
        host.viewport = viewport;
        host.document = &document;
        host.refresh = [this] { refresh(); };
        host.activateTool = [this](int tool) { activateTool(tool); };
        host.showStatusMessage = [this](const QString& text, int milliseconds) {
            statusBar()->showMessage(text, milliseconds);
        };
        host.openFileName = askOpenFileName;
        host.saveFileName = [](QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                                const QString& start) {
            return askSaveFilePath(parent, title, filter, suffix, start);
        };
        dock = new PolygonWorkbench(std::move(host), english);
        addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    // A dock closed by the user is normally just hidden, so show brings it back, and raise puts it
    // in front when it is tabbed with others.
    dock->show();
    dock->raise();
}

// Appends the polygon settings to the modelling options toolbar, which must already exist.
// createSurfacesMenu calls this as its last step.
void MainWindow::addPolygonOptions()
{
    modelOptionsToolbar->addWidget(new QLabel(QStringLiteral("Polygon sides"), modelOptionsToolbar));
    auto* sides = new QSpinBox(modelOptionsToolbar);
    sides->setObjectName(QStringLiteral("polygonSides"));
    // A polygon needs at least three sides. The Polygon sides prompt in the Draw menu uses the
    // same limits, 3 to 128, so change them together.
    sides->setRange(3, 128);
    sides->setValue(viewport->drawState->polygonSideCount);
    connect(sides, &QSpinBox::valueChanged, this, [this](int value) { viewport->drawState->polygonSideCount = value; });
    modelOptionsToolbar->addWidget(sides);
    auto* alignment = new QComboBox(modelOptionsToolbar);
    alignment->addItems({QStringLiteral("First vertex"), QStringLiteral("Edge aligned")});
    // Alignment and direction travel as dynamic properties of the viewport, not as fields of its
    // draw state. Code that reads them has to use these exact names, and a misspelt name gives an
    // invalid QVariant, not a build error.
    connect(alignment, &QComboBox::currentIndexChanged, this,
        [this](int index) { viewport->setProperty("polygonEdgeAligned", index == 1); });
    modelOptionsToolbar->addWidget(alignment);
    auto* clockwise = new QCheckBox(QStringLiteral("CW"), modelOptionsToolbar);
    connect(clockwise, &QCheckBox::toggled, this, [this](bool on) { viewport->setProperty("polygonClockwise", on); });
    modelOptionsToolbar->addWidget(clockwise);
    // Done here and not in createModelOptionsToolbar, because the toolbar has its last widgets
    // only now.
    returnKeysToView(*modelOptionsToolbar, *viewport);
}

// Fills the Surfaces menu and then builds a toolbar from the same actions. It depends on toolGroup
// and toolActions from createToolMenus and on the toolbar from createModelOptionsToolbar. Inside,
// the commands must be created and named before the toolbar part looks them up.
void MainWindow::createSurfacesMenu()
{
    // The three tool commands of the Surfaces menu are already in it.
    auto* onSurface = action(surfacesMenu, bilingual("曲面上畫圖", "Draw on Surface"), {}, {});
    onSurface->setObjectName(QStringLiteral("surfaceDrawingMode"));
    onSurface->setCheckable(true);
    onSurface->setStatusTip(bilingual("點曲面落第一點；可用直線、圓弧或曲線畫封閉輪廓。",
        "Start on the target face. Use lines, arcs or curves to draw a closed outline."));
    connect(onSurface, &QAction::toggled, this, [this](bool on) {
        runGuarded([&] {
            viewport->setSurfaceDrawing(on);
            // If the mode was switched on but surfaceDrawingActive() still says no, the Line tool
            // (1) is started. In the other cases, switching off included, the current tool is
            // activated again.
            activateTool(on && !viewport->surfaceDrawingActive() ? 1 : viewport->toolState->tool);
        });
    });
    auto* nurbs = action(surfacesMenu, bilingual("NURBS 曲線", "NURBS Curve"), {}, [this] {
        // The curve mode is set before tool 20 starts. This is the tool of the plain Curve entry,
        // told apart by mode 2 instead of 1.
        viewport->setCurveMode(2);
        bringViewportForward();
        viewport->setTool(20);
        showToolHint(viewport->toolState->interruptedTool.has_value());
    });
    nurbs->setObjectName(QStringLiteral("nurbsCurve"));
    nurbs->setProperty("commandId", QStringLiteral("NURBS / control-point spline"));
    nurbs->setProperty("shortcutKey", QStringLiteral("NURBS / control-point spline"));
    nurbs->setCheckable(true);
    nurbs->setStatusTip(bilingual("用控制點建立平滑 NURBS 曲線。", "Create a smooth NURBS curve using control points."));
    // In the shared group, checking this entry unchecks the plain Curve entry, so the two do not
    // both look active for tool 20.
    toolGroup->addAction(nurbs);

    auto* curveOptions = surfacesMenu->addMenu(bilingual("曲線選項", "Curve options"));
    auto* closed = action(curveOptions, bilingual("封閉曲線", "Closed curve"), {}, {});
    closed->setCheckable(true);
    connect(closed, &QAction::toggled, this, [this](bool on) { viewport->setCurveClosed(on); });
    action(curveOptions, bilingual("編輯控制點…", "Edit control points…"), {}, [this] { editCurveControlPoints(); });

    // The surface commands reach the window through this record.
    const auto commandHost = [this] {
        SurfaceCommandHost host;
        host.window = this;
        host.viewport = viewport;
        host.document = &document;
        host.refresh = [this] { refresh(); };
        host.showStatusMessage = [this](const QString& text, int milliseconds) {
            statusBar()->showMessage(text, milliseconds);
        };
        return host;
    };
    // Translates an object name into the workbench operation. A name not listed, such as
    // surfaceEditControls, gives nullopt, and its entry then keeps the default handler set in the
    // loop below.
    const auto workbenchOperation = [](const QString& name) -> std::optional<SurfaceOperation> {
        const std::pair<const char*, SurfaceOperation> entries[] = {{"surfaceLoft", SurfaceOperation::Loft},
            {"surfaceSweep", SurfaceOperation::Sweep}, {"surfaceProject", SurfaceOperation::Project},
            {"surfaceTrim", SurfaceOperation::Trim}, {"surfaceSplit", SurfaceOperation::Split},
            {"surfaceThicken", SurfaceOperation::Thicken}, {"surfaceSew", SurfaceOperation::Sew},
            {"surfaceToNurbs", SurfaceOperation::ToNurbs}};
        for (const auto& [entry, kind] : entries)
            if (name == QLatin1String(entry))
                return kind;
        return std::nullopt;
    };
    // One menu row: object name, fixed command id and the two label texts. A row whose name is
    // null stands for a separator, so the name is tested before the other fields are read.
    struct Operation {
        const char* name;
        const char* id;
        const char* chinese;
        const char* english;
    };
    const Operation operations[] = {{"surfaceLoft", "Loft", "連接輪廓", "Connect Outlines"},
        {"surfaceSweep", "Single-Rail Sweep", "沿線成型", "Shape Along a Path"},
        {"surfaceProject", "Project Curve onto Surface", "投影曲線到曲面", "Project Curve onto Surface"},
        {nullptr, nullptr, nullptr, nullptr}, {"surfaceTrim", "Trim Surface", "裁切曲面", "Trim Surface"},
        {"surfaceSplit", "Split Surface or Solid", "分割曲面／實體", "Split Surface or Solid"},
        {"surfaceThicken", "Thicken Surface", "建立厚度", "Add Thickness"},
        {"surfaceSew", "Sew Surfaces", "縫合曲面", "Sew Surfaces"},
        {"surfaceToNurbs", "Convert to NURBS", "轉為 NURBS 曲面", "Convert to NURBS"},
        {"surfaceEditControls", "Edit Surface Control Points", "編輯曲面控制點", "Edit Surface Control Points"}};
    for (const Operation& operation : operations) {
        if (!operation.name) {
            surfacesMenu->addSeparator();
            continue;
        }
        const QString name = QString::fromLatin1(operation.name);
        const QString title = bilingual(operation.chinese, operation.english);
        // Default handler, which remains in place for the control point editor. It goes to Select
        // only if another tool is running, then toggles the editor.
        std::function<void()> run = [this, commandHost] {
            bringViewportForward();
            if (viewport->toolState->tool != 0)
                activateTool(0);
            toggleSurfaceControls(commandHost(), english, 0.0);
        };
        // Entries with a workbench operation replace the default handler. The operation is copied
        // into the capture because the optional ends with this if statement.
        if (const auto workbench = workbenchOperation(name))
            run = [this, title, kind = *workbench] {
                bringViewportForward();
                viewport->setTool(0);
                showToolHint(false);
                openSurfaceWorkbench(this, viewport, &document, kind, title, QString(), english, true);
            };
        auto* entry = action(surfacesMenu, title, {}, run);
        // The toolbar groups below find the action by this name through command(), so a rename has
        // to be made in both places.
        entry->setObjectName(name);
        entry->setProperty("commandId", QString::fromLatin1(operation.id));
        entry->setProperty("shortcutKey", QString::fromLatin1(operation.id));
    }
    auto* refine = surfacesMenu->addMenu(bilingual("加密 NURBS 控制網", "Refine NURBS Control Grid"));
    const QString rowText = bilingual("增加 %1 控制點列…", "Add %1 Control Row…");
    for (const char* axis : {"U", "V"}) {
        const QString letter = QString::fromLatin1(axis);
        // The letter picks the direction as well as the label and the object name: "U" gives
        // NurbsAxis::U and surfaceInsertNurbsKnotU, "V" the other pair.
        const NurbsAxis direction = axis[0] == 'U' ? NurbsAxis::U : NurbsAxis::V;
        auto* entry = action(refine, rowText.arg(letter), {}, [this, commandHost, direction] {
            bringViewportForward();
            insertSelectedNurbsKnot(commandHost(), english, direction);
        });
        entry->setObjectName(QStringLiteral("surfaceInsertNurbsKnot") + letter);
        // The filled-in label is in the interface language; a stored key must
        // find the command after a language switch as well.
        const QString id = QStringLiteral("Add %1 Control Row…").arg(letter);
        entry->setProperty("commandId", id);
        entry->setProperty("shortcutKey", id);
    }
    surfacesMenu->addSeparator();

    surfaceToolbar = new QToolBar(bilingual("曲面工具列", "Surface Toolbar"), this);
    surfaceToolbar->setObjectName(QStringLiteral("surfaceToolbar"));
    // The break comes before the toolbar is added, so the surface toolbar starts a new row in the
    // top area.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, surfaceToolbar);
    // The lookups run while this list is being built, so the loop that creates the surface
    // commands has to come first. The same QAction objects serve menu and toolbar, which keeps
    // their checked and enabled states in step.
    const QList<QList<QAction*>> groups{
        {toolActions.at(20), nurbs, onSurface, command(QStringLiteral("surfaceProject"))},
        {toolActions.at(34), command(QStringLiteral("surfaceLoft")), command(QStringLiteral("surfaceSweep")),
            toolActions.at(14)},
        {command(QStringLiteral("surfaceTrim")), command(QStringLiteral("surfaceSplit")),
            command(QStringLiteral("surfaceThicken")), command(QStringLiteral("surfaceSew")),
            command(QStringLiteral("surfaceToNurbs")), command(QStringLiteral("surfaceEditControls"))}};
    for (int group = 0; group < groups.size(); ++group) {
        // Separators go between groups and not before the first, so the three groups get two.
        if (group > 0)
            surfaceToolbar->addSeparator();
        for (QAction* entry : groups[group])
            surfaceToolbar->addAction(entry);
    }
    surfacesMenu->addAction(surfaceToolbar->toggleViewAction());
    addPolygonOptions();
}

// Adds the remaining entries of the Tools menu and the arc and polygon entries of the Draw menu.
// The viewport must exist, since its snap setting and arc mode are read here for the initial check
// marks.
void MainWindow::finishToolsMenu()
{
    action(toolsMenu, bilingual("編輯邊端點…", "Edit edge endpoints…"), {}, [this] { editEdgeEndpointsDialog(); });
    auto* gumballToggle = action(toolsMenu, bilingual("切換 Gumball", "Gumball Toggle"), {}, [this] {
        // Flips the toolbar box and lets its toggled signal do the switching, so menu and toolbar
        // share one path and the box stays right.
        gumballBox->toggle();
    });
    gumballToggle->setObjectName(QStringLiteral("gumballToggle"));
    action(toolsMenu, bilingual("平分線段", "Divide"), {}, [this] { viewport->startDivide(); });
    action(toolsMenu, bilingual("焊接線段", "Weld"), {}, [this] { viewport->weldSelectedEdges(); });
    action(toolsMenu, bilingual("設定操作中心", "Set Gumball pivot"), {}, [this] { viewport->setTool(16); });
    action(toolsMenu, bilingual("重設操作中心", "Reset Gumball pivot"), {}, [this] {
        // The stored pivot and the gizmo's flag are separate, so both are cleared before the
        // repaint.
        viewport->transformState->customPivot.reset();
        viewport->transformState->gizmo.useCustomPivot = false;
        viewport->update();
    });
    const std::tuple<const char*, const char*, const char*, const char*, const char*> solids[] = {
        {"surfaceUnite", "合併實體", "Unite Solids", "揀互相接觸或相交嘅實體，接成一件。",
            "Select touching or overlapping solids to join them into one."},
        {"surfaceSubtract", "挖去重疊", "Subtract Solids", "先揀要挖嘅實體，再加選工具實體。完成會隱藏工具。",
            "Select the target first and then add the cutter to the selection. The cutter is hidden once applied."},
        {"surfaceIntersect", "保留相交", "Intersect Solids", "依次揀兩件實體。第一件會保留兩件嘅共同部分。",
            "Select both solids in order. The first keeps the volume that both share."}};
    for (const auto& [name, chinese, englishText, tipChinese, tipEnglish] : solids) {
        const QString id = QString::fromLatin1(name);
        auto* entry = action(toolsMenu, bilingual(chinese, englishText), {}, [this, id] {
            // The object name selects the operation. Whatever is neither surfaceUnite nor
            // surfaceSubtract runs as Intersect, so a further row in the table needs its own
            // branch.
            if (id == QLatin1String("surfaceUnite"))
                viewport->applySolidEditPlain();
            else
                viewport->applySolidBoolean(id == QLatin1String("surfaceSubtract") ? SolidBoolean::Subtract
                                                                                  : SolidBoolean::Intersect);
        });
        entry->setObjectName(id);
        entry->setStatusTip(bilingual(tipChinese, tipEnglish));
    }

    auto* dimensionType = toolsMenu->addMenu(bilingual("尺寸標註類型", "Dimension type"));
    // Counts along with the texts, from 0 for Aligned to 5 for Diameter. The number is cast to
    // DimensionKind when a selected dimension is styled, so the texts must keep the order of that
    // enum.
    int kind = 0;
    for (const char* text : {"Aligned · 對齊", "Horizontal · 水平", "Vertical · 垂直", "Angular · 角度", "Radius · 半徑",
             "Diameter · 直徑"}) {
        // The texts contain Chinese characters, so they are read as UTF-8. The counter is captured
        // by value; a reference would point to a local variable that no longer exists when the
        // entry is clicked.
        action(dimensionType, QString::fromUtf8(text), {}, [this, kind] {
            viewport->dimensionState->dimensionKind = kind;
            bringViewportForward();
            viewport->setTool(13);
            showToolHint(false);
        });
        ++kind;
    }
    action(dimensionType, bilingual("文字高度…", "Text height…"), {}, [this] {
        const auto height = askNumber(this, QStringLiteral("Dimension"), QStringLiteral("Text height (px)"),
                                      viewport->dimensionState->dimensionTextHeight, 6, 256, 0, 1);
        // No answer from the prompt leaves both the current height and the stored one unchanged.
        if (!height)
            return;
        viewport->dimensionState->dimensionTextHeight = *height;
        QSettings().setValue(QStringLiteral("dimension/textHeight"), *height);
    });
    action(dimensionType, bilingual("套用樣式至選取標註…", "Style selected dimension…"), {}, [this] {
        // Without a selected dimension the handler ends here with an exception, before the colour
        // prompt opens.
        if (viewport->dimensionState->selectedDimensionId.isEmpty())
            throw std::runtime_error("Click a dimension line or text first");
        const QColor colour = askColour(this, QColor(QStringLiteral("#AEDDCB")), QString());
        // An invalid colour leaves the dimension untouched. Otherwise it receives the text height
        // and kind currently set, not just the colour.
        if (colour.isValid())
            viewport->styleDimension(viewport->dimensionState->dimensionTextHeight, colour,
                                     static_cast<DimensionKind>(viewport->dimensionState->dimensionKind));
    });
    action(dimensionType, bilingual("精度…", "Precision…"), {}, [this] {
        const auto places = askNumber(this, QStringLiteral("Dimension"), QStringLiteral("Decimal places"),
                                      viewport->dimensionState->dimensionPrecision, 0, 6, 0, 1);
        if (places)
            viewport->dimensionState->dimensionPrecision = int(*places);
    });
    for (const char* unit : {"mm", "cm", "m", "in"}) {
        const QString text = QString::fromLatin1(unit);
        // The unit text is both the label and the stored value, so "cm" in the list is written to
        // dimensionUnit unchanged.
        action(dimensionType, QStringLiteral("Units: ") + text, {},
               [this, text] { viewport->dimensionState->dimensionUnit = text; });
    }

    auto* geometrySnaps = action(toolsMenu, bilingual("幾何吸附", "Geometry snaps"), {}, [] {});
    geometrySnaps->setObjectName(QStringLiteral("geometrySnapToggle"));
    geometrySnaps->setCheckable(true);
    geometrySnaps->setChecked(viewport->snapState->snapSettings.active);
    // Connected after the initial check mark is set, so building the menu neither clears a snap
    // nor saves the settings. On a toggle the change is applied first and saved afterwards.
    connect(geometrySnaps, &QAction::toggled, this, [this](bool on) {
        setGeometrySnaps(on);
        viewport->snapState->snapSettings.save();
    });
    auto* tapeGuides = action(toolsMenu, bilingual("捲尺建立參考線", "Tape creates guides"), {}, [] {});
    tapeGuides->setCheckable(true);
    tapeGuides->setChecked(true);
    connect(tapeGuides, &QAction::toggled, this, [this](bool on) { viewport->guideState->tapeCreatesGuides = on; });

    addViewAppearanceCommands();

    auto* arcMode = drawMenu->addMenu(bilingual("圓弧模式", "Arc mode"));
    const char* arcModes[] = {"3 points · 起點／中點／終點", "2 points + bulge · 起終點／弧高", "Centre · 圓心／起點／角度"};
    // A group separate from toolGroup, so choosing an arc mode does not uncheck the active tool.
    // The submenu owns it.
    auto* arcModeGroup = new QActionGroup(arcMode);
    for (int mode = 0; mode < 3; ++mode) {
        auto* entry = action(arcMode, QString::fromUtf8(arcModes[mode]), {}, [this, mode] {
            // The mode is chosen before tool 4 starts. The Arc entry built from the tool table
            // goes back to mode 1, so modes 0 and 2 are reached through these entries.
            chooseArcMode(mode);
            bringViewportForward();
            viewport->setTool(4);
            showToolHint(viewport->toolState->interruptedTool.has_value());
        });
        entry->setCheckable(true);
        entry->setChecked(mode == viewport->drawState->arcMode);
        arcModeGroup->addAction(entry);
        // Stored by mode number, so the array must have room for three entries; at() throws if the
        // index is out of range.
        arcModeEntries.at(std::size_t(mode)) = entry;
    }
    action(drawMenu, bilingual("多邊形邊數…", "Polygon sides…"), {}, [this] {
        const auto sides = askNumber(this, QStringLiteral("Polygon"), QStringLiteral("Sides"),
                                     viewport->drawState->polygonSideCount, 3, 128, 0, 1);
        // If the prompt gives no number, the side count stays as it was.
        if (sides)
            viewport->drawState->polygonSideCount = int(*sides);
    });
}

} // namespace ruvo
