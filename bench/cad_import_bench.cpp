// links: varno_cad_import Qt6::Core
// Reading a 200,000-entity DXF written by ezdxf (lines, polylines with
// bulges, circles and arcs on several layers) against ezdxf's own read of the
// same file, timed inside its Python process so that starting Python does
// not count. Our reader is the import's whole reading step: the file, the
// group stream with its checks, units, layers, blocks and entity records.
#include "import/cad/dxf_drawing.h"
#include "tests/support/ezdxf_writer.h"

#include "bench_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kEntities = 200'000;

struct EzdxfDrawing {
    EzdxfDrawing()
    {
        path = dir.filePath(QStringLiteral("plan-200k.dxf"));
        error = varno_test::writeWithEzdxf(QStringLiteral(R"(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 4
msp = doc.modelspace()
for i in range(%1 // 4):
    x, y = (i % 500) * 1000.0, (i // 500) * 1000.0
    layer = 'L%d' % (i % 8)
    msp.add_line((x, y), (x + 900, y), dxfattribs={'layer': layer})
    msp.add_lwpolyline([(x, y, 0), (x + 400, y, 0.5), (x + 400, y + 400, 0)], format='xyb', dxfattribs={'layer': layer})
    msp.add_circle((x + 500, y + 500), 100, dxfattribs={'layer': layer})
    msp.add_arc((x + 500, y + 500), 200, 10, 170, dxfattribs={'layer': layer})
doc.saveas(path)
)").arg(kEntities), path, 1'800'000);
    }

    // Seconds ezdxf.readfile takes on the file, measured inside Python.
    double ezdxfSeconds() const
    {
        QProcess python;
        python.start(varno_test::ezdxfPython(),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, time, ezdxf\nt = time.perf_counter()\nezdxf.readfile(sys.argv[1])\n"
                                     "print(time.perf_counter() - t)"),
                      path});
        if (!python.waitForFinished(1'800'000) || python.exitCode() != 0)
            return -1;
        return python.readAllStandardOutput().trimmed().toDouble();
    }

    QTemporaryDir dir;
    QString path;
    QString error;
};

const EzdxfDrawing& drawing()
{
    static const EzdxfDrawing file;
    return file;
}

double ourSeconds(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const ruvo::DxfDrawing read = ruvo::readDxfDrawing(file.readAll(), 1.0);
    benchmark::DoNotOptimize(read.entities.data());
    return clock.nsecsElapsed() / 1e9;
}

void BM_DxfReaderOnEzdxfFile(benchmark::State& state)
{
    const EzdxfDrawing& file = drawing();
    if (!file.error.isEmpty()) {
        state.SkipWithError(file.error.toStdString().c_str());
        return;
    }
    std::size_t records = 0;
    for (auto _ : state) {
        QFile input(file.path);
        input.open(QIODevice::ReadOnly);
        const ruvo::DxfDrawing read = ruvo::readDxfDrawing(input.readAll(), 1.0);
        records = read.entities.size();
    }
    state.counters["entities"] = double(records);
    state.counters["megabytes"] = QFileInfo(file.path).size() / 1e6;
    state.SetBytesProcessed(state.iterations() * QFileInfo(file.path).size());
}
BENCHMARK(BM_DxfReaderOnEzdxfFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EzdxfReadfile(benchmark::State& state)
{
    const EzdxfDrawing& file = drawing();
    if (!file.error.isEmpty()) {
        state.SkipWithError(file.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const double seconds = file.ezdxfSeconds();
        if (seconds < 0) {
            state.SkipWithError("ezdxf could not read the file");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_EzdxfReadfile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Both in one run, with the ratio the reader is held to (at least 5).
void BM_DxfReaderTimesFasterThanEzdxf(benchmark::State& state)
{
    const EzdxfDrawing& file = drawing();
    if (!file.error.isEmpty()) {
        state.SkipWithError(file.error.toStdString().c_str());
        return;
    }
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        ours = ourSeconds(file.path);
        theirs = file.ezdxfSeconds();
        state.SetIterationTime(ours);
    }
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ezdxf_ms"] = theirs * 1e3;
    state.counters["times_faster"] = theirs / ours;
    if (theirs / ours < 5)
        state.SkipWithError("the DXF reader is less than 5 times faster than ezdxf");
}
BENCHMARK(BM_DxfReaderTimesFasterThanEzdxf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace
