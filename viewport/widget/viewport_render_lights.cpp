// Render lights in the view: every light a marker, the selected one with its
// arms and, for a spot, its aim and beam handles; picking the handle nearest
// to a point, selecting a light and copying it beside itself.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"

#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

// Distance in pixels within which a handle can be picked. The search starts from this value and
// asks for less, so a handle exactly 14 pixels away is missed.
constexpr double lightPickPixels = 14.0;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The aim of a spot in doubles, for its handles.
Vec3 aimOf(const RenderLight& light)
{
    // Azimuth turns from X towards Y and elevation rises from the XY plane. Azimuth 90 with
    // elevation 0 gives (0, 1, 0), and elevation -90 points straight down. The result has length
    // 1, which the handle and rim sizes rely on.
    const double a = radians(light.azimuth);
    const double e = radians(light.elevation);
    return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
}

// The rim's reference across the beam: a beam near the vertical takes Y as up.
Vec3 rimAxisOf(const RenderLight& light, const Vec3& aim)
{
    // A sine of 0.95 is reached at about 72 degrees. Beyond it Z lies too close to the beam, and
    // the cross product would shrink towards zero and lose its direction.
    const Vec3 up = std::abs(std::sin(radians(light.elevation))) > 0.95 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    const Vec3 n = cross(aim, up);
    const double l = length(n);
    return l > 0.0 ? n / l : Vec3{1, 0, 0};
}

// A linear length takes precedence over the spot flag, so a strip light gets no aim or beam
// handles even if the flag is set.
bool isSpot(const RenderLight& light) { return light.spot && !(light.linearLength > 0.0); }

} // namespace

// Gives a copy of the light as it should appear now. During a drag that is the live version, but
// only while the document still has the revision the drag belongs to; after another edit the
// stored light counts again.
std::optional<RenderLight> Viewport::renderLight(const QString& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    const auto& drag = selectionState->lightDrag;
    if (drag && drag->live.id == id && drag->revision == document->revision())
        return drag->live;
    const auto& lights = document->data().renderLights;
    const auto found = std::find_if(lights.begin(), lights.end(), [&id](const RenderLight& l) { return l.id == id; });
    if (found == lights.end())
        return std::nullopt;
    return *found;
}

std::vector<RenderLight> Viewport::renderLightEmitters() const
{
    // Works on a copy of the list, so the dragged light can be put in place without changing the
    // document.
    std::vector<RenderLight> lights = document->data().renderLights;
    const auto& drag = selectionState->lightDrag;
    if (drag && drag->revision == document->revision())
        for (RenderLight& light : lights)
            if (light.id == drag->live.id)
                light = drag->live;
    // Expansion comes after the replacement, so a strip being dragged is expanded at its live
    // position.
    return expandStripLights(lights);
}

std::vector<LightHandle> Viewport::lightHandles(const RenderLight& light) const
{
    // Handles take 16 percent of the camera distance within limits. At a distance of 5,000 the
    // size is 800 and the arms are 440 long; below 625 the size stays at 100 and above 12,500 at
    // 2,000.
    const double size = std::clamp(0.16 * cameraState->cameraDistance, 100.0, 2000.0);
    const double arm = 0.55 * size;
    const Vec3 p = light.position;
    // The order is a rule for the callers: centre, X, Y, Z, then aim and rim. renderLightAt stops
    // at the first handle after the centre, and drawLightGizmos reads arms at 1 to 3, the aim at 4
    // and the rim at 5.
    std::vector<LightHandle> handles{{LightCentre, p, {}}, {LightArmX, p + Vec3{arm, 0, 0}, {}},
        {LightArmY, p + Vec3{0, arm, 0}, {}}, {LightArmZ, p + Vec3{0, 0, arm}, {}}};
    if (isSpot(light)) {
        const Vec3 aim = aimOf(light);
        const Vec3 at = p + aim * size;
        handles.push_back({LightAim, at, {}});
        // The outer angle is the full opening, so half of it sets the radius. At 60 degrees and
        // size 800 the rim lies about 462 from the aim point.
        handles.push_back(
            {LightBeamRim, at + rimAxisOf(light, aim) * (size * std::tan(radians(light.outerAngle) / 2.0)), {}});
    }
    for (LightHandle& handle : handles)
        handle.screen = projectToScreen(handle.world);
    return handles;
}

