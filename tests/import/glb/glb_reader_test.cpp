// The GLB reader on containers put together for each rule: the container,
// the document checks, the node walk, primitives, accessors, materials and
// textures, limits and cancelling.
#include "glb_builder.h"

#include "import/glb/glb_mesh_import.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

using glb_test::GlbBuilder;
using varno_test::errorOf;

namespace {

// Fixture that writes a container into a temporary folder and reads it back through the public
// entry point. GoogleTest builds a new fixture for each test, so tests share no files. `read` is
// for models that should load, while `failure` gives the error text, which is empty when the file
// was accepted.
class GlbReaderTest : public ::testing::Test {
protected:
    // Returns the path, or an empty string if the write failed. Calls with the same name overwrite
    // the file, so a table of cases leaves one file behind; pass a name where the test checks the
    // one given to the root group.
    QString file(const QByteArray& bytes, const char* name = "model.glb")
    {
        return glb_test::writeFile(folder.filePath(QString::fromLatin1(name)), bytes);
    }
    ruvo::GlbMeshImport read(const GlbBuilder& model, const char* name = "model.glb")
    {
        return ruvo::readGlbFile(file(model.bytes(), name), nullptr);
    }
    // Passes no cancel callback, and discards the import so that just the message is compared.
    std::string failure(const QByteArray& bytes) { return errorOf([&] { ruvo::readGlbFile(file(bytes), nullptr); }); }
    std::string failure(const GlbBuilder& model) { return failure(model.bytes()); }

    QTemporaryDir folder;
};

// One triangle in the glTF z = 0 plane; `attributes` may add to its attributes.
QJsonObject trianglePrimitive(GlbBuilder& model, QJsonObject attributes = {})
{
    // Nine floats make 36 bytes. Called first on an empty model, this creates view 0 and accessor
    // 0, the indices that the tables of faults edit. The corners run counter-clockwise seen from
    // +z.
    attributes["POSITION"] = model.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, "VEC3");
    return QJsonObject{{"attributes", attributes}};
}

// A scene of one node "Panel" holding one triangle.
GlbBuilder triangleModel()
{
    GlbBuilder model;
    // The primitive appends its positions to the same model before the mesh is added. The result
    // is mesh 0, node 0, accessor 0 and view 0 over a 36-byte binary chunk, and the paths and byte
    // counts in the tests below depend on that layout.
    const int mesh = model.mesh({trianglePrimitive(model)});
    model.scene({model.node({{"name", "Panel"}, {"mesh", mesh}})});
    return model;
}

// A scene of one node holding the unit cube, indexed, with the attributes named.
GlbBuilder cubeModel(bool normals, bool uvs, bool indexed = true, QJsonObject node = {})
{
    GlbBuilder model;
    const glb_test::CubeData cube = glb_test::unitCube();
    QJsonObject attributes;
    QJsonObject primitive;
    // The indexed form shares four vertices per face, 24 in all. The other form writes out a
    // vertex for each of the 36 triangle corners and leaves the indices out.
    if (indexed) {
        attributes["POSITION"] = model.floats(cube.positions, 3, "VEC3");
        if (normals)
            attributes["NORMAL"] = model.floats(cube.normals, 3, "VEC3");
        if (uvs)
            attributes["TEXCOORD_0"] = model.floats(cube.uvs, 2, "VEC2");
        primitive["indices"] = model.indices(cube.indices);
    } else {
        std::vector<float> p, n, t;
        // Copies the data of each indexed corner in triangle order, so the implied sequence 0, 1,
        // 2, ... describes the same 12 triangles as the index list did.
        for (quint32 i : cube.indices) {
            p.insert(p.end(), {cube.positions[3 * i], cube.positions[3 * i + 1], cube.positions[3 * i + 2]});
            n.insert(n.end(), {cube.normals[3 * i], cube.normals[3 * i + 1], cube.normals[3 * i + 2]});
            t.insert(t.end(), {cube.uvs[2 * i], cube.uvs[2 * i + 1]});
        }
        attributes["POSITION"] = model.floats(p, 3, "VEC3");
        if (normals)
            attributes["NORMAL"] = model.floats(n, 3, "VEC3");
        if (uvs)
            attributes["TEXCOORD_0"] = model.floats(t, 2, "VEC2");
    }
    primitive["attributes"] = attributes;
    // Set on the node passed in, so a caller's translation or scale stays beside the mesh
    // reference.
    node["mesh"] = model.mesh({primitive});
    model.scene({model.node(node)});
    return model;
}

// Applies `change` to the JSON object at a path of keys and indices.
void edit(GlbBuilder& model, const QStringList& path, const std::function<void(QJsonValue&)>& change)
{
    // Qt's JSON types are values, so changing a nested one in place would alter a copy. Each level
    // takes its child out, lets the recursion change it and stores it back; for "nodes/0/scale"
    // the node, then the nodes array, then the root are rebuilt on the way out.
    std::function<void(QJsonValue&, int)> walk = [&](QJsonValue& at, int depth) {
        if (depth == path.size()) {
            change(at);
            return;
        }
        // A path part that parses as a number is taken as an array index, so a key made of digits
        // cannot be reached by this function.
        bool isIndex = false;
        const int index = path[depth].toInt(&isIndex);
        if (isIndex) {
            QJsonArray array = at.toArray();
            // The index must exist already, because assigning through an index past the end is not
            // allowed. New array entries are added through GlbBuilder::append or its helpers.
            QJsonValue inner = array.at(index);
            walk(inner, depth + 1);
            array[index] = inner;
            at = array;
        } else {
            QJsonObject object = at.toObject();
            // A missing key gives an undefined value, which turns into an empty object one level
            // down. A path can therefore add members that the model did not have, such as a node's
            // matrix.
            QJsonValue inner = object.value(path[depth]);
            walk(inner, depth + 1);
            // A change that leaves the value undefined removes the key.
            if (inner.isUndefined())
                object.remove(path[depth]);
            else
                object[path[depth]] = inner;
            at = object;
        }
    };
    // Works on a copy of the root and stores it back once the walk is done.
    QJsonValue root = model.json;
    walk(root, 0);
    model.json = root.toObject();
}

