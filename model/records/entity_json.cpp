/*
 * Converts entities to JSON objects and back. The writer leaves out optional fields that are empty
 * or false; the reader checks types while it fills an entity, then hands it to validateEntity for
 * ranges and for rules that span several fields. The first failed check throws std::runtime_error,
 * so the order of the checks decides which message a caller sees. Writer and reader each spell out
 * the key strings, so a key changed in one must be changed in the other. Small helpers read the
 * nested records and leave most range checks to validation.
 */
#include "model/records/entity_json.h"

#include "model/records/entity_validation.h"

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Opaque colours are written as #rrggbb, others as #aarrggbb with alpha first: red with alpha 128
// becomes #80ff0000. Both forms are readable by parseColor.
QString colorName(const QColor& c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QColor parseColor(const QJsonValue& value)
{
    // Anything that is not a readable colour name becomes an invalid colour,
    // which validation rejects.
    if (!value.isString())
        return QColor();
    // QColor also knows colour words, so red is accepted and would be written back as #ff0000.
    return QColor(value.toString());
}

// A whole number within the 32-bit range gives its value, anything else 0.
std::int32_t integerReading(double v)
{
    // The range is tested before the cast because converting a double that does not fit is
    // undefined behaviour. 2.0 gives 2, while 2.5 and 3e9 give 0.
    if (std::isfinite(v) && std::floor(v) == v && v >= std::numeric_limits<std::int32_t>::min()
        && v <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(v);
    return 0;
}

bool isWholeInt32(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    const double v = value.toDouble();
    // integerReading returns 0 both for a real 0 and for a rejected number; comparing with the
    // input tells them apart. 0 compares 0 with 0 and passes, 2.5 compares 0 with 2.5 and fails.
    return static_cast<double>(integerReading(v)) == v;
}

// A missing key arrives as an undefined value, which is not an array, so each vector read through
// here is mandatory. Size is checked before the elements are picked by index.
Vec3 readVector(const QJsonValue& value)
{
    if (!value.isArray())
        fail("Invalid vector");
    const QJsonArray a = value.toArray();
    if (a.size() != 3)
        fail("Invalid vector");
    for (const QJsonValue& c : a) {
        if (!c.isDouble())
            fail("Invalid vector number");
    }
    return {a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble()};
}

double readNumber(const QJsonObject& o, QLatin1String key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        fail("Missing or invalid numeric property");
    return v.toDouble();
}

// Decimal 32-bit face number written in its canonical form.
bool readFaceKey(const QString& key, int& number)
{
    bool ok = false;
    number = key.toInt(&ok, 10);
    // Writing the number back and comparing rejects spellings such as 07. Otherwise 7 and 07 could
    // both stand in one object and the later would replace the earlier.
    return ok && QString::number(number) == key;
}

bool readKind(const QJsonValue& value, EntityKind& kind)
{
    if (!value.isString())
        return false;
    // The position of a word is the number cast to EntityKind, so this list must keep the order of
    // the enum and agree with entityKindWord. Matching is case-sensitive, and kind is left
    // untouched when no word fits.
    static const char* const words[] = {"line", "rectangle", "circle", "brep", "group", "mesh"};
    const QString word = value.toString();
    for (int i = 0; i < 6; ++i) {
        if (word == QLatin1String(words[i])) {
            kind = static_cast<EntityKind>(i);
            return true;
        }
    }
    return false;
}

QJsonArray numbersToJson(const std::vector<double>& values)
{
    QJsonArray a;
    for (double v : values)
        a.append(v);
    return a;
}

// Mode, points, weights and closed are required, while degree and knots are optional. A value that
// is not an object fails at the mode check, because the empty object has no mode.
CurveDefinition readCurve(const QJsonValue& value)
{
    const QJsonObject o = value.toObject(); // not an object: an empty one
    const QJsonValue mode = o.value(QLatin1String("mode"));
    const QJsonValue points = o.value(QLatin1String("points"));
    const QJsonValue weights = o.value(QLatin1String("weights"));
    const QJsonValue closed = o.value(QLatin1String("closed"));
    if (!mode.isDouble() || integerReading(mode.toDouble()) < 0 || integerReading(mode.toDouble()) > 2
        || !points.isArray() || !weights.isArray() || !closed.isBool())
        fail("Invalid curve definition");
    CurveDefinition c;
    c.mode = integerReading(mode.toDouble());
    const QJsonValue degree = o.value(QLatin1String("degree"));
    // A degree that is absent, not a number or not a whole 32-bit number is read as 0 and raises
    // no error.
    c.degree = degree.isDouble() ? integerReading(degree.toDouble()) : 0;
    c.closed = closed.toBool();
    const QJsonArray pointArray = points.toArray();
    c.points.reserve(static_cast<std::size_t>(pointArray.size()));
    for (const QJsonValue& p : pointArray)
        c.points.push_back(readVector(p));
    for (const QJsonValue& w : weights.toArray()) {
        if (!w.isDouble())
            fail("Invalid curve weight");
        c.weights.push_back(w.toDouble());
    }
    const QJsonValue knots = o.value(QLatin1String("knots"));
    // Knots that are missing or not an array leave the list empty, but once there is an array each
    // element must be a number.
    if (knots.isArray()) {
        for (const QJsonValue& k : knots.toArray()) {
            if (!k.isDouble())
                fail("Invalid spline knot");
            c.knots.push_back(k.toDouble());
        }
    }
    return c;
}

// All three members are required. Whether the axis has length and the angle is in range is left to
// validateEntity.
DoorHingeMetadata readDoorHinge(const QJsonValue& value)
{
    if (!value.isObject())
        fail("Invalid door hinge metadata");
    const QJsonObject o = value.toObject();
    DoorHingeMetadata d;
    d.pivot = readVector(o.value(QLatin1String("pivot")));
    d.axisEnd = readVector(o.value(QLatin1String("axisEnd")));
    d.angle = readNumber(o, QLatin1String("angle"));
    return d;
}

PanelMetadata readPanel(const QJsonValue& value)
{
    if (!value.isObject())
        fail("Invalid panel metadata");
    const QJsonObject o = value.toObject();
    // Types are checked first because toString gives an empty string for anything else, which
    // would hide a wrong type. An empty string passes here; validateEntity decides which fields
    // may be empty.
    for (const char* key : {"role", "material", "grain", "notes"}) {
        if (!o.value(QLatin1String(key)).isString())
            fail("Invalid panel field");
    }
    PanelMetadata p;
    p.role = o.value(QLatin1String("role")).toString();
    p.material = o.value(QLatin1String("material")).toString();
    p.grain = o.value(QLatin1String("grain")).toString();
    p.notes = o.value(QLatin1String("notes")).toString();
    const QJsonValue bands = o.value(QLatin1String("edgeBands"));
    // Exactly four bands are needed, and their order carries meaning: the first two are taken off
    // the width and the last two off the depth by validateEntity and panelCutSize.
    if (!bands.isArray() || bands.toArray().size() != 4)
        fail("Invalid panel bands");
    const QJsonArray a = bands.toArray();
    for (int i = 0; i < 4; ++i) {
        if (!a.at(i).isDouble())
            fail("Invalid band");
        p.edgeBands[static_cast<std::size_t>(i)] = a.at(i).toDouble();
    }
    return p;
}

// The kind only has to be a whole number here; a value outside the known range is still cast and
// then refused by validateEntity. Size and angle are checked for type alone.
ElectricalMetadata readElectrical(const QJsonValue& value)
{
    if (!value.isObject())
        fail("Invalid electrical metadata");
    const QJsonObject o = value.toObject();
    const QJsonValue kind = o.value(QLatin1String("kind"));
    if (!isWholeInt32(kind) || !o.value(QLatin1String("existing")).isBool()
        || !o.value(QLatin1String("size")).isDouble() || !o.value(QLatin1String("angle")).isDouble())
        fail("Invalid electrical metadata fields");
    ElectricalMetadata e;
    e.kind = static_cast<ElectricalKind>(integerReading(kind.toDouble()));
    e.existing = o.value(QLatin1String("existing")).toBool();
    e.size = o.value(QLatin1String("size")).toDouble();
    e.angle = o.value(QLatin1String("angle")).toDouble();
    return e;
}

} // namespace

QJsonArray vec3ToJson(const Vec3& v)
{
    return QJsonArray{v.x, v.y, v.z};
}

QString entityKindWord(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Line: return QStringLiteral("line");
    case EntityKind::Circle: return QStringLiteral("circle");
    case EntityKind::Brep: return QStringLiteral("brep");
    case EntityKind::Group: return QStringLiteral("group");
    case EntityKind::Mesh: return QStringLiteral("mesh");
    // Rectangle itself is also served by this branch.
    default: return QStringLiteral("rectangle");
    }
}

