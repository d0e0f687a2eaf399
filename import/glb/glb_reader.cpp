/*
 * Turns a GLB file into a flat list of groups and meshes, with the materials and textures they
 * use. readGlbFile loads the container, checks that the asset is self-contained and trims the
 * binary buffer; visitNode then walks the scene depth first, multiplying transforms down the tree,
 * and hands each primitive to readPrimitive. The state of the walk lives in one GlbReader: the
 * result so far, the caches of converted images and materials, and the set of visited nodes.
 * Accessor views point straight into its binData, so the buffer must be trimmed before the walk
 * and stay unchanged during it. Failures throw out of the whole walk, so a half-filled result does
 * not reach the caller.
 */
#include "import/glb/glb_container.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/mesh_parts.h"
#include "import/glb/glb_material.h"
#include "import/glb/glb_mesh_import.h"
#include "import/glb/glb_values.h"

#include "mesh/core/mesh_weld.h"
#include "model/document/material_ids.h"
#include "model/records/polygon_mesh.h"
#include "model/records/render_material_json.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>


#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// The position and index limits apply to one primitive, while maxTriangles covers the whole file:
// 3,145,728 indices are 1,048,576 triangles, so two primitives at the limit use it up.
constexpr int maxPositions = 524'288;
constexpr int maxIndices = 3'145'728;
constexpr std::int64_t maxTriangles = 2'097'152;
constexpr int maxNodes = 8'192;
constexpr int maxDepth = 64;

// Being noreturn, it can end a branch of a function that returns a value, such as the default case
// in readAccessor.
[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// A 4 x 4 single-precision matrix, column-major as glTF stores it: m[column * 4 + row].
struct Matrix {
    // Starts as the identity: top-level nodes use it as their parent transform, and localMatrix
    // relies on its bottom row of 0, 0, 0, 1.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float at(int row, int column) const { return m[std::size_t(column * 4 + row)]; }
    float& at(int row, int column) { return m[std::size_t(column * 4 + row)]; }

    // The product applies b first and then a, so a child's transform belongs on the right.
    friend Matrix operator*(const Matrix& a, const Matrix& b)
    {
        Matrix r;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a.at(row, k) * b.at(k, column);
                r.at(row, column) = sum;
            }
        return r;
    }

    // Covers the 3 x 3 linear part only, as translation does not change volume or handedness. A
    // negative value means that the transform mirrors.
    float determinant() const
    {
        return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1))
            - at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0))
            + at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    }

    // The inverse transpose of the linear part, for normals.
    std::array<float, 9> normalMatrix() const
    {
        // The caller must rule out a zero determinant first, as readPrimitive does, because every
        // entry is divided by it.
        const float d = determinant();
        std::array<float, 9> n{};
        // Cofactors of the 3 x 3 part divided by the determinant are the inverse transpose.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                // Taking the next two rows and columns cyclically builds the cofactor's sign in.
                // Row 0, column 1 gives m12 * m20 - m10 * m22, already negated compared with the
                // plain minor.
                const int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
                const int c0 = (column + 1) % 3, c1 = (column + 2) % 3;
                n[std::size_t(row * 3 + column)] = (at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0)) / d;
            }
        return n;
    }
};

// An accessor resolved to its bytes inside the binary chunk.
struct GlbAccessorView {
    // Not owned: points into GlbReader::binData.
    const char* data = nullptr;
    int count = 0;
    // Bytes from the start of one element to the start of the next; larger than the element when
    // attributes are interleaved.
    int stride = 0;
    int componentType = 0;
    int componentSize = 0;
    bool normalized = false;
};

// Copies the bytes because an address computed from file offsets and strides need not be aligned
// for a float.
float floatAt(const char* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

} // namespace

// The working state of one read.
struct GlbReader {
    QJsonObject json;
    // Must not be resized or replaced while a GlbAccessorView or a raw buffer view is in use.
    QByteArray binData;
    const std::function<bool()>* cancelled = nullptr;
    GlbMeshImport result;
    // Keyed by image index, so textures that share an image are hashed only once.
    std::map<int, QString> imageTextureIds;
    // Keyed by material index, with -1 for primitives that name no material.
    std::map<int, QString> materialIds;
    // Holds the nodes of the whole walk, not just the current branch, so it catches both cycles
    // and a node reached from two parents, and its size serves as the node count.
    QSet<int> visitedNodes;

