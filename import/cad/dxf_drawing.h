#pragma once

#include "import/cad/dxf_record.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

// The most records one import visits, block contents at every expansion included.
inline constexpr std::int32_t kCadRecordLimit = 250'000;

// One block of the BLOCKS section: its base point and its records in order.
struct DxfBlock {
    Vec3 base;
    std::vector<DxfImportRecord> records;
};

// What the import takes from a DXF before converting anything.
struct DxfDrawing {
    std::vector<DxfImportRecord> entities; // the ENTITIES section in order
    QMap<QString, DxfBlock> blocks;
    QMap<QString, bool> layerVisible;
    QMap<QString, QColor> layerColor;
    std::int32_t unitsCode = 0;
    double millimetersPerUnit = 1.0;
};

// Millimetres per drawing unit of a $INSUNITS code; none for codes outside
// the table and for 0 (unitless, the caller's choice).
std::optional<double> millimetersPerCadUnit(std::int32_t code);

// Display colour of a layer colour index (group 62).
QColor cadLayerColor(double colorIndex);

// Colour of edges on a layer the layer table does not list.
inline const char* const kUnlistedLayerColor = "#DEE4EB";

// Reads the group stream, units, layer table, blocks and entities of an
// ASCII DXF. `fallbackMillimetersPerUnit` is used when $INSUNITS is 0 or
// absent. Throws the reader's messages ("Binary DXF is not supported; ...",
// "Invalid DXF group code", "Truncated DXF (missing EOF)",
// "Unsupported CAD unit; resave drawing using mm", "Invalid import unit
// scale", "Invalid CAD numeric field", "Missing DXF ENTITIES section").
//
// Conversion visits at most 250,000 records, so a list is kept only up to
// the record whose visit would pass that limit: nothing after it can ever be
// reached, and a huge drawing costs no more memory than the limit allows.
DxfDrawing readDxfDrawing(const QByteArray& bytes, double fallbackMillimetersPerUnit);

} // namespace ruvo
