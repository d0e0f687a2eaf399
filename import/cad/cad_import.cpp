/*
 * Turns a CAD drawing into a tree of entities: a top group, a group per layer, and B-rep pieces
 * holding the layer's edges. A DXF is read under a size limit, parsed, scaled to millimetres and
 * collected per layer in a shared context, which is then packed into entities and validated as a
 * whole. A DWG goes through signature, converter and staging checks that each end in an exception.
 * Errors travel as exceptions, so a caller gets either a complete result or none.
 */
#include "import/cad/cad_import.h"

#include "drawings/cad_export/oda_converter.h"
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "import/cad/dxf_conversion.h"
#include "model/document/scene_validation.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::size_t kEdgesPerEntity = 128;
constexpr qint64 kDwgByteLimit = 256 * 1024 * 1024;

QByteArray readDxfFile(const QString& path)
{
    QFile file(path);
    // The size is tested before reading, so an oversized file is refused without being loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kDxfByteLimit)
        throw std::runtime_error("Cannot read converted DXF (64 MiB limit)");
    // Read one byte past the limit: a file that grew since it was measured
    // is refused as well.
    QByteArray bytes = file.read(kDxfByteLimit + 1);
    // A file of exactly the limit passes: the read asks for one byte more but gets just the limit.
    // The error test catches a read that broke off early and returned fewer bytes.
    if (bytes.size() > kDxfByteLimit || file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read converted DXF (64 MiB limit)");
    return bytes;
}

// A DWG would go through the outside converter into "source.dxf" of the
// workspace's output folder and be read from there; the converter is
// switched off, so every well-formed DWG ends with the paused message.
[[noreturn]] void convertDwg(const QString& path, const QString& converterPath, const QTemporaryDir& workspace)
{
    QFile file(path);
    // Six bytes are read but the first four decide, so \"AC1032\" passes. The size comes before
    // the read in the condition, so an oversized file is refused unread.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kDwgByteLimit || !file.read(6).startsWith("AC10"))
        throw std::runtime_error("Invalid DWG signature or exceeds 256 MiB");
    file.close();
    // The converter is probed before anything is copied, so a missing one is reported without
    // staging up to 256 MiB.
    const OdaConverterCheck check = probeOdaConverter(converterPath, {});
    if (!check.usable)
        throw std::runtime_error(
            ("DWG requires ODA File Converter. Run Setup with the DWG component. " + check.message).toStdString());
    // Input and output are separate folders inside the temporary workspace, and the drawing is
    // copied in, so the user's file is not worked on in place.
    const QDir root(workspace.path());
    const QString input = root.filePath(QStringLiteral("input"));
    const QString output = root.filePath(QStringLiteral("output"));
    if (!root.mkpath(input) || !root.mkpath(output)
        || !QFile::copy(path, QDir(input).filePath(QStringLiteral("source.dwg"))))
        throw std::runtime_error("Cannot stage DWG");
    throwDwgPaused(converterPath, {input, output, QStringLiteral("ACAD2013"), QStringLiteral("DXF"),
                                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("*.dwg")});
}

// The top group, then per layer (in key order) its group and its edges in
// chunks, with the bounds of every chunk.
void packEntities(CadImportContext& context, const QString& name)
{
    CadImportResult& result = context.result;
    Entity top(EntityKind::Group);
    top.name = name;
    // Children refer to their parent by id, so parents are pushed before the entities that point
    // to them.
    result.groupId = top.id;
    result.entities.push_back(top);
    bool first = true;
    for (auto layer = context.layerEdges.cbegin(); layer != context.layerEdges.cend(); ++layer) {
        Entity group(EntityKind::Group);
        group.name = layer.key();
        group.layer = layer.key();
        group.parentId = top.id;
        // A layer used by edges but absent from the drawing's layer table counts as visible, and
        // its pieces get the fallback colour below.
        group.visible = context.layerVisible.value(layer.key(), true);
        result.entities.push_back(group);
        const QColor color = context.layerColor.value(layer.key(), QColor(QString::fromLatin1(kUnlistedLayerColor)));
        const std::vector<TopoDS_Shape>& edges = layer.value();
        // Cuts the edge list into runs of at most 128. With 300 edges, from takes 0, 128 and 256,
        // giving chunks 1, 2 and 3 with 128, 128 and 44 edges. A layer with no edges keeps its
        // group but gets no pieces.
        for (std::size_t from = 0, chunk = 1; from < edges.size(); from += kEdgesPerEntity, ++chunk) {
            BRep_Builder builder;
            TopoDS_Compound compound;
            builder.MakeCompound(compound);
            for (std::size_t i = from; i < std::min(edges.size(), from + kEdgesPerEntity); ++i)
                builder.Add(compound, edges[i]);
            Entity piece(EntityKind::Brep);
            piece.geometryData = writeStagedBrep(compound);
            piece.name = layer.key() + QStringLiteral(" · ") + QString::number(chunk);
            piece.parentId = group.id;
            piece.layer = layer.key();
            piece.color = color;
            const Bounds box = shapeBounds(compound);
            // The first chunk sets the total bounds outright. Uniting it with the initial values
            // instead could stretch the box to a place where nothing is drawn.
            if (first) {
                result.boundsMin = box.min;
                result.boundsMax = box.max;
                first = false;
            } else {
                Bounds all{result.boundsMin, result.boundsMax};
                all.unite(box);
                result.boundsMin = all.min;
                result.boundsMax = all.max;
            }
            result.entities.push_back(std::move(piece));
        }
    }
}

} // namespace

