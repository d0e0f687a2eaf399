/*
 * Gathers a scene's binary body and glTF records in memory, turns the records into JSON text and
 * writes both as one GLB file. Records refer to each other by position, so nothing may be
 * reordered or removed once its index has been handed out. glbJsonText reads the finished builder,
 * the body's size included, and so has to run after the last addition. writeGlbFile then takes
 * that text with the same body and reports failure by throwing.
 */
#include "unreal_bridge/scene/glb_builder.h"

#include "model/records/display_colour.h"
#include "platform/atomic_write.h"

#include <QJsonDocument>
#include <QQuaternion>
#include <QVector3D>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace ruvo {

void GlbBody::append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    size_ += bytes.size();
    pieces_.emplace_back(bytes);
}

// Taken by value, so a caller that moves its vector in hands over the storage without a copy, and
// the byte order can be converted in place. On a little-endian host the values stay as they are.
void GlbBody::append(std::vector<float> floats)
{
    if (floats.empty())
        return;
    qToLittleEndian<float>(floats.data(), qsizetype(floats.size()), floats.data());
    // Has to come before the move, which gives the vector's contents away. Three floats add 12
    // bytes.
    size_ += qint64(floats.size() * sizeof(float));
    pieces_.emplace_back(std::move(floats));
}

void GlbBody::pad()
{
    // A size of 10 leaves a remainder of 2 and gets 2 zero bytes, making 12. Without the test, a
    // size already divisible by 4 would grow by 4 more.
    if (size_ % 4 != 0)
        append(QByteArray(4 - size_ % 4, '\0'));
}

bool GlbBody::writeTo(AtomicFile& file) const
{
    // Small pieces are gathered into blocks, so the body takes few writes.
    constexpr qsizetype block = qsizetype(1) << 20;
    QByteArray staged;
    staged.reserve(block);
    const auto write = [&](const char* data, qsizetype length) {
        // With 600 KiB staged, a piece of 500 KiB would pass the 1 MiB block, so the staged bytes
        // go to the file first and the piece is staged after them.
        if (staged.size() + length > block) {
            if (!staged.isEmpty() && !file.write(staged))
                return false;
            staged.clear();
        }
        // A piece this large finds the staging empty, because anything held was flushed just
        // above. Writing it directly therefore cannot overtake earlier bytes, and the staging
        // never outgrows its reserve.
        if (length >= block)
            return file.write(data, length);
        staged.append(data, length);
        return true;
    };
    for (const auto& piece : pieces_) {
        const bool written = std::holds_alternative<QByteArray>(piece)
                                 ? write(std::get<QByteArray>(piece).constData(), std::get<QByteArray>(piece).size())
                                 : write(reinterpret_cast<const char*>(std::get<std::vector<float>>(piece).data()),
                                         qsizetype(std::get<std::vector<float>>(piece).size() * sizeof(float)));
        if (!written)
            return false;
    }
    // The last small pieces may still be staged here, since the lambda flushes only when the next
    // piece does not fit. An empty body writes nothing and succeeds.
    return staged.isEmpty() || file.write(staged);
}

void GlbBuilder::padBin()
{
    bin.pad();
}

int GlbBuilder::addBufferView(const QByteArray& bytes)
{
    // Padding comes first because the body's size then becomes the view's offset. With 10 bytes in
    // the body, the new view starts at 12.
    padBin();
    const int index = int(bufferViews.size());
    bufferViews.push_back(GlbBufferView{bin.size(), qint64(bytes.size())});
    bin.append(bytes);
    return index;
}

int GlbBuilder::addFloatAccessor(std::vector<float> floats, int components, const float* min, const float* max)
{
    padBin();
    const int view = int(bufferViews.size());
    // Counts elements, not floats: 36 floats of 3 components are 12 elements in 144 bytes. Both
    // sizes are read before the move further down empties the vector.
    const qint64 count = qint64(floats.size() / std::size_t(components));
    bufferViews.push_back(GlbBufferView{bin.size(), qint64(floats.size() * sizeof(float))});
    bin.append(std::move(floats));
    GlbAccessor accessor{view, components, count};
    // Bounds need both pointers, each to three floats; with only one given the accessor goes
    // without.
    if (min && max) {
        accessor.bounds = true;
        std::copy(min, min + 3, accessor.min.begin());
        std::copy(max, max + 3, accessor.max.begin());
    }
    const int index = int(accessors.size());
    accessors.push_back(accessor);
    return index;
}