void set(GlbBuilder& model, const QString& path, const QJsonValue& value)
{
    // Path parts are separated by slashes, as in "accessors/0/count".
    edit(model, path.split('/'), [&](QJsonValue& at) { at = value; });
}

QByteArray pngBytes(QColor colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // Encodes into memory, since images in these models are embedded through a buffer view and
    // need no file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ruvo::PolygonMesh meshOf(const ruvo::Entity& entity)
{
    // Entities hold their mesh in encoded form, so this gives the vertices, normals and triangles
    // as they are after storage.
    return ruvo::decodePolygonMeshData(entity.geometryData);
}

} // namespace

// Every row is a variation of one good file, cut into its two chunks and put together again with
// one thing changed. The rows expecting an empty message show what has to stay accepted, such as
// an unknown chunk after the binary one.
TEST_F(GlbReaderTest, TheContainerIsCheckedBeforeAnythingIsReserved)
{
    const QByteArray good = triangleModel().bytes();
    // The file header takes 12 bytes, so the JSON length is at 12, its type at 16 and its data at
    // 20. The length includes the padding spaces, which puts the binary chunk at exactly 20 +
    // jsonLength.
    const qsizetype jsonLength = qFromLittleEndian<quint32>(good.constData() + 12);
    const QByteArray jsonChunk = good.mid(12, 8 + jsonLength);
    const QByteArray binChunk = good.mid(20 + jsonLength);
    // Overwrites one 32-bit field and leaves the file size and the header's length in agreement,
    // so the refusal comes from the chunk field and not from the container check.
    const auto patched = [&](qsizetype at, quint32 value) {
        QByteArray bytes = good;
        qToLittleEndian(value, bytes.data() + at);
        return bytes;
    };
    using glb_test::chunk;
    using glb_test::container;
    // An unknown type with valid length and padding: it is accepted at the end of the file and
    // refused before the JSON chunk.
    const QByteArray extra = chunk(0x12345678, "note", '\0');
    // 27 bytes is one less than a header and two chunk headers take (12 + 8 + 8). The last patched
    // JSON length is a multiple of four and ends 4 bytes past the file, so the range alone is
    // wrong. An empty binary chunk is passed over when a filled one follows, but is not enough
    // alone. The last row's JSON is 4 bytes over 16 MiB, still aligned, so its size is what is
    // refused.
    const std::pair<QByteArray, std::string> cases[] = {
        {good.left(27), "Cannot open this GLB file, or its size exceeds 512 MiB."},
        {container(jsonChunk + binChunk, 1), "Invalid GLB 2.0 container."},
        {container(jsonChunk + binChunk, -1), "Invalid GLB 2.0 container."},
        {container(jsonChunk + binChunk, 0, 1), "Invalid GLB 2.0 container."},
        {"gltf" + good.mid(4), "Invalid GLB 2.0 container."},
        {container(jsonChunk + binChunk + QByteArray(4, '\0')), "Truncated GLB chunk header."},
        {patched(12, quint32(jsonLength - 2)), "Invalid GLB chunk length."},
        // A length far past the file is refused before anything of that size is reserved.
        {patched(20 + jsonLength, 0xFFFFFFF0u), "Invalid GLB chunk length."},
        {patched(12, quint32(jsonLength + 4 + binChunk.size())), "Invalid GLB chunk length."},
        {container(extra + jsonChunk + binChunk), "Invalid GLB JSON chunk."},
        {container(jsonChunk + jsonChunk + binChunk), "Invalid GLB JSON chunk."},
        {container(chunk(glb_test::jsonType, "[1]", ' ') + binChunk), "Cannot read GLB scene data."},
        {container(chunk(glb_test::jsonType, "{\"asset\":", ' ') + binChunk), "Cannot read GLB scene data."},
        {container(binChunk + jsonChunk), "Invalid GLB binary chunk order."},
        {container(chunk(glb_test::jsonType, "{}", ' ') + binChunk), "Invalid GLB binary chunk order."},
        {container(jsonChunk + binChunk + binChunk), "Invalid GLB binary chunk order."},
        {container(jsonChunk), "The GLB file lacks scene or geometry data."},
        {container(jsonChunk + chunk(glb_test::binType, {}, '\0')), "The GLB file lacks scene or geometry data."},
        {container(jsonChunk + binChunk + extra), ""},
        {container(jsonChunk + chunk(glb_test::binType, {}, '\0') + binChunk), ""},
        {container(chunk(glb_test::jsonType, QByteArray(16'777'220, ' '), ' ') + binChunk), "Invalid GLB JSON chunk."},
    };
    int row = 0;
    for (const auto& [bytes, message] : cases) {
        // The row number, counted from 0, is printed with a failure, as the rows have no names.
        SCOPED_TRACE(row++);
        EXPECT_EQ(failure(bytes), message);
    }
}

TEST_F(GlbReaderTest, FileSizesAreBoundBeforeTheFileIsRead)
{
    // 536,870,912 bytes is exactly 512 MiB. That size passes the limit and fails on its zero
    // bytes, which lack the "glTF" mark; one byte more is refused for its size. The two messages
    // together fix the limit to the byte.
    for (const auto& [size, message] : {std::pair<qint64, std::string>{536'870'913, "Cannot open this GLB file, or its size exceeds 512 MiB."},
             {536'870'912, "Invalid GLB 2.0 container."}}) {
        QFile sparse(folder.filePath(QStringLiteral("big.glb")));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(sparse.resize(size)); // no disk is spent on the zeros
        // Closed before the reader opens the same path.
        sparse.close();
        EXPECT_EQ(errorOf([&] { ruvo::readGlbFile(sparse.fileName(), nullptr); }), message);
    }
    // A missing file gives the same message as one that is too large.
    EXPECT_EQ(errorOf([&] { ruvo::readGlbFile(folder.filePath(QStringLiteral("missing.glb")), nullptr); }),
        "Cannot open this GLB file, or its size exceeds 512 MiB.");
}