    // A missing key or a value that is not an array gives an empty array.
    QJsonArray array(const char* key) const { return json.value(QLatin1String(key)).toArray(); }

    // Cancelling leaves by the same exception route as a broken file. Both a null pointer and an
    // empty function mean that the read cannot be cancelled.
    void checkCancel() const
    {
        if (cancelled && *cancelled && (*cancelled)())
            fail("GLB import cancelled.");
    }

    void addWarning(const QString& text)
    {
        if (!result.warnings.contains(text))
            result.warnings.append(text);
    }

    // The bytes of a buffer view without a copy: valid only while binData is.
    QByteArray bufferViewBytes(const QJsonObject& view) const
    {
        const QJsonValue buffer = view.value(QStringLiteral("buffer"));
        // Only buffer 0 is accepted, the one held in the file's binary chunk. A view without a
        // buffer index fails here as well.
        if (!buffer.isDouble() || buffer.toDouble() != 0.0)
            fail("Save a self-contained GLB with embedded buffers.");
        const qint64 offset = glbByteOffset(view);
        const qint64 length = glbInteger(view.value(QStringLiteral("byteLength")), 1, int(binData.size()));
        if (offset + length > binData.size())
            fail("A GLB buffer range exceeds the file length.");
        return QByteArray::fromRawData(binData.constData() + offset, qsizetype(length));
    }

    // Follows an accessor through its buffer view to the binary chunk and checks the whole range
    // once, so the loops in readPrimitive can step by stride without testing bounds. The result
    // holds a pointer into binData and no copy.
    GlbAccessorView readAccessor(const QJsonValue& index, const char* type, int components, int largestCount) const
    {
        const QJsonObject accessor = glbObject(array("accessors"), index);
        if (accessor.value(QStringLiteral("type")).toString() != QLatin1String(type)
            || accessor.contains(QStringLiteral("sparse")))
            fail("Unsupported sparse accessor or attribute type in GLB.");
        const QJsonObject viewObject = glbObject(array("bufferViews"), accessor.value(QStringLiteral("bufferView")));
        const QByteArray view = bufferViewBytes(viewObject);
        GlbAccessorView result;
        result.componentType = glbInteger(accessor.value(QStringLiteral("componentType")), 0, INT_MAX);
        // glTF's component codes: unsigned byte, unsigned short, unsigned int and float. Signed
        // types are refused.
        switch (result.componentType) {
        case 5121: result.componentSize = 1; break;
        case 5123: result.componentSize = 2; break;
        case 5125:
        case 5126: result.componentSize = 4; break;
        default: fail("Unsupported GLB attribute encoding.");
        }
        const int elementSize = components * result.componentSize;
        const QJsonValue stride = viewObject.value(QStringLiteral("byteStride"));
        // Without a stated stride the elements are tightly packed: a VEC3 of floats steps by 12
        // bytes.
        result.stride = stride.isUndefined() ? elementSize : glbInteger(stride, elementSize, 252);
        const qint64 offset = glbByteOffset(accessor);
        result.count = glbInteger(accessor.value(QStringLiteral("count")), 1, largestCount);
        // The last element needs its own size but not a full stride. Three 12-byte elements at
        // stride 24 take 24 * 2 + 12 = 60 bytes, not 72. The product is taken in 64 bits so that
        // it cannot overflow an int.
        if (qint64(result.stride) * (result.count - 1) + elementSize + offset > view.size())
            fail("A GLB attribute exceeds its buffer range.");
        result.normalized = accessor.value(QStringLiteral("normalized")).toBool(false);
        // Stays valid after the local view is gone, because that view only refers to the bytes of
        // binData.
        result.data = view.constData() + offset;
        return result;
    }