void GlbBuilder::addLightNode(QJsonObject light, const double position[3], const double direction[3])
{
    extensionsUsed.insert(QStringLiteral("KHR_lights_punctual"));
    QJsonObject extras = light.value("extras").toObject();
    // The given name survives as the label extra, because the name itself is replaced below.
    // Extras already present are kept, and a light without any starts from an empty object.
    extras.insert("label", light.value("name"));
    light.insert("extras", extras);
    // The position this light takes once appended at the end, which the node's extension refers
    // to. The first light gets 0, and both it and its node are called VarnoLight_0.
    const int index = int(lights.size());
    const QString name = QStringLiteral("VarnoLight_%1").arg(index);
    light.insert("name", name);
    // Millimetres become metres and the model's upward Z becomes glTF's Y: (1000, 2000, 3000) is
    // placed at (1, 3, -2).
    nodes.append(QJsonObject{
        {"name", name},
        {"translation", glbVector3(float(position[0] * 0.001), float(position[2] * 0.001), float(-position[1] * 0.001))},
        {"rotation", glbLookAtRotation(direction)},
        {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", index}}}}}});
    lights.append(light);
}

QJsonArray glbVector3(float a, float b, float c)
{
    return QJsonArray{double(a), double(b), double(c)};
}

void normaliseGlbVector(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector already within the tolerance keeps its exact values. Otherwise (3, 0, 4), of length
    // 5, becomes (0.6, 0, 0.8).
    if (std::fabs(length - 1.0f) <= 1e-5f)
        return;
    if (length <= 1e-5f) {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

QJsonArray glbLookAtRotation(const double direction[3])
{
    // The direction in glTF axes; the node's Z is its opposite, as the node looks along -Z. Model
    // direction (0, 1, 0) gives f = (0, 0, -1) and Z = (0, 0, 1), so the axes stay put and the
    // result is (0, 0, 0, 1).
    float f[3] = {float(direction[0]), float(direction[2]), float(-direction[1])};
    normaliseGlbVector(f);
    const QVector3D z(-f[0], -f[1], -f[2]);
    // Near the vertical, Y would be almost parallel to the node's Z and their cross product would
    // shrink towards zero, so the Z axis serves as up there.
    const QVector3D up = std::fabs(f[1]) < 0.999f ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1);
    const QVector3D x = QVector3D::crossProduct(up, z).normalized();
    const QVector3D y = QVector3D::crossProduct(z, x);
    const QQuaternion q = QQuaternion::fromAxes(x, y, z).normalized();
    // glTF stores a quaternion with its scalar part last.
    return QJsonArray{double(q.x()), double(q.y()), double(q.z()), double(q.scalar())};
}

QJsonArray colourTemperatureRgb(double kelvin)
{
    const std::array<float, 3> c = varno::render::temperatureColour(float(kelvin));
    return QJsonArray{double(c[0]), double(c[1]), double(c[2])};
}

namespace {

void appendText(QByteArray& out, const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '"' || u == '\\') {
            out.append('\\');
            out.append(c);
        } else if (u < 0x20) {
            out.append("\\u00");
            out.append(hex[u >> 4]);
            out.append(hex[u & 15]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

// The shortest text that reads back as the same number.
template <typename Number>
void appendNumber(QByteArray& out, Number value)
{
    // Room enough for the shortest form of a double and for a 64-bit integer. to_chars ignores the
    // locale and adds no terminating zero, hence the explicit length.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

void appendFloats(QByteArray& out, const std::array<float, 3>& v)
{
    out.append('[');
    for (std::size_t i = 0; i < 3; ++i) {
        if (i)
            out.append(',');
        // Widened to double first, so 0.1f is written as 0.10000000149011612, the value the float
        // really holds.
        appendNumber(out, double(v[i]));
    }
    out.append(']');
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    // QJsonDocument takes only an object or an array, so the scalar kinds are written by hand.
    // JSON has no infinity or NaN, so those become null, as does an undefined value.
    switch (value.type()) {
    case QJsonValue::Object:
        out.append(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        break;
    case QJsonValue::Array:
        out.append(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        if (value.isDouble() && std::isfinite(value.toDouble()))
            appendNumber(out, value.toDouble());
        else
            out.append("null");
        break;
    case QJsonValue::String:
        appendText(out, value.toString());
        break;
    default:
        out.append("null");
    }
}

// Writes `"key":` after a comma unless it opens the object.
void appendKey(QByteArray& out, const char* key)
{
    // A finished value ends in a quote, bracket, digit or letter, never in an open brace, so the
    // last byte tells whether a member came before. The key is written unescaped and must not need
    // escaping.
    if (!out.endsWith('{'))
        out.append(',');
    out.append('"');
    out.append(key);
    out.append("\":");
}

// `"key":[...]` of `count` elements, each written by element(i).
template <typename Element>
void appendArray(QByteArray& out, const char* key, std::size_t count, const Element& element)
{
    appendKey(out, key);
    out.append('[');
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out.append(',');
        element(i);
    }
    out.append(']');
}

} // namespace

QByteArray glbJsonText(const GlbBuilder& builder, const QJsonObject& fields)
{
    QByteArray out;
    out.reserve(qsizetype(builder.accessors.size()) * 120 + qsizetype(builder.meshes.size()) * 200 + 65536);
    out.append('{');
    // These members go out first, and nothing checks them against the keys written below, so a
    // name such as "nodes" or "meshes" here would appear twice.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        appendKey(out, it.key().toUtf8().constData());
        appendValue(out, it.value());
    }
    // glTF forbids empty arrays and a zero-length buffer, so an update scene
    // with nothing in it leaves them out rather than writing them empty.
    const std::size_t nodes = std::size_t(builder.nodeCount());
    const std::size_t entities = builder.meshes.size();
    appendKey(out, "scenes");
    out.append("[{");
    // Every node is listed as a root of the single scene. With no nodes the scene is written as an
    // empty object.
    if (nodes > 0)
        appendArray(out, "nodes", nodes, [&](std::size_t i) { appendNumber(out, i); });
    out.append("}]");
    if (nodes > 0) {
        appendArray(out, "nodes", nodes, [&](std::size_t i) {
            // With 3 meshes and 2 entries in the builder's own node array, nodes 0 to 2 are
            // entities and node 3 is entry 0 of that array. An entity's node uses its own index as
            // its mesh index.
            if (i >= entities) {
                appendValue(out, builder.nodes.at(qsizetype(i - entities)));
                return;
            }
            out.append("{\"name\":");
            appendText(out, builder.meshes[i].name);
            out.append(",\"mesh\":");
            appendNumber(out, i);
            out.append(",\"extras\":{\"varnoId\":");
            appendText(out, builder.meshes[i].id);
            out.append("}}");
        });
    }
    if (entities > 0) {
        appendArray(out, "meshes", entities, [&](std::size_t i) {
            const GlbEntityMesh& mesh = builder.meshes[i];
            out.append("{\"name\":");
            appendText(out, mesh.name);
            appendArray(out, "primitives", mesh.primitives.size(), [&](std::size_t k) {
                const GlbPrimitive& p = mesh.primitives[k];
                out.append("{\"attributes\":{\"POSITION\":");
                appendNumber(out, p.position);
                out.append(",\"NORMAL\":");
                appendNumber(out, p.normal);
                out.append(",\"TEXCOORD_0\":");
                appendNumber(out, p.texcoord);
                out.append("},\"material\":");
                appendNumber(out, p.material);
                out.append('}');
            });
            out.append('}');
        });
    }
    if (!builder.materials.isEmpty()) {
        appendKey(out, "materials");
        appendValue(out, builder.materials);
    }
    if (!builder.bufferViews.empty()) {
        appendArray(out, "bufferViews", builder.bufferViews.size(), [&](std::size_t i) {
            out.append("{\"buffer\":0,\"byteOffset\":");
            appendNumber(out, builder.bufferViews[i].byteOffset);
            out.append(",\"byteLength\":");
            appendNumber(out, builder.bufferViews[i].byteLength);
            out.append('}');
        });
    }
    if (!builder.accessors.empty()) {
        appendArray(out, "accessors", builder.accessors.size(), [&](std::size_t i) {
            // Any component count other than 3 is written as VEC2, so the count must be 2 or 3.
            const GlbAccessor& a = builder.accessors[i];
            out.append("{\"bufferView\":");
            appendNumber(out, a.bufferView);
            out.append(a.components == 3 ? ",\"componentType\":5126,\"type\":\"VEC3\",\"count\":"
                                         : ",\"componentType\":5126,\"type\":\"VEC2\",\"count\":");
            appendNumber(out, a.count);
            if (a.bounds) {
                out.append(",\"min\":");
                appendFloats(out, a.min);
                out.append(",\"max\":");
                appendFloats(out, a.max);
            }
            out.append('}');
        });
    }
    if (!builder.bin.isEmpty()) {
        appendKey(out, "buffers");
        out.append("[{\"byteLength\":");
        // The size without end padding; the binary chunk may be up to 3 bytes longer, which GLB
        // allows.
        appendNumber(out, builder.bin.size());
        out.append("}]");
    }
    if (!builder.images.isEmpty()) {
        appendKey(out, "images");
        appendValue(out, builder.images);
        appendKey(out, "textures");
        appendValue(out, builder.textures);
        appendKey(out, "samplers");
        // Textures choose a sampler by position, so the order of these two matters.
        out.append("[{\"wrapS\":10497,\"wrapT\":10497},{\"wrapS\":33648,\"wrapT\":33648}]");
    }
    if (!builder.cameras.isEmpty()) {
        appendKey(out, "cameras");
        appendValue(out, builder.cameras);
    }
    if (!builder.lights.isEmpty()) {
        appendKey(out, "extensions");
        appendValue(out, QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", builder.lights}}}});
    }
    if (!builder.extensionsUsed.isEmpty()) {
        QStringList names(builder.extensionsUsed.begin(), builder.extensionsUsed.end());
        // A QSet has no fixed order; sorting makes the same set of extensions give the same text.
        std::sort(names.begin(), names.end());
        appendKey(out, "extensionsUsed");
        appendValue(out, QJsonArray::fromStringList(names));
    }
    out.append('}');
    return out;
}

void writeGlbFile(const QString& path, const QByteArray& jsonText, const GlbBody& bin)
{
    const qsizetype jsonLength = (jsonText.size() + 3) / 4 * 4;
    const qint64 binLength = (bin.size() + 3) / 4 * 4;
    // The 28 bytes are the 12-byte file header and two 8-byte chunk headers. JSON of 101 bytes and
    // a body of 10 are rounded up to 104 and 12, for a total of 144. The limit is tested before
    // the destination is opened and keeps each length within its 32-bit field.
    const quint64 total = 28ull + quint64(jsonLength) + quint64(binLength);
    if (total >= (1ull << 31))
        throw std::runtime_error("GLB trial exceeds 2 GiB");
    AtomicFile file(path);
    if (!file.open())
        throw std::runtime_error("Could not open GLB destination");
    char head[20];
    qToLittleEndian<quint32>(0x46546C67u, head);
    qToLittleEndian<quint32>(2u, head + 4);
    qToLittleEndian<quint32>(quint32(total), head + 8);
    qToLittleEndian<quint32>(quint32(jsonLength), head + 12);
    qToLittleEndian<quint32>(0x4E4F534Au, head + 16);
    QByteArray json = jsonText;
    // Filled up with spaces, which a JSON parser skips, whereas the binary chunk is filled with
    // zeros.
    json.append(QByteArray(jsonLength - jsonText.size(), ' '));
    if (!file.write(head, 20) || !file.write(json))
        throw std::runtime_error("Could not write GLB JSON");
    char binHead[8];
    qToLittleEndian<quint32>(quint32(binLength), binHead);
    qToLittleEndian<quint32>(0x004E4942u, binHead + 4);
    const QByteArray padding(qsizetype(binLength - bin.size()), '\0');
    // The chain keeps the file order and stops at the first failure, so commit is reached only
    // after every write has succeeded.
    if (!file.write(binHead, 8) || !bin.writeTo(file) || !file.write(padding) || !file.commit())
        throw std::runtime_error("Could not save GLB");
}

} // namespace ruvo
