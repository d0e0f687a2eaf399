/*
 * Readies a drawing for CAD export in two stages. prepareCadDocument copies it, gathers the layer
 * and block names in use, and rewrites definitions and references through one map per kind of
 * name, so that inserts still find their blocks. buildCadModel walks that prepared copy and totals
 * what a file of it has to contain, growing the bounds through CadModel and throwing at the first
 * element it refuses. The second stage belongs after the first, because it rejects duplicate block
 * names and records layer names exactly as it finds them.
 */
#include "drawings/cad_export/cad_conversion.h"

#include "drawings/cad_export/cad_error.h"
#include "drawings/cad_export/cad_names.h"

#include <QColor>

#include <cmath>

namespace ruvo {
namespace {

const QString layerZero = QStringLiteral("0");
const QString dimensionsLayer = QStringLiteral("DIMENSIONS");
const QString annotationsLayer = QStringLiteral("ANNOTATIONS");

bool validColour(const QString& text)
{
    return QColor::isValidColor(text);
}

const char* entityTypeName(int curveType)
{
    switch (curveType) {
    case DrawingLine:
        return "LINE";
    case DrawingCircle:
        return "CIRCLE";
    case DrawingArc:
        return "ARC";
    case DrawingEllipse:
        return "ELLIPSE";
    case DrawingPolyline:
        return "LWPOLYLINE";
    // Curve types without a case above count as SPLINE, so a type written as some other entity
    // needs its own case or the read-back comparison of entity types fails.
    default:
        return "SPLINE";
    }
}

// A name absent from the map stays as it is. Top-level and block contents both pass through here
// with the same map, so a layer shared by the two keeps one name.
void renameLayers(std::vector<DrawingCurve>& curves, std::vector<DrawingHatch>& hatches,
                  const QMap<QString, QString>& layers)
{
    for (DrawingCurve& c : curves)
        c.layer = layers.value(c.layer, c.layer);
    for (DrawingHatch& h : hatches)
        h.layer = layers.value(h.layer, h.layer);
}

} // namespace

DrawingDocument prepareCadDocument(const DrawingDocument& drawing)
{
    DrawingDocument prepared = drawing;
    QSet<QString> layers{layerZero, dimensionsLayer, annotationsLayer};
    // A set folds repeated names: two blocks both called "A" receive the same new name, stay
    // duplicates, and are refused by buildCadModel.
    QSet<QString> blocks;
    for (const DrawingCurve& c : prepared.curves)
        layers.insert(c.layer);
    for (const DrawingHatch& h : prepared.hatches)
        layers.insert(h.layer);
    for (const DrawingBlock& b : prepared.blocks) {
        blocks.insert(b.name);
        for (const DrawingCurve& c : b.curves)
            layers.insert(c.layer);
        for (const DrawingHatch& h : b.hatches)
            layers.insert(h.layer);
    }
    for (const DrawingInsert& i : prepared.inserts)
        layers.insert(i.layer);

    const QMap<QString, QString> layerMap =
        mapCadNames(prepared, layers, {layerZero, dimensionsLayer, annotationsLayer}, QStringLiteral("layer"));
    const QMap<QString, QString> blockMap = mapCadNames(prepared, blocks, {}, QStringLiteral("block"));

    renameLayers(prepared.curves, prepared.hatches, layerMap);
    for (DrawingBlock& b : prepared.blocks) {
        b.name = blockMap.value(b.name, b.name);
        renameLayers(b.curves, b.hatches, layerMap);
    }
    // Inserts refer to blocks by name only, so they must go through the same map as the
    // definitions; otherwise a renamed block would be reported as missing.
    for (DrawingInsert& i : prepared.inserts) {
        i.layer = layerMap.value(i.layer, i.layer);
        i.blockName = blockMap.value(i.blockName, i.blockName);
    }
    return prepared;
}

CadModel buildCadModel(const DrawingDocument& prepared)
{
    CadModel model;
    model.sourceGeometryCount = static_cast<std::int32_t>(prepared.sourceCount);
    model.projectedEdges = static_cast<std::int32_t>(prepared.curves.size());
    // Block contents are not counted here, only the inserts that place them: 10 curves, 2 notes, 1
    // insert, 3 dimensions and 1 hatch give 17, while projectedEdges is 10.
    model.projectedEntityCount = static_cast<std::int32_t>(prepared.curves.size() + prepared.view.notes.size()
                                                           + prepared.inserts.size() + prepared.dimensions.size()
                                                           + prepared.hatches.size());
    model.exportedEntityCount = model.projectedEntityCount;
    model.conversionErrors = prepared.conversionErrors;
    model.warnings = prepared.warnings;
    // These three layers are expected in the file even when nothing is drawn on them.
    model.layerVisibility = {{layerZero, true}, {dimensionsLayer, true}, {annotationsLayer, true}};

    for (const DrawingCurve& c : prepared.curves) {
        if (!c.color.isEmpty() && !validColour(c.color))
            throwRuntimeError(QStringLiteral("Invalid curve colour"));
        model.layerVisibility[c.layer] = true;
        model.addCurve(c, QPointF(0.0, 0.0), 1.0, 0.0);
        ++model.entityTypes[QString::fromLatin1(entityTypeName(c.type))];
    }
    for (const DrawingHatch& h : prepared.hatches) {
        if (!h.color.isEmpty() && !validColour(h.color))
            throwRuntimeError(QStringLiteral("Invalid hatch colour"));
        ++model.entityTypes[QStringLiteral("HATCH")];
        model.layerVisibility[h.layer] = true;
        for (const std::vector<QPointF>& boundary : h.boundaries) {
            if (boundary.size() < 3)
                throwRuntimeError(QStringLiteral("Invalid hatch boundary"));
            for (const QPointF& p : boundary)
                model.includePoint(p);
        }
        // A hatch is one visible item however many boundaries it has, though all their points
        // widen the bounds.
        ++model.visibleGeometryCount;
    }
    QSet<QString> blockNames;
    for (const DrawingBlock& b : prepared.blocks) {
        // CAD formats reserve a leading asterisk for their own blocks, such as *Model_Space.
        // Uniqueness matters below, where an insert takes in each block that bears its name.
        if (b.name.isEmpty() || b.name.startsWith(u'*') || blockNames.contains(b.name))
            throwRuntimeError(QStringLiteral("Invalid/duplicate CAD block name"));
        blockNames.insert(b.name);
    }
    for (const DrawingInsert& insert : prepared.inserts) {
        ++model.entityTypes[QStringLiteral("INSERT")];
        model.layerVisibility[insert.layer] = true;
        bool matched = false;
        // Block contents are checked and measured only through inserts, so a block that is never
        // inserted adds nothing to the bounds or counts.
        for (const DrawingBlock& b : prepared.blocks) {
            if (b.name != insert.blockName)
                continue;
            matched = true;
            for (const DrawingCurve& c : b.curves) {
                if (!c.color.isEmpty() && !validColour(c.color))
                    throwRuntimeError(QStringLiteral("Invalid block curve colour"));
                model.layerVisibility[c.layer] = true;
                // Counted once per insert: a block of 4 curves inserted 3 times adds 12 visible
                // items but only 3 to the INSERT count and none to LINE or the other curve types.
                model.addCurve(c, insert.position, insert.scale, insert.rotation);
            }
            const CadPlacement place(insert.position, insert.scale, insert.rotation);
            for (const DrawingHatch& h : b.hatches) {
                if (!validColour(h.color))
                    throwRuntimeError(QStringLiteral("Invalid block hatch colour"));
                model.layerVisibility[h.layer] = true;
                for (const std::vector<QPointF>& boundary : h.boundaries) {
                    if (boundary.size() < 3)
                        throwRuntimeError(QStringLiteral("Invalid block hatch boundary"));
                    for (const QPointF& p : boundary)
                        model.includePoint(place(p));
                }
                ++model.visibleGeometryCount;
            }
        }
        if (!matched)
            throwRuntimeError(QStringLiteral("Missing inserted CAD block"));
    }
    // The entry is made only when there are notes, because the entity maps are compared whole and
    // a TEXT entry of 0 would differ from no entry. Notes do not touch the bounds or the visible
    // count, so a drawing of notes alone fails validate().
    if (!prepared.view.notes.empty())
        model.entityTypes[QStringLiteral("TEXT")] = static_cast<std::int32_t>(prepared.view.notes.size());
    for (const DrawingDimension& d : prepared.dimensions) {
        ++model.entityTypes[QStringLiteral("DIMENSION")];
        const double value = d.measuredValue();
        // Zero and negative measurements are refused along with NaN and infinity.
        if (!std::isfinite(value) || !(value > 0.0))
            throwRuntimeError(QStringLiteral("Invalid dimension"));
        // Angles are kept apart from lengths so that read-back never pairs degrees with
        // millimetres.
        if (d.kind == DimensionAngle)
            model.dimensionAngles.push_back(value);
        else
            model.dimensionMeasurements.push_back(value);
    }
    return model;
}

} // namespace ruvo
