// What the user does on the canvas: keys, symbol placing with snapping and a
// ghost, the pick of an auto-dimension source, and the dimension and note
// commands with their undo steps.
#include "drawings/workspace/drawing_workspace.h"

#include "drawings/views/view_frame.h"
#include "geometry/exact/entity_shape.h"
#include "import/electrical/electrical_symbols.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <IntCurvesFace_ShapeIntersector.hxx>
#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPen>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

double pixelDistance(QPoint a, QPoint b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

// Distance from c to the nearest point of the pixel segment ab.
double pixelSegmentDistance(QPoint c, QPoint a, QPoint b)
{
    const QPointF ab(b - a);
    const double squared = QPointF::dotProduct(ab, ab);
    // The position along the segment is clamped to its ends, and a segment of zero length counts
    // as the point a, which avoids a division by zero. For a (0,0), b (10,0) and c (13,4), 130 /
    // 100 = 1.3 becomes 1, the nearest point is b and the distance is 5.
    const double t = squared > 0.0 ? std::clamp(QPointF::dotProduct(QPointF(c - a), ab) / squared, 0.0, 1.0) : 0.0;
    const QPointF nearest = QPointF(a) + t * ab;
    return std::hypot(c.x() - nearest.x(), c.y() - nearest.y());
}

bool isKey(const QKeyEvent* key, std::initializer_list<int> keys)
{
    return std::find(keys.begin(), keys.end(), key->key()) != keys.end();
}

} // namespace

