#pragma once

#include "model/records/render_light.h"

#include <QByteArray>
#include <QHash>
#include <QMatrix4x4>
#include <QString>
#include <QVector3D>

#include <optional>
#include <vector>

namespace ruvo {

// Where one emitter's depth maps lie in the local shadow array.
struct LocalShadowEntry {
    int firstLayer = 0;
    int faceCount = 1;
    float nearPlane = 1.0f;
    float farPlane = 5000.0f;
    QMatrix4x4 matrix;
    QByteArray signature;
};

// The light data texture's content: nine RGBA float texels per emitter,
// then, from 32 emitters on, a 16 x 16 x 6 cell grid listing the emitters
// that can reach each cell.
struct LightGridData {
    int width = 0;
    int height = 0;
    int records = 0; // L: texels of the light block
    QByteArray bytes; // width x height x 16 bytes once complete
    int cells = 0;    // texel index of the first cell header, 0 without a grid
    QVector3D origin;
    QVector3D scale;
    float extent = 0.0f; // the larger length of the emitters' lowest and highest corners
};

constexpr int lightGridColumns = 16;
constexpr int lightGridRows = 16;
constexpr int lightGridLayers = 6;
constexpr int lightGridCellCount = lightGridColumns * lightGridRows * lightGridLayers;

// The light block alone (height = its rows); nullopt when `maxTexture`
// cannot hold the records.
std::optional<LightGridData> packLightRecords(const std::vector<RenderLight>& emitters,
                                              const QHash<QString, LocalShadowEntry>& shadows, int maxTexture);

// Texels of the light block and the grid of `count` emitters.
qsizetype lightGridTexels(const LightGridData& data, int count);

// Which emitters get depth maps and at what face size, within 128 MiB of
// depth data and `maxLayers`: indices into the emitters, in layer order.
struct LocalShadowLayout {
    int faceSize = 0;
    int layers = 0;
    std::vector<std::size_t> kept;
};
LocalShadowLayout localShadowLayout(const std::vector<RenderLight>& emitters, int requestedSize, int maxTexture,
                                    int maxLayers, const Vec3& eye);

// Whether the grid is built for `data` of `count` emitters, and its geometry.
bool lightGridWanted(const LightGridData& data, int count, int maxTexture);
void setLightGridGeometry(LightGridData& data, const std::vector<RenderLight>& emitters);
// Appends the cell headers and lists to the light block and sets the height.
void appendLightGrid(LightGridData& data, int count);

} // namespace ruvo
