#pragma once

#include "import/cad/cad_import_result.h"
#include "import/cad/dxf_drawing.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo {

// The most edges one import produces.
inline constexpr std::int32_t kCadEdgeLimit = 50'000;
// Malformed entities tolerated before the import stops.
inline constexpr int kCadWarningLimit = 100;

// The state of one conversion, private to its call chain.
struct CadImportContext {
    CadImportResult result;
    QMap<QString, DxfBlock> blocks;
    QMap<QString, bool> layerVisible;
    QMap<QString, QColor> layerColor;
    QMap<QString, std::vector<TopoDS_Shape>> layerEdges; // millimetre world coordinates
    std::function<bool()> cancelled;
    std::int32_t expandedRecords = 0;
};

} // namespace ruvo