// Each row breaks one rule of the document, the scene or the node in a model that otherwise loads,
// and expects the message for that rule.
TEST_F(GlbReaderTest, DocumentAndSceneRulesNameTheirFault)
{
    using Change = std::function<void(GlbBuilder&)>;
    // The binary chunk is 36 bytes by default. A declared length of 37 is too long for it, but
    // fits a 40-byte chunk, where up to three bytes may be padding; 36 in a 40-byte chunk leaves
    // four over and is refused. A translation of 1e39 fits a double but not a float, whose largest
    // value is about 3.4e38, and counts as non-finite.
    const std::pair<Change, std::string> cases[] = {
        {[](GlbBuilder& m) { set(m, "asset/version", "2.1"); }, "This importer requires glTF 2.0."},
        {[](GlbBuilder& m) { m.json.remove("asset"); }, "This importer requires glTF 2.0."},
        {[](GlbBuilder& m) { m.json["extensionsRequired"] = QJsonArray{"KHR_draco_mesh_compression"}; },
            "Export a GLB without required compression or material extensions."},
        {[](GlbBuilder& m) { m.json["extensionsRequired"] = QJsonArray{}; }, ""},
        {[](GlbBuilder& m) { m.json["buffers"] = QJsonArray{QJsonObject{{"byteLength", 36}, {"uri", "a.bin"}}}; },
            "Export a self-contained GLB."},
        {[](GlbBuilder& m) {
             // The container has one binary chunk, so a second buffer could not be stored inside
             // the file.
             m.json["buffers"] = QJsonArray{QJsonObject{{"byteLength", 36}}, QJsonObject{{"byteLength", 4}}};
         }, "Export a self-contained GLB."},
        {[](GlbBuilder& m) { m.json["buffers"] = QJsonArray{QJsonObject{{"byteLength", 37}}}; },
            "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { m.bin.append(QByteArray(4, '\0')); m.json["buffers"] = QJsonArray{QJsonObject{{"byteLength", 37}}}; },
            ""},
        {[](GlbBuilder& m) { m.bin.append(QByteArray(4, '\0')); m.json["buffers"] = QJsonArray{QJsonObject{{"byteLength", 36}}}; },
            "Invalid GLB binary chunk length."},
        {[](GlbBuilder& m) { m.json["buffers"] = QJsonArray{QJsonObject{{"byteLength", 36.5}}}; },
            "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { m.json["scene"] = 0; }, ""},
        {[](GlbBuilder& m) { m.json["scene"] = 1; }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { m.json.remove("scenes"); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "scenes/0/nodes", QJsonArray{0, 0}); }, "The GLB node hierarchy is too large or invalid."},
        {[](GlbBuilder& m) { set(m, "scenes/0/nodes", QJsonArray{1}); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "nodes/0", 7); }, "Invalid GLB object reference."},
        {[](GlbBuilder& m) { set(m, "nodes/0/skin", 0); }, "Bake the visible pose as a static mesh before exporting GLB."},
        {[](GlbBuilder& m) {
             // glTF stores matrices by column, so the last number is the bottom right one. An
             // affine transform has 0, 0, 0, 1 in the bottom row, and the 2 breaks that.
             QJsonArray matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
             set(m, "nodes/0/matrix", matrix);
         }, "GLB node transforms must be affine."},
        {[](GlbBuilder& m) { set(m, "nodes/0/matrix", QJsonArray{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}); },
            "Invalid GLB vector or matrix length."},
        {[](GlbBuilder& m) { set(m, "nodes/0/rotation", QJsonArray{0, 0, 0, 0}); }, "Invalid GLB node rotation."},
        {[](GlbBuilder& m) { set(m, "nodes/0/rotation", QJsonArray{0, 0, 0, 1.5}); }, "Invalid GLB node rotation."},
        {[](GlbBuilder& m) { set(m, "nodes/0/rotation", QJsonArray{0, 0, 1}); }, "Invalid GLB vector or matrix length."},
        {[](GlbBuilder& m) { set(m, "nodes/0/translation", QJsonArray{1e39, 0, 0}); },
            "The GLB file contains a non-finite number."},
        {[](GlbBuilder& m) { set(m, "nodes/0/scale", QJsonArray{1, 0, 1}); }, "A GLB node has a zero scale or invalid transform."},
        {[](GlbBuilder& m) {
             // The same scale on a node with nothing below it is harmless.
             set(m, "scenes/0/nodes", QJsonArray{0, m.node({{"scale", QJsonArray{1, 0, 1}}})});
         }, ""},
        {[](GlbBuilder& m) {
             // The scene now lists just the camera node, so node 0 with its mesh is out of reach.
             // The file has no cameras list, yet the message is about the missing meshes.
             const int camera = m.node({{"camera", 0}});
             m.scene({camera});
         }, "The selected GLB scene contains no editable triangle meshes."},
    };
    int row = 0;
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(row++);
        // Built anew for each row, so no change carries over into the next.
        GlbBuilder model = triangleModel();
        change(model);
        EXPECT_EQ(failure(model), message);
    }
}

