/*
 * Checks the arguments of a capture or pick, fills an ObservationJob from them, runs it as a CAD
 * task and returns its reply. A capture's reply carries an observation_id, a hash of the edit
 * context, project, revision and options. A pick must send the same options with that id, which
 * lets the frames be rebuilt instead of stored. The caller's cache entry links calls: a matching
 * scene is reused, and a newly built one is stored once the document is known to be unchanged.
 */
#include "mcp/tools/observation_tool.h"

#include "mcp/tools/observation_task.h"
#include "mcp/tools/tool_arguments.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace ruvo::mcp_observation {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The order must match ObservationImageMode, because the index found here is cast to that enum and
// later used to look the name up again.
const QStringList modeNames{"gray", "wire", "normal", "depth", "silhouette", "object_id"};

QString text(const QJsonObject& arguments, const char* key)
{
    return arguments.value(QLatin1String(key)).toString();
}

// Accepts the JSON value true alone; 1, "true" and a missing member all count as false.
bool isTrue(const QJsonObject& arguments, const char* key)
{
    return arguments.value(QLatin1String(key)) == QJsonValue(true);
}

// The members of an array read as the named numbers, so a bad one names its role.
QJsonObject named(const QJsonArray& values, const QStringList& names)
{
    QJsonObject object;
    for (qsizetype i = 0; i < names.size(); ++i)
        object.insert(names[i], values.at(i));
    return object;
}

// A given object_ids array takes precedence over the selection even when it is empty, which stands
// for all visible geometry. Duplicates are dropped in order, so ["a", "b", "a"] becomes a, b.
QList<QString> resolvedIds(const Document& document, const SelectionManager& selection, const QJsonObject& arguments)
{
    QList<QString> ids;
    if (arguments.contains("object_ids")) {
        const QJsonArray listed = arguments.value("object_ids").toArray();
        requireTrue(listed.size() <= 24, "Observe up to 24 explicit objects at once.");
        for (const QJsonValue& value : listed) {
            requireTrue(value.isString() && !value.toString().isEmpty(), "Supply valid object IDs.");
            if (!ids.contains(value.toString()))
                ids.append(value.toString());
        }
    } else {
        ids = selection.selectedIds();
    }
    // Concerns the selection, since an explicit list was already held to 24 entries above, with
    // duplicates counted.
    requireTrue(ids.size() <= 24, "Limit the selection to 24 objects, select a group, or pass an empty object_ids "
                                  "array to frame all visible geometry.");
    for (const QString& id : ids)
        requireTrue(document.find(id) != nullptr, "A requested object does not exist. Read varno_scene again.");
    return ids;
}

// The views of the request in order; yaw and pitch come in only as the request gives them.
std::vector<NamedView> requestedViews(const QJsonObject& arguments, double yaw, double pitch)
{
    std::vector<NamedView> views;
    if (arguments.contains("views")) {
        const QJsonArray names = arguments.value("views").toArray();
        requireTrue(!names.isEmpty() && names.size() <= 8, "Capture 1 to 8 views at once.");
        for (const QJsonValue& name : names)
            views.push_back(mcpViewDirection(name.toString()));
        return views;
    }
    if (arguments.contains("orbit_steps")) {
        const int steps = mcpWholeNumber(arguments, "orbit_steps", 2, 8);
        // Spreads the steps evenly from the starting yaw and wraps them to -180 to 180. Four steps
        // from 45 give 45, 135, -135 and -45. The perspective flag is a default that a
        // "projection" argument replaces later.
        for (int i = 0; i < steps; ++i)
            views.push_back({"orbit", std::remainder(i * 360.0 / steps + yaw, 360.0), pitch, true});
        return views;
    }
    const QJsonValue name = arguments.value("view");
    // A given angle replaces just that angle of the named view. `yaw` and `pitch` hold defaults
    // when the request lacks them, so testing the arguments keeps those defaults from overwriting
    // the view's own direction.
    NamedView view = mcpViewDirection(name.isString() ? name.toString() : QStringLiteral("iso"));
    if (arguments.contains("yaw_deg") || arguments.contains("pitch_deg")) {
        view.name = "custom";
        if (arguments.contains("yaw_deg"))
            view.yawDeg = yaw;
        if (arguments.contains("pitch_deg"))
            view.pitchDeg = pitch;
    }
    views.push_back(view);
    return views;
}

// QJsonObject keeps its keys sorted, so the order in which a client sends its options does not
// alter the hash. Spelling out a default does: a width of 480 and no width draw alike but get
// different ids.
QString observationIdOf(const QString& context, const QString& projectId, const QJsonObject& request,
                        const QString& revision)
{
    const QJsonObject identity{{"context", context}, {"project_id", projectId}, {"request", request}, {"revision", revision}};
    const QByteArray json = QJsonDocument(identity).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

} // namespace

