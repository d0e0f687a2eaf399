/*
 * Shows a piece of furniture that can be turned, with the images drawn on a worker thread.
 * setModel turns the entities under a root into meshes, prepare joins the unhidden ones into one
 * display mesh, and requestFrame marks the view dirty and starts a timer. On each tick
 * advanceFrame collects a finished image and starts the next one if needed, so one job at most is
 * in flight. The mesh, pick ranges and matrix of a frame travel with it from pending to shown, so
 * that a click is tested against the picture on screen.
 */
#include "furniture/dialogs/furniture_angle_preview.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QWheelEvent>

#include <cmath>

namespace ruvo {

namespace {

const QColor backgroundColour(0xf5, 0xf2, 0xed);
const quint32 outlineColour = QColor(0x30, 0x35, 0x3a).rgba();

// One worker for the frames of every preview, set up like the CAD worker;
// destroyed at exit, when its destructor waits for a frame still running.
QThreadPool* anglePreviewPool()
{
    static QThreadPool pool;
    // The comma expression makes the set-up part of initialising a static, so it runs once, on the
    // first call.
    static const bool ready = (setUpSingleWorkerPool(pool), true);
    (void)ready;
    return &pool;
}

// Lists the nearest parent first and ends at the first parent id that has no entity. The parent
// chain must not contain a loop.
QStringList ancestorsOf(const std::vector<Entity>& objects, const Entity& entity)
{
    QStringList ids;
    for (const Entity* up = findEntity(objects, entity.parentId); up; up = findEntity(objects, up->parentId))
        ids.append(up->id);
    return ids;
}

} // namespace

// Hiding a group's id is enough to hide everything below it, since each part carries the ids of
// all its ancestors.
bool isPreviewItemShown(const QString& id, const QStringList& ancestorIds, const QStringList& hiddenIds)
{
    if (hiddenIds.contains(id))
        return false;
    for (const QString& ancestor : ancestorIds)
        if (hiddenIds.contains(ancestor))
            return false;
    return true;
}

FurnitureAnglePreview::FurnitureAnglePreview(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("furnitureAnglePreview"));
    setMinimumSize(480, 360);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before painting, which is why paintEvent fills the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameTimer.setInterval(8);
    connect(&frameTimer, &QTimer::timeout, this, [this] { advanceFrame(); });
}

// Does not wait for a running frame. The job holds its own references to the mesh and the cancel
// flag and never touches the widget, so it can finish later.
FurnitureAnglePreview::~FurnitureAnglePreview()
{
    ScopedTimer timer("angle_preview_destroy");
    close();
}

// Replaces the parts and resets zoom and pan, but keeps the viewing angle and the hidden ids.
void FurnitureAnglePreview::setModel(const std::vector<Entity>& objects, const QString& rootId)
{
    ScopedTimer timer("angle_preview_model");
    parts.clear();
    // Placing each part through this inverse gives coordinates relative to the root, so the root's
    // own position and rotation in the scene do not affect the preview.
    const gp_Trsf toRoot = worldTransform(objects, rootId).Inverted();
    // Starts inside out so that the first part's bounds replace both corners.
    Bounds overall{{1e100, 1e100, 1e100}, {-1e100, -1e100, -1e100}};
    for (const QString& id : descendantIds(objects, rootId, false)) {
        const Entity* entity = findEntity(objects, id);
        // Groups have no mesh of their own, but their ids still reach the parts through
        // ancestorIds.
        if (!entity || entity->kind == EntityKind::Group || entity->guide || !isEffectivelyVisible(objects, id))
            continue;
        Entity placed = worldPlacedEntity(objects, *entity);
        setLocalTransform(placed, toRoot.Multiplied(localTransform(placed)));
        AnglePreviewPart part;
        part.id = entity->id;
        part.color = entity->color;
        part.faceColors = entity->faceColors;
        part.ancestorIds = ancestorsOf(objects, *entity);
        Bounds bounds;
        if (placed.kind == EntityKind::Mesh) {
            part.mesh = entityMesh(placed);
            bounds = entityBounds(placed);
        } else {
            const TopoDS_Shape shape = entityWorldShape(placed);
            part.mesh = tessellateShape(shape, true);
            bounds = shapeBounds(shape);
        }
        parts.push_back(std::move(part));
        overall.unite(bounds);
    }
    // Without parts the bounds are still inside out, so the previous target and radius are kept.
    if (!parts.empty()) {
        const Vec3 centre = (overall.min + overall.max) * 0.5;
        target = QVector3D(float(centre.x), float(centre.y), float(centre.z));
        // Based on the diagonal, so the model fits the view's height from any angle. A 300 x 400 x
        // 1200 box has a diagonal of 1300 and gets a radius of 1495; at zoom 1 the view is that
        // many units high.
        radius = std::max(1.0, 1.15 * length(overall.max - overall.min));
    }
    zoom = 1.0;
    pan = QPointF(0.0, 0.0);
    prepare();
}

