#pragma once

#include "app/settings/settings_host.h"
#include "model/document/document.h"
#include "model/document/recovery_autosave.h"
#include "render/lights/named_bounds.h"
#include "viewport/display/entity_changes.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QKeySequence>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <TopoDS_Shape.hxx>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QDockWidget;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class DrawingWorkspace;
class VarnoMcpLocalServer;
class Viewport;

// What the refresh hands the outliner's item builder: the items that survived
// (by object id), the children of every parent id in project order, the
// visibility reasons and displayed shapes by id, and the exact-geometry ids the
// builder classified.
struct OutlinerBuild {
    QHash<QString, QTreeWidgetItem*> items;
    std::map<QString, std::vector<const Entity*>> children;
    QHash<QString, int> reasons;
    QSet<QString> seen;
};

// What the outliner last showed, so that a refresh after a change to a few
// entities touches only their rows.
struct OutlinerShown {
    std::size_t revision = unseenRevision; // the document revision the rows show
    QHash<QString, QTreeWidgetItem*> items;
    QHash<QString, int> reasons;
    QString editContext;
};

// The single top-level window: owns the open project and is the hub through
// which the 3D view, the 2D tab, the docks and the menu commands reach each
// other. The views report through callbacks; the window refreshes whatever
// depends on the change. GUI thread only.
class MainWindow : public QMainWindow {
public:
    MainWindow();
    ~MainWindow() override;

    // The English or Chinese text of a pair by the interface language; records
    // the English text under the text returned.
    QString bilingual(const char* chinese, const char* english);

    // Brings every view, panel, check mark, Undo/Redo and the title in line
    // with the document after a change.
    void refresh();
    // Runs a command; a failure becomes a log line and a warning box, never an
    // exception in the event loop.
    void runGuarded(const std::function<void()>& command);
    // Switches the 3D view to a tool: the one road the menus take.
    void activateTool(int tool);
    // The selected curve's control points in a table, committed as one undo step.
    void editCurveControlPoints();
    void showToolHint(bool keepTyped);
    // The Select command and Space: back to Select from a temporary tool, else
    // again the tool Space suspended, else suspends the drawing tool, else Select.
    void selectOrReturn();
    // The Arc tool's mode with its check mark in the Arc-mode submenu.
    void chooseArcMode(int mode);
    void updatePaintControls();

    // Project files.
    void newProject();
    bool confirmReplaceProject();
    // Replaces the project with the file's. A project with nothing to frame
    // is open either way; with `nothingToFrameFails` the framing's "Empty
    // scene" then reaches the caller (the File menu, the command line and a
    // second start show it) and the recovery copy stays.
    void openPath(const QString& path, bool nothingToFrameFails = true);
    void savePath(const QString& path, bool writeInPlace);
    bool saveProject(bool saveAs);
    void openProjectCommand();
    void openRequestedPath(const QString& path);
    void offerRecovery();
    // Imports a DXF drawing; `services` also builds walls and electrical points
    // from a power or lighting plan on the project's shared CAD origin.
    void importCad(bool services);

    // Imports: one PDF page as an underlay, and the list of the project's underlays.
    void importPdf();
    void manageUnderlays();
    // A GLB model as meshes and groups with their materials, one undo step.
    void importGlb();
    void importGlbPath(const QString& path);
    // Photoreal rendering by the separate renderer: the four commands, added to
    // the menu only when the renderer is installed, and the command behind them.
    void addUnrealRenderEntries(QMenu* menu);
    void openUnrealRender(bool still, bool cinematic, bool followEditor, const QString& rendererPath);

    QString windowTitleText() const;
    // Creates or reuses the outliner items of the children of `parentId` under
    // `parentItem` (top level when null), recursively; defined with the outliner.
    void buildOutlinerItems(const QString& parentId, QTreeWidgetItem* parentItem, OutlinerBuild& build);
    void convertPanelToRaw();
    // Furniture: the quick cabinet dialog, then paste placement of its piece;
    // the hinge settings of the one selected door leaf, as one undo step.
    void showQuickCabinet();
    void showDoorSettings();
    // The photo-form tool beside the window, one at a time.
    void showPhotoForm();
    // "AI model from photo…": the modal dialog and the insertion of its draft.
    void openPhotoDraft();
    void showAbout();
    void showControlsHelp();
    QString controlsHelpText() const;
    QString releaseText() const;
    // Lets tests look at the About dialog instead of running it modally.
    std::function<void(QDialog&)> aboutHook;
    // The command with this object name, or null.
    QAction* command(const QString& objectName) const;
    // The commands that wait for a subsystem not built yet.
    QList<QAction*> unavailableCommands() const;