// The sizes follow from three 12-byte positions. A count of 4 needs 48 bytes, and an accessor
// offset of 4 needs 40, both more than 36. A stride of 16 needs 2 × 16 + 12 = 44. A stride of 8 is
// smaller than one position, and 253 is past glTF's limit of 252. Rows with an empty message are
// accepted.
TEST_F(GlbReaderTest, PrimitiveAndAccessorRulesNameTheirFault)
{
    using Change = std::function<void(GlbBuilder&)>;
    // Accessor 0 is POSITION, view 0 holds its 36 bytes.
    const std::pair<Change, std::string> cases[] = {
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/mode", 1); }, "Export the GLB as triangle meshes."},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/mode", 4); }, ""},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/targets", QJsonArray{QJsonObject{}}); },
            "Apply the desired shape keys before exporting GLB."},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/attributes", QJsonObject{}); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "accessors/0/type", "VEC4"); }, "Unsupported sparse accessor or attribute type in GLB."},
        {[](GlbBuilder& m) { set(m, "accessors/0/sparse", QJsonObject{{"count", 1}}); },
            "Unsupported sparse accessor or attribute type in GLB."},
        {[](GlbBuilder& m) { set(m, "accessors/0/componentType", 5122); }, "Unsupported GLB attribute encoding."},
        {[](GlbBuilder& m) { set(m, "accessors/0/componentType", 5121); }, "GLB positions must be uncompressed floats."},
        {[](GlbBuilder& m) { set(m, "accessors/0/normalized", true); }, "GLB positions must be uncompressed floats."},
        {[](GlbBuilder& m) { set(m, "accessors/0/count", 0); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "accessors/0/count", 4); }, "A GLB attribute exceeds its buffer range."},
        {[](GlbBuilder& m) { set(m, "accessors/0/byteOffset", 4); }, "A GLB attribute exceeds its buffer range."},
        {[](GlbBuilder& m) { set(m, "accessors/0/byteOffset", 1099511627776.0); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { m.json["accessors"] = QJsonArray{QJsonObject{{"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}; },
            "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/buffer", 1); }, "Save a self-contained GLB with embedded buffers."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteOffset", 4); }, "A GLB buffer range exceeds the file length."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteLength", 37); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteLength", 4294967296.0); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteOffset", -4); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteStride", 253); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteStride", 8); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) { set(m, "bufferViews/0/byteStride", 16); }, "A GLB attribute exceeds its buffer range."},
        {[](GlbBuilder& m) {
             set(m, "meshes/0/primitives/0/attributes/NORMAL", m.floats({0, 0, 1, 0, 0, 1}, 3, "VEC3"));
         }, "Invalid GLB vertex normals."},
        {[](GlbBuilder& m) {
             set(m, "meshes/0/primitives/0/attributes/NORMAL", m.floats({0, 0, 1, 0, 0, 1, 0, 0, 0}, 3, "VEC3"));
         }, "Invalid mesh vertex normal."},
        {[](GlbBuilder& m) {
             // Unsigned 16-bit coordinates without the normalized flag are refused. The row after
             // this one shows that integer coordinates are accepted with it.
             const int uv = m.accessor(m.view(glb_test::bytesOf<quint16>({0, 0, 1, 0, 0, 1})), 5123, 3, "VEC2");
             set(m, "meshes/0/primitives/0/attributes/TEXCOORD_0", uv);
         }, "Invalid GLB UV data."},
        {[](GlbBuilder& m) {
             // Three pairs use six of the eight bytes, and the last two are filler. With the
             // normalized flag, 255 stands for 1.0.
             const int uv = m.accessor(m.view(glb_test::bytesOf<quint8>({0, 0, 255, 0, 0, 255, 0, 0})), 5121, 3, "VEC2",
                 {{"normalized", true}});
             set(m, "meshes/0/primitives/0/attributes/TEXCOORD_0", uv);
         }, ""},
        {[](GlbBuilder& m) {
             set(m, "meshes/0/primitives/0/indices", m.accessor(m.view(glb_test::bytesOf<float>({0, 1, 2})), 5126, 3, "SCALAR"));
         }, "Invalid GLB triangle index type."},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/indices", m.indices({0, 1, 2, 0})); }, "Incomplete GLB triangle indices."},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/indices", m.indices({0, 1, 3})); },
            "A GLB triangle index exceeds the vertex count."},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/indices", m.indices({0, 1, 2, 0, 1, 1})); },
            "A mesh triangle has invalid vertex indices."},
        {[](GlbBuilder& m) { set(m, "meshes/0/primitives/0/material", 0); }, "Invalid integer in the GLB file."},
        {[](GlbBuilder& m) {
             // No textures list exists, yet the message is about the coordinate set, so that set
             // is checked before the texture is looked up.
             m.json["materials"] = QJsonArray{QJsonObject{{"pbrMetallicRoughness", QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}, {"texCoord", 1}}}}}}};
             set(m, "meshes/0/primitives/0/material", 0);
         }, "Bake textures using TEXCOORD_0 before exporting GLB."},
        {[](GlbBuilder& m) {
             // The triangle has no UVs either, but the image named by a file is reported first.
             m.json["images"] = QJsonArray{QJsonObject{{"uri", "wood.png"}}};
             m.json["textures"] = QJsonArray{QJsonObject{{"source", 0}}};
             m.json["materials"] = QJsonArray{QJsonObject{{"normalTexture", QJsonObject{{"index", 0}}}}};
             set(m, "meshes/0/primitives/0/material", 0);
         }, "Save the GLB with embedded images."},
        {[](GlbBuilder& m) {
             // The image is embedded and can be decoded, which leaves the missing UVs as the one
             // fault. A normal map needs them as much as a colour map does.
             m.json["images"] = QJsonArray{QJsonObject{{"bufferView", m.view(pngBytes(Qt::red))}}};
             m.json["textures"] = QJsonArray{QJsonObject{{"source", 0}}};
             m.json["materials"] = QJsonArray{QJsonObject{{"normalTexture", QJsonObject{{"index", 0}}}}};
             set(m, "meshes/0/primitives/0/material", 0);
         }, "A textured GLB primitive requires UV coordinates."},
        {[](GlbBuilder& m) {
             // Bytes that do not decode as an image are refused with the message about dimensions.
             // This comes before the missing UVs are noticed.
             m.json["images"] = QJsonArray{QJsonObject{{"bufferView", m.view("not an image")}}};
             m.json["textures"] = QJsonArray{QJsonObject{{"source", 0}}};
             m.json["materials"] = QJsonArray{QJsonObject{{"normalTexture", QJsonObject{{"index", 0}}}}};
             set(m, "meshes/0/primitives/0/material", 0);
         }, "Texture dimensions must be at most 8192 × 8192"},
    };
    int row = 0;
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(row++);
        GlbBuilder model = triangleModel();
        change(model);
        EXPECT_EQ(failure(model), message);
    }
}

