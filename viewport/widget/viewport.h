#pragma once

#include "geometry/exact/face_frame.h"
#include "model/document/geometry_transaction.h"
#include "model/document/selection_manager.h"
#include "model/records/camera_pose.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "model/records/render_settings.h"
#include "model/records/vec3.h"
#include "render/walk/walk_navigation.h"
#include "surfaces/operations/direct_surface_job.h"
#include "surfaces/operations/solid_union.h"
#include "surfaces/operations/turn_stage.h"
#include "viewport/display/display_object.h"
#include "viewport/display/preview_renderer.h"
#include "viewport/display/resource_settings.h"
#include "viewport/display/selection_gizmo.h"
#include "viewport/snapping/inference_reference.h"
#include "viewport/snapping/snap_settings.h"
#include "viewport/widget/light_drag.h"
#include "viewport/widget/material_assignment.h"
#include "viewport/widget/selection_material.h"
#include "viewport/widget/state_ptr.h"
#include "viewport/widget/viewport_pick.h"
#include "viewport/widget/walk_start.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLFunctions_3_2_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPointF>
#include <QPolygonF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QOpenGLContext;
class QPainter;

namespace varno::render {
struct DxrFrame;
struct DxrFrameResult;
struct DxrSurfaceSample;
struct DxrHdrEnvironment;
struct DxrScene;
struct PathOptions;
} // namespace varno::render

namespace ruvo {

class Document;
class MeshPositionPreview;
class Viewport;
class ViewportOverlay;
struct DrawingJob;
struct MeshBufferSet;
struct SectionSettings;
struct ViewportCameraState;
struct ViewportCopyState;
struct ViewportDimensionState;
struct ViewportDisplayState;
struct ViewportDivideState;
struct ViewportDrawingJobState;
struct ViewportDrawState;
struct ViewportElectricalState;
struct ViewportGlState;
struct ViewportGuideState;
struct ViewportInputState;
struct ViewportOverlayState;
struct ViewportPathState;
struct DxrJob;
struct ViewportPaintState;
struct ViewportPreviewState;
struct ViewportPushPullState;
struct ViewportSceneIndexState;
struct ViewportSectionState;
struct ViewportSelectionState;
struct ViewportSnapState;
struct ViewportSurfaceState;
struct ViewportToolState;
struct ViewportTransformState;
struct ViewportUnderlayState;
struct ViewportWalkState;
struct ViewportPresentationState;

// The render scene analysis: the profile, the probe's findings and the settings in effect.
QJsonObject renderSceneAnalysisJson(Viewport& viewport);

// The OpenGL 3D view of the project. Declares no signals or slots: what it
// reports goes through the callback members, changes come in through methods.
class Viewport : public QOpenGLWidget, protected QOpenGLFunctions_3_2_Core {
public:
    using Tool = int;

    Viewport(Document& document, QWidget* parent = nullptr);
    ~Viewport() override;

    // Notifications, invoked only when set.
    std::function<void(const QString&)> selectionCallback;
    std::function<void(const QString&)> commandCallback;
    std::function<void(const QString&)> messageCallback;
    std::function<void()> modelEditedCallback;
    std::function<void()> selectionFilterCallback;
    std::function<void()> doorSettingsCallback;
    std::function<void()> paintStateCallback;
    std::function<void(const QColor&, const QString&)> paintSampleCallback;
    std::function<void()> renderViewCallback;
    std::function<void()> meshEditCallback;
    std::function<void()> walkStateCallback;
    std::function<void(double)> walkFieldOfViewCallback;
    std::function<void()> lightSelectionCallback;
    std::function<void()> surfaceToolCallback;
    std::function<void()> surfaceOptionsCallback;
    std::function<void()> toolResetCallback;

    // Settings and construction.
    void setNavigationSpeeds(double orbit, double zoom, double pan);
    void setWalkFieldOfView(double degrees);
    void loadGridSettings();
    void applyResourceSettings();
    // Empties the hidden-geometry cache and the pick scene; shown objects stay.
    void clearDisplayCache();
    QJsonObject resourceSettingsReport() const;
    void loadRenderSettings();
    // Cursor size in pixels, 24 to 128; the cursor is chosen again at once.
    void setCursorSize(int pixels);

    // Document sync, scene source, mesh-editing preview.
    void syncDocument();
    // After an import or a replaced document: the tool state reset, any open
    // group left, the object `id` (when not empty) the whole selection and the
    // view in line with the document; the camera stays where it is.
    void selectImported(const QString& id);
    const std::vector<Entity>& sceneObjects() const;
    void refreshScene();
    // What refreshScene lets a scene update do besides building on the spot:
    // move a mesh in place, build a large one in the background.
    SceneUpdateHelp sceneUpdateHelp();
    // Waits for the background builds of changed meshes and shows them.
    void finishSceneBuilds();
    // Drops the scene's display objects and their buffers, so another project
    // can be read without both in memory; the next refreshScene builds the
    // scene again from the document.
    void releaseSceneDisplay();
    void beginMeshEditingPreview();
    bool applyMeshEditingPreview(const Entity& entity);
    bool previewPolygonMesh(const Entity& entity);
    // During a mesh-editing preview: moves the shown polygon mesh `id` to the
    // vertex positions of `mesh` (its own frame, the same triangles) in place.
    // False when that cannot be done; previewPolygonMesh then shows it.
    bool previewMeshPositions(const QString& id, const PolygonMesh& mesh);
    // After `committed` (holding `mesh`) reached the document, before the
    // preview ends: the moved object becomes the build of `committed`.
    // `shown`: previewMeshPositions was last given `mesh` as it stands.
    bool settleMeshPreview(const Entity& committed, const PolygonMesh& mesh, bool shown = false);
    void endMeshEditingPreview();

