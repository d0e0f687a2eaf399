/*
 * Turns a material's images into PNG textures inside the GLB, with the pixels rewritten to what
 * glTF expects. GlbBuilder::addTexture returns a texture index, or -1 for an empty reference, and
 * its slot picks the treatment: 0 colour, 1 normal map, 2 roughness, 3 height map turned into a
 * normal map. Results are cached in textureIndex; a miss loads, converts, encodes and then appends
 * to the images and textures arrays in step. A failed load or encode throws before either array
 * grows.
 */
#include "model/document/material_ids.h"
#include "model/records/project_data.h"
#include "model/records/texture_store.h"
#include "unreal_bridge/scene/glb_builder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr int maxTextureSide = 4096;

QImage loadTexture(const ProjectData& project, const QString& reference)
{
    QImage image = loadMaterialTexture(reference, project.renderTextures, maxTextureSide);
    if (image.isNull())
        throw std::runtime_error("Could not read a Varno material texture");
    return image;
}

int roundByte(float v)
{
    return int(std::round(v)); // halves away from zero
}

// Height differences (and, combined, the normal map's own slopes) as a
// tangent-space normal map written over `image`.
void buildNormalMap(QImage& image, const QImage& heightImage, const RenderMaterial& material, bool combined, bool invert)
{
    const int W = image.width();
    const int H = image.height();
    const auto height = [&](int x, int y) { return float(qRed(reinterpret_cast<const QRgb*>(heightImage.constScanLine(y))[x])) / 255.0f; };
    // Neighbours past an edge follow the tiling, or a seam would show. A mirrored repeat shows the
    // edge texel again, so -1 becomes 0; a plain repeat wraps, so -1 in a 512 wide image becomes
    // 511.
    const auto neighbour = [&](int v, int size) {
        if (material.mirrored)
            return std::clamp(v, 0, size - 1);
        return (v % size + size) % size;
    };
    // The neighbours are two texels apart, hence the 0.5, and W / width turns the difference into
    // a slope. With W 1024, bump 2 and width 512, sx is 2, so a height drop of 0.5 along x alone
    // gives gx = 1 and a red value of 218.
    const float sx = float(W) * float(material.bump * 0.5) / float(material.width);
    const float sy = float(H) * float(material.bump * 0.5) / float(material.height);
    const float strength = float(material.normalStrength);
    QImage source = image.copy();
    for (int y = 0; y < H; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            float gx = (height(neighbour(x - 1, W), y) - height(neighbour(x + 1, W), y)) * sx;
            float gy = (height(x, neighbour(y - 1, H)) - height(x, neighbour(y + 1, H))) * sy;
            // A normal's slope is r / b, and slopes can be added where normals cannot. The floor
            // of 0.12 on b keeps near-horizontal normals from dividing by almost zero.
            if (combined && strength > 0.0f) {
                const float r = float(qRed(in[x])) / 127.5f - 1.0f;
                const float g = float(qGreen(in[x])) / 127.5f - 1.0f;
                const float b = std::max(float(qBlue(in[x])) / 127.5f - 1.0f, 0.12f);
                gx += strength * r / b;
                gy += (invert ? -1.0f : 1.0f) * strength * g / b;
            }
            const float length = std::sqrt(gx * gx + gy * gy + 1.0f);
            float n[3] = {gx, gy, 1.0f};
            if (std::fabs(length - 1.0f) > 0.00001f) {
                n[0] /= length;
                n[1] /= length;
                n[2] = 1.0f / length;
            }
            out[x] = qRgba(roundByte((n[0] * 0.5f + 0.5f) * 255.0f), roundByte((n[1] * 0.5f + 0.5f) * 255.0f),
                           roundByte((n[2] * 0.5f + 0.5f) * 255.0f), 255);
        }
    }
}

} // namespace

int GlbBuilder::addTexture(const ProjectData& project, const QString& reference, int slot, const RenderMaterial& material,
                           bool ownCoordinates)
{
    if (reference.isEmpty())
        return -1;
    const int channel = slot == 2 ? material.roughnessChannel : 0;
    // Green is flipped when exactly one of mesh UVs and normalFlipY holds; with both, the two
    // flips cancel. For roughness the same flag turns gloss into roughness.
    const bool invert = slot == 1 ? ownCoordinates != material.normalFlipY : slot == 2 ? material.roughnessIsGloss : false;
    const bool combined = slot == 1 && !material.heightMap.isEmpty() && material.bump > 0.0;
    QString key = QStringLiteral("%1:%2:%3:%4:%5")
                      .arg(reference)
                      .arg(slot)
                      .arg(channel)
                      .arg(invert ? 1 : 0)
                      .arg(material.mirrored ? 1 : 0);
    // The combined map also depends on the height map, bump and strength, so the material's hash
    // keeps materials with other values apart.
    if (combined)
        key += QStringLiteral(":") + renderMaterialHash(material);
    const auto cached = textureIndex.constFind(key);
    if (cached != textureIndex.constEnd())
        return *cached;

    QImage image = loadTexture(project, reference);
    // glTF reads base colour textures as sRGB. The other slots hold plain data that a colour
    // conversion would distort, so their colour space tag is cleared before saving.
    if (slot == 0 && image.colorSpace().isValid())
        image.convertToColorSpace(QColorSpace::SRgb);
    // ARGB32 scan lines read as QRgb; the PNG writer stores them as RGBA bytes.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (slot == 1 && !combined && invert) {
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgba(qRed(line[x]), 255 - qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]));
        }
    } else if (slot == 2) {
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                const int bytes[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                // glTF takes roughness from green and metalness from blue and multiplies them by
                // the factors, so 255 in blue leaves metallicFactor as it is. A gloss of 200 is
                // written as 55.
                const int v = bytes[std::clamp(channel, 0, 3)];
                line[x] = qRgba(255, invert ? 255 - v : v, 255, 255);
            }
        }
    } else if (slot == 3 || combined) {
        // For a height map alone, both images share their data until buildNormalMap first writes a
        // row; that detaches the target, so the heights stay intact.
        QImage heightImage = image;
        if (combined)
            heightImage = loadTexture(project, material.heightMap)
                              .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
        buildNormalMap(image, heightImage, material, combined, invert);
    }
    if (slot != 0)
        image.setColorSpace(QColorSpace());

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw std::runtime_error("Could not encode a material texture");

    const int k = int(images.size());
    const QString name = QStringLiteral("VarnoTexture_%1").arg(k);
    textures.append(QJsonObject{{"name", name}, {"source", k}, {"sampler", material.mirrored ? 1 : 0}});
    images.append(QJsonObject{{"name", name}, {"bufferView", addBufferView(png)}, {"mimeType", "image/png"}});
    const int index = int(textures.size()) - 1;
    textureIndex.insert(key, index);
    return index;
}

} // namespace ruvo
