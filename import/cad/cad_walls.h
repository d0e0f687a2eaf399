#pragma once

#include "import/cad/cad_import_result.h"
#include "model/records/electrical_kind.h"
#include "model/records/entity.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace ruvo {

// The electrical point a block name stands for.
struct CadBlockMapping {
    ElectricalKind kind = ElectricalKind::SingleSocket;
    bool existing = false;
    double extraRotation = 0.0; // degrees, added to the insertion's own direction

    friend bool operator==(const CadBlockMapping&, const CadBlockMapping&) = default;
};

// How walls and points are made from an imported plan; millimetres.
struct CadWallOptions {
    QStringList wallLayers;
    bool centrelineMode = false; // false: closed double-line outlines
    bool buildWalls = true;      // false: electrical points only
    bool includeHidden = false;
    double wallHeight = 2700.0;
    double wallThickness = 100.0; // centreline walls only
    double floorZ = 0.0;
    double joinTolerance = 0.1;
    double socketHeight = 200.0;
    double switchHeight = 1300.0;
    double lightHeight = 2700.0;
    std::map<QString, CadBlockMapping> blockMapping;
};

// The walls group ("CAD 牆身及電位"), then the walls, then the points.
struct CadWallResult {
    std::vector<Entity> entities;
    QString groupId;
    std::int32_t wallCount = 0;
    std::int32_t electricalCount = 0;
    std::int32_t openOutlineCount = 0;
    std::int32_t unmappedBlockCount = 0;
    double wallVolume = 0.0; // cubic millimetres
    QStringList warnings;
};

// Wall solids from the chosen layers' lines (closed outlines with holes, or
// straight centrelines thickened and fused) and electrical points at the
// insertions of mapped blocks. Works on copies only; `cancelled`, when set,
// is polled between steps. Throws std::runtime_error with the message
// (Chinese); kernel failures pass through.
CadWallResult buildWallsFromCad(const CadImportResult& import, const CadWallOptions& options,
                                const std::function<bool()>& cancelled);

} // namespace ruvo