    // Camera.
    Vec3 orbitEye() const;
    CameraPose cameraPose() const;
    void setCameraPose(const CameraPose& pose);
    void updateViewProjection();
    void setStandardView(int view);
    void setWalkMode(bool on);
    void clearWalkKeys();
    double activeFieldOfView() const;
    PickRay pickRay(const QPointF& point) const;
    QPointF projectToScreen(const Vec3& world) const;

    // Graphics probe and GPU timing (context current).
    void probeGraphics();
    void beginGpuTiming();
    void endGpuTiming();

    // Section cut.
    void setSection(SectionSettings settings);
    // Switches the cut off and forgets its target; the second only when the target left the document.
    void endSection();
    void endSectionOfMissingTarget();
    void rebuildSectionFrame();
    std::array<double, 6> currentSectionBounds();
    bool isSectioned(const QString& id);
    bool keptBySection(const Vec3& point, const QString& id);
    void setSectionUniforms(QOpenGLShaderProgram& program, const QMatrix4x4& model, bool object);
    void drawSectionFrame();

    // Draw calls and GPU buffers (context current).
    void drawObject(const DisplayObject& object, bool faces, const QColor& colour, bool lit, int first = 0,
                    std::uint64_t count = 0, bool facePaint = false);
    void drawScenePass(const std::vector<MeshVertex>& vertices, GLenum mode, const QColor& colour, bool lit);
    // `cornersNeeded`: the per-corner face buffer must hold the object's
    // newest vertices (an indexed mesh's otherwise catches up when asked).
    MeshBufferSet& prepareGpuScene(const DisplayObject& object, bool facePaint, bool cornersNeeded = true);
    // The object's mesh changed in place under the same serial: its buffers are filled again.
    void forgetObjectUpload(const QString& id);
    QMatrix4x4 objectMatrix(const QString& id) const;

    // Offscreen render of a pose, for thumbnails; null when nothing could be drawn.
    QImage renderToImage(const CameraPose& pose);

    // Selection display.
    void drawSelectionOutlines();
    void drawSubElementSelection();
    QString contextTarget(const QString& id);
    void updateGizmo();
    void addSelectionBounds(const TopoDS_Shape& shape, std::optional<Bounds> box);
    void restoreLiveEdit();

    // Framing and orbit pivot.
    Bounds visibleBounds(const QList<QString>& ids) const;
    void fitAll();
    void fitSelected();
    void zoomToObjects(const QList<QString>& ids);
    std::vector<Vec3> selectionPivotPoints() const;
    void appendBoxCorners(std::vector<Vec3>& points, const Bounds& box, const QString& id) const;
    void frameOnPoints(const std::vector<Vec3>& points);
    void beginNavigation(Qt::MouseButtons buttons);
    void orbitByPixels(const QPoint& delta);
    void setTopViewAngle();
    void setDefaultViewAngle();

    // Theme, speeds, projection, planes.
    void applyTheme(bool dark);
    void saveNavigationSpeeds() const;
    void togglePerspective();
    FaceFrame workPlaneFrame() const;
    std::optional<Vec3> pointOnPlane(const QPointF& point, const FaceFrame& frame) const;

    // Display mode: 0 "Shaded + Edges", 1 "Wireframe", 2 "Hidden Line", 3 "X-Ray".
    void setDisplayMode(int mode);

    // Tool state shared with the tool subsystems (the least they need here).
    void setTool(int newTool);
    void resetToolState();
    void setWorkPlane(int plane, double offset);
    bool runToolStep(const std::function<void()>& step);
    void showToolMessage(const QString& text);
    void waitForDrawingJobs();
    void pollDrawingJob();
    bool directSurfaceToolActive() const;
    void drawDirectSurfacePreview();
    ViewportPick selectionTarget(const ViewportPick& pick) const;
    void selectObjects(const QList<QString>& ids);
    void selectObject(const QString& id);
    void selectionChanged();
    QString selectedId() const;

    // Presentation and walk services (the least the core needs of them).
    void walkTick();
    void prepareWalkDoors();
    void releaseRenderResources();
    bool paintPresentation();
    bool drawMaterialPreview(const DisplayObject& object);

    // Presentation display: render settings, the switch, scene analysis and export.
    void setRenderSettings(const varno::render::Settings& settings, bool commit);
    const varno::render::Settings& renderSettings() const;
    void previewSunDirection(float azimuth, float elevation);
    void endSunPreview();
    bool setPresentationMode(bool on);
    bool presentationMode() const;
    void analyzeRenderScene();
    // Render configuration commands: each analyses, changes the requested
    // settings, analyses again, saves the configuration into the project as
    // one undo step and repaints.
    void setRenderQuality(int environment, int previewQuality, int outputQuality, bool autoExposure,
                          bool autoWhiteBalance);
    void setRenderSampling(int antiAliasing, int gpuBudgetMiB);
    void resetRenderSettings();
    void setHdrEnvironment(int source, float intensity, float rotation, bool background);
    // Throws "HDR import supports up to 32 MiB per panorama" for larger files.
    void importHdrEnvironment(const QByteArray& bytes);
    void saveRenderConfiguration();
    // Times four uncached 960 x 540 detailed previews; {"error": text} on failure.
    QJsonObject measurePreviewQuality();
    bool automaticRenderProfile() const;
    void setHardwareRayTracing(bool on);
    bool hardwareRayTracing() const;
    bool livePathPreviewEnabled() const;
    // The renderer's state for the status line and the GPU diagnostics.
    QJsonObject renderBackendStatus() const;
    const QJsonObject& graphicsReport() const;
    const QJsonObject& presentationExportReport() const;
    Bounds sceneBounds();
    QString lastRenderError() const;
    // An image of 16 to 4096 pixels a side; null with lastRenderError() on failure.
    QImage exportPresentationImage(const QSize& size, int reconstructionMode);
    bool renderPresentationImage(const QSize& size, QImage& image);
    using WalkStart = ::ruvo::WalkStart;
    std::optional<WalkStart> loadWalkStart() const;
    void storeWalkStart(const std::optional<WalkStart>& start);
    bool canStandAt(const Vec3& floorPoint);
    bool findWalkStandingPlace(const Vec3& floorPoint);

