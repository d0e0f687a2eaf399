// links: varno_model varno_geometry
// Objects document of 10,000 entities against Qt's own JSON text round trip,
// and bounds-tree overlap queries over 100,000 boxes against a linear scan.
#include "model/records/bounds_tree.h"
#include "model/records/entity.h"
#include "model/document/objects_document.h"
#include "model/records/polygon_mesh.h"
#include "model/document/scene_validation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include <random>

namespace {

// Lays boards out in rows of 100, 700 apart in x and 500 in y: board 250 gets column 50 and row 2,
// so it stands at (35000, 1000, 0). The result depends only on the arguments, so benchmarks that
// ask for the same scene measure the same input.
std::vector<ruvo::Entity> sceneOf(int count, bool distinctSizes)
{
    std::vector<ruvo::Entity> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.name = QStringLiteral("Board %1").arg(i);
        e.position = {700.0 * (i % 100), 500.0 * (i / 100), 0.0};
        e.height = 18;
        // Widths climb in steps of 0.01, so 10,000 boards run from 300.00 to 399.99 and no two are
        // equal. Without the flag every board keeps the entity's default width, and all share one
        // size.
        if (distinctSizes)
            e.width = 300.0 + i * 0.01;
        // Keys cycle through 1 to 6: board 7 colours key 2.
        e.faceColors.insert(1 + i % 6, QColor(10, 20, 30));
        list.push_back(e);
    }
    return list;
}