// Groups appear where they are needed: one node with one primitive gives a single mesh without a
// parent, while several primitives give a group for the file, a group for the node and a mesh for
// each primitive.
TEST_F(GlbReaderTest, NodesBecomeGroupsAndPrimitivesBecomeNamedMeshes)
{
    GlbBuilder single = triangleModel();
    ruvo::GlbMeshImport read = this->read(single);
    ASSERT_EQ(read.entities.size(), 1u);
    EXPECT_EQ(read.entities[0].kind, ruvo::EntityKind::Mesh);
    EXPECT_EQ(read.entities[0].name, QStringLiteral("Panel"));
    EXPECT_TRUE(read.entities[0].parentId.isEmpty());
    EXPECT_EQ(read.triangles, 1);
    set(single, "nodes/0/name", "");
    // An empty node name falls back to "Mesh".
    EXPECT_EQ(this->read(single).entities[0].name, QStringLiteral("Mesh"));

    GlbBuilder three;
    // Each call adds its own positions, so the three primitives share neither view nor accessor.
    const int mesh = three.mesh({trianglePrimitive(three), trianglePrimitive(three), trianglePrimitive(three)});
    three.scene({three.node({{"name", QString(130, 'n')}, {"mesh", mesh}})});
    // Only the last suffix is dropped from the file name, so "kitchen.v2.glb" names the root group
    // "kitchen.v2".
    read = this->read(three, "kitchen.v2.glb");
    ASSERT_EQ(read.entities.size(), 5u);
    EXPECT_EQ(read.entities[0].name, QStringLiteral("kitchen.v2"));
    EXPECT_EQ(read.entities[1].kind, ruvo::EntityKind::Group);
    // A name of 130 characters is cut to 120. The number is added after the cut, so the three
    // meshes stay distinct even though their names end up longer than 120.
    EXPECT_EQ(read.entities[1].name, QString(120, 'n'));
    EXPECT_EQ(read.entities[1].parentId, read.entities[0].id);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.entities[2 + i].name, QString(120, 'n') + QStringLiteral(" · %1").arg(i + 1));
        EXPECT_EQ(read.entities[2 + i].parentId, read.entities[1].id);
    }

    // A child shared by two parents is reached twice.
    GlbBuilder shared = triangleModel();
    // Nodes 1 and 2 are each listed once in the scene. The repeated visit is the one to node 0
    // below them, so a check of the scene's list alone would not find it.
    const int left = shared.node({{"children", QJsonArray{0}}});
    const int right = shared.node({{"children", QJsonArray{0}}});
    shared.scene({left, right});
    EXPECT_EQ(failure(shared), "The GLB node hierarchy is too large or invalid.");
}

// Counting the scene's own node as depth 0, a chain of 65 puts the triangle at depth 64, which is
// accepted. One more node puts it at 65 and is refused.
TEST_F(GlbReaderTest, NestingStopsBelowSixtyFourLevels)
{
    for (const auto& [chain, message] : {std::pair<int, std::string>{65, ""}, {66, "The GLB node hierarchy is too large or invalid."}}) {
        GlbBuilder model = triangleModel();
        // Node 0 holds the triangle; each further node is the parent of the one before.
        for (int i = 1; i < chain; ++i)
            model.node({{"children", QJsonArray{i - 1}}});
        // The last node added is the top of the chain, so it is the one the scene lists.
        model.scene({chain - 1});
        EXPECT_EQ(failure(model), message) << chain;
    }
}

// The translated cube spans x 2 to 3, y 3 to 4 and z 4 to 5 in metres. Model x is glTF x, model y
// is glTF z negated and model z is glTF y, so the box runs from (2000, -5000, 3000) to (3000,
// -4000, 4000).
TEST_F(GlbReaderTest, GltfMetresAndYUpBecomeMillimetresAndZUp)
{
    const ruvo::GlbMeshImport read = this->read(cubeModel(true, false, true, {{"translation", QJsonArray{2, 3, 4}}}));
    ASSERT_EQ(read.entities.size(), 1u);
    const ruvo::PolygonMesh mesh = meshOf(read.entities[0]);
    // The default transform is the identity, so the box shows that the node's translation is
    // already part of the stored vertices.
    const ruvo::Bounds box = ruvo::polygonMeshBounds(mesh, gp_Trsf());
    EXPECT_EQ(box.min, (ruvo::Vec3{2000, -5000, 3000}));
    EXPECT_EQ(box.max, (ruvo::Vec3{3000, -4000, 4000}));
    EXPECT_EQ(read.entities[0].width, 1000.0);
    EXPECT_EQ(read.entities[0].depth, 1000.0);
    EXPECT_EQ(read.entities[0].height, 1000.0);
    // glTF +Y (the top face) is model +Z; glTF +Z is model -Y.
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        // Picks the vertices of one face by their exact normal. The top must lie at glTF y = 4,
        // which is 4000 mm.
        if (mesh.normals[v] == ruvo::Vec3{0, 0, 1})
            EXPECT_EQ(mesh.vertices[v].z, 4000.0);
        if (mesh.normals[v] == ruvo::Vec3{0, -1, 0})
            EXPECT_EQ(mesh.vertices[v].y, -5000.0);
    }
}

// A negative scale on one axis reverses the winding of every triangle, so the reader has to swap
// corners to match the transformed normals. Two negative axes amount to a half turn and need no
// swap, so swapping on any negative scale would fail the third case.
TEST_F(GlbReaderTest, AMirroredNodeKeepsItsFacesOutward)
{
    for (const QJsonArray& scale : {QJsonArray{1, 1, 1}, QJsonArray{-1, 1, 1}, QJsonArray{-1, -1, 1}}) {
        SCOPED_TRACE(QJsonDocument(scale).toJson(QJsonDocument::Compact).toStdString());
        const ruvo::GlbMeshImport read = this->read(cubeModel(true, false, true, {{"scale", scale}}));
        const ruvo::PolygonMesh mesh = meshOf(read.entities[0]);
        for (const auto& t : mesh.triangles) {
            // The winding normal must point to the same side as the stored vertex normal.
            const ruvo::Vec3 face = ruvo::cross(mesh.vertices[t[1]] - mesh.vertices[t[0]], mesh.vertices[t[2]] - mesh.vertices[t[0]]);
            EXPECT_GT(ruvo::dot(face, mesh.normals[t[0]]), 0.0);
        }
    }
}