    // Agents' access from the "MCP" menu: the switch starts or stops the bridge
    // server and keeps the choice in "mcp/enabled".
    void switchVarnoMcp(bool on);
    // The bridge server's handler: one checked tool call run on the open project.
    QJsonObject handleMcpToolCall(const QString& tool, const QJsonObject& arguments);
    // The tools that live in the window: project, walk and workspace.
    QJsonObject routeMcpWindowTool(const QString& tool, const QJsonObject& arguments);
    // varno_project: inspect, save, save as, open and export the project.
    QJsonObject mcpProject(const QJsonObject& arguments);
    // The project summary with the current file's "path" and "dirty".
    QJsonObject mcpProjectStatus();
    // varno_walk: start, stop, step and look in the walkthrough, and its settings.
    QJsonObject mcpWalk(const QJsonObject& arguments);
    // varno_workspace: the active tool and the panels, Space, the edit group
    // and the selection.
    QJsonObject mcpWorkspace(const QJsonObject& arguments);
    VarnoMcpLocalServer* mcpServer = nullptr;

    // Saved camera views, each change one undo step; the browser moves the camera.
    void saveCurrentView();
    void manageSavedViews();
    void showSavedViews();
    // The current view or a batch of saved views as PNG files, then their preview.
    void exportRenderImage();
    // The non-modal preview of written (view name, path) images, one at a time.
    void showRenderImagePreview(const QList<QPair<QString, QString>>& images);

    // Render lights: the interior lights dock (built once, then raised), room
    // lights under ceilings and fixtures, and the panel's light commands, each
    // one undo step. The current light is the list's current row.
    void showRenderLights();
    void autoPlaceRenderLights();
    void identifyRenderFixtures();
    // AI materials: textures the Codex agent paints for the selection or the
    // room surfaces, and library materials matched to the white model; each
    // applied as one undo step when the project did not change meanwhile.
    void generateAiMaterials();
    void matchWhiteModelMaterials();
    Vec3 newRenderLightPosition(bool requireSelection);
    void addRenderLight(int kind);
    void positionRenderLightAboveSelection();
    void copyRenderLight();
    void deleteRenderLight();
    void commitRenderLightEdits();
    std::optional<RenderLight> currentPanelLight() const;
    // Names and boxes of the shown entities, in project order.
    std::vector<NamedBounds> visibleObjectBounds() const;

    // The render workspace dock (built once, then raised; the render menu
    // opens it), its GPU diagnostics, HDR panorama import and preview quality
    // measurement. Its controls change only the viewport's render settings,
    // each change one undo step of the project.
    void showRenderSettings();
    QString rayTracingStatusText();
    QJsonObject gpuDiagnosticsReport();
    void showGpuDiagnostics();
    void importHdrPanoramaFile();
    void measureAndApplyQuality();

    // Listeners the render and material docks install; empty until then.
    // renderLightsListener refreshes the interior lights panel;
    // refreshRenderSettingsPanel shows the viewport's settings in the render workspace.
    std::function<void()> renderLightsListener;
    std::function<void()> refreshRenderSettingsPanel;
    // The material library dock's mode operation (edit the selected surfaces
    // or paint) and its refresh; they keep the dock's editor alive.
    std::function<void(bool)> materialLibraryMode;
    std::function<void()> materialLibraryRefresh;
    // Builds the material library dock once, then re-evaluates its mode and raises it.
    void showMaterialLibrary(bool editSelected);
    // Docks a panel on the right, as a tab beside the properties dock when that is docked there.
    void addBesideProperties(QDockWidget* dock);

