/*
 * Converts the sections of a project other than its objects and render data between records and
 * JSON: visibility, saved views, the CAD origin, PDF underlays, drawings, component definitions
 * and dimensions. Most sections have a writer and a reader that must agree on key names and value
 * types. The readers throw std::runtime_error on a wrong shape, but some fields fall back to a
 * value such as 0, -1 or empty text instead, so a returned record is not yet a checked one.
 * Writing dimensions also needs the project's entities, since a measured value goes out with each
 * dimension.
 */
#include "model/document/project_sections.h"

#include "model/document/dimension_anchors.h"
#include "model/records/entity_json.h"
#include "model/records/json_point.h"

#include <Standard_Failure.hxx>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

QJsonArray idArray(const QStringList& ids)
{
    QJsonArray array;
    for (const QString& id : ids)
        array.append(id);
    return array;
}

} // namespace

// Takes the list whole or throws: one bad ID refuses all of it. An empty array is valid and gives
// an empty list; order and duplicates are kept.
QStringList readVisibilityIds(const QJsonValue& value)
{
    if (!value.isArray())
        fail("Invalid visibility IDs");
    QStringList ids;
    const QJsonArray array = value.toArray();
    ids.reserve(array.size());
    for (const QJsonValue& element : array) {
        const QString id = element.toString();
        // The length counts UTF-16 units, so an ID of 128 passes and one of 129 is refused. A
        // value that is not a string reads as empty text and fails here too.
        if (!element.isString() || id.isEmpty() || id.size() > 128)
            fail("Invalid visibility ID");
        ids.append(id);
    }
    return ids;
}

// All five keys are written even when their lists are empty, because readVisibility refuses an
// object that lacks one of them.
QJsonObject visibilityToJson(const VisibilitySettings& visibility)
{
    QJsonObject layers;
    for (auto it = visibility.layers.cbegin(); it != visibility.layers.cend(); ++it)
        layers.insert(it.key(), it.value());
    // Each batch becomes an array of its own inside the outer one, so the grouping and the order
    // of the batches survive a round trip.
    QJsonArray batches;
    for (const QStringList& batch : visibility.hiddenBatches)
        batches.append(idArray(batch));
    return QJsonObject{{QStringLiteral("layers"), layers},
        {QStringLiteral("hiddenBatches"), batches},
        {QStringLiteral("isolated"), idArray(visibility.isolated)},
        {QStringLiteral("isolateActive"), visibility.isolateActive},
        {QStringLiteral("hideRest"), visibility.hideRest}};
}

VisibilitySettings readVisibility(const QJsonValue& value)
{
    if (!value.isObject())
        fail("Invalid visibility data");
    const QJsonObject o = value.toObject();
    // Checking the types first matters because the Qt conversions below do not fail: a text in
    // place of "hideRest" would quietly read as false.
    if (!o.value(QStringLiteral("layers")).isObject() || !o.value(QStringLiteral("hiddenBatches")).isArray()
        || !o.value(QStringLiteral("isolated")).isArray() || !o.value(QStringLiteral("isolateActive")).isBool()
        || !o.value(QStringLiteral("hideRest")).isBool())
        fail("Invalid visibility schema");
    VisibilitySettings visibility;
    const QJsonObject layers = o.value(QStringLiteral("layers")).toObject();
    for (auto it = layers.constBegin(); it != layers.constEnd(); ++it) {
        // A layer's value must be a real boolean; 0 or 1 is refused rather than converted.
        if (!it.value().isBool())
            fail("Invalid layer visibility");
        visibility.layers.insert(it.key(), it.value().toBool());
    }
    // An empty batch is kept as an empty list, so the number of batches stays the same.
    for (const QJsonValue& batch : o.value(QStringLiteral("hiddenBatches")).toArray())
        visibility.hiddenBatches.push_back(readVisibilityIds(batch));
    visibility.isolated = readVisibilityIds(o.value(QStringLiteral("isolated")));
    visibility.isolateActive = o.value(QStringLiteral("isolateActive")).toBool();
    visibility.hideRest = o.value(QStringLiteral("hideRest")).toBool();
    return visibility;
}

// The pose is written flat beside the ID and the name, not as an object of its own, and
// readSavedViews puts it together again from the same keys.
QJsonArray savedViewsToJson(const std::vector<SavedView>& views)
{
    QJsonArray array;
    for (const SavedView& view : views)
        array.append(QJsonObject{{QStringLiteral("id"), view.id}, {QStringLiteral("name"), view.name},
            {QStringLiteral("target"), vec3ToJson(view.pose.target)},
            {QStringLiteral("distance"), view.pose.distance}, {QStringLiteral("yaw"), view.pose.yaw},
            {QStringLiteral("pitch"), view.pose.pitch},
            {QStringLiteral("fieldOfView"), view.pose.fieldOfView},
            {QStringLiteral("perspective"), view.pose.perspective}});
    return array;
}

