/*
 * Packs lights into an RGBA float texture, adds a 3D grid that lists for each cell the lights able
 * to reach it, and separately fits shadow depth layers into a memory budget. LightGridData carries
 * the state between the steps. packLightRecords creates the records and fixes the width,
 * lightGridWanted tells whether a grid pays off and fits, setLightGridGeometry places the grid
 * around the lights, and appendLightGrid needs the results of both packing and placing.
 */
#include "viewport/presentation/light_grid.h"

#include "viewport/presentation/photographic_colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ruvo {

namespace {

float* texel(QByteArray& bytes, qsizetype index)
{
    // `index` counts texels of four floats, 16 bytes each, not bytes.
    return reinterpret_cast<float*>(bytes.data()) + index * 4;
}

const float* texel(const QByteArray& bytes, qsizetype index)
{
    return reinterpret_cast<const float*>(bytes.constData()) + index * 4;
}

constexpr double localShadowBudget = 134217728.0; // bytes of depth data

// Depth layers a light takes up: a spot light one, any other light six.
int facesOf(const RenderLight& light)
{
    return light.spot ? 1 : 6;
}

} // namespace

qsizetype lightGridTexels(const LightGridData& data, int count)
{
    // Four light numbers share a texel, rounded up: 33 lights need 9. Each cell has one header
    // texel and room for all `count` lights, however few it lists.
    const int listTexels = (count + 3) / 4;
    return static_cast<qsizetype>(data.records) + static_cast<qsizetype>(lightGridCellCount) * (1 + listTexels);
}

// Chooses one face size for all shadow layers and the lights that get them. `kept` holds positions
// in `emitters`, in emitter order when all fit and otherwise by priority.
LocalShadowLayout localShadowLayout(const std::vector<RenderLight>& emitters, int requestedSize, int maxTexture,
                                    int maxLayers, const Vec3& eye)
{
    int needed = 0;
    for (const RenderLight& light : emitters)
        needed += facesOf(light);
    LocalShadowLayout layout;
    int s = std::min(maxTexture, requestedSize);
    int fit = 0;
    // Halves the face size until all layers fit or it is 256 or less. If 20 layers are needed,
    // 2048 has room for 8 and 1024 for 32, so 1024 is taken, provided maxLayers allows 20.
    for (;;) {
        const double bytes = 4.0 * double(s) * double(s);
        fit = bytes > localShadowBudget ? 0 : std::min(static_cast<int>(localShadowBudget / bytes), maxLayers);
        if (s < 257 || fit >= needed)
            break;
        s /= 2;
    }
    layout.faceSize = s;
    std::vector<std::size_t> order(emitters.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (fit < needed)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // Distance in units of the light's own range: a light 3000 away with range 6000 (0.5)
            // goes before one 1000 away with range 1000 (1.0). The stable sort keeps emitter order
            // on ties.
            const auto key = [&](const RenderLight& light) { return length(light.position - eye) / light.range; };
            return key(emitters[a]) < key(emitters[b]);
        });
    for (std::size_t index : order) {
        const int faces = facesOf(emitters[index]);
        // Skips rather than stops, because a later spot light may still fit where six layers do
        // not.
        if (layout.layers + faces > fit)
            continue;
        layout.kept.push_back(index);
        layout.layers += faces;
    }
    return layout;
}

// Writes nine texels (36 floats) per light, light i starting at texel 9 * i. Returns nothing when
// a record is wider than the texture limit or the rows exceed it.
std::optional<LightGridData> packLightRecords(const std::vector<RenderLight>& emitters,
                                              const QHash<QString, LocalShadowEntry>& shadows, int maxTexture)
{
    const int k = static_cast<int>(emitters.size());
    if (maxTexture < 9)
        return std::nullopt;
    // Whole records per row, so none is split between rows: a limit of 4096 gives 455 per row, and
    // 1000 lights take 3 rows. No lights still give one zeroed record.
    const int perRow = std::min(maxTexture / 9, std::max(k, 1));
    const int rows = std::max((k + perRow - 1) / perRow, 1);
    if (rows > maxTexture)
        return std::nullopt;
    LightGridData data;
    data.width = 9 * perRow;
    data.height = rows;
    data.records = data.width * rows;
    data.bytes = QByteArray(static_cast<qsizetype>(data.records) * 16, '\0');
    for (int i = 0; i < k; ++i) {
        const RenderLight& light = emitters[static_cast<std::size_t>(i)];
        float* t = texel(data.bytes, static_cast<qsizetype>(i) * 9);
        const QVector3D colour = temperatureColour(static_cast<float>(light.temperature));
        const float a = static_cast<float>(light.azimuth * std::numbers::pi / 180.0);
        const float e = static_cast<float>(light.elevation * std::numbers::pi / 180.0);
        // Texels 0 to 4 of the record. The cone angles are full angles in degrees, so 60 is stored
        // as cos 30, about 0.866. The -1 for other lights makes appendLightGrid skip its cone
        // test.
        const float record[20] = {
            float(light.position.x), float(light.position.y), float(light.position.z), float(light.range),
            colour.x(), colour.y(), colour.z(), float(light.strength),
            std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e),
            light.spot ? float(std::cos(light.outerAngle / 2.0 * std::numbers::pi / 180.0)) : -1.0f,
            float(light.sourceRadius), float(std::cos(light.innerAngle / 2.0 * std::numbers::pi / 180.0)), 0.0f, 0.0f,
            0.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(t, record, sizeof(record));
        const auto shadow = shadows.constFind(light.id);
        if (shadow == shadows.cend())
            continue;
        // A light without a shadow entry keeps zeros here and in the matrix, which fills texels 5
        // to 8 column by column.
        t[16] = static_cast<float>(shadow->firstLayer);
        t[17] = static_cast<float>(shadow->faceCount);
        t[18] = shadow->nearPlane;
        t[19] = shadow->farPlane;
        for (int column = 0; column < 4; ++column) {
            const QVector4D c = shadow->matrix.column(column);
            float* m = t + 20 + column * 4;
            m[0] = c.x();
            m[1] = c.y();
            m[2] = c.z();
            m[3] = c.w();
        }
    }
    return data;
}

