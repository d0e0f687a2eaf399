// links: varno_glb_import varno_mesh_core varno_model varno_geometry
// Reading a GLB model of 1,002,528 triangles (a 708 x 708 grid of quads with
// normals, indexed) beside its floor: reading the file's bytes and copying
// each of its buffers once. The goal is at most three times the floor. The
// textured variant adds UVs, which makes the reader weld the mesh.
#include "bench/bench_main.h"
#include "import/glb/glb_mesh_import.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// The grid has 708 + 1 = 709 vertices a side, so 502,681 in all. That is past what 16-bit indices
// can address, which is why the indices are quint32.
constexpr int quads = 708;

// Every integer in the GLB container is little-endian, so the value is converted explicitly and
// the file comes out the same on any host.
QByteArray word(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

struct GridFile {
    QString path;
    std::vector<std::pair<int, int>> views; // offset and length of each buffer view in the BIN chunk
    // File position of the first BIN byte. The view offsets count from here, so a reader of the
    // raw file has to add the two.
    qint64 binOffset = 0;
};

// A flat grid 1 m across in glTF's x-z plane, its normals up.
GridFile writeGrid(const QString& path, bool textured)
{
    const int side = quads + 1;
    std::vector<float> positions, normals, uvs;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            positions.insert(positions.end(), {float(i) / quads, 0.0f, float(j) / quads});
            normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
            uvs.insert(uvs.end(), {float(i) / quads, float(j) / quads});
        }
    std::vector<quint32> indices;
    for (int j = 0; j < quads; ++j)
        for (int i = 0; i < quads; ++i) {
            // Corners of one quad: a and b on row j, c and d on the next row. For the first quad
            // they are 0, 1, 709 and 710, giving triangles (0, 709, 1) and (1, 709, 710). Both
            // wind counter-clockwise seen from +y, which agrees with the stored normals.
            const quint32 a = quint32(j * side + i), b = a + 1, c = a + quint32(side), d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    QByteArray bin;
    GridFile grid;
    QJsonArray views, accessors;
    // Appends one array to the BIN data with its own view and accessor, and returns the accessor's
    // index. The offset is read before the append, while bin.size() is still the array's start.
    // All components are 4 bytes wide, so each view stays 4-byte aligned without padding.
    const auto add = [&](const void* data, std::size_t bytes, int componentType, int count, const char* type) {
        grid.views.emplace_back(int(bin.size()), int(bytes));
        views.append(QJsonObject{{"buffer", 0}, {"byteOffset", int(bin.size())}, {"byteLength", int(bytes)}});
        bin.append(static_cast<const char*>(data), qsizetype(bytes));
        accessors.append(QJsonObject{{"bufferView", int(views.size()) - 1}, {"componentType", componentType},
            {"count", count}, {"type", type}});
        return int(accessors.size()) - 1;
    };
    QJsonObject attributes{{"POSITION", add(positions.data(), positions.size() * 4, 5126, int(positions.size() / 3), "VEC3")},
        {"NORMAL", add(normals.data(), normals.size() * 4, 5126, int(normals.size() / 3), "VEC3")}};
    // With UVs the index accessor becomes number 3 instead of 2, so its number is taken from add
    // rather than fixed.
    if (textured)
        attributes["TEXCOORD_0"] = add(uvs.data(), uvs.size() * 4, 5126, int(uvs.size() / 2), "VEC2");
    const int indexAccessor = add(indices.data(), indices.size() * 4, 5125, int(indices.size()), "SCALAR");
    const QJsonObject json{{"asset", QJsonObject{{"version", "2.0"}}}, {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Grid"}, {"mesh", 0}}}},
        {"meshes", QJsonArray{QJsonObject{{"primitives", QJsonArray{QJsonObject{{"attributes", attributes}, {"indices", indexAccessor}}}}}}},
        {"accessors", accessors}, {"bufferViews", views}, {"buffers", QJsonArray{QJsonObject{{"byteLength", int(bin.size())}}}}};
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // GLB chunks must end on a 4-byte boundary, and trailing spaces leave the JSON valid. The
    // padding comes before the chunk length is written, because that length has to include it.
    while (text.size() % 4)
        text.append(' ');
    const QByteArray chunks = word(quint32(text.size())) + word(0x4E4F534A) + text + word(quint32(bin.size()))
        + word(0x004E4942) + bin;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The total length counts the 12-byte header itself: magic, version and length.
    file.write(QByteArray("glTF") + word(2) + word(quint32(12 + chunks.size())) + chunks);
    grid.path = path;
    // File header, JSON chunk header, padded JSON, then BIN chunk header: 1,000 bytes of JSON
    // would put the BIN data at 1,028.
    grid.binOffset = 12 + 8 + text.size() + 8;
    return grid;
}

const GridFile& grid(bool textured)
{
    // Declared before the files so that it exists when they are written; the folder is removed at
    // exit. The first call writes both variants, whichever is asked for, and the benchmarks make
    // it before their timed loops.
    static QTemporaryDir folder;
    static const GridFile plain = writeGrid(folder.filePath("grid.glb"), false);
    static const GridFile withUv = writeGrid(folder.filePath("grid-uv.glb"), true);
    return textured ? withUv : plain;
}

// The floor: the file's bytes read once and every buffer copied out once.
void BM_ReadBytesAndCopyBuffers(benchmark::State& state)
{
    const GridFile& file = grid(state.range(0) != 0);
    for (auto _ : state) {
        QFile in(file.path);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        // Created afresh in each iteration, so the floor includes allocating the copies.
        std::vector<std::vector<char>> copies;
        for (const auto& [offset, length] : file.views)
            copies.emplace_back(bytes.constData() + file.binOffset + offset,
                bytes.constData() + file.binOffset + offset + length);
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_ReadBytesAndCopyBuffers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadGlbFile(benchmark::State& state)
{
    const GridFile& file = grid(state.range(0) != 0);
    for (auto _ : state) {
        const ruvo::GlbMeshImport read = ruvo::readGlbFile(file.path, nullptr);
        benchmark::DoNotOptimize(read.triangles);
    }
    // Two triangles a quad, computed from the grid size and not taken from the import result.
    state.counters["triangles"] = double(quads) * quads * 2;
}
BENCHMARK(BM_ReadGlbFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