std::vector<SavedView> readSavedViews(const QJsonValue& value)
{
    if (!value.isArray())
        fail("Invalid saved camera views");
    std::vector<SavedView> views;
    for (const QJsonValue& element : value.toArray()) {
        // An element that is not an object becomes an empty object here and is refused by the
        // check on "id" just below.
        const QJsonObject o = element.toObject();
        const QJsonValue target = o.value(QStringLiteral("target"));
        if (!o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("name")).isString()
            || !o.value(QStringLiteral("perspective")).isBool() || !target.isArray()
            || target.toArray().size() != 3)
            fail("Invalid saved camera view");
        const QJsonArray t = target.toArray();
        // A coordinate that is not a number would otherwise read as 0 and move the target without
        // notice.
        for (const QJsonValue& c : t)
            if (!c.isDouble())
                fail("Invalid saved camera target");
        // Only the types are checked here; the numbers are passed on as they are, whatever their
        // range.
        for (const char* key : {"distance", "yaw", "pitch", "fieldOfView"})
            if (!o.value(QLatin1String(key)).isDouble())
                fail("Invalid saved camera parameter");
        SavedView view;
        view.id = o.value(QStringLiteral("id")).toString();
        view.name = o.value(QStringLiteral("name")).toString();
        view.pose.target = Vec3{t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble()};
        view.pose.distance = o.value(QStringLiteral("distance")).toDouble();
        view.pose.yaw = o.value(QStringLiteral("yaw")).toDouble();
        view.pose.pitch = o.value(QStringLiteral("pitch")).toDouble();
        view.pose.fieldOfView = o.value(QStringLiteral("fieldOfView")).toDouble();
        view.pose.perspective = o.value(QStringLiteral("perspective")).toBool();
        views.push_back(view);
    }
    return views;
}

// The caller calls this only when the key is present, so a null or misshapen value is a fault and
// not a missing origin.
Vec3 readCadReferenceOrigin(const QJsonValue& value)
{
    // A value that is not an array gives an empty one, which the size check refuses.
    const QJsonArray array = value.toArray();
    if (array.size() != 3)
        fail("Invalid CAD reference origin");
    double c[3];
    for (int i = 0; i < 3; ++i) {
        const QJsonValue element = array.at(i);
        c[i] = element.toDouble();
        // Reading the number before testing its type does no harm: a text gives 0 but still fails
        // isDouble. The limit itself is allowed, so 1e12 and -1e12 pass and 2e12 does not.
        if (!element.isDouble() || !std::isfinite(c[i]) || std::abs(c[i]) > 1e12)
            fail("Invalid CAD reference origin");
    }
    return Vec3{c[0], c[1], c[2]};
}

// The image bytes go out as base64 text, since JSON has no binary type, and the plane as its
// number. Fields are written even at their defaults.
QJsonArray underlaysToJson(const std::vector<PdfUnderlay>& underlays)
{
    QJsonArray array;
    for (const PdfUnderlay& u : underlays)
        array.append(QJsonObject{{QStringLiteral("id"), u.id}, {QStringLiteral("name"), u.name},
            {QStringLiteral("png"), QString::fromLatin1(u.png.toBase64())},
            {QStringLiteral("page"), int(u.page)}, {QStringLiteral("plane"), int(u.plane)},
            {QStringLiteral("origin"), vec3ToJson(u.origin)}, {QStringLiteral("width"), u.width},
            {QStringLiteral("height"), u.height}, {QStringLiteral("angle"), u.angle},
            {QStringLiteral("opacity"), u.opacity}, {QStringLiteral("visible"), u.visible}});
    return array;
}

