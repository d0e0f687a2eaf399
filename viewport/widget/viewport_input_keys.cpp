// Wheel zoom and the keyboard: walk movement keys, tool keys, Escape's
// layered cancel and typed values for the command input.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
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

// Handles the wheel and the keyboard for the view. In walk mode keyPressEvent keeps the whole
// keyboard for the walker; otherwise keyPressOutsideWalk runs through its tests in order inside
// runToolStep and passes an unused key to the base class. The order matters because one key has
// several meanings: tests for particular tools come before the general Escape, Tab, Enter, arrow
// and typed-value handling. A Control tap spans both handlers: the press arms it, another key
// spoils it, and the release toggles copy mode or the push-pull seam.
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
    // The caller sets arrayPossible while lastCopyRevision holds a value. Without it an x is no
    // typed value and goes on to the base class.
    return arrayPossible && (text == QLatin1String("x") || text == QLatin1String("X"));
}

// The Move tool's inference reads Shift, so its change shows without a mouse move.
void refreshMoveAtCursor(Viewport& view)
{
    const QPointF at(view.inputState->cursorPosition);
    // An open transaction needs its whole preview rebuilt; before that only the inferred point has
    // to move.
    if (view.transaction.active)
        view.updatePreview(at, std::nullopt);
    else
        view.previewState->currentPoint = view.inferPoint(at, true);
    view.update();
}

} // namespace

void Viewport::wheelEvent(QWheelEvent* event)
{
    if (PerformanceLog::instance().isEnabled())
        overlayState->pendingEventTime = steadyMilliseconds();
    const int angle = event->angleDelta().y();
    // A wheel notch is 120 units, so 240 counts as 2. A device that reports only pixels gets one
    // notch for every 40.
    const double notches = angle != 0 ? angle / 120.0 : event->pixelDelta().y() / 40.0;
    // Walking changes the field of view by 3 per notch at zoomSpeed 1. Otherwise a notch
    // multiplies the distance by 0.88 and the opposite one by about 1.136, so one in and one out
    // cancel.
    if (walkState->walkMode)
        setWalkFieldOfView(walkState->walkFieldOfView + notches * -3.0 * cameraState->zoomSpeed);
    else
        zoomAt(event->position(), std::pow(0.88, cameraState->zoomSpeed * notches));
    event->accept();
}

