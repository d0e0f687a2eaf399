#pragma once

#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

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

    // The whole object's exact world shape, built once and kept with the target.
    const TopoDS_Shape& worldShape() const;

    // The whole object's exact shape in its own frame, built once.
    const TopoDS_Shape& ownShape() const;

private:
    mutable TopoDS_Shape whole;
    mutable TopoDS_Shape own;
};

// A surface call as the background step gets it, by value.
struct SurfaceRequest {
    QString operation;
    QJsonObject parameters;
    std::vector<SurfaceTarget> targets;
    std::optional<Entity> firstEntity; // the first target as stored (own placement)
    gp_Trsf firstFrame;                // where the first target sits in the world
    gp_Trsf groupFrame;                // where new objects are stored: the open group's world placement
    bool inspect = false;
    bool dryRun = false;
    QString name;
};

// What one operation computed.
struct SurfaceOutcome {
    TopoDS_Shape shape;
    // The result in the first target's own frame, for an operation that works
    // there; `shape` is then this placed in the world.
    TopoDS_Shape ownResult;
    std::optional<CurveDefinition> curve;
    std::uint32_t regionCount = 0;
    std::uint32_t patchFace = 0;
    bool replaceTarget = false;
    bool sketch = false;
    std::vector<TopoDS_Shape> pieces;
    bool piecesAsObjects = false;
};

// The background step's answer, ready for the commit on the GUI thread. The
// shapes to write come serialised in the frame they are stored in (the
// first target's for a result that replaces it, the open group's for new
// objects), so the commit only stores them.
struct SurfacePrepared {
    StoredShape stored;
    std::vector<StoredShape> storedPieces;
    std::vector<Entity> pieceObjects;
    std::optional<CurveDefinition> curve;
    QJsonObject geometry;
    QJsonArray geometryBefore;
    QJsonArray pieces;
    std::uint32_t regionCount = 0;
    std::uint32_t patchFace = 0;
    int storedPatchFace = 0; // the patch face among the faces of the stored target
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
