#include "unreal_bridge/scene/glb_builder.h"

#include "platform/atomic_write.h"

#include <QQuaternion>
#include <QVector3D>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ruvo {

void GlbBuilder::padBin()
{
    while (bin.size() % 4 != 0)
        bin.append('\0');
}

int GlbBuilder::addBufferView(const QByteArray& bytes)
{
    padBin();
    const int index = int(bufferViews.size());
    bufferViews.append(QJsonObject{{"buffer", 0}, {"byteOffset", qint64(bin.size())}, {"byteLength", qint64(bytes.size())}});
    bin.append(bytes);
    return index;
}

int GlbBuilder::addFloatAccessor(const std::vector<float>& floats, int components, bool withBounds)
{
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-lo[0], -lo[0], -lo[0]};
    QByteArray bytes(qsizetype(floats.size() * 4), Qt::Uninitialized);
    char* out = bytes.data();
    for (std::size_t i = 0; i < floats.size(); ++i) {
        const float f = floats[i];
        if (!std::isfinite(f))
            throw std::runtime_error("Non-finite mesh attribute");
        qToLittleEndian(f, out + i * 4);
        if (withBounds) {
            const std::size_t k = i % 3;
            lo[k] = std::min(lo[k], f);
            hi[k] = std::max(hi[k], f);
        }
    }
    const int view = addBufferView(bytes);
    QJsonObject accessor{{"bufferView", view},
                         {"componentType", 5126},
                         {"type", components == 3 ? "VEC3" : "VEC2"},
                         {"count", qint64(floats.size() / std::size_t(components))}};
    if (withBounds) {
        accessor.insert("min", glbVector3(lo[0], lo[1], lo[2]));
        accessor.insert("max", glbVector3(hi[0], hi[1], hi[2]));
    }
    const int index = int(accessors.size());
    accessors.append(accessor);
    return index;
}

void GlbBuilder::addLightNode(QJsonObject light, const double position[3], const double direction[3])
{
    extensionsUsed.insert(QStringLiteral("KHR_lights_punctual"));
    QJsonObject extras = light.value("extras").toObject();
    extras.insert("label", light.value("name"));
    light.insert("extras", extras);
    const int index = int(lights.size());
    const QString name = QStringLiteral("VarnoLight_%1").arg(index);
    light.insert("name", name);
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
    float f[3] = {float(direction[0]), float(direction[2]), float(-direction[1])};
    normaliseGlbVector(f);
    const QVector3D z(-f[0], -f[1], -f[2]);
    const QVector3D up = std::fabs(f[1]) < 0.999f ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1);
    const QVector3D x = QVector3D::crossProduct(up, z).normalized();
    const QVector3D y = QVector3D::crossProduct(z, x);
    const QQuaternion q = QQuaternion::fromAxes(x, y, z).normalized();
    return QJsonArray{double(q.x()), double(q.y()), double(q.z()), double(q.scalar())};
}

QJsonArray colourTemperatureRgb(double kelvin)
{
    struct Row {
        float kelvin, r, g, b;
    };
    static constexpr Row table[] = {{2000, 1.0f, 0.35f, 0.10f},
                                    {3000, 1.0f, 0.55f, 0.30f},
                                    {4500, 1.0f, 0.78f, 0.58f},
                                    {6500, 1.0f, 1.0f, 1.0f},
                                    {10000, 0.68f, 0.80f, 1.0f}};
    float t = float(kelvin);
    t = std::isfinite(t) ? std::clamp(t, 2000.0f, 10000.0f) : 6000.0f;
    std::size_t j = 1;
    while (j + 1 < std::size(table) && t > table[j].kelvin)
        ++j;
    const Row& a = table[j - 1];
    const Row& b = table[j];
    const float f = (t - a.kelvin) / (b.kelvin - a.kelvin);
    return QJsonArray{double((1 - f) * a.r + f * b.r), double((1 - f) * a.g + f * b.g), double((1 - f) * a.b + f * b.b)};
}

void writeGlbFile(const QString& path, const QByteArray& jsonText, const QByteArray& bin)
{
    const qsizetype jsonLength = (jsonText.size() + 3) / 4 * 4;
    const qsizetype binLength = (bin.size() + 3) / 4 * 4;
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
    json.append(QByteArray(jsonLength - jsonText.size(), ' '));
    if (!file.write(head, 20) || !file.write(json))
        throw std::runtime_error("Could not write GLB JSON");
    char binHead[8];
    qToLittleEndian<quint32>(quint32(binLength), binHead);
    qToLittleEndian<quint32>(0x004E4942u, binHead + 4);
    const QByteArray padding(binLength - bin.size(), '\0');
    if (!file.write(binHead, 8) || !file.write(bin) || !file.write(padding) || !file.commit())
        throw std::runtime_error("Could not save GLB");
}

} // namespace ruvo