    // PDF underlays (context current).
    void initPdfUnderlayShader();
    void releasePdfUnderlayTextures();
    void drawPdfUnderlays();

    // Paints the 2D overlay layers; called by the overlay widget.
    void drawOverlays(QPainter& painter);

    // ---- members shared by the viewport's parts ----

    // The overlay widget, the document and its scene.
    ViewportOverlay* overlay = nullptr;
    Document* document = nullptr;
    ViewportRenderers renderers;                        // modelScene is the scene renderer
    PreviewRenderer& sceneRenderer = renderers.modelScene;
    SelectionManager selection;
    GeometryTransaction transaction;

    // Group-edit scene: the pick renderer of the display share, kept per revision and context.
    PreviewRenderer& groupEditRenderer = renderers.pickScene;
    std::int64_t& groupEditRevision = renderers.pickSceneRevision;

    // The state of each concern, in a header of its own (viewport_<concern>_state.h),
    // so that a file includes only the concerns it touches.
    StatePtr<ViewportCameraState> cameraState;
    StatePtr<ViewportWalkState> walkState;
    StatePtr<ViewportDisplayState> displayState;
    StatePtr<ViewportGlState> glState;
    StatePtr<ViewportSectionState> sectionState;
    StatePtr<ViewportOverlayState> overlayState;
    StatePtr<ViewportToolState> toolState;
    StatePtr<ViewportPreviewState> previewState;
    StatePtr<ViewportInputState> inputState;
    StatePtr<ViewportSnapState> snapState;
    StatePtr<ViewportGuideState> guideState;
    StatePtr<ViewportSelectionState> selectionState;
    StatePtr<ViewportTransformState> transformState;
    StatePtr<ViewportUnderlayState> underlayState;
    StatePtr<ViewportDrawState> drawState;
    StatePtr<ViewportDrawingJobState> drawingJobState;
    StatePtr<ViewportPushPullState> pushPullState;
    StatePtr<ViewportDivideState> divideState;
    StatePtr<ViewportDimensionState> dimensionState;
    StatePtr<ViewportPaintState> paintState;
    StatePtr<ViewportCopyState> copyState;
    StatePtr<ViewportElectricalState> electricalState;
    StatePtr<ViewportSurfaceState> surfaceState;
    StatePtr<ViewportSceneIndexState> sceneIndexState;
    StatePtr<MeshPositionPreview> meshPositionPreview;
    StatePtr<ViewportPresentationState> presentationState;

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // The handlers connected at construction and by the probe: the context
    // teardown (GPU queries and render resources) and the latency recorder.
    void handleContextTeardown();
    void recordPresentLatency();
    void buildPrograms();
    void releaseGpuQueries(bool deleteObjects);
    void forgetGpuObjects();
    void releaseUndisplayedBuffers();
    void deleteMeshBuffers(MeshBufferSet& set);
    void uploadIndexedFaces(MeshBufferSet& set, const DisplayObject& object);
    // Fills the bound array buffer anew with the indexed vertices and room to grow; the bytes sent.
    GLsizeiptr sendIndexedVertices(MeshBufferSet& set);
    void prepareFrameSelection();
    void drawGrid();
    void drawWorldAxes();
    void drawFacePass();
    void drawFacesOf(const DisplayObject& object, bool polygonAppearance);
    void drawEdgePass();
    bool sceneBatchesUsable() const;
    void updateSceneBatches();
    void releaseSceneBatches(bool deleteBuffers);
    bool displacedThisFrame(const QString& id) const;
    void markOwnFaces();
    void markOwnEdges(const QSet<QString>& pending);
    // Draws every batch's members placed before scene position `end`, skipping the one at `end`.
    void drawBatchesBefore(std::int32_t end, bool faces);
    void drawSelectedFaces(const DisplayObject& object, bool plainObject);
    bool selectedForDisplay(const DisplayObject& object);
    bool hoveredForDisplay(const DisplayObject& object);
    bool plainForDisplay(const DisplayObject& object, bool polygonAppearance) const;
    QSize logicalSize() const;
    void cameraChanged();
    struct OffscreenStateGuard;
    bool ensurePresentationProgram(bool hdrEnvironment, bool rayTracing);
    bool renderSunShadowMap();
    void bindPresentationTextures();
    void drawPresentationObjects();
    void drawPresentationObject(const DisplayObject& object, bool depthPass, bool previewDraw, QString& scratch);
    void drawGroundPlane();
    bool renderPlanarMirrors(const QByteArray& frameKey, const QSize& renderSize, GLuint hdrTarget, float span,
                             bool shadowsOn);
    // Draws the opaque surfaces into the optical buffer that the surface pass reads; false when
    // the frame needs none or it cannot be built.
    bool renderOpticalScene();
    // Sets the bound presentation program's material uniforms and binds the
    // material's maps on units 1 to 4 (only the albedo, and the normal map when
    // kept, for reduced maps); unit 0 is left active.
    void bindRenderMaterialUniforms(const QString& materialId, bool reducedMaps, bool keepNormalMap);
    bool updateLocalShadows();
    void releaseLocalShadows();
    bool bindLightGrid(QOpenGLShaderProgram& program);
    bool renderVolumetricLight(bool moving);
    void releaseVolumetricLight();
    std::vector<const DisplayObject*> walkVisibility();