TEST_F(GlbReaderTest, VerticesAreNumberedInTheOrderTrianglesFirstUseThem)
{
    // 40,000 triangles over 30,000 vertices in scattered order, some unused,
    // under a mirroring node: the corners run 0, 2, 1 and each vertex takes
    // the next number at its first corner, as a walk over the triangles gives;
    // each corner takes its vertex's texture coordinates, v flipped.
    constexpr quint32 sourceCount = 30'000;
    // A fixed seed makes the same mesh on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition.
    quint32 state = 12345;
    const auto next = [&] { return state = state * 1664525u + 1013904223u; };
    std::vector<float> positions;
    // Dropping eight bits leaves 24, which a float holds exactly, so the positions lie from 0 up
    // to but not including 1. The exact comparisons further down need input that is not rounded
    // here.
    for (quint32 v = 0; v < 3 * sourceCount; ++v)
        positions.push_back(float(next() >> 8) / float(1 << 24));
    std::vector<float> uvs;
    // The range is -8 up to but not including 8, so coordinates outside 0 to 1 must come through
    // unclamped.
    for (quint32 v = 0; v < 2 * sourceCount; ++v)
        uvs.push_back(float(next() >> 8) / float(1 << 20) - 8.0f);
    std::vector<quint32> indices;
    for (int t = 0; t < 40'000; ++t) {
        // Corners are taken from the first 29,000 vertices, so at least the last 1,000 stay
        // unused. The second corner lies 1 to 500 past the first and the third 501 to 900, both
        // wrapping at 29,000, so the three differ and no triangle is refused for a repeated
        // vertex.
        const quint32 a = next() % (sourceCount - 1000);
        indices.insert(indices.end(), {a, (a + 1 + next() % 500) % (sourceCount - 1000), (a + 501 + next() % 400) % (sourceCount - 1000)});
    }
    GlbBuilder model;
    const int mesh = model.mesh({QJsonObject{
        {"attributes", QJsonObject{{"POSITION", model.floats(positions, 3, "VEC3")}, {"TEXCOORD_0", model.floats(uvs, 2, "VEC2")}}},
        {"indices", model.indices(indices)}}});
    // The negative x scale makes this a mirroring node, which is why the expected corners below
    // are swapped.
    model.scene({model.node({{"mesh", mesh}, {"scale", QJsonArray{-1, 1, 1}}})});
    const ruvo::PolygonMesh read = meshOf(this->read(model).entities[0]);
    ASSERT_EQ(read.uvs.size(), indices.size());

    // A plain sequential version of the numbering to compare with: `number` maps a source vertex
    // to its new index, or -1 until it is met, and `order` lists the source vertices by new index.
    std::vector<qint64> number(sourceCount, -1);
    std::vector<quint32> order;
    ASSERT_EQ(read.triangles.size(), indices.size() / 3);
    for (std::size_t t = 0; t < indices.size() / 3; ++t) {
        // The second and third corners change places, so a source triangle 7, 9, 12 is expected as
        // 7, 12, 9.
        const quint32 corners[3] = {indices[3 * t], indices[3 * t + 2], indices[3 * t + 1]};
        for (int j = 0; j < 3; ++j) {
            // Numbers are given in corner order after the swap. Numbering before it would give the
            // second and third corners each other's numbers whenever both are new.
            if (number[corners[j]] < 0) {
                number[corners[j]] = qint64(order.size());
                order.push_back(corners[j]);
            }
            ASSERT_EQ(read.triangles[t][j], quint32(number[corners[j]])) << t << " " << j;
            const float* uv = &uvs[2 * corners[j]];
            // The coordinates must follow the swapped corner too; taken in source order they would
            // land on the wrong vertex.
            ASSERT_EQ(read.uvs[3 * t + j], (ruvo::MeshUv{double(uv[0]), 1.0 - double(uv[1])})) << t << " " << j;
        }
    }
    // Equal sizes mean that unused source vertices were left out of the result.
    ASSERT_EQ(read.vertices.size(), order.size());
    for (std::size_t v = 0; v < order.size(); ++v) {
        const float* p = &positions[3 * order[v]];
        // x is negated by the node's scale, and glTF z by the change of axes. A source point
        // (0.25, 0.5, 0.75) is expected at (-250, -750, 500).
        EXPECT_EQ(read.vertices[v], (ruvo::Vec3{-double(p[0]) * 1000.0, -double(p[2]) * 1000.0, double(p[1]) * 1000.0}));
    }

    // An index past the vertices in the last part still names the fault.
    indices.back() = sourceCount;
    // A new model, because the first already holds the unchanged indices. The bad index is 30,000,
    // one past the last vertex, and it is the last corner of the last triangle.
    GlbBuilder broken;
    const int brokenMesh = broken.mesh({QJsonObject{
        {"attributes", QJsonObject{{"POSITION", broken.floats(positions, 3, "VEC3")}}}, {"indices", broken.indices(indices)}}});
    broken.scene({broken.node({{"mesh", brokenMesh}})});
    EXPECT_EQ(failure(broken), "A GLB triangle index exceeds the vertex count.");
}

