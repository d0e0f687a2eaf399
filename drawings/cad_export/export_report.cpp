/*
 * Keeps a running record of one CAD export and turns it into a console message, a text log and a
 * JSON file. The record starts out as unfinished, is changed to failed or verified as the export
 * proceeds, and is written in whatever state it has reached when the ExportLog goes out of scope.
 * Callers therefore only have to keep the log alive until the export ends. Both files are drawn
 * from the same CadModel, so they agree with each other.
 */
#include "drawings/cad_export/export_report.h"

#include "drawings/cad_export/cad_conversion.h"
#include "platform/atomic_write.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace ruvo {
namespace {

// Only code 4, millimetres in the DXF unit codes, has a name here; 1 (inches) or 0 (unitless)
// comes out as "unsupported".
QString unitsText(std::int32_t units)
{
    return units == 4 ? QStringLiteral("mm") : QStringLiteral("unsupported");
}

// Keeps the order of the values; an empty vector gives [], so the key still appears in the JSON.
QJsonArray numbers(const std::vector<double>& values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

// A report named after the export replaces whatever is at its name, a link
// included, and never writes into a file a link names.
void saveReport(const QString& path, const QByteArray& bytes)
{
    QString error;
    writeFileAtomically(path, bytes, error, LinkAtTarget::Replace);
}

} // namespace

ExportLog::~ExportLog()
{
    // A destructor is noexcept by default and this one may run while a failed export unwinds, so
    // an exception leaving it would end the program.
    try {
        writeExportReports(*this);
    } catch (...) {
        // A report that cannot be written is missing; the export's own outcome stands.
    }
}

ExportLog beginExportReport(const QString& path, const QString& formatLabel, const DrawingDocument& prepared)
{
    CadModel model;
    // If the build throws, the assignment never happens and the model keeps its default values;
    // the lines after the catch then fill in the counts and statuses for either outcome.
    try {
        model = buildCadModel(prepared);
    } catch (const std::exception& error) {
        model.conversionErrors.append(QString::fromUtf8(error.what()));
    }
    model.sourceGeometryCount = static_cast<std::int32_t>(prepared.sourceCount);
    model.projectedEdges = static_cast<std::int32_t>(prepared.curves.size());
    model.fileFormat = formatLabel;
    model.exportedEntityCount = 0;
    model.writerStatus = QStringLiteral("Not completed");
    model.readbackStatus = QStringLiteral("Not run");
    // Returned as a temporary, the log is built directly in the caller's variable. The type cannot
    // be copied, and a second log object would write the reports a second time.
    return ExportLog(path, std::move(model));
}

// The status holds just the latest failure while the errors accumulate. With recordingFailures
// nested, the inner and the outer call each append the same message.
void failedStatusText(ExportLog& log, const QString& message)
{
    log.model.writerStatus = QStringLiteral("FAILED: ") + message;
    log.model.conversionErrors.append(message);
}

// A file read back cannot tell what it was projected from, so the source and projection counts
// come from the log. Everything else in the log's model, errors and warnings included, gives way
// to what readBack holds. The status claims verified disk bytes, so call this only after the save
// has succeeded.
CadModel verificationSummary(ExportLog& log, CadModel readBack)
{
    readBack.sourceGeometryCount = log.model.sourceGeometryCount;
    readBack.projectedEdges = log.model.projectedEdges;
    readBack.projectedEntityCount = log.model.projectedEntityCount;
    readBack.fileFormat = log.model.fileFormat;
    readBack.writerStatus = QStringLiteral("Written and disk bytes verified");
    readBack.readbackStatus = readBack.independentReader.isEmpty()
        ? QStringLiteral("Internal structure/geometry verified; independent CAD readback NOT RUN")
        : readBack.independentReader + QStringLiteral("; PASS");
    // Stored last, because the lines above still read the log's previous model.
    log.model = readBack;
    return readBack;
}

void writeExportReports(const ExportLog& log)
{
    const QString text = exportLogText(log.model);
    qInfo().noquote() << log.path + QStringLiteral("\n") + text;
    saveReport(log.path + QStringLiteral(".export.log"), text.toUtf8());
    saveReport(log.path + QStringLiteral(".validation.json"),
               QJsonDocument(exportReportJson(log.model)).toJson(QJsonDocument::Indented));
}

QString exportLogText(const CadModel& m)
{
    const QRectF& b = m.drawingBounds;
    // Sixteen significant digits print 0.1 as 0.1, where seventeen would give 0.10000000000000001.
    const auto real = [](double v) { return QString::number(v, 'g', 16); };
    // The first arg call fills %1 to %9, with numbers only; the second fills %10 to %13 in one
    // pass, so a "%1" inside a status message is not taken for a placeholder.
    return QStringLiteral("Source Objects: %1\n"
                          "Projected Edges: %2\n"
                          "Generated CAD Entities: %3\n"
                          "Written CAD Entities: %4\n"
                          "Layer Count: %5\n"
                          "Drawing Bounds: [%6, %7] - [%8, %9]\n"
                          "Drawing Units: %10\n"
                          "File Format: %11\n"
                          "Writer Status: %12\n"
                          "Readback Status: %13\n")
        .arg(QString::number(m.sourceGeometryCount), QString::number(m.projectedEdges),
             QString::number(m.projectedEntityCount), QString::number(m.exportedEntityCount),
             QString::number(m.layerVisibility.size()), real(b.left()), real(b.top()), real(b.left() + b.width()),
             real(b.top() + b.height()))
        .arg(unitsText(m.units), m.fileFormat, m.writerStatus, m.readbackStatus);
}

QJsonObject exportReportJson(const CadModel& m)
{
    const QRectF& b = m.drawingBounds;
    QJsonObject types;
    for (auto it = m.entityTypes.cbegin(); it != m.entityTypes.cend(); ++it)
        types.insert(it.key(), it.value());
    QJsonObject layers;
    for (auto it = m.layerVisibility.cbegin(); it != m.layerVisibility.cend(); ++it)
        layers.insert(it.key(), it.value());
    const CadOpeningView& view = m.openingView;
    // QJsonObject keeps its keys sorted, so two reports can be compared line by line.
    // "independent_reopen_verified" has no field of its own: it follows from a reader name being
    // present, the same test that picks the status in verificationSummary.
    return QJsonObject{
        {"conversion_errors", QJsonArray::fromStringList(m.conversionErrors)},
        {"dimension_angles_degrees", numbers(m.dimensionAngles)},
        {"dimension_measurements_mm", numbers(m.dimensionMeasurements)},
        {"drawing_bounds", QJsonArray{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()}},
        {"entity_types", types},
        {"exported_entity_count", m.exportedEntityCount},
        {"file_format", m.fileFormat},
        {"independent_reader", m.independentReader},
        {"independent_reopen_verified", !m.independentReader.isEmpty()},
        {"layer_visibility", layers},
        {"opening_view",
         QJsonObject{{"aspect", view.aspect},
                     {"center", QJsonArray{view.center.x(), view.center.y()}},
                     {"height", view.height},
                     {"present", view.present}}},
        {"paper_space_count", m.paperSpaceCount},
        {"projected_edges", m.projectedEdges},
        {"projected_entity_count", m.projectedEntityCount},
        {"readback_status", m.readbackStatus},
        {"source_geometry_count", m.sourceGeometryCount},
        {"units", unitsText(m.units)},
        {"unsupported_geometry", QJsonArray::fromStringList(m.unsupportedGeometry)},
        {"visible_geometry_count", m.visibleGeometryCount},
        {"warnings", QJsonArray::fromStringList(m.warnings)},
        {"writer_status", m.writerStatus},
    };
}

} // namespace ruvo