    // --- overlay, input and performance ---
public:
    // Wheel and Zoom-tool zoom about a widget point.
    void zoomAt(const QPointF& point, double factor);
    // Turns the walk camera about the eye: 0.2 degrees per pixel.
    void walkLookByPixels(int dx, int dy);
    // The main pick: guides first when taken, then the surface, or an edge within 8 pixels.
    ViewportPick pick(const QPointF& point, bool preferEdges, bool takeGuides);
    // The candidate at the Tab cycle index; records the candidate count.
    ViewportPick pickCycled(const QPointF& point);
    // The distinct click targets under the point, in the order Tab steps through them.
    std::vector<ViewportPick> pickCandidates(const QPointF& point);
    std::optional<Vec3> inferPoint(const QPointF& point, bool faceSnapping);
    QString describeSelection() const;
    bool isPointVisible(const Vec3& point, const DisplayObject& object);
    void updateCursor();
    void selectAll();
    void enterGroup(const QString& groupId);
    void exitGroup();

    // Clears the tool state kept here (points, anchors, snap, rubber bands);
    // part of every reset of the transient tool state.
    void clearInputToolState();
    // The state above is left from a tool that was switched or reset since.
    bool inputStateStale() const;

    // Performance overlay and instrumentation.
    void setPerformanceOverlay(bool on);
    void drawPerformanceOverlay(QPainter& painter);

    // Display collections for other subsystems.
    QHash<QString, TopoDS_Shape> displayShapes() const;
    // The shape of one displayed object, or null.
    const TopoDS_Shape* displayShape(const QString& id) const;
    QHash<QString, Bounds> visibleBoxes() const;

    // Geometry context menu entry: the step runs through runToolStep (Menu is QMenu).
    template <class Menu>
    static void addMenuStep(Menu* menu, Viewport* viewport, const QString& text, std::function<void()> step,
                            bool enabled);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void toolPressStep(QMouseEvent* event);
    void trimExtendPress(const QPointF& at);
    void restoreFilletsPress(const QPointF& at);
    void generalHoverStep(const QPoint& position);
    void generalReleaseStep(QMouseEvent* event);
    void panBetween(const QPoint& from, const QPoint& to);
    void keyPressOutsideWalk(QKeyEvent* event);
    [[noreturn]] void refuseUnbuilt(const QString& what);

public:
    void drawDimension(QPainter& painter, const ModelDimension& dimension);

    // --- snapping, picking, selection and edge tools ---
    // The snap the cursor holds on to until it clearly leaves it, and the Tab list.
    void setCurrentSnap(const std::optional<SnapResult>& result);
    // Brings the snap scene (the document's own objects and queued job previews) up to date.
    void ensureDisplayScene();
    // The scene picks read: the snap scene while a geometry transaction runs, else the main one.
    PreviewRenderer& pickScene();
    std::optional<SnapResult> exactSnap(const QPointF& cursor, const std::optional<FaceFrame>& workPlaneFrame,
                                        bool projectToPlane);
    std::optional<SnapResult> snapPoint(const QPointF& cursor, const std::optional<FaceFrame>& workPlaneFrame,
                                        bool projectToPlane);
    std::optional<Vec3> pickPoint(const QPointF& position);
    bool snapAllowed(const SnapResult& candidate, struct SnapVisibilityCache* cache = nullptr);
    bool isOccludedAt(const QPointF& sample, const Vec3& point);
    bool snapPointVisible(const Vec3& point, const QString& objectId);
    SnapGrid snapGrid() const;

    // Divide and weld of edges; failures throw the message the caller shows.
    void startDivide();
    void setDivideSegments(int count);
    void finishDivide();
    void weldSelectedEdges();

    // Paint bucket and eyedropper.
    void setPaintColor(const QColor& colour);
    std::vector<SelectionItem> expandSelectionToFaces(const std::vector<SelectionItem>& items) const;
    int paintFaces(const std::vector<SelectionItem>& items);
    void startEyedropper(bool baseColourOnly);
    void pickPaintSample(const QPointF& point);
    void paintClickedFaces(const QPointF& point);

    // The inspector text of the selection: the description, then each item's measures.
    QString selectionInfo() const;
    // Shapes by object id as the view shows them, the placed shape otherwise.
    std::function<TopoDS_Shape(const QString&)> selectionShapeLookup() const;
    // Entities of the document by id, through the change tracker's table.
    EntityOfId documentEntityLookup() const;

    // Box and lasso selection; the hits follow the type filter or the selection mode.
    struct BoxSelectionSettings boxSelectionSettings() const;
    std::vector<SelectionItem> boxSelection(const QRectF& rect, bool crossing, const std::optional<QPolygonF>& lasso);
    std::vector<SelectionItem> boxSelect(const QRectF& rect, bool crossing);
    // The type bits the filter controls show.
    int regionTypesShown() const;
    void setRegionSelectionTypes(std::optional<int> types);
    std::vector<SelectionItem> regionSelect(const QPolygonF& polygon, int mode);
    // A plain region replaces the selection; toggling removes hits already selected and appends the rest.
    void applyRegionHits(const std::vector<SelectionItem>& hits, bool toggle);
    void finishLasso(const QPointF& release, const QPointF& press, bool toggle);