// The scene is built before the timed loop, so only the conversion from entities to bytes is
// measured.
void writeObjectsDocumentBytes(benchmark::State& state)
{
    const auto list = sceneOf(10'000, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::objectsDocumentBytes(list));
    // Counts boards rather than documents, so the reported rate is boards per second.
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(writeObjectsDocumentBytes)->Unit(benchmark::kMillisecond);

// The JSON object alone, without the text.
void writeObjectsDocumentObject(benchmark::State& state)
{
    const auto list = sceneOf(10'000, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::writeObjectsDocument(list));
}
BENCHMARK(writeObjectsDocumentObject)->Unit(benchmark::kMillisecond);

// Parsing the text into a QJsonObject is the floor the reader builds on.
void qtJsonParseOnly(benchmark::State& state)
{
    // The input is the writer's own output, so this parse handles the same text as
    // readObjectsDocumentIdentical, and the difference between the two times is the reader's
    // share.
    const QByteArray bytes = ruvo::objectsDocumentBytes(sceneOf(10'000, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).object());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(qtJsonParseOnly)->Unit(benchmark::kMillisecond);

// Qt writing the same object back to text, the floor of the writer.
void qtJsonWriteOnly(benchmark::State& state)
{
    const QJsonObject document = ruvo::writeObjectsDocument(sceneOf(10'000, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(document).toJson(QJsonDocument::Indented));
}
BENCHMARK(qtJsonWriteOnly)->Unit(benchmark::kMillisecond);

// Text to validated entities; identical boards validate their shape once.
void readObjectsDocumentIdentical(benchmark::State& state)
{
    // The timed loop includes Qt's parse as well as the reading of the entities.
    const QByteArray bytes = ruvo::objectsDocumentBytes(sceneOf(10'000, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::readObjectsDocument(QJsonDocument::fromJson(bytes).object()));
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(readObjectsDocumentIdentical)->Unit(benchmark::kMillisecond);

// Every board a different size, so each one's exact shape is built and
// checked: 1,000 boards keep the run short; the cost per board is the figure.
void readObjectsDocumentDistinct1k(benchmark::State& state)
{
    const QByteArray bytes = ruvo::objectsDocumentBytes(sceneOf(1'000, true));
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::readObjectsDocument(QJsonDocument::fromJson(bytes).object()));
    state.SetItemsProcessed(state.iterations() * 1'000);
}
// The fixed count of three rounds replaces the library's own choice, which would otherwise repeat
// until its minimum time is reached.
BENCHMARK(readObjectsDocumentDistinct1k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A commit that changed one board of 10,000 distinct ones: the other 9,999
// are told unchanged by comparison and their geometry is not validated again.
void validatePreviewOneChanged(benchmark::State& state)
{
    const auto before = sceneOf(10'000, true);
    auto after = before;
    // Board 5000 goes from width 350 to 351. The list is a separate copy, so the two differ at
    // this one index.
    after[5000].width += 1;
    for (auto _ : state)
        ruvo::validatePreview(after, before);
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(validatePreviewOneChanged)->Unit(benchmark::kMillisecond);

// The fixed seed makes every call repeat the same sequence, so a shorter list equals the start of
// a longer one. Sizes are at least 10, which keeps max above min on each axis.
std::vector<ruvo::Bounds> randomBoxes(std::size_t count)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> where(0, 100'000);
    std::uniform_real_distribution<double> size(10, 500);
    std::vector<ruvo::Bounds> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Braced values are evaluated left to right, so the draws always land in x, y, z order.
        // Scaling z by 0.03 flattens the corners into a layer 3,000 high over a 100,000 square.
        const ruvo::Vec3 p{where(random), where(random), where(random) * 0.03};
        boxes.push_back({p, p + ruvo::Vec3{size(random), size(random), size(random)}});
    }
    return boxes;
}

// Because of the shared seed, query i starts at the same min corner as box i of the large set and
// encloses it, so each query has at least one hit. Growing max by 1,000 gives edges of 1,010 to
// 1,500.
std::vector<ruvo::Bounds> queryBoxes()
{
    std::vector<ruvo::Bounds> queries = randomBoxes(1000);
    for (auto& q : queries)
        q.max = q.max + ruvo::Vec3{1000, 1000, 1000};
    return queries;
}

void boundsTreeBuild100k(benchmark::State& state)
{
    const auto boxes = randomBoxes(100'000);
    for (auto _ : state) {
        // A new tree each round makes every build start from empty; its destruction is timed too.
        ruvo::BoundsTree tree;
        tree.build(boxes);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
}
BENCHMARK(boundsTreeBuild100k)->Unit(benchmark::kMillisecond);

// 1,000 overlap queries, each with the exact test on the reported candidates.
void boundsTreeQueries100k(benchmark::State& state)
{
    const auto boxes = randomBoxes(100'000);
    const auto queries = queryBoxes();
    ruvo::BoundsTree tree;
    tree.build(boxes);
    // Adds up over all rounds, so it is no per-query figure; it only keeps the overlap tests from
    // being optimised away.
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const auto& q : queries)
            tree.query(q, [&](std::int32_t item) {
                // The reported item is an index into the list given to build, so that list must
                // keep its order while the tree is queried.
                if (boxes[static_cast<std::size_t>(item)].intersects(q))
                    ++hits;
            });
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(boundsTreeQueries100k)->Unit(benchmark::kMillisecond);

// Tests every pair, 1,000 x 100,000 or 100 million a round, on the same boxes and queries as
// boundsTreeQueries100k. Both count queries as items, so their rates compare directly.
void linearScanQueries100k(benchmark::State& state)
{
    const auto boxes = randomBoxes(100'000);
    const auto queries = queryBoxes();
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const auto& q : queries)
            for (const auto& b : boxes)
                if (b.intersects(q))
                    ++hits;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
}
BENCHMARK(linearScanQueries100k)->Unit(benchmark::kMillisecond);

// Builds (side + 1) squared vertices row by row and two triangles per cell. With side 2 that is 9
// vertices and 8 triangles.
ruvo::PolygonMesh gridMesh(int side)
{
    ruvo::PolygonMesh m;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            m.vertices.push_back({10.0 * x, 10.0 * y, 0.1 * ((x * y) % 7)});
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A row holds side + 1 vertices with x running fastest, so the vertex above a is a +
            // side + 1. With side 2, cell x = 1, y = 0 has a = 1 and gives triangles (1, 2, 4) and
            // (2, 5, 4).
            const auto a = static_cast<std::uint32_t>(y * (side + 1) + x);
            m.triangles.push_back({a, a + 1, a + static_cast<std::uint32_t>(side) + 1});
            // Runs the shared diagonal in the opposite direction to the first triangle, so both
            // wind counter-clockwise seen from above.
            m.triangles.push_back({a + 1, a + static_cast<std::uint32_t>(side) + 2, a + static_cast<std::uint32_t>(side) + 1});
        }
    return m;
}

// A 512 x 512 grid: 263,169 vertices and 524,288 triangles.
void meshBlobDecode(benchmark::State& state)
{
    const QByteArray blob = ruvo::encodePolygonMeshData(gridMesh(512));
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::decodePolygonMeshData(blob));
    // The rate is over the encoded size, not the size of the decoded mesh.
    state.SetBytesProcessed(state.iterations() * blob.size());
}
BENCHMARK(meshBlobDecode)->Unit(benchmark::kMillisecond);

// Encodes the same grid that meshBlobDecode reads back, with the mesh built outside the timed
// loop.
void meshBlobEncode(benchmark::State& state)
{
    const ruvo::PolygonMesh mesh = gridMesh(512);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::encodePolygonMeshData(mesh));
}
BENCHMARK(meshBlobEncode)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench/bench_main.h"
