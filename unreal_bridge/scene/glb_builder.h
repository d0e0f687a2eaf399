#pragma once

#include "model/records/render_material.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

namespace ruvo {

struct ProjectData;

// The render scene document under construction: one binary body and the glTF
// arrays, each element's index being its position. One export owns one.
struct GlbBuilder {
    QByteArray bin;
    QJsonArray bufferViews, accessors, meshes, nodes, materials, textures, images, cameras, lights;
    QHash<QString, int> textureIndex;
    QHash<QString, int> materialIndex;
    QSet<QString> extensionsUsed;
    std::uint64_t triangleCount = 0;

    int addBufferView(const QByteArray& bytes);
    // Little-endian floats as one view; throws "Non-finite mesh attribute".
    int addFloatAccessor(const std::vector<float>& floats, int components, bool withBounds);
    // A material texture as a PNG image; -1 for an empty reference.
    int addTexture(const ProjectData& project, const QString& reference, int slot, const RenderMaterial& material,
                   bool ownCoordinates);
    // A punctual light and the node placing it (position in mm, model axes).
    void addLightNode(QJsonObject light, const double position[3], const double direction[3]);
    void padBin();
};

QJsonArray glbVector3(float a, float b, float c);
// Rotation turning a node's -Z along a model-space direction, X kept level.
QJsonArray glbLookAtRotation(const double direction[3]);

// Linear colour of a colour temperature in kelvin, from the shared table.
QJsonArray colourTemperatureRgb(double kelvin);

// The common rule of the GLB and lighting code: unit length left alone, a
// near-zero vector zeroed, anything else divided by its length.
void normaliseGlbVector(float v[3]);

// Writes the GLB container of the JSON text and the binary body through an
// atomic save; the destination changes only when all of it is committed.
void writeGlbFile(const QString& path, const QByteArray& json, const QByteArray& bin);

} // namespace ruvo