// Exporters repeat a vertex wherever its texture coordinates differ. As the mesh keeps coordinates
// per corner, those copies can be merged, but not where normals differ or where the source had no
// index list.
TEST_F(GlbReaderTest, VerticesSplitOnlyForTextureCoordinatesAreWelded)
{
    // One combination of cube attributes, with the number of vertices expected after reading.
    struct Case {
        bool normals;
        bool uvs;
        bool indexed;
        std::size_t vertices;
    };
    // The counts are 6 faces × 4 corners = 24, the 8 corners of the cube, and 12 triangles × 3
    // corners = 36.
    const Case cases[] = {
        {true, true, true, 24},   // one normal per face keeps the faces apart
        {false, true, true, 8},   // the UV seams alone are merged
        {false, false, true, 24}, // without texture coordinates nothing is welded
        {false, true, false, 36}, // without indices every corner stays its own
        {true, false, false, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.normals) + std::to_string(c.uvs) + std::to_string(c.indexed));
        const ruvo::GlbMeshImport read = this->read(cubeModel(c.normals, c.uvs, c.indexed));
        const ruvo::PolygonMesh mesh = meshOf(read.entities[0]);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        // Welding changes which vertices the triangles use but must not drop a triangle.
        EXPECT_EQ(mesh.triangles.size(), 12u);
        EXPECT_EQ(read.triangles, 12);
        if (c.uvs) {
            // Texture coordinates stay per corner, v flipped.
            ASSERT_EQ(mesh.uvs.size(), 36u);
            const glb_test::CubeData cube = glb_test::unitCube();
            // The first corner is source vertex 0 in both the indexed and the written-out form.
            // Its coordinates (0, 0) become (0, 1).
            EXPECT_EQ(mesh.uvs[0], (ruvo::MeshUv{cube.uvs[0], 1.0 - cube.uvs[1]}));
        }
    }
}

// One mesh with six primitives brings together repeated materials, repeated images, factors out of
// range and a primitive without a material. Each conversion rule and notice can then be checked on
// a single import.
TEST_F(GlbReaderTest, MaterialsAreConvertedOnceAndKeyedByContent)
{
    GlbBuilder model;
    const QByteArray wood = pngBytes(QColor(120, 80, 40));
    // The same PNG is stored in two views under two images, so the indices differ while the bytes
    // are equal. Only a key made from the content can join them.
    const int image0 = model.append("images", QJsonObject{{"bufferView", model.view(wood)}});
    const int image1 = model.append("images", QJsonObject{{"bufferView", model.view(wood)}});
    model.json["textures"] = QJsonArray{QJsonObject{{"source", image0}}, QJsonObject{{"source", image1}}};
    // The roughness of 0.01 is below the smallest value the reader keeps, which is 0.04.
    const QJsonObject grey{{"name", "Grey"}, {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{0.5, 0.5, 0.5, 1}},
        {"metallicFactor", 0}, {"roughnessFactor", 0.01}}}};
    // Colour and roughness use textures 0 and 1, which hold equal bytes, so both maps must end up
    // with one key. The texture transform is empty, yet its presence is enough for the notice.
    const QJsonObject woodA{{"name", "Wood"}, {"pbrMetallicRoughness", QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}}},
        {"metallicRoughnessTexture", QJsonObject{{"index", 1}, {"extensions", QJsonObject{{"KHR_texture_transform", QJsonObject{}}}}}}}}};
    // The values are chosen at or past a limit: colour factors above 1 and below 0, and an index
    // of refraction above the 2.5 that is kept. Blending and emission each lead to a notice.
    const QJsonObject glass{{"alphaMode", "BLEND"}, {"emissiveFactor", QJsonArray{1, 1, 1}},
        {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{2, -1, 0.0031308, 0.5}}}},
        {"extensions", QJsonObject{{"KHR_materials_ior", QJsonObject{{"ior", 3}}}, {"KHR_materials_transmission", QJsonObject{{"transmissionFactor", 0.9}}},
            {"KHR_materials_clearcoat", QJsonObject{{"clearcoatFactor", 0.3}}}}}};
    // Indices 0 and 1 are equal on purpose.
    model.json["materials"] = QJsonArray{grey, grey, woodA, glass};
    const glb_test::CubeData cube = glb_test::unitCube();
    const int positions = model.floats(cube.positions, 3, "VEC3");
    const int uvs = model.floats(cube.uvs, 2, "VEC2");
    const int indices = model.indices(cube.indices);
    // Four components for each of the 24 vertices. White colours are still reported, as the notice
    // is about the attribute being there.
    const int colours = model.floats(std::vector<float>(cube.positions.size() / 3 * 4, 1.0f), 4, "VEC4");
    QJsonArray primitives;
    // The primitives use materials 0, 1, 0, 2, 3 and none, in that order. The null value at the
    // end leaves out the member and so asks for the default material.
    for (const QJsonValue material : {QJsonValue(0), QJsonValue(1), QJsonValue(0), QJsonValue(2), QJsonValue(3), QJsonValue()}) {
        QJsonObject primitive{{"attributes", QJsonObject{{"POSITION", positions}, {"TEXCOORD_0", uvs}, {"COLOR_0", colours}}},
            {"indices", indices}};
        if (!material.isNull())
            primitive["material"] = material;
        primitives.append(primitive);
    }
    model.scene({model.node({{"name", "Samples"}, {"mesh", model.mesh(primitives)}})});
    // An empty animation entry is enough to bring the notice about the static model.
    model.json["animations"] = QJsonArray{QJsonObject{}};
    const ruvo::GlbMeshImport read = this->read(model);

    // The group for the file, the group for the node, then the six meshes.
    ASSERT_EQ(read.entities.size(), 8u);
    // Takes the primitive's position in the mesh, not the material's index in the file; the first
    // mesh comes after the two groups.
    const auto material = [&](int primitive) { return read.entities[std::size_t(2 + primitive)].renderMaterial; };
    // Equal content under two indices is one material; so are two images of equal bytes.
    EXPECT_EQ(material(0), material(1));
    EXPECT_EQ(material(0), material(2));
    // Grey, wood, glass and the default one, although the file lists four materials with grey
    // twice and no default.
    EXPECT_EQ(read.materials.size(), 4);
    EXPECT_EQ(read.textures.size(), 1);
    EXPECT_EQ(read.textures.firstKey(),
        QString::fromLatin1(QCryptographicHash::hash(wood, QCryptographicHash::Sha256).toHex()));
    // The texture holds its own bytes once the reader and its buffer are gone.
    EXPECT_EQ(read.textures.first(), wood);

    const ruvo::RenderMaterial g = read.materials.value(material(0));
    EXPECT_EQ(g.name, QStringLiteral("Grey"));
    // Linear 0.5 is about 0.735 in sRGB, which times 255 rounds to 188.
    EXPECT_EQ(g.tint, QColor(188, 188, 188));
    EXPECT_EQ(read.entities[2].color, QColor(188, 188, 188));
    EXPECT_DOUBLE_EQ(g.roughness, 0.04);
    EXPECT_DOUBLE_EQ(g.metallic, 0.0);
    const ruvo::RenderMaterial w = read.materials.value(material(3));
    EXPECT_EQ(w.albedo, read.textures.firstKey());
    EXPECT_EQ(w.roughnessMap, read.textures.firstKey());
    EXPECT_EQ(w.roughnessChannel, 1);
    const ruvo::RenderMaterial c = read.materials.value(material(4));
    // The factor 2 is held to 1 and -1 to 0. The third, 0.0031308, lies on the straight part of
    // the sRGB curve: times 12.92 it is about 0.0404, and times 255 that rounds to 10.
    EXPECT_EQ(c.tint, QColor(255, 0, 10));
    EXPECT_DOUBLE_EQ(c.ior, 2.5);
    EXPECT_DOUBLE_EQ(c.transmission, 0.9);
    EXPECT_DOUBLE_EQ(c.coat, 0.3);
    // Without a material the glTF defaults apply: white, fully metallic and fully rough.
    const ruvo::RenderMaterial none = read.materials.value(material(5));
    EXPECT_EQ(none.name, QStringLiteral("GLB material"));
    EXPECT_EQ(none.tint, QColor(255, 255, 255));
    EXPECT_DOUBLE_EQ(none.metallic, 1.0);
    EXPECT_DOUBLE_EQ(none.roughness, 1.0);
    for (const ruvo::RenderMaterial& each : read.materials) {
        EXPECT_EQ(each.category, QStringLiteral("GLB"));
        EXPECT_FALSE(each.mirrored);
    }
    // Each notice once, in the order first met.
    EXPECT_EQ(read.warnings, (QStringList{"Vertex colours require a baked base-colour texture.",
        "Texture transforms in the source must be baked into UVs for varno.",
        "Metalness uses the material factor; the green roughness channel is preserved.",
        "Alpha cutouts and opacity are rendered opaque.", "Emissive materials do not create lights.",
        "Only the static model is imported."}));
}