// Handles keys and mouse input for the canvas and its viewport before they see them. Returning
// true swallows the event; everything else goes on to the base class, so ordinary scrolling and
// selecting keep working.
bool DrawingWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = watched == canvas || watched == canvas->viewport();
    if (!ours)
        return QWidget::eventFilter(watched, event);
    const bool pointerMode = placingSymbol || pickingDimensionSource;
    // Qt asks with this event before it runs a shortcut. Accepting it makes the key arrive as a
    // normal KeyPress below instead of triggering a shortcut elsewhere in the window. Escape and
    // Space are claimed only while a symbol is being placed or a source picked.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isKey(key, {Qt::Key_Delete, Qt::Key_Backspace}) || (pointerMode && isKey(key, {Qt::Key_Escape, Qt::Key_Space}))) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Placement ends on Escape or Space, while picking a dimension source ends on Escape
        // alone.
        if (placingSymbol && isKey(key, {Qt::Key_Escape, Qt::Key_Space})) {
            runGuarded([this] { setSymbolPlacement(false); });
            return true;
        }
        if (pickingDimensionSource && key->key() == Qt::Key_Escape) {
            pickingDimensionSource = false;
            updateCursor();
            statusLabel->setText(QStringLiteral("已取消自動標註。"));
            return true;
        }
        if (isKey(key, {Qt::Key_Delete, Qt::Key_Backspace})) {
            // Symbols go first: if any were deleted, the key is used up and selected dimensions
            // stay.
            if (deleteSymbols())
                return true;
            // The keys are gathered before anything changes, because each setDimensionState
            // refreshes the drawing and the selected items may not outlive that. Several items,
            // such as line and text, can carry the same key, so duplicates are dropped to avoid
            // repeating the edit.
            QStringList keys;
            for (QGraphicsItem* item : scene->selectedItems()) {
                const QString dimension = item->data(ItemDimensionKey).toString();
                if (!dimension.isEmpty() && !keys.contains(dimension))
                    keys.append(dimension);
            }
            if (!keys.isEmpty()) {
                runGuarded([&] {
                    // Each dimension is projected and committed on its own, so deleting three of
                    // them makes three commits, and an error stops the ones that follow.
                    for (const QString& dimension : keys)
                        setDimensionState(dimension, false, true);
                });
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (watched == canvas->viewport() && (press || event->type() == QEvent::MouseMove)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF scenePoint = canvas->mapToScene(mouse->position().toPoint());
        if (placingSymbol) {
            // Runs for a press as well as a move, so a click without any earlier movement still
            // places the symbol at the snapped point under the pointer.
            runGuarded([&] {
                placementPoint = snapSymbolPoint(scenePoint);
                updateSymbolPreview();
            });
            if (press && mouse->button() == Qt::LeftButton) {
                runGuarded([this] {
                    // The combo index is cast straight to the kind, so the entries must keep the
                    // order of the ElectricalKind values.
                    addElectricalSymbol(ElectricalKind(symbolKindCombo->currentIndex()),
                                        symbolPhaseCombo->currentData().toBool(), placementPoint,
                                        symbolSizeSpin->value(), symbolAngleSpin->value());
                });
                return true;
            }
        } else if (pickingDimensionSource && press && mouse->button() == Qt::LeftButton) {
            runGuarded([&] { pickDimensionSource(scenePoint); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Derives the cursor from the two mode flags, so it has to be called after either of them changes.
// Placing wins over picking. The cursor is set on both canvas and viewport, as the viewport has a
// cursor of its own.
void DrawingWorkspace::updateCursor()
{
    if (placingSymbol) {
        canvas->setCursor(Qt::CrossCursor);
        canvas->viewport()->setCursor(Qt::CrossCursor);
    } else if (pickingDimensionSource) {
        // Without a cursor factory the pick mode falls back to the plain cross.
        const QCursor pick = cursorFactory ? cursorFactory(13, canvas->devicePixelRatioF()) : QCursor(Qt::CrossCursor);
        canvas->setCursor(pick);
        canvas->viewport()->setCursor(pick);
    } else {
        canvas->unsetCursor();
        // The hand of the scroll drag, as the view had it before.
        canvas->viewport()->setCursor(Qt::OpenHandCursor);
    }
}

// Turns a scene point into a drawing point, pulled to nearby geometry. Distinct points within 10
// pixels are tried first, then the nearest spot on a curve within 5 pixels, and otherwise the
// pointer position is returned. Distances are measured in view pixels, so the reach feels the same
// at any zoom.
QPointF DrawingWorkspace::snapSymbolPoint(QPointF scenePoint) const
{
    // Drawing y points up and scene y down, so the sign flips at each crossing: scene (120, -80)
    // is drawing (120, 80).
    QPointF result(scenePoint.x(), -scenePoint.y());
    if (!currentDocument)
        return result;
    const QPoint c = canvas->mapFromScene(scenePoint);
    const auto pixelsTo = [&](QPointF drawingPoint) {
        return pixelDistance(c, canvas->mapFromScene(QPointF(drawingPoint.x(), -drawingPoint.y())));
    };
    // Serves as limit and as best distance so far. The comparison is strict, so a point exactly 10
    // pixels away does not snap, and the first of two equally near points is kept.
    double best = 10.0;
    bool found = false;
    for (const DrawingCurve& curve : currentDocument->curves) {
        std::vector<QPointF> candidates{curvePoint(curve, 0.0), curvePoint(curve, 0.5), curvePoint(curve, 1.0)};
        // Relies on the order of the curve type values: types from circle through ellipse also
        // offer their centre.
        if (curve.type >= DrawingCircle && curve.type <= DrawingEllipse)
            candidates.push_back(curve.center);
        for (const QPointF candidate : candidates) {
            const double distance = pixelsTo(candidate);
            if (distance < best) {
                best = distance;
                result = candidate;
                found = true;
            }
        }
    }
    // A point found here beats any line, even a nearer one: an end 9 pixels away is taken although
    // the pointer lies right on a curve.
    if (found)
        return result;
    // Keeps the pointer position, because result is overwritten during the loop while each segment
    // must be measured from the original point.
    const QPointF p = result;
    best = 5.0;
    for (const DrawingCurve& curve : currentDocument->curves) {
        const std::vector<QPointF> points = flattenCurve(curve, 0.02);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPointF a = points[i - 1];
            const QPointF ab = points[i] - a;
            const double squared = QPointF::dotProduct(ab, ab);
            // Segments of practically no length are skipped, since the division below would blow
            // up.
            if (squared <= 1e-15)
                continue;
            const double t = std::clamp(QPointF::dotProduct(p - a, ab) / squared, 0.0, 1.0);
            const QPointF foot = a + t * ab;
            const double distance = pixelsTo(foot);
            if (distance < best) {
                best = distance;
                result = foot;
            }
        }
    }
    return result;
}

// Shows the ghost of the symbol at placementPoint. The shapes are built once, when there is no
// ghost yet, and later calls only move, turn and scale the group. The kind and phase are fixed at
// building time, so a change of either shows only after symbolPreview has been cleared.
void DrawingWorkspace::updateSymbolPreview()
{
    if (!placingSymbol)
        return;
    if (!symbolPreview) {
        symbolPreview = new QGraphicsItemGroup;
        // Keeps the ghost from taking mouse buttons, as it always lies under the pointer.
        symbolPreview->setAcceptedMouseButtons(Qt::NoButton);
        symbolPreview->setOpacity(0.65);
        // A high z value keeps the ghost above items with lower values.
        symbolPreview->setZValue(100.0);
        scene->addItem(symbolPreview);
        const DrawingBlock block = electricalSymbolBlock(QString(), ElectricalKind(symbolKindCombo->currentIndex()),
                                                         symbolPhaseCombo->currentData().toBool());
        for (const DrawingHatch& hatch : block.hatches) {
            QPainterPath path;
            // All loops of a hatch go into one path. With the path's default odd-even rule, a loop
            // inside another becomes a hole.
            for (const std::vector<QPointF>& loop : hatch.boundaries) {
                if (loop.empty())
                    continue;
                path.moveTo(loop.front().x(), -loop.front().y());
                for (const QPointF p : loop)
                    path.lineTo(p.x(), -p.y());
                path.closeSubpath();
            }
            auto* fill = new QGraphicsPathItem(path);
            fill->setBrush(QColor(hatch.color));
            fill->setPen(Qt::NoPen);
            symbolPreview->addToGroup(fill);
        }
        for (const DrawingCurve& curve : block.curves) {
            const std::vector<QPointF> points = flattenCurve(curve, 0.001);
            QPainterPath path;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const QPointF p(points[i].x(), -points[i].y());
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            auto* stroke = new QGraphicsPathItem(path);
            QPen pen(QColor(curve.color), 2.0);
            // A cosmetic pen stays 2 pixels wide; otherwise the scale set on the group below would
            // thicken the lines along with the symbol.
            pen.setCosmetic(true);
            stroke->setPen(pen);
            stroke->setBrush(Qt::NoBrush);
            symbolPreview->addToGroup(stroke);
        }
    }
    symbolPreview->setPos(placementPoint.x(), -placementPoint.y());
    // Qt turns positive angles clockwise on screen, the y-up drawing turns them the other way, so
    // 30 degrees is passed as -30.
    symbolPreview->setRotation(-symbolAngleSpin->value());
    const DrawingView* view = currentView();
    // Only a plan view applies its electrical symbol scale. A size of 200 with a scale of 0.5
    // gives a ghost of 100 there and 200 in other views.
    const double factor = view && view->type == DrawingTop ? view->electricalSymbolScale : 1.0;
    symbolPreview->setScale(symbolSizeSpin->value() * factor);
}

// Finds what the user clicked in two stages: the nearest drawn curve, then, if none is close, the
// object hit by a ray through the point. A hit ends the pick mode and opens the dimension dialog;
// a miss keeps the mode on for another try.
void DrawingWorkspace::pickDimensionSource(QPointF scenePoint)
{
    const DrawingView* view = currentView();
    if (!currentDocument || !view)
        throw std::runtime_error("請先更新有效圖紙。");
    QString source;
    QStringList references;
    const QPoint c = canvas->mapFromScene(scenePoint);
    // The reach in pixels for hitting a curve. Each segment is mapped to the view first, so the
    // reach does not depend on the zoom.
    double best = 7.0;
    for (const DrawingCurve& curve : currentDocument->curves) {
        const std::vector<QPointF> points = flattenCurve(curve, 0.02);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPoint a = canvas->mapFromScene(QPointF(points[i - 1].x(), -points[i - 1].y()));
            const QPoint b = canvas->mapFromScene(QPointF(points[i].x(), -points[i].y()));
            const double distance = pixelSegmentDistance(c, a, b);
            if (distance < best) {
                best = distance;
                source = curve.source;
                // Replaced together with the source, so both describe the same nearest curve. The
                // ray stage below adds no edge reference, as it knows only the object.
                references = {QStringLiteral("edge:") + curveReference(curve)};
            }
        }
    }
    if (source.isEmpty()) {
        // The object under the point, seen along the view direction.
        const ProjectData& project = document.data();
        const DrawingViewFrame frame = drawingViewFrame(project, *view);
        // Scene y points down, so it is subtracted along the view's y axis. The ray starts 1e8
        // along the view direction and runs back for 2e8, which covers 1e8 on either side of the
        // frame's origin.
        const Vec3 start = frame.origin + frame.xAxis * scenePoint.x() - frame.yAxis * scenePoint.y()
            + frame.direction * 1e8;
        const gp_Lin line(gp_Pnt(start.x, start.y, start.z),
                          gp_Dir(-frame.direction.x, -frame.direction.y, -frame.direction.z));
        QSet<QString> tried;
        double nearest = 1e100;
        for (const DrawingCurve& curve : currentDocument->curves) {
            // Many curves come from the same object; the costly intersection is run once for each
            // source.
            if (tried.contains(curve.source))
                continue;
            tried.insert(curve.source);
            const Entity* entity = findEntity(project.objects, curve.source);
            // A curve's source need not be found among the project's objects, and such curves are
            // passed over.
            if (!entity)
                continue;
            IntCurvesFace_ShapeIntersector intersector;
            intersector.Load(entityWorldShape(worldPlacedEntity(project.objects, *entity)), 1e-7);
            intersector.Perform(line, 0.0, 2e8);
            if (!intersector.IsDone())
                continue;
            // Intersection points are numbered from 1. The direction is a unit vector, so the
            // parameter is the distance from the ray's start, and the smallest one belongs to the
            // object in front.
            for (int i = 1; i <= intersector.NbPnt(); ++i) {
                if (intersector.WParameter(i) < nearest) {
                    nearest = intersector.WParameter(i);
                    source = curve.source;
                }
            }
        }
    }
    if (source.isEmpty()) {
        statusLabel->setText(QStringLiteral("此處沒有可標註物件，請點選圖中的幾何；Esc 取消。"));
        return;
    }
    pickingDimensionSource = false;
    updateCursor();
    // The id is copied because the view pointer may no longer be valid when the timer fires.
    // Opening the dialog from the timer also lets the mouse event finish first.
    const QString viewId = view->id;
    QTimer::singleShot(0, this, [this, viewId, source, references] {
        openAutoDimensionDialogForPick(viewId, source, references);
    });
}

void DrawingWorkspace::openAutoDimensionDialogForPick(const QString& viewId, const QString& sourceId,
                                                      const QStringList& edges)
{
    runGuarded([&] {
        // The user may have moved to another drawing before the timer ran; the pick is then
        // dropped silently, as its source and edges belong to the old view.
        const DrawingView* view = currentView();
        if (view && view->id == viewId)
            autoDimensionDialog(sourceId, edges);
    });
}

// Returns the key of the first selected item that has one. Throws when there is none, so callers
// never get an empty key.
QString selectedDimensionKey(QGraphicsScene* scene)
{
    for (QGraphicsItem* item : scene->selectedItems()) {
        const QString key = item->data(ItemDimensionKey).toString();
        if (!key.isEmpty())
            return key;
    }
    throw std::runtime_error("請先選擇尺寸線或文字。");
}

namespace {

// The presentation the drawing shows for a key: its last dimension's values, visible.
bool shownPresentation(const DrawingDocument& drawing, const QString& key, DimensionPresentation& presentation)
{
    // Without a match the caller's values are left untouched, which setDimensionState uses to fall
    // back on the stored presentation.
    bool found = false;
    for (const DrawingDimension& dimension : drawing.dimensions) {
        if (dimensionKey(dimension) != key)
            continue;
        presentation.offset = dimension.offset;
        presentation.textHeight = dimension.textHeight;
        presentation.x = dimension.textOffset.x();
        presentation.y = dimension.textOffset.y();
        presentation.color = dimension.color;
        presentation.visible = true;
        presentation.deleted = false;
        found = true;
    }
    return found;
}

} // namespace

// Asks for text height, offset and colour in turn, starting from the values on show. Nothing is
// committed until all three are answered, so cancelling any prompt leaves the drawing as it was.
void DrawingWorkspace::dimensionStyleCommand()
{
    if (!currentDocument)
        throw std::runtime_error("Update a drawing first");
    QString key;
    for (QGraphicsItem* item : scene->selectedItems()) {
        key = item->data(ItemDimensionKey).toString();
        if (!key.isEmpty())
            break;
    }
    if (key.isEmpty())
        throw std::runtime_error("Select a dimension line or text in the drawing");
    DimensionPresentation presentation;
    if (!shownPresentation(*currentDocument, key, presentation))
        return;
    bool ok = false;
    const double height = QInputDialog::getDouble(this, QStringLiteral("Dimension"), QStringLiteral("Text height (model mm)"),
                                                  presentation.textHeight, 0.1, 1000.0, 2, &ok, {}, 1.0);
    if (!ok)
        return;
    const double offset = QInputDialog::getDouble(this, QStringLiteral("Dimension"), QStringLiteral("Offset (model mm)"),
                                                  presentation.offset, -1000000.0, 1000000.0, 2, &ok, {}, 1.0);
    if (!ok)
        return;
    const QColor color = QColorDialog::getColor(QColor(presentation.color), this, QString());
    // A cancelled colour dialog returns an invalid colour.
    if (!color.isValid())
        return;
    presentation.textHeight = height;
    presentation.offset = offset;
    presentation.color = color.name(QColor::HexRgb);
    editDimensionPresentation(key, presentation);
}

void DrawingWorkspace::setDimensionState(const QString& key, bool visible, bool deleted)
{
    const DrawingView* view = currentView();
    if (!view)
        throw std::runtime_error("請先選擇圖紙。");
    // Stored values come first and are replaced by those on show when the drawing has the
    // dimension. A hidden dimension that is not drawn thus keeps its stored offset, height and
    // colour.
    DimensionPresentation presentation = view->dimensionPresentation(key);
    if (currentDocument)
        shownPresentation(*currentDocument, key, presentation);
    // The flags must be set last, because shownPresentation marks the dimension as visible and not
    // deleted.
    presentation.visible = visible;
    presentation.deleted = deleted;
    editDimensionPresentation(key, presentation);
}

// Applies a change to the current drawing together with a fresh projection of it. The change runs
// twice, on a copy for projecting and again inside the commit, so it must give the same result
// both times. Projecting first means that a failed projection leaves the document untouched.
// Callers must make sure that there is a current view.
void DrawingWorkspace::commitReprojected(const QString& label, const std::function<void(DrawingView&)>& change,
                                         bool stampRevision)
{
    // The id is kept rather than the pointer, since the document may change while the projection
    // waits.
    const QString id = currentView()->id;
    const std::size_t startRevision = document.revision();
    ProjectData edited = document.data();
    DrawingView* target = nullptr;
    for (DrawingView& each : edited.drawings) {
        if (each.id == id) {
            change(each);
            // The change goes to each drawing with this id, and the first of them is the one
            // projected.
            if (!target)
                target = &each;
        }
    }
    DrawingDocument drawing = projectDrawing(this, edited, *target);
    // The projection waited in an event loop; a commit that landed meanwhile
    // is not overwritten by this one.
    document.commit(label, [&](ProjectData& project) {
        if (document.revision() != startRevision)
            throw std::runtime_error("Model changed during generation");
        for (DrawingView& each : project.drawings) {
            if (each.id != id)
                continue;
            change(each);
            // Records which source state the projection was made from, next to the change that it
            // shows.
            each.generatedSignature = drawing.sourceSignature;
            // The check above has passed, so this is the revision from which the projection
            // started.
            if (stampRevision)
                each.lastGeneratedRevision = document.revision();
        }
    });
    // Replaced only after the commit went through; if it throws, the canvas keeps the drawing that
    // matches the document. The signature has been read by then, so the drawing can be moved.
    currentDocument = std::move(drawing);
    refresh();
    if (onProjectChanged)
        onProjectChanged();
}

void DrawingWorkspace::editDimensionPresentation(const QString& key, const DimensionPresentation& presentation)
{
    if (!currentView())
        throw std::runtime_error("Create a drawing first");
    // Replaces the whole stored edit for this key, so the presentation passed in must be complete.
    commitReprojected(QStringLiteral("Edit drawing dimension"),
                      [&](DrawingView& view) { view.dimensionEdits[key] = presentation; }, true);
}

// Makes hidden dimensions visible again. Only the visible flag changes, so a dimension marked as
// deleted keeps that mark. Without a current view it simply returns, unlike the editing commands,
// which throw.
void DrawingWorkspace::showAllDimensions()
{
    if (!currentView())
        return;
    commitReprojected(QStringLiteral("Show drawing dimensions"), [](DrawingView& view) {
        for (DimensionPresentation& presentation : view.dimensionEdits)
            presentation.visible = true;
    }, false);
}

// Adds a note to the current drawing as one commit. Nothing is projected here, so unlike the
// dimension edits this neither waits nor replaces currentDocument.
void DrawingWorkspace::addNote(const QString& text, QPointF position, const QString& objectId)
{
    const DrawingView* view = currentView();
    if (!view)
        throw std::runtime_error("Create a drawing first");
    // Inside the commit the drawing is looked up by id in the project being edited; the view
    // pointer refers to the data as it was before.
    const QString id = view->id;
    document.commit(QStringLiteral("Add annotation"), [&](ProjectData& project) {
        for (DrawingView& each : project.drawings) {
            if (each.id != id)
                continue;
            DrawingNote note;
            // A fresh id for each note keeps two notes with the same text and position distinct.
            note.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            note.text = text;
            note.objectId = objectId;
            note.x = position.x();
            note.y = position.y();
            each.notes.push_back(note);
        }
    });
    refresh();
    if (onProjectChanged)
        onProjectChanged();
}

} // namespace ruvo