// Rebuilds only the joined mesh; the parts are not tessellated again.
void FurnitureAnglePreview::setHiddenIds(QStringList ids)
{
    if (ids == hiddenIds)
        return;
    hiddenIds = std::move(ids);
    prepare();
}

void FurnitureAnglePreview::prepare()
{
    ScopedTimer timer("angle_preview_prepare");
    // A new mesh is built each time because a running job and the shown frame may still hold the
    // old one.
    auto next = std::make_shared<AngleDisplayMesh>();
    pickRanges.clear();
    std::vector<const AnglePreviewPart*> shown;
    for (const AnglePreviewPart& part : parts)
        if (isPreviewItemShown(part.id, part.ancestorIds, hiddenIds))
            shown.push_back(&part);
    for (const AnglePreviewPart* part : shown) {
        for (const MeshRange& range : part->mesh.faceRanges) {
            // A face without a colour of its own takes the colour of its part.
            const quint32 colour = part->faceColors.value(range.index, part->color).rgba();
            const std::size_t before = next->vertices.size();
            const std::size_t end = std::min<std::size_t>(range.first + range.count, part->mesh.vertices.size());
            for (std::size_t i = range.first; i < end; ++i) {
                const auto& p = part->mesh.vertices[i].position;
                next->vertices.push_back({p[0], p[1], p[2], colour});
            }
            // Positions refer to the joined mesh, not the part: two faces of 6 vertices each are
            // recorded as 0, 6 and 6, 6.
            pickRanges.push_back({part->id, before, next->vertices.size() - before, range.index});
        }
    }
    // Taken after the triangles of all parts and before any outline, so this one number separates
    // the two kinds. The outlines therefore need a second loop.
    next->triangleVertexCount = next->vertices.size();
    for (const AnglePreviewPart* part : shown)
        for (const MeshVertex& v : part->mesh.lineVertices)
            next->vertices.push_back({v.position[0], v.position[1], v.position[2], outlineColour});
    mesh = std::move(next);
    requestFrame();
}

// Can be called more than once. Dropping the callbacks first means the owner is no longer called,
// and with closed set no further frame is started.
void FurnitureAnglePreview::close()
{
    if (closed)
        return;
    closed = true;
    angleChanged = {};
    partClicked = {};
    faceClicked = {};
    frameTimer.stop();
    if (cancel)
        cancel->store(true);
    PerformanceLog::instance().add(QStringLiteral("angle_preview_closes"), 1.0);
}

// Several requests between two ticks merge into one frame, because they only set dirty.
void FurnitureAnglePreview::requestFrame()
{
    if (closed)
        return;
    dirty = true;
    update();
    if (!frameTimer.isActive())
        frameTimer.start();
}

