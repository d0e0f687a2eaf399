#pragma once

#include "model/records/render_material.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace ruvo {

struct ProjectData;
class AtomicFile;

// The binary body as the pieces it was given, in order, so that large vertex
// arrays go to the file as they are instead of being copied into one block.
class GlbBody {
public:
    qint64 size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    void append(const QByteArray& bytes);
    // Little-endian in the file.
    void append(std::vector<float> floats);
    // Zero bytes up to a multiple of 4.
    void pad();
    // Every piece in order; false when a write fell short.
    bool writeTo(AtomicFile& file) const;

private:
    std::vector<std::variant<QByteArray, std::vector<float>>> pieces_;
    qint64 size_ = 0;
};

// A view of the body (of buffer 0).
struct GlbBufferView {
    qint64 byteOffset = 0;
    qint64 byteLength = 0;
};

// A float accessor of 2 or 3 components; bounds (positions only) when given.
struct GlbAccessor {
    int bufferView = 0;
    int components = 3;
    qint64 count = 0;
    bool bounds = false;
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};

struct GlbPrimitive {
    int position = 0;
    int normal = 0;
    int texcoord = 0;
    int material = 0;
};

// An entity's node and its mesh; the two share an index.
struct GlbEntityMesh {
    QString name;
    QString id;
    std::vector<GlbPrimitive> primitives;
};

// The render scene document under construction: one binary body and the glTF
// arrays, each element's index being its position. One export owns one.
// The arrays a large scene fills by the ten thousand are plain records, and
// the nodes of the entities come before those in `nodes`.
struct GlbBuilder {
    GlbBody bin;
    std::vector<GlbBufferView> bufferViews;
    std::vector<GlbAccessor> accessors;
    std::vector<GlbEntityMesh> meshes;
    QJsonArray nodes, materials, textures, images, cameras, lights;
    QHash<QString, int> textureIndex;
    QHash<QString, int> materialIndex;
    QSet<QString> extensionsUsed;
    std::uint64_t triangleCount = 0;

    int addBufferView(const QByteArray& bytes);
    // The floats as one view of their own. The caller has checked them finite
    // (else "Non-finite mesh attribute") and gives the bounds it measured for
    // positions, none for the other attributes.
    int addFloatAccessor(std::vector<float> floats, int components, const float* min = nullptr,
                         const float* max = nullptr);
    int nodeCount() const { return int(meshes.size() + std::size_t(nodes.size())); }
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

// The compact JSON text of the document: the builder's arrays (those left
// empty are left out) and `fields`, the top-level members besides them.
QByteArray glbJsonText(const GlbBuilder& builder, const QJsonObject& fields);

// Writes the GLB container of the JSON text and the binary body through an
// atomic save; the destination changes only when all of it is committed.
void writeGlbFile(const QString& path, const QByteArray& json, const GlbBody& bin);

} // namespace ruvo