    // Resolves a texture slot to the content id of its image, storing the image on first use. An
    // absent slot gives an empty id, which materialId reads as untextured.
    QString textureId(const QJsonValue& info)
    {
        if (info.isUndefined())
            return {};
        const QJsonObject object = info.toObject();
        const QJsonValue texCoord = object.value(QStringLiteral("texCoord"));
        // Only the first UV set is read from primitives, so a texture that asks for another one
        // could not be mapped. An absent texCoord means set 0.
        if (!texCoord.isUndefined() && !(texCoord.isDouble() && texCoord.toDouble() == 0.0))
            fail("Bake textures using TEXCOORD_0 before exporting GLB.");
        if (object.contains(QStringLiteral("extensions")))
            addWarning(QStringLiteral("Texture transforms in the source must be baked into UVs for varno."));
        const QJsonObject texture = glbObject(array("textures"), object.value(QStringLiteral("index")));
        const QJsonArray images = array("images");
        const int source = glbInteger(texture.value(QStringLiteral("source")), 0, int(images.size()) - 1);
        if (const auto known = imageTextureIds.find(source); known != imageTextureIds.end())
            return known->second;
        const QJsonObject image = glbObject(images, source);
        if (image.contains(QStringLiteral("uri")))
            fail("Save the GLB with embedded images.");
        // The texture outlives the file's buffer, so it takes its own copy of
        // the bytes: copying a view only shares the buffer's pointer.
        const QByteArray view = bufferViewBytes(glbObject(array("bufferViews"), image.value(QStringLiteral("bufferView"))));
        const QByteArray bytes(view.constData(), view.size());
        // The id comes from the bytes alone, so the same picture embedded under two image indices
        // is stored once.
        const QString id = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        if (!result.textures.contains(id)) {
            validateTextureData(id, bytes);
            result.textures.insert(id, bytes);
        }
        imageTextureIds[source] = id;
        return id;
    }

    // Converts a material on first use and returns its content id. The caller says whether the
    // primitive has UVs, since one material can be shared by primitives with and without them.
    QString materialId(const QJsonObject& primitive, bool hasUv)
    {
        const QJsonValue reference = primitive.value(QStringLiteral("material"));
        const QJsonArray materials = array("materials");
        // A primitive without a material gets index -1 and is converted from an empty object, so
        // such primitives share one default material.
        const int index = reference.isUndefined() ? -1 : glbInteger(reference, 0, int(materials.size()) - 1);
        const auto textured = [](const RenderMaterial& m) {
            return !m.albedo.isEmpty() || !m.normal.isEmpty() || !m.roughnessMap.isEmpty();
        };
        if (const auto known = materialIds.find(index); known != materialIds.end()) {
            // The UV check has to be repeated on a cache hit: the primitive that first brought in
            // the material may have had UVs while this one has none.
            if (!hasUv && textured(result.materials.value(known->second)))
                fail("A textured GLB primitive requires UV coordinates.");
            return known->second;
        }
        const QJsonObject source = index < 0 ? QJsonObject() : glbObject(materials, index);
        RenderMaterial material = glbRenderMaterial(source, [this](const QJsonValue& info) { return textureId(info); },
            [this](const QString& text) { addWarning(text); });
        if (!hasUv && textured(material))
            fail("A textured GLB primitive requires UV coordinates.");
        validateRenderMaterial(material);
        // Materials that hash alike under different indices end up as one entry in the result.
        const QString id = renderMaterialHash(material);
        result.materials.insert(id, material);
        materialIds[index] = id;
        return id;
    }