namespace {

// Between the near and far planes of the cached view-projection.
bool inFrustum(const QMatrix4x4& viewProjection, const Vec3& world)
{
    const QVector4D clip = viewProjection * QVector4D(float(world.x), float(world.y), float(world.z), 1.0f);
    // A w of zero or less is not in front of the camera, where a projected point would be
    // meaningless. The sides are not tested, so a point beside the window still passes.
    return clip.w() > 0.0f && std::abs(clip.z()) <= clip.w();
}

} // namespace

LightHandleHit Viewport::renderLightAt(const QPointF& point) const
{
    LightHandleHit hit;
    // The same condition hides the markers in drawLightGizmos, so handles that are not drawn
    // cannot be picked. The empty hit means nothing was found.
    if (!selectionState->showRenderLightHandles || walkState->walkMode)
        return hit;
    double best = lightPickPixels;
    for (const RenderLight& stored : document->data().renderLights) {
        const RenderLight light = renderLight(stored.id).value_or(stored);
        const bool selected = light.id == selectionState->selectedLightId;
        const std::vector<LightHandle> handles = lightHandles(light);
        for (const LightHandle& handle : handles) {
            // The centre comes first in the list, so leaving here means an unselected light can be
            // picked by its centre only.
            if (!selected && handle.kind != LightCentre)
                break;
            // Goes on to the next handle, because an arm can be in view when the centre is not.
            if (!inFrustum(cameraState->viewProjectionMatrix, handle.world))
                continue;
            const double d = std::hypot(handle.screen.x() - point.x(), handle.screen.y() - point.y());
            if (d < best) { // a later handle must be strictly nearer
                best = d;
                hit = {light.id, handle.kind};
            }
        }
    }
    return hit;
}

// Makes the light the only selection: objects, dimension and hover are cleared. Selecting the
// light already selected does nothing and calls no callback.
void Viewport::selectRenderLight(const QString& id)
{
    if (id == selectionState->selectedLightId)
        return;
    resetToolState();
    // An id that no light has becomes an empty selection, so a light that is gone cannot stay
    // selected.
    selectionState->selectedLightId = renderLight(id) ? id : QString();
    selection.items.clear();
    dimensionState->selectedDimensionId.clear();
    inputState->hoverPick = ViewportPick{};
    selectionState->showRenderLightHandles = true;
    selectionChanged();
    if (lightSelectionCallback)
        lightSelectionCallback();
    update();
}

void Viewport::duplicateLight()
{
    // The copy is taken before the tool state is reset, so a light being dragged is copied from
    // its live position.
    std::optional<RenderLight> copy = renderLight(selectionState->selectedLightId);
    if (!copy)
        return;
    resetToolState();
    copy->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy->name += QStringLiteral(" 副本 / Copy");
    // Moved along X so that the copy's marker does not lie exactly on the original's.
    copy->position.x += 300.0;
    document->commit(QStringLiteral("Copy light"),
                     [&copy](ProjectData& project) { project.renderLights.push_back(*copy); });
    if (modelEditedCallback)
        modelEditedCallback();
    // The copy must be in the document by now, because selectRenderLight looks its id up and would
    // otherwise select nothing. It also resets the tool state, so the tool is set after it.
    selectRenderLight(copy->id);
    setTool(9); // the next click moves the copy
}

