/*
 * Reads and moves the live camera of the 3D view. mcpView chooses the action, demands a matching
 * project and revision for the two actions that move the camera, and answers with the summary and
 * the camera as it then stands. zoomTo and setCamera share one order: check the arguments, leave
 * walk mode, then write the pose. Keep new checks ahead of setWalkMode, or a refused call would
 * already have altered the view.
 */
#include "mcp/tools/view_tool.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/document.h"
#include "model/records/reply_numbers.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QJsonArray>

#include <algorithm>
#include <optional>

namespace ruvo {

namespace {

// In millimetres, the limit for the camera distance and for each target coordinate.
constexpr double farthest = 10000000.0;

// The names agents use, in the order of the viewport's standard-view codes.
const QStringList standardViews{"top", "front", "back", "left", "right", "iso", "bottom"};

QJsonObject cameraJson(const Viewport& viewport)
{
    const CameraPose pose = viewport.cameraPose();
    return {{"target_mm", toJsonArray(pose.target)},
            {"eye_mm", toJsonArray(viewport.orbitEye())},
            {"distance_mm", pose.distance},
            {"yaw_deg", pose.yaw},
            {"pitch_deg", pose.pitch},
            {"vertical_fov_deg", pose.fieldOfView},
            {"projection", pose.perspective ? "perspective" : "orthographic"},
            {"mode", viewport.walkState->walkMode ? "walkthrough" : "modeling"}};
}

// An absent key gives nullopt, which lets the caller keep the current value; a key that is present
// goes through the range check.
std::optional<double> optionalNumber(const QJsonObject& arguments, const char* key, double minimum, double maximum)
{
    if (!arguments.contains(QLatin1String(key)))
        return std::nullopt;
    return requiredNumber(arguments, QLatin1String(key), minimum, maximum);
}

void zoomTo(const Document& document, Viewport& viewport, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {"action", "project_id", "revision", "object_ids", "zoom_factor"});
    const double factor = optionalNumber(arguments, "zoom_factor", 0.01, 100.0).value_or(1.0);
    // A zoom_factor alone zooms from the present framing. With object_ids as well, the view is
    // fitted first and zoomed afterwards; with neither, the selection is fitted.
    const bool fit = arguments.contains("object_ids") || !arguments.contains("zoom_factor");
    // The minimum of 0 admits an empty list, which like an empty selection leads to fitAll below.
    const QList<QString> ids = arguments.contains("object_ids")
        ? readObjectIds(arguments.value("object_ids"), document.data().objects, 0)
        : viewport.selection.selectedIds();
    if (fit && !ids.isEmpty())
        viewport.visibleBounds(ids); // throws before anything changed
    viewport.setWalkMode(false);
    if (fit) {
        if (ids.isEmpty())
            viewport.fitAll();
        else
            viewport.zoomToObjects(ids);
    }
    if (factor != 1.0) {
        // Read after the fit, so the factor works on the fitted distance: 5000 mm with factor 2
        // becomes 2500 mm, with factor 0.5 it becomes 10,000 mm.
        CameraPose pose = viewport.cameraPose();
        pose.distance = std::clamp(pose.distance / factor, 1.0, farthest);
        viewport.setCameraPose(pose);
    }
}

void setCamera(Viewport& viewport, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {"action", "project_id", "revision", "view", "projection", "yaw_deg",
                                        "pitch_deg", "target_mm", "distance_mm", "vertical_fov_deg"});
    // action, project_id and revision are present by now and unknown names are refused, so a
    // fourth member must be a camera setting.
    requireTrue(arguments.size() > 3, "Specify a standard view or camera setting.");
    std::optional<int> view;
    if (arguments.contains("view")) {
        // The list position is the code setStandardView takes: "top" is 0, "bottom" is 6. A value
        // that is unknown or not a string gives -1.
        view = static_cast<int>(standardViews.indexOf(arguments.value("view").toString()));
        requireTrue(*view >= 0, "Choose front, back, left, right, top, bottom or iso.");
    }
    std::optional<bool> perspective;
    if (arguments.contains("projection")) {
        const QString projection = arguments.value("projection").toString();
        requireTrue(projection == "orthographic" || projection == "perspective",
                    "Choose orthographic or perspective projection.");
        perspective = projection == "perspective";
    }
    const std::optional<double> yaw = optionalNumber(arguments, "yaw_deg", -360.0, 360.0);
    const std::optional<double> pitch = optionalNumber(arguments, "pitch_deg", -89.99, 89.99);
    const std::optional<double> distance = optionalNumber(arguments, "distance_mm", 1.0, farthest);
    const std::optional<double> fieldOfView = optionalNumber(arguments, "vertical_fov_deg", 15.0, 120.0);
    std::optional<Vec3> target;
    if (arguments.contains("target_mm"))
        target = jsonVec3(arguments.value("target_mm"), -farthest, farthest);

    viewport.setWalkMode(false);
    // Must come before the pose is read, so that explicit values are laid over the standard view:
    // "front" with yaw_deg 30 ends at yaw 30.
    if (view)
        viewport.setStandardView(*view);
    CameraPose pose = viewport.cameraPose();
    pose.yaw = yaw.value_or(pose.yaw);
    pose.pitch = pitch.value_or(pose.pitch);
    pose.distance = distance.value_or(pose.distance);
    pose.fieldOfView = fieldOfView.value_or(pose.fieldOfView);
    pose.target = target.value_or(pose.target);
    pose.perspective = perspective.value_or(pose.perspective);
    viewport.setCameraPose(pose);
}

} // namespace

QJsonObject mcpView(const Document& document, Viewport& viewport, const QJsonObject& arguments)
{
    const QString action = arguments.value("action").toString();
    // Reading the camera works with an outdated revision, and the reply then carries the current
    // one.
    if (action != "get_camera")
        requireTrue(mcpRevisionMatches(document, arguments), "The open project or revision changed. Read varno_scene again.");
    if (action == "get_camera")
        rejectUnknownParameters(arguments, {"action", "project_id", "revision"});
    else if (action == "zoom_to")
        zoomTo(document, viewport, arguments);
    else
        setCamera(viewport, arguments);
    QJsonObject reply = mcpProjectSummary(document);
    reply.insert("camera", cameraJson(viewport));
    return reply;
}

} // namespace ruvo