    // Adds a node's group first, then its meshes, then its children, so a parent precedes its
    // descendants in the entity list.
    void visitNode(const QJsonValue& index, const Matrix& parentWorld, const QString& parentId, int depth)
    {
        checkCancel();
        const QJsonArray nodes = array("nodes");
        const int node = glbInteger(index, 0, int(nodes.size()) - 1);
        // Tested before descending, so a cycle ends here and not in endless recursion. Top-level
        // nodes have depth 0, and depth 64 is still accepted.
        if (depth > maxDepth || visitedNodes.size() >= maxNodes || visitedNodes.contains(node))
            fail("The GLB node hierarchy is too large or invalid.");
        visitedNodes.insert(node);
        if (!nodes[node].isObject())
            fail("Invalid GLB object reference.");
        const QJsonObject object = nodes[node].toObject();
        if (object.contains(QStringLiteral("skin")))
            fail("Bake the visible pose as a static mesh before exporting GLB.");

        // Matrices stay in glTF's axes and units down the whole tree; readPrimitive converts
        // finished world positions just once.
        const Matrix world = parentWorld * localMatrix(object);
        const QJsonArray children = object.value(QStringLiteral("children")).toArray();
        QJsonArray primitives;
        if (object.contains(QStringLiteral("mesh")))
            primitives = glbObject(array("meshes"), object.value(QStringLiteral("mesh")))
                             .value(QStringLiteral("primitives")).toArray();
        // A leaf without geometry, such as a camera or an empty, leaves no entity, though it still
        // counts towards the node limit.
        if (children.isEmpty() && primitives.isEmpty())
            return;
        QString name = object.value(QStringLiteral("name")).toString().left(120);
        if (name.isEmpty())
            name = QStringLiteral("Mesh");
        QString parent = parentId;
        // A group is made only when there is something to hold together. A childless node "Wall"
        // with one primitive becomes a single mesh "Wall"; with two it becomes a group "Wall"
        // holding "Wall · 1" and "Wall · 2".
        if (!children.isEmpty() || primitives.size() > 1) {
            Entity group(EntityKind::Group);
            group.name = name;
            group.parentId = parentId;
            // The id is taken before the group is moved into the list.
            parent = group.id;
            result.entities.push_back(std::move(group));
        }
        for (qsizetype i = 0; i < primitives.size(); ++i) {
            // The node name was cut to 120 characters so that the number normally fits within the
            // 128 allowed here.
            const QString entityName = primitives.size() > 1 ? name + QStringLiteral(" · %1").arg(i + 1) : name;
            readPrimitive(glbObject(primitives, int(i)), entityName.left(128), parent, world);
        }
        // A node with children has made a group above, so parent is that group's id here.
        for (const QJsonValue& child : children)
            visitNode(child, world, parent, depth + 1);
    }

