#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ruvo {

// One expanded cell of a block insertion, in millimetre world coordinates.
struct CadBlockPlacement {
    QString block;
    QString layer;     // the insertion's effective layer
    QStringList path;  // enclosing blocks, outermost first
    Vec3 position;     // where the block's base point lands
    Vec3 xAxis;        // world image of the block's unit X vector
    Vec3 yAxis;
    bool visible = true;

    friend bool operator==(const CadBlockPlacement&, const CadBlockPlacement&) = default;
};

// Everything one CAD import made and counted; returned by value.
struct CadImportResult {
    std::vector<Entity> entities;
    QString groupId;
    QMap<QString, int> readTypes;
    QMap<QString, int> skippedTypes;
    QStringList warnings;
    std::vector<CadBlockPlacement> blockPlacements;
    std::int32_t sourceEntities = 0;
    std::int32_t convertedEntities = 0;
    std::int32_t edges = 0;
    double millimetersPerUnit = 1.0;
    std::int32_t unitsCode = 0;
    Vec3 boundsMin;
    Vec3 boundsMax;
};

} // namespace ruvo