void FurnitureAnglePreview::advanceFrame()
{
    if (closed)
        return;
    if (frameJob.valid()) {
        // A zero wait only polls, so the interface never blocks on the worker. The timer keeps
        // running and asks again.
        if (frameJob.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        try {
            // get() leaves the future invalid, even when it rethrows an error from the job, so the
            // next launch is not held up. After an error or a null image the previous frame stays
            // on screen.
            QImage frame = frameJob.get();
            if (!frame.isNull()) {
                image = std::move(frame);
                shownMesh = pendingMesh;
                shownPickRanges = pendingPickRanges;
                shownMatrix = pendingMatrix;
                update();
            }
        } catch (const std::exception& e) {
            qWarning("Angle preview: %s", e.what());
        }
    }
    if (dirty && mesh && isVisible()) {
        // Cleared before the launch, so a change made while the frame is being drawn sets it again
        // and leads to another frame. If the widget is not visible, dirty stays set and showEvent
        // restarts the timer.
        dirty = false;
        launchFrame();
    } else {
        frameTimer.stop();
    }
}

// Yaw 0 and pitch 0 look from -Y towards +Y with Z up, and yaw 90 looks from +X. The projection is
// orthographic, so zoom changes the visible extent and not the eye distance: radius 1000 at zoom 2
// shows 500 units of height.
QMatrix4x4 FurnitureAnglePreview::viewProjection() const
{
    const double yawRad = yaw * kRadiansPerDegree;
    const double pitchRad = pitch * kRadiansPerDegree;
    const QVector3D eye = target
        + float(2.0 * radius)
            * QVector3D(float(std::sin(yawRad) * std::cos(pitchRad)), float(-std::cos(yawRad) * std::cos(pitchRad)),
                        float(std::sin(pitchRad)));
    QMatrix4x4 view;
    view.lookAt(eye, target, QVector3D(0.0f, 0.0f, 1.0f));
    const double w = width() < 2 ? 1.0 : width();
    const double h = height() < 2 ? 1.0 : height();
    const double half = 0.5 * radius / zoom;
    const double aspect = w / h;
    QMatrix4x4 projection;
    projection.ortho(float(-half * aspect), float(half * aspect), float(-half), float(half), float(-10.0 * radius),
                     float(10.0 * radius));
    QMatrix4x4 shift;
    // Converts pixels to the clip range, which is 2 wide: 100 pixels in a widget 400 wide give
    // 0.5. Y is negated because widget coordinates grow downwards. Applied after the projection,
    // the pan follows the pointer at any zoom.
    shift.translate(float(2.0 * pan.x() / w), float(-2.0 * pan.y() / h), 0.0f);
    return shift * projection * view;
}

void FurnitureAnglePreview::launchFrame()
{
    cancel = std::make_shared<std::atomic<bool>>(false);
    const QMatrix4x4 matrix = viewProjection();
    const double ratio = devicePixelRatioF();
    // The image is sized in device pixels: a width of 480 at a ratio of 1.5 gives 720.
    const int pixelWidth = int(std::lround(width() * ratio));
    const int pixelHeight = int(std::lround(height() * ratio));
    pendingMatrix = matrix;
    pendingMesh = mesh;
    pendingPickRanges = pickRanges;
    // A packaged_task can only be moved, while the pool's start takes a copyable function, hence
    // the shared pointer. The task also carries exceptions into the future.
    auto job = std::make_shared<std::packaged_task<QImage()>>(
        [frameMesh = mesh, matrix, pixelWidth, pixelHeight, ratio, flag = cancel] {
            return renderAngleFrame(frameMesh, matrix, pixelWidth, pixelHeight, ratio, flag);
        });
    frameJob = job->get_future();
    anglePreviewPool()->start([job] { (*job)(); });
}

// Projects each triangle with the shown matrix and keeps the nearest one under the point. Outlines
// lie outside the pick ranges and cannot be hit.
std::optional<FurnitureAnglePreview::Pick> FurnitureAnglePreview::pickAt(const QPointF& point) const
{
    if (!shownMesh || image.isNull())
        return std::nullopt;
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    // Maps the point to -1 to 1 with Y up: x = 120 in a width of 480 gives -0.5.
    const double px = 2.0 * point.x() / w - 1.0;
    const double py = 1.0 - 2.0 * point.y() / h;
    const std::vector<AngleVertex>& vertices = shownMesh->vertices;
    std::optional<Pick> best;
    double bestDepth = 1e100;
    for (const AnglePickRange& range : shownPickRanges) {
        const std::size_t end = std::min(range.first + range.count, vertices.size());
        for (std::size_t i = range.first; i + 2 < end; i += 3) {
            QVector3D corner[3];
            for (int k = 0; k < 3; ++k) {
                const AngleVertex& v = vertices[i + k];
                corner[k] = shownMatrix.map(QVector3D(v.x, v.y, v.z));
            }
            const double area = double(corner[1].x() - corner[0].x()) * (corner[2].y() - corner[0].y())
                - double(corner[2].x() - corner[0].x()) * (corner[1].y() - corner[0].y());
            // Skips triangles seen edge-on, which would divide by almost zero. The area keeps its
            // sign, so the weights below work for either winding.
            if (std::fabs(area) < 1e-12)
                continue;
            const double dx = px - corner[0].x(), dy = py - corner[0].y();
            const double w1 = (dx * (corner[2].y() - corner[0].y()) - (corner[2].x() - corner[0].x()) * dy) / area;
            const double w2 = ((corner[1].x() - corner[0].x()) * dy - dx * (corner[1].y() - corner[0].y())) / area;
            if (w1 < 0.0 || w2 < 0.0 || w1 + w2 > 1.0)
                continue;
            const double depth = corner[0].z() + w1 * (corner[1].z() - corner[0].z()) + w2 * (corner[2].z() - corner[0].z());
            // Depths beyond 1 either way lie outside the near and far planes. On equal depth the
            // earlier triangle wins.
            if (std::fabs(depth) <= 1.0 && depth < bestDepth) {
                bestDepth = depth;
                best = Pick{range.id, range.faceIndex};
            }
        }
    }
    return best;
}

void FurnitureAnglePreview::mousePressEvent(QMouseEvent* event)
{
    pressPosition = event->position();
    lastPosition = pressPosition;
    dragged = false;
    event->accept();
}

void FurnitureAnglePreview::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPointF position = event->position();
    if (!dragged) {
        if ((position - pressPosition).manhattanLength() < QApplication::startDragDistance())
            return;
        // Stays set until the next press, so a drag that returns to its start does not count as a
        // click.
        dragged = true;
    }
    const QPointF step = position - lastPosition;
    lastPosition = position;
    if ((event->modifiers() & Qt::ShiftModifier) || (event->buttons() & Qt::RightButton)) {
        pan += step;
    } else {
        // Wraps yaw to the range -180 to 180: from -170, a drag of 50 pixels to the right gives
        // -190, which becomes 170.
        yaw = std::remainder(yaw - 0.4 * step.x(), 360.0);
        // Stopping at 89 degrees keeps the view direction from becoming parallel to the up vector,
        // where lookAt has no defined orientation.
        pitch = std::clamp(pitch + 0.4 * step.y(), -89.0, 89.0);
        if (angleChanged)
            angleChanged(yaw, pitch);
    }
    requestFrame();
    event->accept();
}

