/*
 * Turns the JSON parameters of a photo-based part into a polygon mesh. The image size comes from
 * the loaded photo or from image_size, the camera supplies a default image plane, and explicit
 * parameters then override it piece by piece. The finished frame, the cross sections and the
 * options go to buildPhotoFormMesh. Its mesh is fitted to a support before colour is transferred,
 * so the colour step sees the vertices in their final place.
 */
#include "mcp/tools/image_form_request.h"

#include "furniture/photo_form/form_frame.h"
#include "furniture/photo_form/form_support.h"
#include "furniture/photo_form/photo_colour.h"
#include "furniture/photo_form/photo_form_mesh.h"
#include "furniture/photo_form/reference_image.h"
#include "mesh/editing/mesh_edit_operation.h"
#include "model/records/argument_readers.h"
#include "model/records/reply_numbers.h"

#include <QImage>
#include <QJsonArray>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace ruvo {

namespace {

// Bound in millimetres for coordinates and depths of either sign, and the upper limit for the
// image width.
constexpr double coordinateLimit = 10'000'000.0;

// Adapts the pair from readImagePixel to the QPointF that sections, reliefs and the frame store.
QPointF pixel(const QJsonValue& value)
{
    const auto [x, y] = readImagePixel(value);
    return {x, y};
}

// The range applies only to a key that is present; the fallback is returned unchecked. A key
// holding null still counts as present and goes to requiredNumber.
double optionalNumber(const QJsonObject& object, const QString& key, double fallback, double minimum, double maximum)
{
    return object.contains(key) ? requiredNumber(object, key, minimum, maximum) : fallback;
}

// A value that is not an object becomes an empty one, so it passes the unknown-key check and its
// missing "left" reaches readImagePixel as undefined. Without the optional keys a section has
// depth 0 and crown 1.
FormSection readSection(const QJsonValue& value)
{
    const QJsonObject section = value.toObject();
    rejectUnknownParameters(section, {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("depth_mm"),
                                      QStringLiteral("crown")});
    FormSection result;
    result.start = pixel(section.value(QLatin1String("left")));
    result.end = pixel(section.value(QLatin1String("right")));
    result.depth = optionalNumber(section, QStringLiteral("depth_mm"), 0.0, -coordinateLimit, coordinateLimit);
    result.crown = optionalNumber(section, QStringLiteral("crown"), 1.0, 0.001, 10.0);
    return result;
}

FormRelief readRelief(const QJsonValue& value)
{
    const QJsonObject relief = value.toObject();
    rejectUnknownParameters(relief, {QStringLiteral("center_px"), QStringLiteral("radii_px"), QStringLiteral("height_mm")});
    FormRelief result;
    result.centre = pixel(relief.value(QLatin1String("center_px")));
    // The two radii share the pixel pair reader, so whatever limits it sets for positions hold for
    // them too.
    const QPointF radii = pixel(relief.value(QLatin1String("radii_px")));
    result.radiusX = radii.x();
    result.radiusY = radii.y();
    // Unlike a section's depth, the height has no default, and its sign is kept so that a relief
    // can go either way.
    result.height = requiredNumber(relief, QStringLiteral("height_mm"), -1'000'000.0, 1'000'000.0);
    return result;
}

} // namespace

