#pragma once

#include "model/records/entity.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

// One ordered input of a surface call: the object placed in the world, and
// the face or edge it names (index 0: the whole object).
struct SurfaceTarget {
    Entity entity;
    TopAbs_ShapeEnum kind = TopAbs_SHAPE;
    int index = 0;

    // The target's exact world shape; "Subgeometry no longer exists" when the
    // named face or edge is gone.
    TopoDS_Shape shape() const;
};

// A surface call as the background step gets it, by value.
struct SurfaceRequest {
    QString operation;
    QJsonObject parameters;
    std::vector<SurfaceTarget> targets;
    std::optional<Entity> firstEntity; // the first target as stored (own placement)
    bool inspect = false;
    bool dryRun = false;
    QString name;
};

// What one operation computed.
struct SurfaceOutcome {
    TopoDS_Shape shape;
    std::optional<CurveDefinition> curve;
    std::uint32_t regionCount = 0;
    std::uint32_t patchFace = 0;
    bool replaceTarget = false;
    bool sketch = false;
    std::vector<TopoDS_Shape> pieces;
    bool piecesAsObjects = false;
};

// The background step's answer, ready for the commit on the GUI thread.
struct SurfacePrepared {
    QByteArray brep;
    std::vector<QByteArray> pieceBreps;
    std::vector<Entity> pieceObjects;
    std::optional<CurveDefinition> curve;
    QJsonObject geometry;
    QJsonArray geometryBefore;
    QJsonArray pieces;
    std::uint32_t regionCount = 0;
    std::uint32_t patchFace = 0;
    bool replaceTarget = false;
    bool sketch = false;
};

// Runs one named operation over copies; throws the agent's message.
SurfaceOutcome computeSurfaceRequest(const QString& operation, const QJsonObject& parameters,
                                     const std::vector<SurfaceTarget>& targets);

// The background step: compute, report, validate and write the B-rep texts
// (none for a dry run or an inspection).
SurfacePrepared prepareSurfaceResult(const SurfaceRequest& request);

// The agent's summary of an exact shape: validity, topology counts, open and
// non-manifold edges, measures and box.
QJsonObject exactShapeReport(const TopoDS_Shape& shape);

} // namespace ruvo
