// Wheel zoom and the keyboard: walk movement keys, tool keys, Escape's
// layered cancel and typed values for the command input.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// A decimal digit (any script) or one of the characters of a typed expression.
bool typedValueText(const QString& text, bool arrayPossible)
{
    if (text.isEmpty())
        return false;
    if (text.front().isDigit())
        return true;
    static const QStringList operators{QStringLiteral("-"), QStringLiteral("."), QStringLiteral("+"),
                                       QStringLiteral("*"), QStringLiteral("/")};
    if (operators.contains(text))
        return true;
    return arrayPossible && (text == QLatin1String("x") || text == QLatin1String("X"));
}

} // namespace

void Viewport::wheelEvent(QWheelEvent* event)
{
    if (PerformanceLog::instance().isEnabled())
        pendingEventTime = steadyMilliseconds();
    const int angle = event->angleDelta().y();
    const double notches = angle != 0 ? angle / 120.0 : event->pixelDelta().y() / 40.0;
    if (walkState->walkMode)
        setWalkFieldOfView(walkState->walkFieldOfView + notches * -3.0 * cameraState->zoomSpeed);
    else
        zoomAt(event->position(), std::pow(0.88, cameraState->zoomSpeed * notches));
    event->accept();
}

void Viewport::zoomAt(const QPointF& point, double factor)
{
    const float old = cameraState->cameraDistance;
    const float distance = std::clamp(static_cast<float>(cameraState->cameraDistance * factor), 1.0f, 1e7f);
    if (cameraState->zoomToCursor) {
        std::optional<Vec3> anchor;
        const ViewportPick hit = pick(point, true, true);
        if (!hit.id.isEmpty()) {
            anchor = hit.point;
        } else {
            FaceFrame plane;
            plane.origin = {cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]};
            plane.normal = pickRay(QPointF(width() / 2.0, height() / 2.0)).direction;
            anchor = pointOnPlane(point, plane);
        }
        if (anchor) {
            const double ratio = static_cast<double>(distance) / old;
            const double target[3]
                = {cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]};
            const double a[3] = {anchor->x, anchor->y, anchor->z};
            for (int i = 0; i < 3; ++i)
                cameraState->cameraTarget[i] = static_cast<float>(a[i] + (target[i] - a[i]) * ratio);
        }
    }
    cameraState->cameraDistance = distance;
    updateViewProjection();
    update();
}

void Viewport::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (walkState->walkMode) {
        if (key == Qt::Key_Escape) {
            setWalkMode(false);
            event->accept();
            return;
        }
        if (event->isAutoRepeat()) {
            event->accept();
            return;
        }
        walkState->walkRun = key == Qt::Key_Shift || (event->modifiers() & Qt::ShiftModifier);
        static const int movement[] = {Qt::Key_W, Qt::Key_A, Qt::Key_S, Qt::Key_D,
                                       Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        const bool moves = std::find(std::begin(movement), std::end(movement), key) != std::end(movement)
            || (!walkState->walkCollision && (key == Qt::Key_PageUp || key == Qt::Key_PageDown));
        if (moves) {
            walkState->walkKeys.insert(key);
            if (!walkState->walkStepTimer.isActive()) {
                walkState->walkClock.start();
                walkState->walkStepTimer.start();
            }
        }
        event->accept();
        return;
    }
    keyPressOutsideWalk(event);
}