// Scales the camera's distance and, with zoomToCursor, shifts its target so that the point under
// the cursor stays there.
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
            // Over empty space the anchor comes from a plane through the camera target, square to
            // the view's central ray.
            FaceFrame plane;
            plane.origin = {cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]};
            plane.normal = pickRay(QPointF(width() / 2.0, height() / 2.0)).direction;
            anchor = pointOnPlane(point, plane);
        }
        if (anchor) {
            // The ratio comes from the clamped distance, not from factor, so the target doesn't
            // drift once a limit is reached. Going from 100 to 88 gives 0.88, and a target at 0
            // with the anchor at 10 moves to 10 - 8.8 = 1.2.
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

// Each key pressed in walk mode is accepted here, even one that does nothing, so neither a tool
// nor the base class reacts to it.
void Viewport::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (walkState->walkMode) {
        if (key == Qt::Key_Escape) {
            setWalkMode(false);
            event->accept();
            return;
        }
        // Key repeats are dropped because the step timer, not the repeat rate, moves the walker
        // while a key is held.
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
            // The clock starts only when the timer is idle. Restarting it for a second key would
            // lose the time since the last step.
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

// handled starts as true, so a plain return from the step accepts the event. Only the two places
// that set it to false send the key to the base class.
void Viewport::keyPressOutsideWalk(QKeyEvent* event)
{
    if (inputStateStale())
        clearInputToolState();
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    bool handled = true;
    runToolStep([&] {
        if (toolState->tool == 35 && isEnter(key)) {
            sharpenSelectedCorners();
            return;
        }
        if (key == Qt::Key_Escape)
            forgetSuspendedTool();
        // These tools come before the general handling, so their Escape resets at once and leaves
        // the selection alone, and their Tab moves on their own hover.
        if (directSurfaceToolActive()
            && (key == Qt::Key_Escape || isEnter(key) || (key == Qt::Key_Backspace && toolState->tool == 34)
                || (key == Qt::Key_Tab && previewState->firstPoint))) {
            if (key == Qt::Key_Escape) {
                resetToolState();
                clearInputToolState();
                return;
            }
            if (isEnter(key)) {
                applyDirectSurfaceNumbers(QString());
            } else if (key == Qt::Key_Backspace) {
                stepBackTurnProfile();
            } else {
                ++snapState->snapCandidateIndex;
                directSurfaceHover(QPointF(inputState->cursorPosition));
            }
            return;
        }
        // Taken before the general arrow handling, which would change snapState->axisLock instead.
        if (toolState->tool == 33 && isArrow(key)) {
            setPullAxisLock(key == Qt::Key_Left ? 2 : key == Qt::Key_Up ? 3 : key == Qt::Key_Right ? 1 : 0);
            return;
        }
        if (toolState->tool == 29 && previewState->firstPoint && (key == Qt::Key_D || key == Qt::Key_R)
            && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            inputState->interactionMarker = interactionTypedInput;
            if (commandCallback)
                commandCallback(key == Qt::Key_D ? QStringLiteral("D") : QStringLiteral("R"));
            return;
        }
        if (toolState->tool == 30 && isEnter(key)) {
            finishRevolve(360.0);
            return;
        }
        // While panning, a key that gets this far goes to the base class so that no tool acts on
        // it. Escape still cancels.
        if (inputState->temporaryPan && key != Qt::Key_Escape) {
            handled = false;
            return;
        }
        if (key == Qt::Key_Shift && toolState->tool == 9 && !event->isAutoRepeat()) {
            refreshMoveAtCursor(*this);
            return;
        }
        if (toolState->tool == 23 && isEnter(key)) {
            finishDivide();
            return;
        }
        // The press only arms the tap; the toggle waits for the release, so Ctrl+C doesn't switch
        // modes. If the platform repeats a held Control, the repeat skips this branch and spoils
        // the tap just below, so a long hold toggles nothing.
        if (key == Qt::Key_Control && (toolState->tool == 9 || toolState->tool == 6) && !copyState->pastePlacement
            && !event->isAutoRepeat()) {
            inputState->ctrlTapPending = true;
            inputState->ctrlTapSpoiled = false;
            return;
        }
        if (inputState->ctrlTapPending)
            inputState->ctrlTapSpoiled = true;

        if (key == Qt::Key_R && toolState->tool == 8) {
            inputState->interactionMarker = interactionTypedInput;
            if (commandCallback)
                commandCallback(QStringLiteral("R"));
            return;
        }
        // Each press of Escape peels off one layer: an armed eyedropper, an operation under way, a
        // divide chain, the selected light, the selection and finally the open group.
        if (key == Qt::Key_Escape) {
            if (paintState->eyedropperArmed) {
                paintState->eyedropperArmed = false;
                updateCursor();
                if (messageCallback)
                    messageCallback(QStringLiteral("油漆桶 · 吸色已取消 / Eyedropper cancelled"));
                return;
            }
            // The reset ends copy mode; its prompt must not stay on.
            const bool hadCopyMode = toolState->tool == 9 && transformState->copyMode;
            const auto endCopyModePrompt = [&] {
                if (hadCopyMode && toolPromptChanged)
                    toolPromptChanged(QStringLiteral("Move mode · Ctrl toggles Copy"));
            };
            // If anything here is under way, this press ends it and returns, before the selection
            // is cleared or the group left.
            const bool transient = selectionState->lightDrag || !electricalState->electricalPreview.empty()
                || previewState->firstPoint || transaction.active || transformState->activeGizmoHandle
                || inputState->boxSelecting || inputState->lassoActive;
            if (transient) {
                resetToolState();
                clearInputToolState();
                endCopyModePrompt();
                selectionChanged();
                syncDocument();
                return;
            }
            // Read before the reset, after which the flag can't be relied on.
            const bool hadDivide = divideState->divideChainActive;
            resetToolState();
            clearInputToolState();
            endCopyModePrompt();
            if (hadDivide) {
                selectionChanged();
                syncDocument();
            } else if (!selectionState->selectedLightId.isEmpty()) {
                selectRenderLight(QString());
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
            if (toolState->tool == 0 && !transaction.active) {
                ++inputState->pickCycleIndex;
                inputState->hoverPick = pickCycled(inputState->cursorPosition);
                if (messageCallback)
                    messageCallback(QStringLiteral("Tab 切換 Point / Edge / Face 候選，再點擊選取"));
            } else {
                // A raised index also switches off axis inference in inferPoint and
                // trackAxisPoint, which both need it at 0.
                ++snapState->snapCandidateIndex;
                const QPointF at(inputState->cursorPosition);
                // A pending guide has its own tracking. inferPoint would move currentPoint and
                // leave the offset behind.
                if (guideState->guideOffset) {
                    trackAxisPoint(at);
                } else {
                    previewState->currentPoint = inferPoint(at, true);
                    if (transaction.active)
                        updatePreview(at, std::nullopt);
                }
            }
            update();
            return;
        }
        // Tools 8 and 14 skip their own step during a paste, so Enter reaches the paste commit at
        // the end. An Enter that no test takes is no typed value either and ends up in the base
        // class.
        if (isEnter(key)) {
            if (toolState->tool == 8 && transaction.active && !copyState->pastePlacement) {
                commitPreview();
                return;
            }
            if (toolState->tool == 14 && !copyState->pastePlacement) {
                // The first Enter prepares the sweep; once that has given a valid preview, another
                // commits it.
                if (transaction.active && transaction.previewValid)
                    commitPreview();
                else
                    prepareSweep();
                return;
            }
            if (toolState->tool == 20) {
                finishCurve();
                return;
            }
            if (copyState->pastePlacement) {
                commitPreview();
                return;
            }
        }
        if (event->matches(QKeySequence::SelectAll)) {
            selectAll();
            return;
        }
        if (isArrow(key)) {
            // Left, Up and Right stand for axes 2, 3 and 1, that is Y, Z and X. Pressing the
            // locked axis again unlocks it, so Up twice ends at 0, and Down unlocks from any axis.
            const int lock = key == Qt::Key_Left ? 2 : key == Qt::Key_Up ? 3 : key == Qt::Key_Right ? 1 : 0;
            snapState->axisLock = key == Qt::Key_Down ? 0 : (snapState->axisLock == lock ? 0 : lock);
            // The lock takes effect only when the offset is tracked, so this shows it without
            // waiting for a mouse move.
            if (guideState->guideOffset)
                trackAxisPoint(QPointF(inputState->cursorPosition));
            return;
        }
        if (typedValueText(event->text(), copyState->lastCopyRevision.has_value())) {
            inputState->interactionMarker = interactionTypedInput;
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
        // A held key can send repeated releases. Ignoring them keeps the key in walkKeys until it
        // is really let go, and the timer stops with the last key.
        if (!event->isAutoRepeat()) {
            if (key == Qt::Key_Shift)
                walkState->walkRun = false;
            walkState->walkKeys.remove(key);
            if (walkState->walkKeys.isEmpty()) {
                walkState->walkStepTimer.stop();
                // The walker stopped: the frame drawn while moving is drawn again in full.
                if (displayState->presentationMode) {
                    presentationState->cachedFrameKey.clear();
                    update();
                }
            }
        }
        event->accept();
        return;
    }
    // Control pressed and released alone toggles; Control, C, release only disarms the tap, and so
    // does a tap during a paste. Disarming comes first, so no path leaves the tap pending.
    if (key == Qt::Key_Control && inputState->ctrlTapPending && !event->isAutoRepeat()) {
        inputState->ctrlTapPending = false;
        if (!inputState->ctrlTapSpoiled && !copyState->pastePlacement) {
            QString text;
            if (toolState->tool == 9) {
                transformState->copyMode = !transformState->copyMode;
                text = transformState->copyMode
                    ? QStringLiteral("Copy mode · Ctrl toggles Move · pick start / destination")
                    : QStringLiteral("Move mode · Ctrl toggles Copy");
                // The preview is rebuilt at once so that the new mode shows without a mouse move.
                if (transaction.active)
                    runToolStep([this] { updatePreview(QPointF(inputState->cursorPosition), std::nullopt); });
            } else if (toolState->tool == 6) {
                pushPullState->keepSeam = !pushPullState->keepSeam;
                // Push-pull rebuilds from the stored cursorPoint, not the present cursor position,
                // and only over a valid preview; otherwise the new setting waits for the next one.
                if (transaction.active && transaction.previewValid)
                    runToolStep([this] { updatePreview(previewState->cursorPoint, std::nullopt); });
                text = pushPullState->keepSeam
                    ? QStringLiteral("推拉：保留分件線 · 再按 Ctrl 取消 / Keep starting seam")
                    : QStringLiteral("推拉：無新增分件線 · Ctrl 保留分件線 / Merge starting seam");
            }
            if (toolPromptChanged && !text.isEmpty())
                toolPromptChanged(text);
        }
        update();
        event->accept();
        return;
    }
    // Letting go of Shift turns Move's face snapping back on, so the point is inferred again just
    // as on the press.
    if (key == Qt::Key_Shift && toolState->tool == 9 && !event->isAutoRepeat()) {
        runToolStep([this] { refreshMoveAtCursor(*this); });
        event->accept();
        return;
    }
    QOpenGLWidget::keyReleaseEvent(event);
}

} // namespace ruvo