// Works from its arguments and the image file alone, without touching the document or the
// viewport, which lets mcpMesh wrap it in a lambda for the background job.
PolygonMesh imageFormFromArguments(const QJsonObject& parameters, const CameraPose& camera, const Entity& entity,
                                   std::optional<PolygonTexture>& texture, const QByteArray& supportMesh,
                                   const gp_Trsf& supportWorld)
{
    // support_id, colour and at are accepted but not read here: mcpMesh handles them and forwards
    // the same parameter object.
    rejectUnknownParameters(parameters,
        {QStringLiteral("path"), QStringLiteral("image_size"), QStringLiteral("width_mm"), QStringLiteral("origin_px"),
         QStringLiteral("origin_mm"), QStringLiteral("right_axis"), QStringLiteral("up_axis"),
         QStringLiteral("eye_distance_mm"), QStringLiteral("sections"), QStringLiteral("profile"),
         QStringLiteral("height_ratio"), QStringLiteral("thickness_mm"), QStringLiteral("ridges"),
         QStringLiteral("tip_px"), QStringLiteral("tip_depth_mm"), QStringLiteral("relief"),
         QStringLiteral("photo_colour"), QStringLiteral("support_id"), QStringLiteral("colour"), QStringLiteral("at")});
    const bool hasPath = parameters.contains(QLatin1String("path"));
    // Comparing the two flags with != demands exactly one source: both keys together fail, and so
    // do neither.
    requireTrue(hasPath != parameters.contains(QLatin1String("image_size")),
                "Provide the local image path or its oriented pixel dimensions.");

    QImage photo;
    FormFrame frame;
    if (hasPath) {
        photo = loadReferenceImage(parameters.value(QLatin1String("path")).toString());
        frame.imageSize = photo.size();
    } else {
        const auto [width, height] = readImagePixel(parameters.value(QLatin1String("image_size")));
        // The upper bound and the whole-number test make the casts to int below exact: 640 passes,
        // while 640.5, 0 and NaN fail.
        const auto whole = [](double v) { return v == std::floor(v) && v >= 1.0 && v <= 100'000.0; };
        requireTrue(whole(width) && whole(height), "Invalid image dimensions.");
        frame.imageSize = QSize(static_cast<int>(width), static_cast<int>(height));
    }
    frame.fullImageWidth = requiredNumber(parameters, QStringLiteral("width_mm"), 0.001, coordinateLimit);

    // By default the photo lies in the view's image plane through its target.
    const double yaw = camera.yaw * std::numbers::pi / 180.0;
    // The camera angles are in degrees, while the sine and cosine below need radians.
    const double pitch = camera.pitch * std::numbers::pi / 180.0;
    frame.origin = camera.target;
    frame.rightAxis = {std::cos(yaw), std::sin(yaw), 0.0};
    // Both axes have length 1 and are perpendicular. With yaw 0 and pitch 0 right is (1,0,0) and
    // up is (0,0,1); raising pitch to 90 turns up into (0,1,0).
    frame.upAxis = {-std::sin(yaw) * std::sin(pitch), std::cos(yaw) * std::sin(pitch), std::cos(pitch)};
    // A parallel view is stored as eye distance 0, a value that eye_distance_mm also accepts.
    frame.eyeDistance = camera.perspective ? camera.distance : 0.0;
    // Multiplying by 0.5 keeps the half pixel of odd sizes: 641 by 480 gives (320.5, 240).
    frame.originPixel = QPointF(frame.imageSize.width() * 0.5, frame.imageSize.height() * 0.5);

    if (parameters.contains(QLatin1String("origin_px")))
        frame.originPixel = pixel(parameters.value(QLatin1String("origin_px")));
    if (parameters.contains(QLatin1String("origin_mm")))
        frame.origin = jsonVec3(parameters.value(QLatin1String("origin_mm")), -coordinateLimit, coordinateLimit);
    const bool right = parameters.contains(QLatin1String("right_axis"));
    // Both or neither, because one given axis beside one camera axis need not be perpendicular to
    // it. Given axes go into the frame at the length supplied.
    requireTrue(right == parameters.contains(QLatin1String("up_axis")), "Specify both image axes together.");
    if (right) {
        frame.rightAxis = jsonVec3(parameters.value(QLatin1String("right_axis")), -coordinateLimit, coordinateLimit);
        frame.upAxis = jsonVec3(parameters.value(QLatin1String("up_axis")), -coordinateLimit, coordinateLimit);
    }
    if (parameters.contains(QLatin1String("eye_distance_mm")))
        frame.eyeDistance = requiredNumber(parameters, QStringLiteral("eye_distance_mm"), 0.0, 100'000'000.0);

    const QJsonArray sectionValues = parameters.value(QLatin1String("sections")).toArray();
    // A missing or non-array "sections" reads as an empty array and is refused here as well.
    requireTrue(sectionValues.size() >= 2 && sectionValues.size() <= 256, "Draw 2–256 cross sections.");
    std::vector<FormSection> sections;
    sections.reserve(static_cast<std::size_t>(sectionValues.size()));
    for (const QJsonValue& value : sectionValues)
        sections.push_back(readSection(value));

    FormOptions options;
    options.profile = mcpChoice(parameters, QStringLiteral("profile"),
        {QStringLiteral("rounded"), QStringLiteral("fluted"), QStringLiteral("pleated"), QStringLiteral("faceted")},
        formRounded);
    options.heightRatio = optionalNumber(parameters, QStringLiteral("height_ratio"), 0.3, 0.001, 3.0);
    options.thickness = optionalNumber(parameters, QStringLiteral("thickness_mm"), 1.0, 0.001, 100'000.0);
    options.ridges = optionalWholeNumber(parameters, QStringLiteral("ridges"), 32, 5, 1);
    if (parameters.contains(QLatin1String("tip_px")))
        options.tip = pixel(parameters.value(QLatin1String("tip_px")));
    if (parameters.contains(QLatin1String("tip_depth_mm"))) {
        // Needs tip_px to have been read already, so this block must stay after that one.
        requireTrue(options.tip.has_value(), "Supply tip_px with tip_depth_mm.");
        options.tipDepth = requiredNumber(parameters, QStringLiteral("tip_depth_mm"), -coordinateLimit, coordinateLimit);
    }
    if (parameters.contains(QLatin1String("relief"))) {
        const QJsonValue relief = parameters.value(QLatin1String("relief"));
        // The explicit array test matters because toArray would turn a wrong type into an empty
        // list and drop the reliefs silently. An empty array is accepted.
        requireTrue(relief.isArray() && relief.toArray().size() <= 64, "Provide an array of up to 64 relief areas.");
        for (const QJsonValue& value : relief.toArray())
            options.reliefs.push_back(readRelief(value));
    }
    const bool photoColour = optionalBool(parameters, QStringLiteral("photo_colour"), false);

    PolygonMesh mesh = buildPhotoFormMesh(frame, sections, options, false);
    // Empty bytes mean that no support was chosen; the mesh then stays where the frame put it.
    if (!supportMesh.isEmpty())
        placeOnSupport(FormSupport(frame, decodePolygonMeshData(supportMesh), supportWorld), mesh);
    // Without photo_colour the caller's texture is left as it came in.
    if (photoColour)
        texture = transferPhotoColour(entity, mesh, frame, photo);
    return mesh;
}

} // namespace ruvo