// More lenient than the readers above: a missing or non-array value gives an empty list, and a
// missing field gets a fallback. Only an element that is not an object throws here.
std::vector<PdfUnderlay> readUnderlays(const QJsonValue& value)
{
    std::vector<PdfUnderlay> underlays;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            fail("Invalid PDF underlay schema");
        const QJsonObject o = element.toObject();
        PdfUnderlay u;
        u.id = o.value(QStringLiteral("id")).toString();
        u.name = o.value(QStringLiteral("name")).toString();
        // With this flag one illegal character makes the decoding fail as a whole. Without it Qt
        // would skip such characters and return bytes that are not the image that was saved.
        const auto png = QByteArray::fromBase64Encoding(o.value(QStringLiteral("png")).toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        // A failed decoding leaves the image empty, the same as a missing "png" key.
        u.png = png ? *png : QByteArray();
        u.page = wholeNumber(o.value(QStringLiteral("page"))).value_or(0);
        // The fallback is -1 and not 0, so a missing plane cannot be taken for the plane numbered
        // 0. The page falls back to 0 in the same way.
        u.plane = wholeNumber(o.value(QStringLiteral("plane"))).value_or(-1);
        u.origin = readReferencePoint(o.value(QStringLiteral("origin")));
        // Sizes, angle and opacity become 0 when the key is missing or holds something other than
        // a number.
        u.width = o.value(QStringLiteral("width")).toDouble(0.0);
        u.height = o.value(QStringLiteral("height")).toDouble(0.0);
        u.angle = o.value(QStringLiteral("angle")).toDouble(0.0);
        u.opacity = o.value(QStringLiteral("opacity")).toDouble(0.0);
        u.visible = o.value(QStringLiteral("visible")).toBool(false);
        underlays.push_back(u);
    }
    return underlays;
}

QJsonArray drawingsToJson(const std::vector<DrawingView>& drawings)
{
    QJsonArray array;
    for (const DrawingView& drawing : drawings)
        array.append(drawingViewToJson(drawing));
    return array;
}

// Takes an array, so the caller has to check the type of "drawings" first; an empty array gives no
// drawings.
std::vector<DrawingView> readDrawings(const QJsonArray& array)
{
    std::vector<DrawingView> drawings;
    for (const QJsonValue& element : array) {
        // Without this check toObject would hand drawingViewFromJson an empty object in place of
        // the faulty element.
        if (!element.isObject())
            fail("Invalid drawing definition");
        drawings.push_back(drawingViewFromJson(element.toObject()));
    }
    return drawings;
}

// Members are written out in full with the same entity writer, not as references to entries in the
// project's objects.
QJsonArray definitionsToJson(const std::vector<ComponentDefinition>& definitions)
{
    QJsonArray array;
    for (const ComponentDefinition& definition : definitions) {
        QJsonArray members;
        for (const Entity& member : definition.members)
            members.append(writeEntityJson(member));
        array.append(QJsonObject{{QStringLiteral("id"), definition.id},
            {QStringLiteral("name"), definition.name}, {QStringLiteral("members"), members}});
    }
    return array;
}