// The fields up to revision are always written, and the reader insists on most of them. The rest
// are written only when set, so an absent key and a default value mean the same on reading.
QJsonObject writeEntityJson(const Entity& e)
{
    QJsonObject o;
    o.insert(QLatin1String("id"), e.id);
    o.insert(QLatin1String("name"), e.name);
    o.insert(QLatin1String("kind"), entityKindWord(e.kind));
    o.insert(QLatin1String("position"), vec3ToJson(e.position));
    o.insert(QLatin1String("rotation"), vec3ToJson(e.rotation));
    o.insert(QLatin1String("width"), e.width);
    o.insert(QLatin1String("depth"), e.depth);
    o.insert(QLatin1String("height"), e.height);
    o.insert(QLatin1String("radius"), e.radius);
    o.insert(QLatin1String("end"), vec3ToJson(e.end));
    o.insert(QLatin1String("color"), colorName(e.color));
    o.insert(QLatin1String("visible"), e.visible);
    o.insert(QLatin1String("locked"), e.locked);
    o.insert(QLatin1String("layer"), e.layer);
    o.insert(QLatin1String("phase"), e.phase);
    // JSON numbers are held as doubles, which represent whole numbers exactly up to
    // 9,007,199,254,740,992. The reader accepts only revisions below that.
    o.insert(QLatin1String("revision"), static_cast<double>(e.revision));

    if (!e.parentId.isEmpty())
        o.insert(QLatin1String("parentId"), e.parentId);
    if (!e.componentId.isEmpty())
        o.insert(QLatin1String("componentId"), e.componentId);
    if (!e.memberId.isEmpty())
        o.insert(QLatin1String("memberId"), e.memberId);
    if (!e.geometryData.isEmpty()) {
        const QString text = QString::fromLatin1(e.geometryData.toBase64());
        // The kind picks the key, so the reader must know the kind before it can choose between
        // the two. Any kind other than Mesh that carries data uses the brep key.
        o.insert(e.kind == EntityKind::Mesh ? QLatin1String("mesh") : QLatin1String("brep"), text);
    }
    if (!e.meshEditing.isEmpty())
        o.insert(QLatin1String("meshEditing"), e.meshEditing);
    if (e.electrical) {
        QJsonObject el;
        el.insert(QLatin1String("kind"), static_cast<int>(e.electrical->kind));
        el.insert(QLatin1String("existing"), e.electrical->existing);
        el.insert(QLatin1String("size"), e.electrical->size);
        el.insert(QLatin1String("angle"), e.electrical->angle);
        o.insert(QLatin1String("electrical"), el);
    }
    if (e.guide)
        o.insert(QLatin1String("guide"), true);
    if (e.infiniteGuide)
        o.insert(QLatin1String("infiniteGuide"), true);
    if (e.furniture)
        o.insert(QLatin1String("furniture"), true);
    if (!e.faceColors.isEmpty()) {
        QJsonObject faces;
        // JSON keys are strings, so face 12 is stored under the key 12 in plain decimal, the one
        // spelling readFaceKey accepts.
        for (auto it = e.faceColors.cbegin(); it != e.faceColors.cend(); ++it)
            faces.insert(QString::number(it.key()), colorName(it.value()));
        o.insert(QLatin1String("faceColors"), faces);
    }
    if (!e.renderMaterial.isEmpty())
        o.insert(QLatin1String("renderMaterial"), e.renderMaterial);
    if (!e.renderFaceMaterials.isEmpty()) {
        QJsonObject faces;
        for (auto it = e.renderFaceMaterials.cbegin(); it != e.renderFaceMaterials.cend(); ++it)
            faces.insert(QString::number(it.key()), it.value());
        o.insert(QLatin1String("renderFaceMaterials"), faces);
    }
    if (e.curve) {
        QJsonObject c;
        c.insert(QLatin1String("mode"), e.curve->mode);
        c.insert(QLatin1String("degree"), e.curve->degree);
        c.insert(QLatin1String("closed"), e.curve->closed);
        QJsonArray points;
        for (const Vec3& p : e.curve->points)
            points.append(vec3ToJson(p));
        c.insert(QLatin1String("points"), points);
        c.insert(QLatin1String("weights"), numbersToJson(e.curve->weights));
        // Knots are written even when the list is empty, so a written curve always has the key
        // although the reader can do without it.
        c.insert(QLatin1String("knots"), numbersToJson(e.curve->knots));
        o.insert(QLatin1String("curve"), c);
    }
    if (e.doorHinge) {
        QJsonObject d;
        d.insert(QLatin1String("pivot"), vec3ToJson(e.doorHinge->pivot));
        d.insert(QLatin1String("axisEnd"), vec3ToJson(e.doorHinge->axisEnd));
        d.insert(QLatin1String("angle"), e.doorHinge->angle);
        o.insert(QLatin1String("doorHinge"), d);
    }
    if (e.panel) {
        QJsonObject p;
        p.insert(QLatin1String("role"), e.panel->role);
        p.insert(QLatin1String("material"), e.panel->material);
        p.insert(QLatin1String("grain"), e.panel->grain);
        p.insert(QLatin1String("notes"), e.panel->notes);
        QJsonArray bands;
        for (double b : e.panel->edgeBands)
            bands.append(b);
        p.insert(QLatin1String("edgeBands"), bands);
        o.insert(QLatin1String("panel"), p);
    }
    return o;
}