// The limit is 2,097,152 triangles for the scene. Reaching it exactly is accepted, and a single
// triangle more is refused.
TEST_F(GlbReaderTest, TheTriangleBudgetIsKeptBeforeAnyVertexOfTheExcessIsRead)
{
    // Primitives share one index list of 1,048,576 triangles over three
    // vertices, so ten million triangles take a few megabytes of file.
    GlbBuilder model;
    const int positions = model.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, "VEC3");
    // 3 × 1,048,576 corners at one byte each, repeating 0, 1, 2, so every triangle is valid.
    std::vector<quint8> corners(3'145'728);
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = quint8(i % 3);
    // This is accessor 1, after the positions, which the last case edits by that number.
    const int big = model.accessor(model.view(glb_test::bytesOf(corners)), 5121, int(corners.size()), "SCALAR");
    // Index 7 of three vertices: had this primitive been read, it would say so.
    const int past = model.accessor(model.view(glb_test::bytesOf<quint8>({0, 1, 7, 0})), 5121, 3, "SCALAR");
    const QJsonObject full{{"attributes", QJsonObject{{"POSITION", positions}}}, {"indices", big}};
    // One triangle, enough to pass the limit after two full primitives. Its bad index would give a
    // different message if it were looked at.
    const QJsonObject one{{"attributes", QJsonObject{{"POSITION", positions}}}, {"indices", past}};

    model.scene({model.node({{"mesh", model.mesh({full, full})}})});
    const ruvo::GlbMeshImport exact = read(model);
    EXPECT_EQ(exact.triangles, 2'097'152);

    set(model, "meshes/0/primitives", QJsonArray{full, full, one});
    // The message shows that the running total is compared with the limit before the third
    // primitive's indices are read.
    EXPECT_EQ(failure(model), "GLB scene contains too many triangles for editing.");
    // Ten full primitives make 10,485,760 triangles, all over the same positions and indices.
    QJsonArray tenMillion;
    for (int i = 0; i < 10; ++i)
        tenMillion.append(full);
    set(model, "meshes/0/primitives", tenMillion);
    EXPECT_EQ(failure(model), "GLB scene contains too many triangles for editing.");

    // One primitive may hold at most 3,145,728 indices.
    set(model, "accessors/1/count", 3'145'729);
    set(model, "meshes/0/primitives", QJsonArray{full});
    // The count is one more than the limit and also one more than the bytes in the view. The
    // message is the one for a number out of range, so the count is refused before the buffer
    // range is checked.
    EXPECT_EQ(failure(model), "Invalid integer in the GLB file.");
}

// The reader asks the callback as it goes and must stop with an error at whichever call answers
// true. A null pointer, used by the other tests, and a pointer to an empty function both mean that
// nobody can cancel.
TEST_F(GlbReaderTest, CancellingStopsTheReadWithNothingReturned)
{
    const QString path = file(cubeModel(true, true).bytes());
    int asked = 0;
    // Counts the calls and answers false, as the count does not go below zero.
    const std::function<bool()> never = [&] { return ++asked < 0; };
    EXPECT_EQ(ruvo::readGlbFile(path, &never).triangles, 12);
    // Once per node, per primitive and per 4,096 triangles (the first included).
    EXPECT_EQ(asked, 3);
    // Calling an empty std::function throws, so the reader has to test the function as well as the
    // pointer to it.
    const std::function<bool()> empty;
    EXPECT_EQ(ruvo::readGlbFile(path, &empty).triangles, 12);
    // Covers each of the three calls counted above, so the first, the second and the last one can
    // all stop the read.
    for (int stop : {1, 2, 3}) {
        int calls = 0;
        const std::function<bool()> at = [&] { return ++calls >= stop; };
        EXPECT_EQ(errorOf([&] { ruvo::readGlbFile(path, &at); }), "GLB import cancelled.") << stop;
    }
}
