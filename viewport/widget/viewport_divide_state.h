#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <vector>

namespace ruvo {

// Divide: the edges being divided, their part count and the division points shown.
struct ViewportDivideState {
    std::vector<Vec3> divisionPoints;
    int divideSegments = 6;
    double divideSegmentLength = 0.0;
    int divideStartX = 0;
    bool divideChainActive = false;
    TopoDS_Shape divideShape;
    QString divideObjectId;
    std::vector<int> divideEdgeNumbers;
    std::uint64_t divideRevision = 0;
};

bool divideUnderWay(const ViewportDivideState& divide);
// The part count for a cursor x: 6 plus one per 20 px moved since the start.
int divideCountForCursor(const ViewportDivideState& divide, int x);

} // namespace ruvo