    Document document;
    Viewport* viewport = nullptr;
    QTabWidget* workspaces = nullptr;
    // The 2D drawing tab.
    DrawingWorkspace* drawingWorkspace = nullptr;
    QLineEdit* panelMaterialEdit = nullptr;
    QLineEdit* panelRoleEdit = nullptr;
    QComboBox* phaseCombo = nullptr;
    QComboBox* grainCombo = nullptr;
    QTreeWidget* outlinerTree = nullptr;
    // Brep ids to (geometry key, kind label), so moving a solid never reclassifies it.
    QHash<QString, std::pair<QByteArray, QString>> outlinerKindCache;
    OutlinerShown outlinerShown;
    QLineEdit* measurementInput = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* hintLabel = nullptr;
    QLabel* entityInfoLabel = nullptr;
    QWidget* boardControls = nullptr;
    QDoubleSpinBox* boardThicknessBox = nullptr;
    QPushButton* paintColorButton = nullptr;
    QPushButton* paintFacesButton = nullptr;
    QComboBox* paintModeCombo = nullptr;
    QPushButton* paintLibraryButton = nullptr;
    QLabel* paintAppearanceLabel = nullptr;
    QPushButton* paintSelectedColourButton = nullptr;
    QPushButton* paintSelectedMaterialButton = nullptr;
    QColor paintSwatchColour; // the colour the paint button's swatch was drawn in
    QCheckBox* visibleCheck = nullptr;
    QCheckBox* lockedCheck = nullptr;
    QFormLayout* propertiesForm = nullptr;
    std::map<QString, QDoubleSpinBox*> propertyFields;
    std::map<int, QAction*> toolActions;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QString currentPath;
    QHash<QString, QString> englishTexts;
    bool refreshing = false;
    bool english = false;
    QJsonObject shortcutProfiles;
    QString shortcutProfileName;
    QTimer autosaveTimer;
    QTimer autosaveResultTimer;
    RecoveryAutosave recoveryAutosave;
    std::uint64_t lastAutosavedRevision = ~std::uint64_t(0);
    std::uint64_t autosaveGeneration = 0;
    std::uint64_t pendingAutosaveGeneration = 0;
    // What the settings dialogs, the tool palette and the shortcut profiles
    // reach of the window; tests answer its dialogs through its seams.
    SettingsHost settingsHost;

    // --- start-up, panels and project saving ---
    // Members of the docks, panels, autosave and style. Until their own files
    // define them, main_window_pending.cpp holds stand-ins: defining one here
    // means deleting its stand-in there.
    void createProperties();
    void createMeasurementsBar();
    void updateProperties();
    void makePanel();
    void applyMeasurement(const QString& text);
    void applyDarkStyle(bool dark);
    // The dark or light appearance: the view's colours and the application's sheet.
    void setDarkTheme(bool dark);
    void applyAutosaveSettings();
    void autosaveTick();
    void pollAutosaveResult();
    // Makes queued recovery writes stale and forgets the last written revision.
    void cancelPendingAutosave();
    // Drops any pending recovery write and removes the recovery file.
    void discardRecovery();
    // The properties dock: the first selected entity's fields, applied as one undo step.
    void applyProperties();
    void setSelectedVisible(bool checked);
    void setSelectedLocked(bool checked);
    QWidget* createPaintControls();
    void choosePaintColour();
    void editSelectedColour();
    // The outliner: rows select objects; a click on the eye column toggles visibility.
    void selectFromOutliner();
    void toggleOutlinerVisibility(QTreeWidgetItem* item, int column);
    QString outlinerKindLabel(const Entity& entity, OutlinerBuild& build);
    // The section dock: one selected object or group cut open in the 3D view.
    void showSectionControls();
    void applySectionControls();
    void useSelectionForSection();
    void refreshSectionControls();
    void createSectionDrawing();
    // A horizontal elevation drawing along the heading the 3D view looks in.
    void createCustomElevation();
    // The end of a walk-start pick (null when cancelled); see walk_start_pick.h.
    struct WalkStartPick;
    struct WalkStartPickContext;
    void finishWalkStartPick(const WalkStartPick* picked, const WalkStartPickContext& context);
    // Lays the walk-start picker over the view; `done` learns whether a start was stored.
    void pickWalkStart(std::function<void(bool)> done);
    // The walk dock: walk settings, start picking and the walk toggle.
    void showWalkControls();
    // --- end of start-up, panels and project saving ---

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* action(QMenu* menu, const QString& text, const QKeySequence& key, std::function<void()> command);
    // Marks a command whose subsystem is not built yet.
    void unavailable(QAction* command);
    QAction* addSettingToggle(QMenu* menu, const char* chinese, const char* english, const QString& key,
        bool& option, bool defaultValue);