QJsonObject observe(const Document& document, const SelectionManager& selection, const QJsonObject& arguments,
                    QWidget* parent, std::shared_ptr<Cache>& cache)
{
    const QJsonValue actionValue = arguments.value("action");
    const QString action = actionValue.isString() ? actionValue.toString() : QStringLiteral("capture");
    requireTrue(action == "capture" || action == "pick", "Use action capture or pick.");
    const bool pick = action == "pick";
    const QString projectId = document.data().projectId;
    // Kept as text because a JSON number read as a double loses digits above 2^53. A client must
    // send it back as a string, since the number 7 does not equal "7".
    const QString revision = QString::number(static_cast<qulonglong>(document.revision()));
    // A pick must name both project and revision. A capture may leave both out, but giving one
    // makes the other required, as a missing member never equals the expected text.
    if (pick || arguments.contains("project_id") || arguments.contains("revision"))
        requireTrue(arguments.value("project_id") == QJsonValue(projectId) &&
                        arguments.value("revision") == QJsonValue(revision),
                    "The observation's project or revision changed. Capture again before picking.");
    if (!pick)
        requireTrue(!arguments.contains("pixel") && !arguments.contains("image_index") &&
                        !arguments.contains("observation_id"),
                    "Use pixel, image_index and observation_id with action pick.");
    const QList<QString> ids = resolvedIds(document, selection, arguments);
    const QString context = selection.editContext;

    ObservationJob job;
    job.width = optionalWholeNumber(arguments, "width", 768, 480, 64);
    job.height = optionalWholeNumber(arguments, "height", 768, 360, 64);
    job.cropScale = optionalWholeNumber(arguments, "crop_scale", 4, 1, 1);
    requireTrue(!arguments.contains("crop_scale") || arguments.contains("crop_px"), "Use crop_scale with crop_px.");
    // Crop edges are inclusive pixel indices, so without crop_px a width of 480 gives columns 0 to
    // 479.
    job.cropRight = job.width - 1;
    job.cropBottom = job.height - 1;
    if (arguments.contains("crop_px")) {
        const QJsonValue value = arguments.value("crop_px");
        requireTrue(value.isArray() && value.toArray().size() == 4,
                    "Specify crop_px as [left,top,width,height] in the full image.");
        const QJsonObject crop = named(value.toArray(), {"left", "top", "width", "height"});
        job.cropLeft = mcpWholeNumber(crop, "left", 0, job.width - 1);
        job.cropTop = mcpWholeNumber(crop, "top", 0, job.height - 1);
        // The allowed size depends on the edge read just before: with left 400 in a 480 wide
        // image, at most 80 columns remain, and right becomes 400 + 80 - 1 = 479.
        job.cropRight = job.cropLeft + mcpWholeNumber(crop, "width", 1, job.width - job.cropLeft) - 1;
        job.cropBottom = job.cropTop + mcpWholeNumber(crop, "height", 1, job.height - job.cropTop) - 1;
    }
    // The size limit applies to the magnified crop: 192 columns at scale 4 make 768 and pass, 200
    // make 800 and are refused.
    const int outputWidth = (job.cropRight - job.cropLeft + 1) * job.cropScale;
    const int outputHeight = (job.cropBottom - job.cropTop + 1) * job.cropScale;
    requireTrue(outputWidth <= 768 && outputHeight <= 768, "Use a smaller crop or magnification for the observation.");
    requireTrue(int(arguments.contains("view")) + int(arguments.contains("views")) + int(arguments.contains("orbit_steps")) <= 1,
                "Choose one of view, views or orbit_steps.");
    const QString projection = text(arguments, "projection");
    requireTrue(projection.isEmpty() || projection == "orthographic" || projection == "perspective",
                "Choose orthographic or perspective projection.");
    const double yaw = arguments.contains("yaw_deg") ? requiredNumber(arguments, "yaw_deg", -360, 360) : 45.0;
    const double pitch = arguments.contains("pitch_deg") ? requiredNumber(arguments, "pitch_deg", -90, 90) : 25.0;
    requireTrue(!arguments.contains("views") || !(arguments.contains("yaw_deg") || arguments.contains("pitch_deg")),
                "Use yaw_deg and pitch_deg with one view or an orbit.");
    const bool fovGiven = arguments.contains("vertical_fov_deg");
    const bool focalGiven = arguments.contains("focal_length_mm");
    requireTrue(!(fovGiven && focalGiven), "Supply vertical_fov_deg or focal_length_mm.");
    // A focal length becomes a vertical angle for a frame 24 mm high, 12 being half of it: 50 mm
    // gives 2 * atan(0.24), about 27 degrees.
    if (fovGiven)
        job.fieldOfView = requiredNumber(arguments, "vertical_fov_deg", 5, 120);
    else if (focalGiven)
        job.fieldOfView = 2.0 * std::atan(12.0 / requiredNumber(arguments, "focal_length_mm", 7, 275)) * kDegreesPerRadian;
    // The lower bound of 0.001 keeps a given distance or height apart from 0, which means fitted.
    job.distance = arguments.contains("distance_mm") ? requiredNumber(arguments, "distance_mm", 0.001, 1e9) : 0.0;
    job.orthoHeight = arguments.contains("ortho_height_mm") ? requiredNumber(arguments, "ortho_height_mm", 0.001, 1e9) : 0.0;
    if (arguments.contains("target_mm"))
        job.target = mcpWorldPoint(arguments, "target_mm");
    job.views = requestedViews(arguments, yaw, pitch);
    // Bounds the pixels of all views together: four views of 768 by 768 make 2,359,296 and pass,
    // five do not.
    requireTrue(std::int64_t(job.views.size()) * outputWidth * outputHeight <= 2'400'000,
                "Request fewer views or a smaller resolution.");
    // The requested projection is applied before the checks, so they judge what each view will
    // really use. One view of the wrong kind is enough to refuse the request.
    for (NamedView& view : job.views) {
        if (!projection.isEmpty())
            view.usePerspective = projection == "perspective";
        requireTrue(!view.usePerspective || job.orthoHeight == 0.0, "ortho_height_mm requires orthographic projection.");
        requireTrue(view.usePerspective || !(fovGiven || focalGiven),
                    "A focal length or field of view requires perspective projection.");
    }
    const QString mode = arguments.value("mode").isString() ? text(arguments, "mode") : QStringLiteral("gray");
    const qsizetype modeIndex = modeNames.indexOf(mode);
    requireTrue(modeIndex >= 0, "Choose gray, wire, normal, depth, silhouette or object_id.");
    job.mode = static_cast<ObservationImageMode>(modeIndex);
    job.modeNames = modeNames;
    job.pick = pick;
    if (pick) {
        job.pickImageIndex = mcpWholeNumber(arguments, "image_index", 0, static_cast<int>(job.views.size()) - 1);
        const QJsonValue pixel = arguments.value("pixel");
        requireTrue(pixel.isArray() && pixel.toArray().size() == 2, "Specify pixel as [column,row].");
        const QJsonObject at = named(pixel.toArray(), {"column", "row"});
        // The pixel is limited by the output size, after crop and magnification, because that is
        // the image the client saw.
        job.pickColumn = mcpWholeNumber(at, "column", 0, outputWidth - 1);
        job.pickRow = mcpWholeNumber(at, "row", 0, outputHeight - 1);
    }
    job.isolate = isTrue(arguments, "isolate");
    // An orbit always shares its scale, so the model does not change size from step to step.
    job.sharedScale = arguments.contains("orbit_steps") || isTrue(arguments, "shared_scale");

    // Drops what a pick adds and what is hashed separately or checked on its own. The remaining
    // options are then equal for a capture and its pick, and so are their ids.
    QJsonObject request = arguments;
    for (const char* key : {"action", "project_id", "revision", "observation_id", "image_index", "pixel"})
        request.remove(QLatin1String(key));
    // Writing the resolved ids back ties the observation to those objects. A pick that leaves
    // object_ids out after the selection changed gets another id and is refused below, while the
    // returned request can be replayed whatever is selected.
    request.insert("object_ids", QJsonArray::fromStringList(ids));
    job.observationId = observationIdOf(context, projectId, request, revision);
    if (pick)
        requireTrue(arguments.value("observation_id") == QJsonValue(job.observationId),
                    "The capture options or edit context changed. Replay the capture request or capture again.");

    job.progress = std::make_shared<CadTaskProgress>();
    job.progress->total = pick ? 1 : static_cast<std::int32_t>(job.views.size());
    // View, size and mode are not in the key, so a new camera on the same objects can reuse the
    // scene. The options passed beside it tell the lookup which edges and normals this call needs.
    const CacheKey key{projectId, revision, context, ids, job.isolate};
    job.sceneOptions.edges = !pick && job.mode == ObservationImageMode::Wire;
    // A pick needs normals whatever the mode, since its reply interpolates "world_normal" from
    // them.
    job.sceneOptions.normals =
        pick || job.mode == ObservationImageMode::Gray || job.mode == ObservationImageMode::Normal;
    job.sceneOptions.triangleBudget = 1'500'000;
    job.cachedScene = reusableScene(cache, key, job.sceneOptions);
    // This flag, the options and the progress pointer are copied out here because `job` is moved
    // into the task below and must not be read afterwards.
    const bool reused = job.cachedScene != nullptr;
    const model_observation::SceneOptions options = job.sceneOptions;
    // The job holds its own copy of the project, so the task does not read the live document.
    job.project = document.data();
    job.objectIds = ids;
    job.context = context;
    job.request = request;
    job.revision = revision;
    const std::shared_ptr<CadTaskProgress> progress = job.progress;
    auto [reply, scene] =
        cadTask(parent, "Model observation / 模型檢視", [job = std::move(job)] { return runObservation(job); }, progress);
    // The document can change while the task runs. Both values are compared, as another project
    // may have the same revision number. The check stands before storeScene so that an outdated
    // result is neither cached nor returned.
    requireTrue(document.data().projectId == projectId &&
                    QString::number(static_cast<qulonglong>(document.revision())) == revision,
                "The open project changed during observation. Capture again.");
    if (!reused)
        storeScene(cache, key, options, scene);
    return reply;
}

} // namespace ruvo::mcp_observation