bool lightGridWanted(const LightGridData& data, int count, int maxTexture)
{
    if (count < 32)
        return false;
    // Rows are rounded up, and the whole texture may hold at most 524288 texels. The width must
    // come from packLightRecords, as it is the divisor.
    const qsizetype height = (lightGridTexels(data, count) + data.width - 1) / data.width;
    return height <= maxTexture && static_cast<qsizetype>(data.width) * height < 524289;
}

void setLightGridGeometry(LightGridData& data, const std::vector<RenderLight>& emitters)
{
    // Needs at least one light, since front() on an empty list is undefined.
    QVector3D low(emitters.front().position.x, emitters.front().position.y, emitters.front().position.z);
    QVector3D high = low;
    for (const RenderLight& light : emitters) {
        const QVector3D p(float(light.position.x), float(light.position.y), float(light.position.z));
        low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
        high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
    }
    // Padding gives even a single light a box with volume, so the divisions below stay finite. A
    // light at the origin gives a box of 4000 x 4000 x 4500 and a scale of 16 / 4000 = 0.004 cells
    // per unit in x.
    data.origin = QVector3D(low.x() - 2000.0f, low.y() - 2000.0f, low.z() - 3500.0f);
    data.scale = QVector3D(16.0f / (high.x() - low.x() + 4000.0f), 16.0f / (high.y() - low.y() + 4000.0f),
                           6.0f / (high.z() + 1000.0f - (low.z() - 3500.0f)));
    // The cell headers start right behind the records.
    data.cells = data.records;
    data.extent = std::max(low.length(), high.length());
}

void appendLightGrid(LightGridData& data, int count)
{
    const int listTexels = (count + 3) / 4;
    const qsizetype total = lightGridTexels(data, count);
    const int height = static_cast<int>((total + data.width - 1) / data.width);
    // The width stays the same, so the copied records keep their places while the texture only
    // grows in height.
    QByteArray bytes(static_cast<qsizetype>(data.width) * height * 16, '\0');
    std::memcpy(bytes.data(), data.bytes.constData(), static_cast<std::size_t>(data.records) * 16);
    // Half a cell in each direction; cell x has its centre at (2x + 1) halves from the origin.
    const QVector3D h(0.5f / data.scale.x(), 0.5f / data.scale.y(), 0.5f / data.scale.z());
    // The cell's circumscribed sphere, widened for rounding far from the origin.
    const float margin = h.length() + 2.0f + 0.00001f * data.extent;
    for (int z = 0; z < lightGridLayers; ++z)
        for (int y = 0; y < lightGridRows; ++y)
            for (int x = 0; x < lightGridColumns; ++x) {
                const int c = x + lightGridColumns * y + lightGridColumns * lightGridRows * z;
                const QVector3D centre(data.origin.x() + float(2 * x + 1) * h.x(),
                                       data.origin.y() + float(2 * y + 1) * h.y(),
                                       data.origin.z() + float(2 * z + 1) * h.z());
                // Lists have a fixed length per cell, so their places follow from c alone and no
                // cell can overrun the next.
                const qsizetype start = data.records + lightGridCellCount + static_cast<qsizetype>(c) * listTexels;
                float* list = texel(bytes, start);
                int listed = 0;
                for (int i = 0; i < count; ++i) {
                    const float* t = texel(bytes, static_cast<qsizetype>(i) * 9);
                    const QVector3D d = centre - QVector3D(t[0], t[1], t[2]);
                    // Distance from the light to the nearest point of the cell's sphere, negative
                    // when the light is inside it. Beyond the range no point of the cell can be
                    // reached.
                    const float s = d.length() - margin;
                    if (s > t[3])
                        continue;
                    // Drops a spot light whose cone misses the whole sphere: s is the least
                    // distance of its points, and the dot product plus the margin their greatest
                    // reach along the axis. The factor 1.001 leaves room for rounding, so doubtful
                    // lights stay listed. With the light inside the sphere the test proves nothing
                    // and is skipped.
                    if (t[11] >= 0.0f && s > 0.0f && t[11] * s > QVector3D::dotProduct(d, QVector3D(t[8], t[9], t[10])) + 1.001f * margin)
                        continue;
                    list[listed++] = static_cast<float>(i);
                }
                float* header = texel(bytes, data.records + c);
                // The header holds the list's first texel and its length. Floats hold whole
                // numbers exactly up to 2^24, far above the size lightGridWanted accepts.
                header[0] = static_cast<float>(start);
                header[1] = static_cast<float>(listed);
            }
    data.bytes = std::move(bytes);
    data.height = height;
}

} // namespace ruvo