    // Model dimensions: grab by text or line, slide in their plane, restyle.
    bool beginDimensionDrag(const QPointF& point);
    void dragDimension(const QPointF& cursor);
    void finishDimensionDrag();
    void styleDimension(double textHeight, const QColor& colour, DimensionKind kind);
    bool dimensionTextHit(const ModelDimension& dimension, const QPointF& point) const;

    // Selection commands: one face, an exact item list, and re-validation after outside edits.
    void selectFace(const QString& id, int face);
    void setSelection(const std::vector<SelectionItem>& items);
    void pruneSelection();
    void clearOtherSelections();

    // --- tools, drawing commit and edits ---
public:
    void enterTemporaryTool(int newTool);
    bool resumePreviousTool();
    bool suspendTool();
    std::optional<int> repeatableTool() const;
    void forgetSuspendedTool();
    void setFree3dDrawing(bool on);
    void setBoardThickness(double mm);
    void takeSelectedObjects();
    // Rebuilds the running operation's preview for the cursor and typed values.
    void updatePreview(const QPointF& cursor, std::optional<std::vector<double>> typed);
    // Turns the preview into one undo step of the document.
    void commitPreview();
    void placeChainPoint();
    // Typed text of the measurements box for the active tool.
    void applyNumbers(const QString& text);
    void applyCopyArray(const QString& text);

    // Edit commands of the menus; each is one undo step and refuses with a message.
    void eraseSelection();
    void groupSelection();
    void makeComponentOfSelection();
    void duplicateSelection();
    void mirrorSelection(int axis);
    void explodeSelection();
    // Puts the selected objects on the system clipboard as a project document.
    void copySelection();
    // The Fillet tool's operation on the selected edges, from the press on `hit` at `at`.
    void startFilletPreview(const ViewportPick& hit, const QPointF& at);
    // Guides: one undo step each, then the tool waits for the next first point.
    void addInfiniteGuide(const Vec3& point, const Vec3& direction);
    void finishGuideLine(const Vec3& second);
    // Follow Me: a press toggles a path edge or the section face; the sweep is the preview.
    void followMeStep(const QPointF& at, bool shift);
    void prepareSweep();
    // Sphere tool: a centre press, then a clicked or typed size (form: ruvo::SphereForm).
    void pickSphereCentre(const QPointF& at);
    std::optional<double> sphereRadiusAt(const QPointF& at);
    void applySphereSize(const QString& text, int form);
    // Revolve: the profile from a pick, then two axis points, then the angle.
    void startRevolve(const ViewportPick& hit);
    void revolveStep(const QPointF& at, bool shift = false);
    void finishRevolve(double angle);

private:
    void applyPreviewMesh();
    void buildProfilePreview(const Vec3& point, const std::optional<std::vector<double>>& typed);
    void buildGeometryPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed);
    void buildTransformPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed);
    void filletPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed);
    void offsetPress(const QPointF& at);
    void guidePress(const QPointF& at);
    void spherePress(const QPointF& at);
    void subtractSphereRecess(const Entity& hemisphere);
    void offsetPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed);
    void profilePress(const QPointF& at);
    void pushPullPress(const QPointF& at);
    void transformPress(const QPointF& at);
    double distanceAlongAxis(const QPointF& cursor, const Vec3& origin, const Vec3& direction) const;

    // --- picking rules, click targets, selection commands and gizmo handles ---
public:
    using PickPlane = ::ruvo::PickPlane;
    // The nearest surface hit: an exact face, or a polygon mesh as a whole object.
    ViewportPick pickExactObjects(const QPointF& position, bool includeMeshes);
    ViewportPick pickObject(const QPointF& position);
    // A mesh triangle under the point; empty when a face lies in front.
    std::optional<SurfaceHit> pickSurfaceHit(const QPointF& position);
    // The point under the cursor on the plane through `anchor` facing the view.
    std::optional<Vec3> pointOnScreenPlane(const QPointF& position, const Vec3& anchor) const;
    Vec3 viewDirection() const;
    // The plane the pick rays through two widget points span.
    std::optional<PickPlane> screenLinePlane(const QPointF& first, const QPointF& second) const;
    TopoDS_Shape displayedShape(const QString& id) const;
    void addPickCandidate(std::vector<ViewportPick>& list, const ViewportPick& pick) const;
    // The "selectionMode" box's entry: 0 Auto, 1 object, 2 face, 3 edge, 4 groups, 5 components, 6 vertex.
    void setSelectionMode(int index);
    // Forgets the remembered move-copy the typed array counts work on.
    void dropCopyArray();

    // --- automatic alignment, drawing-point inference and copy-array state ---
public:
    // The alignment to acquired references near the cursor; keeps the reference list as it goes.
    std::optional<SnapResult> autoAlign(const QPointF& cursor, const std::optional<FaceFrame>& workPlane,
                                        bool projectToPlane, const std::optional<SnapResult>& exact);
    void clearInference();
    bool isReferenceValid(const InferenceReference& reference);
    void setSnappingEnabled(bool on);
    // On a press of a drawing tool: the work plane, or the planar face clicked.
    void pickDrawingPlane(const QPointF& cursor);

    // --- strokes on faces, drawing on surfaces and the curve tools ---