    // Builds the node's transform relative to its parent. A "matrix" entry wins, and translation,
    // rotation and scale are then not read.
    static Matrix localMatrix(const QJsonObject& node)
    {
        Matrix local;
        if (node.contains(QStringLiteral("matrix"))) {
            const QJsonArray values = node.value(QStringLiteral("matrix")).toArray();
            if (!node.value(QStringLiteral("matrix")).isArray() || values.size() != 16)
                fail("Invalid GLB vector or matrix length.");
            for (int i = 0; i < 16; ++i) {
                if (!values[i].isDouble())
                    fail("Invalid GLB vector or matrix length.");
                local.m[std::size_t(i)] = float(values[i].toDouble());
                // Tested after narrowing, so that a finite double too large for a float is caught
                // as well.
                if (!std::isfinite(local.m[std::size_t(i)]))
                    fail("The GLB file contains a non-finite number.");
            }
            // In column-major order these four entries are the bottom row. The corner loop in
            // readPrimitive uses only the upper three rows and would silently drop a projective
            // part.
            if (local.m[3] != 0.0f || local.m[7] != 0.0f || local.m[11] != 0.0f || local.m[15] != 1.0f)
                fail("GLB node transforms must be affine.");
            return local;
        }
        const std::array<float, 3> t = glbVec3(node.value(QStringLiteral("translation")), {0, 0, 0});
        const std::array<float, 4> q = glbVec4(node.value(QStringLiteral("rotation")), {0, 0, 0, 1});
        const std::array<float, 3> s = glbVec3(node.value(QStringLiteral("scale")), {1, 1, 1});
        const float squared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        // Tolerates rounding but not a quaternion far from unit length: (0, 0, 0, 1.1) has a
        // square of 1.21 and is normalised below. Written as a negated range so that NaN fails
        // too.
        if (!(squared > 0.5f && squared < 2.0f))
            fail("Invalid GLB node rotation.");
        const float norm = std::sqrt(squared);
        const float x = q[0] / norm, y = q[1] / norm, z = q[2] / norm, w = q[3] / norm;
        const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
        // Scaling the columns applies scale first, then rotation, then translation. A quarter turn
        // about z with scale (2, 1, 1) sends (1, 0, 0) to (0, 2, 0).
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                local.at(row, column) = r[row][column] * s[std::size_t(column)];
            local.at(row, 3) = t[std::size_t(row)];
        }
        return local;
    }

    // Converts one primitive into a mesh entity. Attributes and limits are checked before the
    // large arrays are allocated, and the entity joins the result only once its mesh and material
    // are complete.
    void readPrimitive(const QJsonObject& primitive, const QString& name, const QString& parentId, const Matrix& world)
    {
        checkCancel();
        const QJsonValue mode = primitive.value(QStringLiteral("mode"));
        // Mode 4 is a plain triangle list and also glTF's default when the mode is absent.
        if (!mode.isUndefined() && !(mode.isDouble() && mode.toDouble() == 4.0))
            fail("Export the GLB as triangle meshes.");
        if (primitive.contains(QStringLiteral("targets")))
            fail("Apply the desired shape keys before exporting GLB.");
        const QJsonObject attributes = primitive.value(QStringLiteral("attributes")).toObject();
        const GlbAccessorView positions = readAccessor(attributes.value(QStringLiteral("POSITION")), "VEC3", 3, maxPositions);
        if (positions.componentType != 5126 || positions.normalized)
            fail("GLB positions must be uncompressed floats.");
        const int P = positions.count;
        std::optional<GlbAccessorView> normals;
        if (attributes.contains(QStringLiteral("NORMAL"))) {
            normals = readAccessor(attributes.value(QStringLiteral("NORMAL")), "VEC3", 3, P);
            if (normals->componentType != 5126 || normals->normalized || normals->count != P)
                fail("Invalid GLB vertex normals.");
        }
        std::optional<GlbAccessorView> uvs;
        if (attributes.contains(QStringLiteral("TEXCOORD_0"))) {
            uvs = readAccessor(attributes.value(QStringLiteral("TEXCOORD_0")), "VEC2", 2, P);
            // Integer UVs are accepted only as normalized fractions, because uvOf divides them by
            // the largest value of their type.
            const bool encoding = uvs->componentType == 5126
                || (uvs->normalized && (uvs->componentType == 5121 || uvs->componentType == 5123));
            if (uvs->count != P || !encoding)
                fail("Invalid GLB UV data.");
        }
        std::optional<GlbAccessorView> indices;
        if (primitive.contains(QStringLiteral("indices"))) {
            indices = readAccessor(primitive.value(QStringLiteral("indices")), "SCALAR", 1, maxIndices);
            if (indices->componentType == 5126 || indices->normalized)
                fail("Invalid GLB triangle index type.");
        }
        // Without indices, each run of three vertices forms a triangle, so the vertex count takes
        // the place of the index count.
        const int n = indices ? indices->count : P;
        if (n < 3 || n % 3 != 0)
            fail("Incomplete GLB triangle indices.");
        if (result.triangles + n / 3 > maxTriangles)
            fail("GLB scene contains too many triangles for editing.");
        const float det = world.determinant();
        // A flattened or non-finite transform has no usable inverse, and normalMatrix divides by
        // this value.
        if (!std::isfinite(det) || det == 0.0f)
            fail("A GLB node has a zero scale or invalid transform.");
        const std::array<float, 9> normalMatrix = world.normalMatrix();
        const bool mirrored = det < 0.0f;

        // The matrices as plain numbers: the loops below run once per corner.
        float w[12];
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                w[row * 4 + column] = world.at(row, column);
        const float* nm = normalMatrix.data();
        const GlbAccessorView* normalData = normals ? &*normals : nullptr;
        const GlbAccessorView* uvData = uvs ? &*uvs : nullptr;
        const GlbAccessorView* indexData = indices ? &*indices : nullptr;
        // A mirroring transform would turn the faces inside out: take the corners 0, 2, 1.
        const int order[3] = {0, mirrored ? 2 : 1, mirrored ? 1 : 2};
        // Gives the file's vertex for a corner of the finished mesh. The later passes all go
        // through it, so they agree on the winding. When mirrored, corner 4 reads index 5 and
        // corner 5 reads index 4; otherwise each reads its own.
        const auto sourceIndex = [indexData, &order](std::size_t corner) -> std::uint32_t {
            const std::size_t k = corner - corner % 3 + std::size_t(order[corner % 3]);
            if (!indexData)
                return std::uint32_t(k);
            const char* p = indexData->data + std::ptrdiff_t(indexData->stride) * std::ptrdiff_t(k);
            switch (indexData->componentType) {
            case 5121: return quint8(*p);
            case 5123: return qFromLittleEndian<quint16>(p);
            default: return qFromLittleEndian<quint32>(p);
            }
        };
        // Flips v, since glTF measures it from the top of the image. Normalized bytes (51, 51)
        // give u = 0.2 and v = 0.8.
        const auto uvOf = [uvData](std::uint32_t source) -> MeshUv {
            const char* p = uvData->data + std::ptrdiff_t(uvData->stride) * source;
            switch (uvData->componentType) {
            case 5121: return {quint8(p[0]) / 255.0, 1.0 - quint8(p[1]) / 255.0};
            case 5123: return {qFromLittleEndian<quint16>(p) / 65535.0, 1.0 - qFromLittleEndian<quint16>(p + 2) / 65535.0};
            default: return {double(floatAt(p)), 1.0 - double(floatAt(p + 4))};
            }
        };

        // Vertices are numbered in the order corners first use them, as a
        // walk over the triangles would; the walk runs in parts on all cores:
        // the first corner of each source vertex, then per part the count of
        // first uses, then the vertices at their offsets, then the triangles.
        const std::size_t corners = std::size_t(n);
        // Parts of 65,536 corners may start in the middle of a triangle. That works because
        // sourceIndex needs nothing but the corner number.
        constexpr std::size_t partSize = std::size_t{1} << 16;
        constexpr std::uint32_t unused = std::numeric_limits<std::uint32_t>::max();
        // Fresh pages cost a fault each: the large arrays are first touched
        // on all threads, and the mesh's own arrays, which fill as they are
        // sized, are sized beside the other work.
        PolygonMesh mesh;
        // The task writes to mesh, so the future is declared after it: should something throw
        // below, the future is destroyed first and waits for a running task while mesh still
        // exists.
        std::future<void> trianglesSized = std::async(meshWorkerLaunch(), [&] { mesh.triangles.resize(corners / 3); });
        const auto firstUse = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t(P));
        forEachMeshPart(std::size_t(P), partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
            std::fill(firstUse.get() + begin, firstUse.get() + end, unused);
        });
        forEachMeshPart(corners, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                const std::uint32_t source = sourceIndex(k);
                // This pass reaches every index, so the later passes use indices without checking
                // them again. It has to come before firstUse is touched.
                if (source >= std::uint32_t(P))
                    fail("A GLB triangle index exceeds the vertex count.");
                // Several parts may meet the same vertex, so the smallest corner is kept with an
                // atomic minimum. A failed exchange reloads seen, and the loop ends once a smaller
                // corner is stored. The outcome does not depend on which thread comes first.
                std::atomic_ref<std::uint32_t> first(firstUse[source]);
                std::uint32_t seen = first.load(std::memory_order_relaxed);
                while (std::uint32_t(k) < seen && !first.compare_exchange_weak(seen, std::uint32_t(k), std::memory_order_relaxed)) {
                }
            }
        });
        // One slot longer than the number of parts: counts go in at part + 1, so the running sum
        // turns them into start offsets. Counts 3, 2, 4 become 0, 3, 5, 9, and the last entry is
        // the number of vertices used.
        std::vector<std::size_t> partStart(meshPartCount(corners, partSize) + 1, 0);
        forEachMeshPart(corners, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::size_t count = 0;
            // A used vertex has exactly one first corner, so it is counted in one part only.
            for (std::size_t k = begin; k < end; ++k)
                count += firstUse[sourceIndex(k)] == k;
            partStart[part + 1] = count;
        });
        for (std::size_t part = 1; part < partStart.size(); ++part)
            partStart[part] += partStart[part - 1];

        // Normals share the vertices' numbering and length, and stay empty when the file has none.
        std::future<void> normalsSized = std::async(meshWorkerLaunch(), [&] {
            if (normalData)
                mesh.normals.resize(partStart.back());
        });
        mesh.vertices.resize(partStart.back());
        normalsSized.get();
        // Written by each vertex's first corner, and read only for used vertices.
        const auto vertexOf = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t(P));
        forEachMeshPart(corners, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
            // Each part fills only the slots from its own offset up to the next part's, so the
            // writes need no lock.
            std::size_t slot = partStart[part];
            for (std::size_t k = begin; k < end; ++k) {
                const std::uint32_t source = sourceIndex(k);
                if (firstUse[source] != k)
                    continue;
                const char* p = positions.data + std::ptrdiff_t(positions.stride) * source;
                const float x = floatAt(p), y = floatAt(p + 4), z = floatAt(p + 8);
                const float wx = w[0] * x + w[1] * y + w[2] * z + w[3];
                const float wy = w[4] * x + w[5] * y + w[6] * z + w[7];
                const float wz = w[8] * x + w[9] * y + w[10] * z + w[11];
                // Turns glTF's y-up axes to z-up and scales by 1000: (1, 2, 3) becomes (1000,
                // -3000, 2000). This axis change is a pure rotation, so it does not affect the
                // winding chosen above.
                mesh.vertices[slot] = {double(wx) * 1000.0, -double(wz) * 1000.0, double(wy) * 1000.0};
                if (normalData) {
                    const char* q = normalData->data + std::ptrdiff_t(normalData->stride) * source;
                    const float a = floatAt(q), b = floatAt(q + 4), c = floatAt(q + 8);
                    float nx = nm[0] * a + nm[1] * b + nm[2] * c;
                    float ny = nm[3] * a + nm[4] * b + nm[5] * c;
                    float nz = nm[6] * a + nm[7] * b + nm[8] * c;
                    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                    // A normal of almost no length has no direction and is stored as zero, which
                    // avoids the division. One already within 0.00001 of unit length is kept as it
                    // is, without another rounding.
                    if (length <= 0.00001f) {
                        nx = ny = nz = 0.0f;
                    } else if (std::abs(length - 1.0f) > 0.00001f) {
                        nx /= length;
                        ny /= length;
                        nz /= length;
                    }
                    // The same turn of axes as for positions, without the scale or the
                    // translation.
                    mesh.normals[slot] = {double(nx), -double(nz), double(ny)};
                }
                vertexOf[source] = std::uint32_t(slot++);
            }
        });
        // The triangle array must have its full size before the parts below write into it.
        trianglesSized.get();
        // Cancelling is asked once per 4,096 triangles, one caller at a time.
        std::mutex asking;
        // The part size is a multiple of 4,096, so parts start on a triangle that asks; even a
        // small mesh asks once, at triangle 0.
        forEachMeshPart(corners / 3, 5 * 4096, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t t = begin; t < end; ++t) {
                if (t % 4096 == 0) {
                    const std::lock_guard lock(asking);
                    checkCancel();
                }
                for (std::size_t j = 0; j < 3; ++j)
                    mesh.triangles[t][j] = vertexOf[sourceIndex(3 * t + j)];
            }
        });
        // The weld keeps the corners in order, so the blob takes each
        // corner's UV from the file's vertex as it is written.
        if (indices && uvs)
            weldMeshVertices(mesh);

        Entity entity(EntityKind::Mesh);
        entity.name = name;
        entity.parentId = parentId;
        // Throws when the material has textures but the primitive has no UVs, before the mesh is
        // stored.
        entity.renderMaterial = materialId(primitive, uvs.has_value());
        entity.color = result.materials.value(entity.renderMaterial).tint;
        if (uvData)
            storeMeshInEntity(entity, mesh, [&](std::size_t begin, std::size_t end, MeshUv* out) {
                // UVs are produced per corner with the same lookup as the triangles, so a mirrored
                // primitive keeps each UV with its own vertex.
                for (std::size_t corner = begin; corner < end; ++corner)
                    *out++ = uvOf(sourceIndex(corner));
            });
        else
            storeMeshInEntity(entity, mesh);
        // Raised only after the mesh is stored; the next primitive's limit check builds on this
        // total.
        result.triangles += n / 3;
        result.entities.push_back(std::move(entity));
        if (attributes.contains(QStringLiteral("COLOR_0")))
            addWarning(QStringLiteral("Vertex colours require a baked base-colour texture."));
    }
};