void Viewport::drawLightGizmos(QPainter& painter)
{
    if (!selectionState->showRenderLightHandles || walkState->walkMode)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor outline(QStringLiteral("#17212d"));
    for (const RenderLight& stored : document->data().renderLights) {
        const RenderLight light = renderLight(stored.id).value_or(stored);
        // The test uses the light's position alone; when that is out of range, its arms and rim
        // are not drawn either.
        if (!inFrustum(cameraState->viewProjectionMatrix, light.position))
            continue;
        const bool selected = light.id == selectionState->selectedLightId;
        // Selected comes before hovered, and hovered before enabled or disabled, so a disabled
        // light still shows that it is selected.
        const QColor colour(selected                                    ? QStringLiteral("#269aff")
                : light.id == selectionState->hoveredLightId ? QStringLiteral("#35d7e8")
                : light.enabled                              ? QStringLiteral("#ffd36a")
                                                             : QStringLiteral("#92979c"));
        const QPointF centre = projectToScreen(light.position);
        if (light.linearLength > 0.0) {
            const double a = radians(light.azimuth);
            // A strip lies level along its azimuth, centred on its position. Length 1,200 at
            // azimuth 0 runs from -600 to +600 along X.
            const Vec3 half = Vec3{std::cos(a), std::sin(a), 0.0} * (light.linearLength / 2.0);
            const QPointF from = projectToScreen(light.position - half);
            const QPointF to = projectToScreen(light.position + half);
            // The dark line goes first and the narrower coloured one over it, which leaves a
            // border of 2.5 pixels on each side.
            painter.setPen(QPen(outline, 11, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(from, to);
            painter.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(from, to);
        }
        painter.setPen(QPen(outline, 5));
        painter.setBrush(outline);
        painter.drawEllipse(centre, 9.0, 9.0);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(colour);
        painter.drawEllipse(centre, 6.0, 6.0);
        for (int tick = 0; tick < 8; ++tick) {
            const double t = tick * std::numbers::pi / 4.0;
            const QPointF d(std::cos(t), std::sin(t));
            painter.drawLine(centre + d * 11.0, centre + d * 15.0);
        }
        if (!selected)
            continue;

        const std::vector<LightHandle> handles = lightHandles(light);
        const char* armColours[] = {"#ff665e", "#65d37a", "#659bff"};
        const char* armLetters[] = {"X", "Y", "Z"};
        for (int axis = 0; axis < 3; ++axis) {
            const QPointF at = handles[1 + axis].screen;
            painter.setPen(QPen(QColor(QString::fromLatin1(armColours[axis])), 2.5));
            painter.setBrush(colour);
            painter.drawLine(centre, at);
            painter.drawEllipse(at, 5.0, 5.0);
            painter.drawText(at + QPointF(6, -5), QString::fromLatin1(armLetters[axis]));
        }
        if (isSpot(light)) {
            const Vec3 aim = aimOf(light);
            const Vec3 n = rimAxisOf(light, aim);
            // The aim, n and m stand at right angles with length 1, so the cosine and sine below
            // trace a true circle around the beam.
            const Vec3 m = cross(aim, n);
            // Index 4 exists only for spots; lightHandles uses the same isSpot test to add it.
            const Vec3 tip = handles[4].world;
            const double radius = length(tip - light.position) * std::tan(radians(light.outerAngle) / 2.0);
            QPolygonF rim;
            // 41 points for 40 steps: the last repeats the first and closes the polyline. The
            // first point, at angle 0, lies on the rim handle.
            for (int i = 0; i <= 40; ++i) {
                const double theta = 2.0 * std::numbers::pi * i / 40.0;
                rim << projectToScreen(tip + (n * std::cos(theta) + m * std::sin(theta)) * radius);
            }
            painter.setPen(QPen(colour, 1.5, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(rim);
            const QPointF aimAt = handles[4].screen;
            const QPointF rimAt = handles[5].screen;
            painter.drawLine(centre, aimAt);
            painter.drawLine(centre, rimAt);
            painter.drawEllipse(aimAt, 7.0, 7.0);
            painter.setBrush(colour);
            painter.drawRect(QRectF(rimAt - QPointF(6, 6), QSizeF(12, 12)));
            painter.drawText(aimAt + QPointF(12, -16), QStringLiteral("方向 / Aim"));
            painter.drawText(rimAt + QPointF(10, 20),
                QStringLiteral("聚焦 / Beam %1°").arg(QString::number(light.outerAngle, 'f', 1)));
        }
        painter.setPen(colour);
        painter.drawText(centre + QPointF(18, -18), light.name + QStringLiteral(" · M 移動 · 拖動 XYZ / Move"));
    }
    painter.restore();
}

} // namespace ruvo