CadImportResult importDxfBytes(const QByteArray& bytes, const QString& name, double fallbackMillimetersPerUnit,
                               const std::function<bool()>& cancelled)
{
    DxfDrawing drawing = readDxfDrawing(bytes, fallbackMillimetersPerUnit);
    CadImportContext context;
    context.result.millimetersPerUnit = drawing.millimetersPerUnit;
    context.result.unitsCode = drawing.unitsCode;
    // The tables are moved out of drawing, while its entities stay in place for the conversion
    // below.
    context.blocks = std::move(drawing.blocks);
    context.layerVisible = std::move(drawing.layerVisible);
    context.layerColor = std::move(drawing.layerColor);
    context.cancelled = cancelled;
    const double scale = drawing.millimetersPerUnit;
    // A uniform scale about the origin, without translation. At 25.4 millimetres per unit, the
    // point (2, 0, 0) becomes (50.8, 0, 0).
    const gp_GTrsf units(gp_Mat(scale, 0, 0, 0, scale, 0, 0, 0, scale), gp_XYZ(0, 0, 0));
    convertDxfEntities(context, drawing.entities, units, QString(), QStringList(), true);
    // Must precede packing, which would otherwise return a top group without any geometry.
    if (context.result.edges == 0)
        throw std::runtime_error("No supported model-space CAD edges. Import supports LINE, polylines, ARC, CIRCLE, "
                                 "ELLIPSE, SPLINE and block linework.");
    packEntities(context, name);
    validateEntities(context.result.entities);
    // The result is a member of context, not a local of its own, so without the move it would be
    // copied along with its entities.
    return std::move(context.result);
}

CadImportResult importCadFile(const QString& path, const QString& converterPath, double fallbackMillimetersPerUnit,
                              const std::function<bool()>& cancelled)
{
    // Every import gets a fresh workspace, removed whatever the outcome.
    QTemporaryDir workspace;
    if (!workspace.isValid())
        throw std::runtime_error("Cannot create CAD import workspace");
    const QFileInfo chosen(path);
    // The suffix alone picks the route, ignoring case. Any file not ending in dwg is handed to the
    // DXF reader, which has to reject it if it is something else.
    const bool dwg = chosen.suffix().compare(QLatin1String("dwg"), Qt::CaseInsensitive) == 0;
    if (dwg)
        convertDwg(path, converterPath, workspace);
    // Reached for non-DWG files, since convertDwg does not return. The group name drops just the
    // last suffix: plan.v2.dxf becomes plan.v2.
    return importDxfBytes(readDxfFile(path), chosen.completeBaseName(), fallbackMillimetersPerUnit, cancelled);
}

} // namespace ruvo