void Viewport::keyPressOutsideWalk(QKeyEvent* event)
{
    if (inputStateStale())
        clearInputToolState();
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    bool handled = true;
    runToolStep([&] {
        if (tool == 35 && isEnter(key)) {
            sharpenSelectedCorners();
            return;
        }
        if (directSurfaceToolActive() && (key == Qt::Key_Escape || isEnter(key) || key == Qt::Key_Backspace
                                          || (key == Qt::Key_Tab && firstPoint))) {
            if (key == Qt::Key_Escape) {
                resetToolState();
                clearInputToolState();
                return;
            }
            if (isEnter(key)) {
                applyDirectSurfaceNumbers(QString());
            } else if (key == Qt::Key_Backspace) {
                if (tool == 34)
                    stepBackTurnProfile();
            } else {
                ++snapCandidateIndex;
                directSurfaceHover(QPointF(cursorPosition));
            }
            return;
        }
        if (tool == 33 && isArrow(key)) {
            setPullAxisLock(key == Qt::Key_Left ? 2 : key == Qt::Key_Up ? 3 : key == Qt::Key_Right ? 1 : 0);
            return;
        }
        if (tool == 29 && firstPoint && (key == Qt::Key_D || key == Qt::Key_R)
            && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            interactionMarker = interactionTypedInput;
            if (commandCallback)
                commandCallback(key == Qt::Key_D ? QStringLiteral("D") : QStringLiteral("R"));
            return;
        }
        if (tool == 30 && isEnter(key)) {
            finishRevolve(360.0);
            return;
        }
        if (temporaryPan && key != Qt::Key_Escape) {
            handled = false;
            return;
        }
        if (key == Qt::Key_Shift && tool == 9 && !event->isAutoRepeat()) {
            if (!transaction.active)
                currentPoint = inferPoint(QPointF(cursorPosition), true);
            update();
            return;
        }
        if (tool == 23 && isEnter(key)) {
            finishDivide();
            return;
        }
        if (key == Qt::Key_Control && (tool == 9 || tool == 6) && !pastePlacement && !event->isAutoRepeat()) {
            ctrlTapPending = true;
            ctrlTapSpoiled = false;
            return;
        }
        if (ctrlTapPending)
            ctrlTapSpoiled = true;

        if (key == Qt::Key_R && tool == 8) {
            interactionMarker = interactionTypedInput;
            if (commandCallback)
                commandCallback(QStringLiteral("R"));
            return;
        }
        if (key == Qt::Key_Escape) {
            if (eyedropperArmed) {
                eyedropperArmed = false;
                updateCursor();
                if (messageCallback)
                    messageCallback(QStringLiteral("油漆桶 · 吸色已取消 / Eyedropper cancelled"));
                return;
            }
            const bool transient = firstPoint || transaction.active || activeGizmoHandle || boxSelecting
                || lassoActive || !electricalPreview.empty();
            if (transient) {
                resetToolState();
                clearInputToolState();
                selectionChanged();
                syncDocument();
                return;
            }
            const bool hadDivide = divideChainActive;
            resetToolState();
            clearInputToolState();
            if (hadDivide) {
                selectionChanged();
                syncDocument();
            } else if (!selection.items.empty()) {
                selection.items.clear();
                selectionChanged();
                syncDocument();
            } else if (!selection.editContext.isEmpty()) {
                exitGroup();
            } else {
                selectionChanged();
                syncDocument();
            }
            return;
        }
        if (key == Qt::Key_Tab) {
            if (tool == 0 && !transaction.active) {
                ++pickCycleIndex;
                hoverPick = pickCycled(cursorPosition);
                if (messageCallback)
                    messageCallback(QStringLiteral("Tab 切換 Point / Edge / Face 候選，再點擊選取"));
            } else {
                ++snapCandidateIndex;
                currentPoint = inferPoint(QPointF(cursorPosition), true);
            }
            update();
            return;
        }
        if (isEnter(key)) {
            if (tool == 8 && transaction.active && !pastePlacement) {
                commitPreview();
                return;
            }
            if (tool == 14 && !pastePlacement) {
                if (transaction.active && transaction.previewValid)
                    commitPreview();
                else
                    prepareSweep();
                return;
            }
            if (tool == 20) {
                finishCurve();
                return;
            }
            if (pastePlacement) {
                commitPreview();
                return;
            }
        }
        if (event->matches(QKeySequence::SelectAll)) {
            selectAll();
            return;
        }
        if (isArrow(key)) {
            const int lock = key == Qt::Key_Left ? 2 : key == Qt::Key_Up ? 3 : key == Qt::Key_Right ? 1 : 0;
            axisLock = key == Qt::Key_Down ? 0 : (axisLock == lock ? 0 : lock);
            if (guideOffset)
                trackAxisPoint(QPointF(cursorPosition));
            return;
        }
        if (typedValueText(event->text(), lastCopyRevision.has_value())) {
            interactionMarker = interactionTypedInput;
            if (commandCallback)
                commandCallback(event->text());
            return;
        }
        handled = false;
    });
    if (handled)
        event->accept();
    else
        QOpenGLWidget::keyPressEvent(event);
}

void Viewport::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (walkState->walkMode) {
        if (!event->isAutoRepeat()) {
            if (key == Qt::Key_Shift)
                walkState->walkRun = false;
            walkState->walkKeys.remove(key);
            if (walkState->walkKeys.isEmpty())
                walkState->walkStepTimer.stop();
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Control && ctrlTapPending && !event->isAutoRepeat()) {
        ctrlTapPending = false;
        if (!ctrlTapSpoiled && !pastePlacement) {
            QString text;
            if (tool == 9) {
                copyMode = !copyMode;
                text = copyMode ? QStringLiteral("Copy mode · Ctrl toggles Move · pick start / destination")
                                : QStringLiteral("Move mode · Ctrl toggles Copy");
                if (transaction.active)
                    runToolStep([this] { updatePreview(QPointF(cursorPosition), std::nullopt); });
            } else if (tool == 6) {
                keepSeam = !keepSeam;
                if (transaction.active && transaction.previewValid)
                    runToolStep([this] { updatePreview(cursorPoint, std::nullopt); });
                text = keepSeam ? QStringLiteral("推拉：保留分件線 · 再按 Ctrl 取消 / Keep starting seam")
                                : QStringLiteral("推拉：無新增分件線 · Ctrl 保留分件線 / Merge starting seam");
            }
            if (messageCallback && !text.isEmpty())
                messageCallback(text);
        }
        update();
        event->accept();
        return;
    }
    if (key == Qt::Key_Shift && tool == 9 && !event->isAutoRepeat()) {
        if (transaction.active)
            runToolStep([this] { updatePreview(QPointF(cursorPosition), std::nullopt); });
        else
            currentPoint = inferPoint(QPointF(cursorPosition), true);
        update();
        event->accept();
        return;
    }
    QOpenGLWidget::keyReleaseEvent(event);
}

} // namespace ruvo