public:
    // Draw on Surface: the 2D tools draw in the tangent plane of a picked face and their
    // strokes are projected onto it; closed outlines split the face.
    bool surfaceDrawingActive() const;
    void setSurfaceDrawing(bool on);
    bool surfaceDrawingPicked() const;
    void pickDrawingSurface(const QPointF& point);
    std::optional<SnapResult> surfaceSketchEndpoint(const QPointF& point, const ViewportPick& surface);
    std::optional<Vec3> inferSurfacePoint(const QPointF& point);
    // The quick preview (commit false) or the exact result (commit true) of a stroke in the tangent plane.
    void prepareSurfaceStroke(const TopoDS_Shape& stroke, bool commit);

    // The Curve tool: picked points become one smooth exact curve.
    void setCurveMode(int mode); // 0 Bezier, 1 interpolated, 2 NURBS control points
    void setCurveClosed(bool closed);
    void previewCurve(const std::optional<Vec3>& cursor);
    void finishCurve();
    // Replaces the selected curve's definition and commits its rebuilt shape.
    void editCurve(const CurveDefinition& definition);

private:
    void curvePress(const QPointF& at);

    // --- profile edits, surface previews, background drawing jobs and click selection ---
public:
    using DrawingWork = DrawingJob;
    // Background drawing jobs: queued strokes committed in order, one undo step each.
    void queueDrawingJob();
    void startDrawingJob();
    // The exact world shape of a face owner, from the display scene when unchanged.
    TopoDS_Shape drawingHostShape(const Entity& owner);
    // Marks the edges of object `id` that carry the current stroke for the commit to select.
    void highlightStrokeEdges(const std::vector<Entity>& entities, const QString& id);
    // Select tool release: a click picks, a drag box-selects; Shift toggles.
    void selectAtClick(QMouseEvent* event);
    // Shows a surface tool's results as the preview, with their sources hidden.
    void previewSurfaceResults(std::span<const Entity> results, const QList<QString>& sourceIds);

    std::function<void(const QString&)> toolPromptChanged;

private:
    struct ProfileStroke;
    void profileEdit(std::vector<Entity>& entities, const ProfileStroke& stroke);
    void failDrawingJobs(const QString& message);
    int currentArcMode() const;

    // --- gumball, exact transforms and the local-edit batch ---
public:
    // A press on a gumball handle: takes the selection and starts the drag
    // that the transform preview follows until the release commits it.
    void startGumballDrag(const GizmoHandle& hit, const QPointF& press, bool alt);
    // The exact transform edit over the preview's working list: whole objects
    // moved, scaled or copied, sub-element selections edited locally.
    void exactTransformEdit(std::vector<Entity>& entities, const struct TransformParameters& parameters,
                            bool typed, std::vector<DisplayObject>& displays);
    // Removes the selected fillets (or every fillet of objects selected whole).
    void sharpenSelectedCorners();
    // Replaces the one selected straight sketch edge by the edge start-end.
    void editEdgeEndpoints(Vec3 start, Vec3 end);

    // --- paste, tool cursors, object edit functions, erase and dissolve, corners and electrical points ---
public:
    // Paste: the clipboard's geometry follows the cursor as a Move preview and
    // a snapped click, Enter or typed values place it as one undo step.
    void pasteFromClipboard();
    void beginPastePlacement(ProjectData project);
    void previewPaste(const QPointF& cursor, const std::optional<std::vector<double>>& typed);
    // Copies of the selection at k × spacing for k = 1 … count, one undo step.
    void linearArray(const Vec3& spacing, int count);
    // Delete (or Dissolve coplanar split edges) of the selected light, dimension or geometry.
    void erase(bool dissolve);
    void eraseLight();
    // Render lights in the view: a light's current state (the live copy while
    // it is dragged), the frame's emitters, its handles, the handle within 14
    // pixels of a point, selecting one (an empty id deselects), its copy
    // beside it, and the markers and handles painted over the view.
    std::optional<RenderLight> renderLight(const QString& id) const;
    std::vector<RenderLight> renderLightEmitters() const;
    std::vector<LightHandle> lightHandles(const RenderLight& light) const;
    LightHandleHit renderLightAt(const QPointF& point) const;
    void selectRenderLight(const QString& id);
    void duplicateLight();
    void drawLightGizmos(QPainter& painter);
    // Dragging a light's handles: the pointer handlers return true when they
    // took the event; a drag commits as one undo step.
    bool pickRenderLight(QMouseEvent* event);
    bool lightMouseMove(QMouseEvent* event);
    bool releaseLightPress(QMouseEvent* event);
    void beginLightDrag(const RenderLight& light, int handle, const QPointF& press, bool clickToFinish);
    void updateLightDrag(const QPointF& cursor);
    void commitLightDrag();

    // The tool cursor drawn for (kind, size, device pixel ratio, variant); the
    // window sets it, since the drawn cursors live above the view.
    std::function<QCursor(int, int, double, int)> cursorFactory;

    // --- electrical points ---
public:
    void startElectricalPlacement(const ElectricalMetadata& metadata);
    void electricalPlacementPreview(const QPointF& at);
    void placeElectricalClick(const QPointF& at);
    void applyElectricalNumbers(const QString& text);
    void commitElectrical();
    void applyElectricalToSelection();
    std::optional<ElectricalMetadata> selectedElectricalMetadata() const;

    // --- surface tools, pull, turn profile, solid booleans and visibility ---
public:
    using DirectSurfaceResult = ::ruvo::DirectSurfaceResult;

    // Solid commands of the menus; refusals throw the user message.
    void applySolidEditPlain();
    void applySolidBoolean(SolidBoolean operation);
    // Visibility commands by id, and the see-through preview of hidden objects.
    void visibilityCommand(const QString& command);
    void setHiddenPreview(bool on);

    // The direct surface job: request, poll, commit.
    void ensureDirectSurfaceState();
    void resetDirectSurfaceState();
    void requestDirectSurface(const Vec3& pullVector, bool commit);
    void pollDirectSurface(std::uint64_t generation);
    void applyDirectSurface(DirectSurfaceResult result);
    void updateTurnProfileStatus();

    // Surface and Pull tools: hover, click, typed values, overlay handles.
    void directSurfaceHover(const QPointF& cursor);
    void pullProfileStep(const QPointF& cursor);
    void applyDirectSurfaceNumbers(const QString& text);
    void drawDirectSurfaceHandles(QPainter& painter);
    void updateDirectSurfaceCandidate(const SelectionItem& item);
    bool secondCurveHovered() const;
    void addSurfaceCorner(const Vec3& point);
    Vec3 lockedAxisDirection() const;
    double pullDistanceAtCursor(const QPointF& cursor);
    void setPullAxisLock(int lock);

    // Turn Profile tool and the operations of its panel.
    void previewTurnProfile(const QPointF& cursor, bool reportDimension);
    void turnProfileClick(const QPointF& cursor);
    void turnProfileNumbers(const QString& text);
    void stepBackTurnProfile();
    void turnProfileOptionsChanged();
    void addTurnProfileDimension(double position, double diameter);
    void advanceTurnProfile();
    void previousTurnProfile();
    void faceTurnProfile();
    bool turnProfileCanPreview() const;

    std::function<void(TurnStage, bool)> turnStageCallback;
    std::function<void(double, double)> turnDimensionCallback;

private:
    void applySolidEdit(std::optional<SolidBoolean> operation);
    void directSurfaceMessage(const QString& text);
    void dropDirectSurfaceJob();
    void scheduleDirectSurfacePreview(std::uint64_t generation);
    void buildCurveGraph();
    void surfaceToolClick(const QPointF& cursor);
    void surfaceCornerClick(const QPointF& cursor);
    void surfaceCornerPreview(const QPointF& cursor);
    void surfaceNumbers(const QString& text);
    void pullClick(const QPointF& cursor);
    void pullPreview(const QPointF& cursor);
    void pullNumbers(const QString& text);
    void requestTurnProfile();
    std::optional<Vec3> turnProfilePoint(const QPointF& cursor);
    void placeTurnAxisPoint(const Vec3& point);
    TurnStation makeTurnStation(double position, double diameter) const;
    TurnStation turnStationAt(const FaceFrame& frame, const Vec3& point);
    bool axisInferenceHit(const FaceFrame& frame, const Vec3& local);
    bool acceptsTurnStation(const TurnStation& station) const;
    void addTurnStation(const TurnStation& station);
    void flipTurnStation(TurnStation& station, FaceFrame& frame) const;
    void notifyTurnDimension(double position, double diameter);

    // --- guides offset from edges, unique components ---
public:
    // Starts pulling a guide from the item's straight edge; false (nothing
    // changed) when the item is not one. `press` is the widget position of a
    // press on the edge, absent when the offset starts from the selection.
    bool offsetPreview(const SelectionItem& item, std::optional<QPointF> press);
    // Moves the pulled guide after the cursor, with snapping and axis locks.
    void trackAxisPoint(const QPointF& position);
    // Adds the guide parallel to the edge through anchor + offset.
    void offsetGuideDistance(const Vec3& offset);
    // The first selected component instance gets a definition of its own.
    void uniqueComponent();
    // Marks the selection (or the group made of it) as a named furniture assembly.
    void makeFurniture(const QString& name);
    // Clears the furniture mark of every assembly the selection touches.
    void clearFurniture();

private:
    // A press that finishes a pending guide offset, or a Tape-measure press
    // on an edge that starts one; true when it took the press.
    bool guideOffsetPress(const QPointF& at, bool alt);

    // --- walk collision, standing places and walk starts ---
public:
    using WalkFloorPlane = ::ruvo::WalkFloorPlane;
    void ensureWalkCollisionScene();
    WalkNavigation walkNavigation();
    bool insideWalkSolid(const Vec3& point);
    std::optional<Vec3> settleWalkPoint(const WalkNavigation& navigator, const Vec3& point);
    static QString walkStartKey(const QString& projectId);
    CameraPose walkStartPose(const WalkStart& start) const;
    std::optional<Vec3> walkFloorPoint(const QPointF& point, WalkFloorPlane plane);
    // The walk controls' setters: non-finite values are ignored, others clamped and stored.
    void setWalkParameters(double eyeHeight, double speed, double floorHeight);
    void setWalkCollision(bool on);
    void setWalkStepHeight(double height);
    // Closes every door opened during the walk, unless the walker stands in a doorway.
    void closeWalkDoors();

    // Walking and looking: the tick's movement for a measured time step, one
    // move of the walker, turning about the eye.
    void walkTickBy(double elapsedMs);
    void walkCollisionStep(double forward, double right, double up);
    void walkLook(double yawChange, double pitchChange);
    void noteWalkMotion();
    // Cabinet doors: the part under a point and opening or closing its door.
    QString pickWalkDoor(const QPointF& point);
    bool toggleWalkDoor(const QPointF& point);

    // --- render materials of faces and material painting ---
public:
    using MaterialAssignment = ::ruvo::MaterialAssignment;
    // All assignments as one undo step; returns the number of targets counted.
    // Refusals throw before anything changes.
    int applyRenderMaterials(const std::vector<MaterialAssignment>& assignments, bool uniqueInstances);
    int applyRenderMaterial(const RenderMaterial& material, const QMap<QString, QByteArray>& textures,
                            const std::vector<SelectionItem>& items, bool uniqueInstances = false);
    // Takes materials off the items and everything below them, as one undo step.
    void clearRenderMaterial(const std::vector<SelectionItem>& items);
    // Makes a validated material the one the paint bucket applies.
    void setCurrentRenderMaterial(const RenderMaterial& material, const QMap<QString, QByteArray>& textures);
    void setMaterialPaintMode(bool on);
    SelectionMaterial selectionMaterial() const;
    std::optional<RenderMaterial> selectionRenderMaterial() const;
    void setMaterialPreview(bool on, bool store);
    // Told the new flag after every setMaterialPreview, so switches elsewhere follow.
    std::function<void(bool)> materialPreviewChanged;