// Checks the asset as a whole, walks the chosen scene and settles the root group. The checks come
// first so that an unsupported file is refused before geometry is read.
GlbMeshImport readGlbFile(const QString& path, const std::function<bool()>* cancelled)
{
    GlbContainer container = readGlbContainer(path);
    GlbReader reader;
    reader.json = std::move(container.json);
    reader.binData = std::move(container.bin);
    reader.cancelled = cancelled;
    const QJsonObject& json = reader.json;

    if (json.value(QStringLiteral("asset")).toObject().value(QStringLiteral("version")) != QJsonValue(QStringLiteral("2.0")))
        fail("This importer requires glTF 2.0.");
    // Absent and empty are the only accepted forms. Extensions listed merely as used do not stop
    // the import.
    const QJsonValue required = json.value(QStringLiteral("extensionsRequired"));
    if (!required.isUndefined() && !(required.isArray() && required.toArray().isEmpty()))
        fail("Export a GLB without required compression or material extensions.");
    const QJsonArray buffers = reader.array("buffers");
    // The single buffer must have no uri, which in a GLB means that its bytes are the binary
    // chunk.
    if (!json.value(QStringLiteral("buffers")).isArray() || buffers.size() != 1
        || buffers[0].toObject().contains(QStringLiteral("uri")))
        fail("Export a self-contained GLB.");
    const int byteLength = glbInteger(buffers[0].toObject().value(QStringLiteral("byteLength")), 1,
        int(reader.binData.size()));
    // Chunks are padded to four bytes, so up to three extra bytes are normal: a buffer of 1,001
    // bytes sits in a chunk of 1,004.
    if (reader.binData.size() - byteLength > 3)
        fail("Invalid GLB binary chunk length.");
    // Done before the first accessor is resolved: it keeps the padding out of the range checks,
    // and changing the array later could leave views pointing at old memory.
    reader.binData.truncate(byteLength);
    // A file that names no scene uses the first one.
    const QJsonValue sceneIndex = json.contains(QStringLiteral("scene")) ? json.value(QStringLiteral("scene")) : QJsonValue(0);
    const QJsonObject scene = glbObject(reader.array("scenes"), sceneIndex);

    Entity root(EntityKind::Group);
    // Created before the walk because top-level entities need its id as their parent, but added to
    // the list only if it is needed.
    root.name = QFileInfo(path).completeBaseName().left(128);
    for (const QJsonValue& node : scene.value(QStringLiteral("nodes")).toArray())
        reader.visitNode(node, Matrix(), root.id, 0);

    GlbMeshImport& result = reader.result;
    if (result.triangles == 0)
        fail("The selected GLB scene contains no editable triangle meshes.");
    // With triangles present, a lone entity must be a mesh. It stands without the root group, so
    // its reference to that unused id is cleared.
    if (result.entities.size() == 1)
        result.entities.front().parentId.clear();
    else
        result.entities.insert(result.entities.begin(), std::move(root));
    if (!json.value(QStringLiteral("animations")).toArray().isEmpty())
        reader.addWarning(QStringLiteral("Only the static model is imported."));
    // The result is a member, not a local variable, so it would be copied without the explicit
    // move.
    return std::move(reader.result);
}

} // namespace ruvo