    void createMenus();
    void createFileMenu();
    void createEditMenu();
    // Asks for a copy count and spacing, then makes the linear copy array.
    void linearArrayDialog();
    // Shows the selected edge's end points for editing, then rebuilds the edge.
    void editEdgeEndpointsDialog();
    void createViewMenu();
    void createCameraMenu();
    // The Render menu, one function per group of entries, and its tool bar.
    void addLiveRenderEntries();
    void addRenderMaterialEntries();
    void addRenderWorkspaceEntries();
    void addRenderWalkAndExportEntries();
    void addPhotorealRenderEntries();
    void createRenderToolbar();
    void finishRenderMenu();
    // A Render menu command; without a command it waits for its subsystem.
    QAction* renderEntry(const QString& text, const char* name, std::function<void()> command);
    // Saved camera views: "Set View…" and "Saved views" in the menu and tool bar.
    void createSavedViewTools(QMenu* menu, QToolBar* toolbar);
    void createToolMenus();
    void createPreferencesMenu();
    void createPlaneToolbar();
    void createPanelsMenu();
    void createFurnitureMenu();
    // Asks the name of a new furniture assembly, proposing the selected group's.
    void nameFurnitureAssembly();
    void convertBoxToCabinet();
    void createMcpMenu();
    void createRenderMenu();
    void createDrawingsMenu();
    void createModelOptionsToolbar();
    void createSurfacesMenu();
    void finishToolsMenu();
    void addPolygonOptions();
    // Finds or makes the polygon workbench dock, then shows and raises it.
    void openPolygonWorkbench();
    void setGeometrySnaps(bool on);
    void createSettingsMenus();
    void fillSettingsHost();
    void fillLayersMenu(QMenu* menu);
    void addViewAppearanceCommands();

    void bringViewportForward();
    // The electrical point dialog of the Electrical positions tool entry.
    void showElectricalSettings();
    void fitViewIfAnything();
    void setTitleFromDocument();
    // Hands the title to the platform window as it is, without the display name
    // the platform appends to titles: this one names the program already.
    void showTitleAsIs();
    QString titleShownAsIs; // what showTitleAsIs last gave the platform window
    bool titleNeedsShowing = false; // a new platform window has the appended title
    void reconcileOutliner();
    // One row's label, icon, font, tips and selection from its entity.
    void updateOutlinerRow(QTreeWidgetItem* item, const Entity& entity, OutlinerBuild& build);
    // Selects exactly the rows of the selected objects, touching only those that differ.
    void syncOutlinerSelection();

    QActionGroup* toolGroup = nullptr;
    QToolBar* modellingToolbar = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* cameraMenu = nullptr;
    QMenu* renderMenu = nullptr;
    QMenu* drawMenu = nullptr;
    QMenu* toolsMenu = nullptr;
    QMenu* surfacesMenu = nullptr;
    QMenu* preferencesMenu = nullptr;
    QMenu* panelsMenu = nullptr;
    QMenu* furnitureMenu = nullptr;
    QMenu* mcpMenu = nullptr;
    QMenu* drawingsMenu = nullptr;
    QMenu* settingsMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QToolBar* cameraViewsToolbar = nullptr;
    QToolBar* renderToolbar = nullptr;
    QToolBar* modelOptionsToolbar = nullptr;
    QToolBar* surfaceToolbar = nullptr;
    QCheckBox* gumballBox = nullptr;
    std::array<QAction*, 3> arcModeEntries{};
    bool refreshPending = false;
    std::size_t refreshedRevision = 0;
    std::size_t refreshedUndoIndex = 0;
};

// True when a request's "project_id" and "revision" (both JSON strings) name
// the window's open project as it is now.
bool requestedSnapshotMatches(const QJsonObject& arguments, const MainWindow& window);

// Where the autosave keeps the recovery copy of the open project.
QString recoveryFilePath();

} // namespace ruvo
