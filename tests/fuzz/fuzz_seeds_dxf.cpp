// Seeds of the DXF read-back: files of the program's own DXF writer.
#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/dxf_writer.h"
#include "tests/drawings/cad_export/sample_drawings.h"

#include <QString>

#include <functional>

namespace {

// The model is built from the prepared document, and the serializer gets that same document next
// to it, so a change here must pass `prepared` to both calls and not the raw `drawing`.
QByteArray dxf(const ruvo::DrawingDocument& drawing)
{
    const ruvo::DrawingDocument prepared = ruvo::prepareCadDocument(drawing);
    return ruvo::serializeDxf(prepared, ruvo::buildCadModel(prepared));
}

} // namespace

void writeDxfSeeds(const std::function<void(const QString&, const QString&, const QByteArray&)>& write)
{
    write("dxf_read_back", "box.dxf", dxf(cad_test::boxDrawing()));
    write("dxf_read_back", "every-kind.dxf", dxf(cad_test::everyKindDrawing()));
    // A default document with one curve, from (0, 0) to (0, 500), and nothing else set.
    ruvo::DrawingDocument single;
    single.curves.push_back(cad_test::lineCurve({0, 0}, {0, 500}, "MODEL"));
    write("dxf_read_back", "one-line.dxf", dxf(single));
}