void FurnitureAnglePreview::mouseReleaseEvent(QMouseEvent* event)
{
    // The distance is checked again because a release can come far from the press with no move
    // event in between.
    const bool click = event->button() == Qt::LeftButton && !dragged && event->modifiers() == Qt::NoModifier
        && (event->position() - pressPosition).manhattanLength() < QApplication::startDragDistance();
    if (click && (faceClicked || partClicked)) {
        if (const std::optional<Pick> pick = pickAt(event->position())) {
            if (faceClicked)
                faceClicked(pick->faceIndex);
            if (partClicked)
                partClicked(pick->id);
        }
    }
    event->accept();
}

void FurnitureAnglePreview::wheelEvent(QWheelEvent* event)
{
    // The exponential makes equal steps in and out cancel: 120 multiplies the zoom by about 1.13
    // and -120 divides it by the same factor, unless a limit was reached.
    zoom = std::clamp(zoom * std::exp(0.001 * event->angleDelta().y()), 0.2, 10.0);
    requestFrame();
    event->accept();
}

void FurnitureAnglePreview::paintEvent(QPaintEvent*)
{
    ScopedTimer timer("angle_preview_paint");
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColour);
    if (!image.isNull())
        painter.drawImage(QRectF(rect()), image);
}

void FurnitureAnglePreview::resizeEvent(QResizeEvent*)
{
    requestFrame();
}

void FurnitureAnglePreview::showEvent(QShowEvent*)
{
    requestFrame();
}

} // namespace ruvo