private:
    // The paint colour, the current material or the paint mode changed.
    void paintSourceChanged();

    // --- push/pull seams and snaps, revolve axis edges ---
public:
    using StraightEdgeHit = ::ruvo::StraightEdgeHit;
    // The straight edge under the cursor, taken only away from its ends on screen.
    std::optional<StraightEdgeHit> straightEdgeAt(const QPointF& pos);
    // Revolve hover: the axis-edge marker, or the tracked axis point.
    void revolveHover(const QPointF& pos, bool shift);

private:
    // The push/pull drag distance from a snap, the head-on view or the axis.
    double pushPullDragDistance(const QPointF& cursor, const Vec3& anchor, const Vec3& n, bool curvedFace);
    void pushPullExact(const Vec3& n, double distance);

    // --- typed values: the selected light ---
public:
    // Moves the selected render light by a typed distance or world offset dX,dY,dZ.
    void moveLightByNumbers(const QString& text);

    // --- path-traced images, the ray-tracing scene and the live path preview ---
public:
    std::shared_ptr<const varno::render::DxrHdrEnvironment> hdrEnvironment();
    // Everything a ray-traced result depends on except the camera.
    QByteArray renderStateKey() const;

    // The visible model as a triangle scene within `budget` bytes; empty on
    // failure with the reason in rayTracingError(). Throws for non-finite
    // coordinates and missing textures.
    std::shared_ptr<const varno::render::DxrScene> snapshotDxrScene(bool full, std::uint64_t budget,
                                                                     std::int32_t textureSide, bool meshNormals);
    // Fills a frame of a path-traced image (valid size) or of a presentation
    // frame (invalid size); false with the reason in rayTracingError().
    bool setupDxrFrame(varno::render::DxrFrame& frame, QSize size, bool hardware, bool motion);
    bool preparePathFrame(varno::render::DxrFrame& frame, QSize size, bool hardware, QSize viewSize);
    QSize dxrImageSize(bool motion) const;
    const QString& rayTracingError() const;

    // A finished sRGB image of the current view, or null with the reason in
    // lastRenderError(). Runs the tracer on a thread of its own while this
    // thread calls `progress` and `tick` every 20 ms.
    QImage renderPathImage(const varno::render::PathOptions& options, std::atomic<bool>& cancel,
                           const std::function<void(int)>& progress, const std::function<void()>& tick);
    const QJsonObject& pathRenderStatus() const;

    // The live frame's texture for the photographic resolve to blend in, or 0.
    unsigned prepareLivePathPreview(const QByteArray& key, QSize viewSize);
    // Stops the preview and forgets its frames; no GL object is touched.
    void resetLivePathPreview();
    // The reset, and the preview texture deleted (context current).
    void releaseLivePathPreview();
    // RGBA floats, four per pixel, into the preview texture; false on a count
    // that is not the size's or on a GL error. Context current.
    bool uploadLivePreviewFrame(const std::vector<float>& pixels, QSize size);
    // Every ray-tracing GL object: the preview, the surface transfer and the
    // composite textures (context current).
    void releaseRayTracingResources();
    void setLivePathPreview(bool on);

    // The surface buffer read back into one sample per pixel at `transferSize`
    // (invalid: the full surface), at once or through a pixel buffer and a
    // fence; false with the reason in rayTracingError(). Context current.
    bool readDxrSurface(std::vector<varno::render::DxrSurfaceSample>& samples, QSize transferSize, bool asynchronous);
    // Tests the transfer in flight without waiting and hands its frame on.
    void pollDxrSurfaceTransfer(const QByteArray& stateKey);
    bool unpackDxrSurfaceTransfer(std::vector<varno::render::DxrSurfaceSample>& samples, std::uint64_t pixels);
    // The surface transfer's fence, pixel buffer, framebuffer and textures (context current).
    void releaseLivePreviewSurface();
    void dispatchDxrJob(std::shared_ptr<DxrJob> job, varno::render::DxrFrame frame);

    // Called by the presentation after its surface pass while ray tracing is
    // on: true when the composite textures hold a result for this frame.
    bool captureDxrSurface(const QByteArray& frameKey, bool surfaceUsable);
    // The probe grid's uniforms and texture; ready only with `optical` and probes of this scene state.
    void setProbeUniforms(QOpenGLShaderProgram& program, bool optical);
    // Consumes a renderer result into the composite textures; `job` is null
    // for a frame rendered directly.
    bool uploadDxrResult(const QByteArray& frameKey, varno::render::DxrFrameResult result, const DxrJob* job);
    bool hasUsableDxrResult(const QByteArray& frameKey, bool idle, const QByteArray& stateKey) const;
    void pollDxrJob();

    StatePtr<ViewportPathState> pathState;

private:
    bool readDxrSurfaceAttachment(const QString& label, GLenum attachment, GLuint texture, GLenum format,
                                  float* destination, QJsonArray& attempts, QSize size);

    // Holds input back while a mesh is built in the background (sceneUpdateHelp).
    // Declared last, so that it goes first: no input meets the view's state as it goes.
    std::unique_ptr<QObject> sceneBuildsGate;
};

} // namespace ruvo
