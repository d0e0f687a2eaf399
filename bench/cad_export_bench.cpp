// links: varno_cad_export
// The verified DXF export of a drawing of line entities (build the expected
// model, write, check the structure, read back, compare, save, read from
// disk) against its floor: serialising the same entities to a byte array.
// Run at 100,000 and 400,000 lines to show the cost grows linearly.
#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/dxf_writer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>

namespace {

const ruvo::DrawingDocument& drawing(int lines)
{
    static std::map<int, ruvo::DrawingDocument> made;
    auto it = made.find(lines);
    if (it == made.end()) {
        ruvo::DrawingDocument d;
        d.curves.reserve(std::size_t(lines));
        for (int i = 0; i < lines; ++i) {
            ruvo::DrawingCurve c;
            c.layer = i % 7 == 0 ? QStringLiteral("VISIBLE_HIDDEN") : QStringLiteral("VISIBLE");
            c.hidden = i % 7 == 0;
            const double x = (i % 1000) * 3.25;
            const double y = (i / 1000) * 2.5;
            c.start = {x, y};
            c.end = {x + 1.0 + (i % 13) * 0.37, y + 0.5 + (i % 11) * 0.21};
            d.curves.push_back(c);
        }
        it = made.emplace(lines, ruvo::prepareCadDocument(d)).first;
    }
    return it->second;
}

void BM_SerialiseDxfOnly(benchmark::State& state)
{
    const ruvo::DrawingDocument& d = drawing(int(state.range(0)));
    const ruvo::CadModel expected = ruvo::buildCadModel(d);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = ruvo::serializeDxf(d, expected);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_VerifiedDxfExport(benchmark::State& state)
{
    const ruvo::DrawingDocument& d = drawing(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.dxf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::DxfWriter().write(path, d).byteSize);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_SerialiseDxfOnly)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifiedDxfExport)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

#include "bench/bench_main.h"