std::vector<ComponentDefinition> readDefinitions(const QJsonArray& array)
{
    std::vector<ComponentDefinition> definitions;
    for (const QJsonValue& element : array) {
        const QJsonObject o = element.toObject();
        // This also catches an element that is not an object, as toObject gives an empty one
        // without these keys. An empty members array passes.
        if (!o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("name")).isString()
            || !o.value(QStringLiteral("members")).isArray())
            fail("Invalid component definition");
        ComponentDefinition definition;
        definition.id = o.value(QStringLiteral("id")).toString();
        definition.name = o.value(QStringLiteral("name")).toString();
        for (const QJsonValue& member : o.value(QStringLiteral("members")).toArray())
            definition.members.push_back(readEntityJson(member.toObject()));
        // Moved because a definition holds whole entities, which would otherwise be copied into
        // the list.
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

// "measurementValue" is worked out afresh from the entities on each write. readDimensions does not
// read it back, so changing it in a document has no effect on the project loaded.
QJsonArray dimensionsToJson(const std::vector<ModelDimension>& dimensions, const std::vector<Entity>& entities)
{
    QJsonArray array;
    for (const ModelDimension& d : dimensions) {
        QJsonArray anchors;
        for (const DimensionAnchor& a : d.anchors)
            anchors.append(QJsonObject{{QStringLiteral("objectId"), a.objectId},
                {QStringLiteral("point"), vec3ToJson(a.point)}, {QStringLiteral("normalized"), a.normalized},
                {QStringLiteral("vertex"), a.vertex}, {QStringLiteral("edgeReference"), a.edgeReference},
                {QStringLiteral("parameter"), a.parameter},
                {QStringLiteral("faceReference"), a.faceReference}});
        QJsonArray views;
        for (const QString& view : d.viewVisibility)
            views.append(view);
        // Stays empty when measuring throws one of the two caught types, and is then written as
        // null, so one dimension that cannot be measured does not stop the save. Other exceptions,
        // std::bad_alloc among them, still pass through.
        std::optional<double> measured;
        try {
            measured = measureDimension(entities, d);
        } catch (const Standard_Failure&) {
            // A shape that cannot be measured is written as "no value", like a lost anchor.
        } catch (const std::runtime_error&) {
        }
        // The kind goes out as its number, so renumbering the enum would change what saved
        // documents mean. The color is written as "#rrggbb", without alpha, a form the QColor
        // constructor reads back.
        array.append(QJsonObject{{QStringLiteral("id"), d.id},
            {QStringLiteral("kind"), int(static_cast<std::int32_t>(d.kind))},
            {QStringLiteral("anchors"), anchors}, {QStringLiteral("placement"), vec3ToJson(d.placement)},
            {QStringLiteral("textOffset"), vec3ToJson(d.textOffset)},
            {QStringLiteral("color"), d.color.name()}, {QStringLiteral("axisU"), vec3ToJson(d.axisU)},
            {QStringLiteral("axisV"), vec3ToJson(d.axisV)}, {QStringLiteral("textHeight"), d.textHeight},
            {QStringLiteral("precision"), int(d.precision)}, {QStringLiteral("unit"), d.unit},
            {QStringLiteral("viewVisibility"), views},
            {QStringLiteral("measurementValue"), measured ? QJsonValue(*measured) : QJsonValue()}});
    }
    return array;
}

std::vector<ModelDimension> readDimensions(const QJsonArray& array)
{
    std::vector<ModelDimension> dimensions;
    for (const QJsonValue& element : array) {
        const QJsonObject o = element.toObject();
        // These six keys are required. The others are either optional or left to the fallbacks and
        // to readReferencePoint below.
        if (!o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("kind")).isDouble()
            || !o.value(QStringLiteral("anchors")).isArray() || !o.value(QStringLiteral("textHeight")).isDouble()
            || !o.value(QStringLiteral("precision")).isDouble() || !o.value(QStringLiteral("unit")).isString())
            fail("Invalid dimension schema");
        ModelDimension d;
        d.id = o.value(QStringLiteral("id")).toString();
        // When wholeNumber gives nothing the kind becomes -1. The number is cast without being
        // compared with the enumerators here.
        d.kind = static_cast<DimensionKind>(wholeNumber(o.value(QStringLiteral("kind"))).value_or(-1));
        d.placement = readReferencePoint(o.value(QStringLiteral("placement")));
        // An absent offset or color keeps the value a new ModelDimension starts with, whereas the
        // placement and both axes are read whether their keys exist or not.
        if (o.contains(QStringLiteral("textOffset")))
            d.textOffset = readReferencePoint(o.value(QStringLiteral("textOffset")));
        if (o.contains(QStringLiteral("color")))
            d.color = QColor(o.value(QStringLiteral("color")).toString());
        d.axisU = readReferencePoint(o.value(QStringLiteral("axisU")));
        d.axisV = readReferencePoint(o.value(QStringLiteral("axisV")));
        d.textHeight = o.value(QStringLiteral("textHeight")).toDouble();
        d.precision = wholeNumber(o.value(QStringLiteral("precision"))).value_or(0);
        d.unit = o.value(QStringLiteral("unit")).toString();
        if (o.contains(QStringLiteral("viewVisibility"))) {
            // The default list must go first, or its entries would stay in front of those read. An
            // empty array therefore gives an empty list, while a missing key keeps the default.
            d.viewVisibility.clear();
            for (const QJsonValue& view : o.value(QStringLiteral("viewVisibility")).toArray())
                d.viewVisibility.append(view.toString());
        }
        for (const QJsonValue& value : o.value(QStringLiteral("anchors")).toArray()) {
            const QJsonObject a = value.toObject();
            // An anchor must name its object and say whether its point is normalized. The rest may
            // be missing: the vertex flag becomes false, the references empty and the parameter 0.
            if (!a.value(QStringLiteral("objectId")).isString() || !a.value(QStringLiteral("normalized")).isBool())
                fail("Invalid dimension anchor");
            DimensionAnchor anchor;
            anchor.objectId = a.value(QStringLiteral("objectId")).toString();
            anchor.point = readReferencePoint(a.value(QStringLiteral("point")));
            anchor.normalized = a.value(QStringLiteral("normalized")).toBool();
            anchor.vertex = a.value(QStringLiteral("vertex")).toBool(false);
            anchor.edgeReference = a.value(QStringLiteral("edgeReference")).toString();
            anchor.faceReference = a.value(QStringLiteral("faceReference")).toString();
            anchor.parameter = a.value(QStringLiteral("parameter")).toDouble(0.0);
            d.anchors.push_back(anchor);
        }
        dimensions.push_back(std::move(d));
    }
    return dimensions;
}

} // namespace ruvo