// Optional keys that are absent leave the defaults of Entity in place. The result is built in a
// local, so a failure part of the way through hands nothing to the caller.
Entity readEntityJson(const QJsonObject& o)
{
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue name = o.value(QLatin1String("name"));
    if (!id.isString() || !name.isString())
        fail("Invalid object metadata");
    const QJsonValue visible = o.value(QLatin1String("visible"));
    const QJsonValue locked = o.value(QLatin1String("locked"));
    if (!visible.isBool() || !locked.isBool())
        fail("Invalid visibility or lock state");

    Entity e;
    e.id = id.toString();
    e.name = name.toString();
    // The kind comes before the geometry and the sculpt settings because both are read differently
    // for a mesh.
    if (!readKind(o.value(QLatin1String("kind")), e.kind))
        fail("Unsupported geometry type");

    for (const char* key : {"parentId", "componentId", "memberId", "brep", "mesh"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        // Absent is fine, but an explicit JSON null is neither undefined nor a string and fails.
        // The same holds for the other optional keys tested with isUndefined.
        if (!v.isUndefined() && !v.isString())
            fail("Invalid hierarchy/geometry field");
    }
    e.parentId = o.value(QLatin1String("parentId")).toString();
    e.componentId = o.value(QLatin1String("componentId")).toString();
    e.memberId = o.value(QLatin1String("memberId")).toString();
    const QJsonValue brep = o.value(QLatin1String("brep"));
    if (brep.isString())
        e.geometryData = QByteArray::fromBase64(brep.toString().toLatin1()); // lenient: skips stray characters

    // A guide value of the wrong type simply reads as false, unlike infiniteGuide and furniture
    // below, which raise an error.
    e.guide = o.value(QLatin1String("guide")).toBool(false);
    if (e.kind == EntityKind::Mesh) {
        // A mesh takes its data from the mesh key alone, so anything decoded from brep above is
        // dropped. One bad base64 character leaves the data empty, and validateEntity then refuses
        // the entity.
        e.geometryData.clear();
        const QJsonValue mesh = o.value(QLatin1String("mesh"));
        if (mesh.isString()) {
            auto decoded = QByteArray::fromBase64Encoding(mesh.toString().toLatin1(),
                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok)
                e.geometryData = std::move(decoded.decoded);
        }
    }

    const QJsonValue meshEditing = o.value(QLatin1String("meshEditing"));
    if (!meshEditing.isUndefined()) {
        // Even an empty object is refused on other kinds. validateEntity could not notice it,
        // since it only sees whether the settings are empty.
        if (e.kind != EntityKind::Mesh || !meshEditing.isObject())
            fail("Invalid mesh editing settings");
        e.meshEditing = meshEditing.toObject();
    }
    const QJsonValue infiniteGuide = o.value(QLatin1String("infiniteGuide"));
    if (!infiniteGuide.isUndefined()) {
        if (!infiniteGuide.isBool())
            fail("Invalid infinite guide marker");
        e.infiniteGuide = infiniteGuide.toBool();
    }
    const QJsonValue furniture = o.value(QLatin1String("furniture"));
    if (!furniture.isUndefined()) {
        if (!furniture.isBool())
            fail("Invalid furniture marker");
        e.furniture = furniture.toBool();
    }

    e.position = readVector(o.value(QLatin1String("position")));
    e.rotation = readVector(o.value(QLatin1String("rotation")));
    e.end = readVector(o.value(QLatin1String("end")));
    e.width = readNumber(o, QLatin1String("width"));
    e.depth = readNumber(o, QLatin1String("depth"));
    e.height = readNumber(o, QLatin1String("height"));
    e.radius = readNumber(o, QLatin1String("radius"));
    // A missing colour also turns into an invalid one and is reported by validateEntity as an
    // invalid colour, not as a missing field.
    e.color = parseColor(o.value(QLatin1String("color")));
    e.visible = visible.toBool();
    e.locked = locked.toBool();

    const QJsonValue faceColors = o.value(QLatin1String("faceColors"));
    if (!faceColors.isUndefined()) {
        if (!faceColors.isObject())
            fail("Invalid face colours");
        const QJsonObject faces = faceColors.toObject();
        for (auto it = faces.begin(); it != faces.end(); ++it) {
            int face = 0;
            // Keys of 0 or below pass this test and are caught by validateEntity, which checks
            // face colours again.
            if (!readFaceKey(it.key(), face) || !it.value().isString())
                fail("Invalid face colour index");
            e.faceColors.insert(face, parseColor(it.value()));
        }
    }
    const QJsonValue renderMaterial = o.value(QLatin1String("renderMaterial"));
    if (!renderMaterial.isUndefined()) {
        if (!renderMaterial.isString())
            fail("Invalid material ID");
        e.renderMaterial = renderMaterial.toString();
    }
    const QJsonValue faceMaterials = o.value(QLatin1String("renderFaceMaterials"));
    if (!faceMaterials.isUndefined()) {
        if (!faceMaterials.isObject())
            fail("Invalid face materials");
        const QJsonObject faces = faceMaterials.toObject();
        for (auto it = faces.begin(); it != faces.end(); ++it) {
            int face = 0;
            // The lower limit of 1 is enforced here because validateEntity does not look at the
            // face materials.
            if (!readFaceKey(it.key(), face) || face < 1 || !it.value().isString())
                fail("Invalid material face ID");
            e.renderFaceMaterials.insert(face, it.value().toString());
        }
    }
    const QJsonValue layer = o.value(QLatin1String("layer"));
    if (!layer.isUndefined()) {
        if (!layer.isString())
            fail("Invalid layer");
        // An empty string replaces the default and is then refused by validateEntity; only leaving
        // the key out keeps the default.
        e.layer = layer.toString();
    }
    const QJsonValue phase = o.value(QLatin1String("phase"));
    if (!phase.isUndefined()) {
        if (!phase.isString())
            fail("Invalid phase");
        e.phase = phase.toString();
    }
    const QJsonValue revision = o.value(QLatin1String("revision"));
    if (!revision.isUndefined()) {
        if (!revision.isDouble())
            fail("Missing or invalid numeric property");
        const double r = revision.toDouble();
        // The condition is negated as a whole so that NaN, for which each comparison is false, is
        // rejected too. 1.5 fails the floor test and infinity the upper limit. The largest
        // accepted value is 9,007,199,254,740,990, so the cast below is exact.
        if (!(std::floor(r) == r && r >= 1.0 && r < 9'007'199'254'740'991.0))
            fail("Invalid revision");
        e.revision = static_cast<std::uint64_t>(r);
    }

    const QJsonValue doorHinge = o.value(QLatin1String("doorHinge"));
    // The four nested records are optional, but once the key exists its value must be complete; a
    // JSON null fails in each of the readers.
    if (!doorHinge.isUndefined())
        e.doorHinge = readDoorHinge(doorHinge);
    const QJsonValue panel = o.value(QLatin1String("panel"));
    if (!panel.isUndefined())
        e.panel = readPanel(panel);
    const QJsonValue curve = o.value(QLatin1String("curve"));
    if (!curve.isUndefined())
        e.curve = readCurve(curve);
    const QJsonValue electrical = o.value(QLatin1String("electrical"));
    if (!electrical.isUndefined())
        e.electrical = readElectrical(electrical);

    // Runs last because its rules relate fields to each other, such as an infinite guide needing
    // the guide flag and a fitting kind. The readers above rely on it for ranges, so an entity
    // must not be returned without it.
    validateEntity(e);
    return e;
}

} // namespace ruvo
