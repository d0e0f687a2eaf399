/*
 * Runs the picking overlay as a two-step state held in `start`. While it is empty, a left click
 * asks the viewport for a floor point with room to stand; once it is set, the next click is turned
 * into a heading. Escape, a right click, a chosen heading and a hidden viewport all lead to
 * finish, which hands the result to the callback and schedules the widget's deletion. Storing the
 * result is left to that callback. The handlers change `start`, `pointer` and `hint` and then
 * request a repaint, which draws from them.
 */
#include "viewport/widget/walk_start_picker.h"
#include "viewport/widget/viewport_camera_state.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

const QColor accent(QStringLiteral("#44e3bd"));
const QColor dark(QStringLiteral("#102334"));

} // namespace

WalkStartPicker::WalkStartPicker(Viewport* viewport_, bool english_, Done done_)
    : QWidget(viewport_)
    , viewport(viewport_)
    , english(english_)
    , done(std::move(done_))
{
    setObjectName(QStringLiteral("walkStartPicker"));
    setGeometry(viewport->rect());
    setAttribute(Qt::WA_NoSystemBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // Without tracking, moves arrive only while a button is held, and the direction line could not
    // follow the pointer between clicks.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    // The saved start only provides a marker to look at; `start` stays empty, so a new floor point
    // must still be picked.
    if (const auto saved = viewport->loadWalkStart())
        savedStart = Vec3{saved->x, saved->y, saved->z};
    viewport->installEventFilter(this);
    show();
    raise();
    setFocus();
}

WalkStartPicker::~WalkStartPicker()
{
    if (viewport)
        viewport->removeEventFilter(this);
}

QString WalkStartPicker::text(const char* englishText, const char* chinese) const
{
    return english ? QString::fromUtf8(englishText) : QString::fromUtf8(chinese);
}

// Emptying `done` first ensures that the callback runs at most once, even if a Hide event arrives
// during the steps below. Deletion is deferred because this is called from the widget's own event
// handlers. The callback runs last, when the viewport already has the focus back.
void WalkStartPicker::finish(const std::optional<Viewport::WalkStart>& result)
{
    Done callback = std::exchange(done, nullptr);
    viewport->removeEventFilter(this);
    hide();
    deleteLater();
    viewport->setFocus();
    if (callback)
        callback(result);
}

bool WalkStartPicker::event(QEvent* event)
{
    // Enter, Escape and letters belong to the picker, not to shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent
        // instead of firing a shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// Keeps the overlay the size of the viewport and cancels when that is hidden. It returns false so
// that the viewport still handles its own events.
bool WalkStartPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport) {
        if (event->type() == QEvent::Resize)
            setGeometry(viewport->rect());
        else if (event->type() == QEvent::Hide && done)
            finish(std::nullopt);
    }
    return false;
}

void WalkStartPicker::mouseMoveEvent(QMouseEvent* event)
{
    pointer = event->position();
    update();
}

// Enter works only after a floor point is set and takes the camera's current yaw as heading. Other
// keys are swallowed.
void WalkStartPicker::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape)
        finish(std::nullopt);
    else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && start)
        finish(Viewport::WalkStart{start->x, start->y, start->z, viewport->cameraState->cameraYaw});
}

void WalkStartPicker::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        finish(std::nullopt);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    hint.clear();
    pointer = event->position();
    if (start) {
        // Facing is sought on the level plane through the start point, so geometry in front of
        // that plane does not bend the heading.
        const std::optional<Vec3> facing = viewport->walkFloorPoint(pointer, {start->z, true});
        const QPointF onScreen = viewport->projectToScreen(*start);
        // The click must be 5 pixels away on screen and more than 1 unit away on the plane, as a
        // shorter distance gives no dependable direction.
        if (facing && QLineF(onScreen, pointer).length() >= 5.0
            && std::hypot(facing->x - start->x, facing->y - start->y) > 1.0) {
            // Matches the convention of walkStartPose: a point towards +y gives 0, and one towards
            // -x gives atan2(1, 0), or 90 degrees.
            const double heading =
                std::atan2(start->x - facing->x, facing->y - start->y) * 180.0 / std::numbers::pi;
            finish(Viewport::WalkStart{start->x, start->y, start->z, heading});
            return;
        }
        hint = text("Click farther away or press Enter to keep the heading",
                    "請點遠少少揀面向，或按 Enter 沿用目前方向");
    } else {
        const std::optional<Vec3> floor = viewport->walkFloorPoint(pointer, {});
        if (floor && viewport->canStandAt(*floor)) {
            start = floor;
            update();
            return;
        }
        hint = text("Pick a clear floor with room to stand", "呢度企唔到，請揀有足夠空間嘅地面");
    }
    update();
}

void WalkStartPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The saved start is shown only until a new one is picked.
    const std::optional<Vec3> marker = start ? start : savedStart;
    if (marker) {
        const QPointF at = viewport->projectToScreen(*marker);
        const QLineF line(at, pointer);
        // The minimum length is the one mousePressEvent demands, so the arrow appears only where a
        // click could count. It also keeps the division below away from zero.
        if (start && line.length() >= 5.0) {
            const QPointF u = (pointer - at) / line.length();
            const QPointF v(-u.y(), u.x());
            // The wide dark stroke goes first and the narrow accent stroke over it, leaving a dark
            // outline that shows on light and dark scenes.
            for (const auto& [colour, width] : {std::pair{dark, 6.0}, std::pair{accent, 3.0}}) {
                painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawLine(line);
                painter.drawLine(pointer, pointer - 13 * u + 6 * v);
                painter.drawLine(pointer, pointer - 13 * u - 6 * v);
            }
        }
        painter.setPen(QPen(dark, 2.0));
        painter.setBrush(accent);
        painter.drawEllipse(at, 9.0, 9.0);
        painter.setBrush(dark);
        painter.drawEllipse(at, 3.0, 3.0);
    }

    QString banner;
    if (!hint.isEmpty())
        banner = hint + text(" · Esc cancels", " · Esc 取消");
    else if (start)
        banner = text("2  Click to face · Enter keeps heading · Esc cancels", "② 點一下揀面向 · Enter 沿用目前方向 · Esc 取消");
    else
        banner = text("1  Pick a floor or landing · Esc cancels", "① 點地面或平台揀起點 · Esc 取消");

    // The banner fits its text but leaves 8 pixels free on each side: in a 400 pixel widget, a 500
    // pixel text gives min(532, 384) = 384 and the text wraps.
    const int w = std::min(fontMetrics().horizontalAdvance(banner) + 32, width() - 16);
    const QRectF box((width() - w) / 2, 14, w, 44);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark);
    painter.drawRoundedRect(box, 9, 9);
    painter.setPen(hint.isEmpty() ? QColor(Qt::white) : QColor(QStringLiteral("#ffd088")));
    painter.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, banner);
}

} // namespace ruvo
