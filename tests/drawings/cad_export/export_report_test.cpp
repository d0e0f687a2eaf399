/*
 * These tests follow an export's report from a filled CadModel to the log and JSON files beside
 * the target. The first compares both text forms character by character. The second moves an
 * ExportLog from its starting statuses to verified or failed, and the third checks the same
 * reports after a real DxfWriter failure. An ExportLog carries the model that its status functions
 * update, so the order begin, then verify or fail, matters.
 */
#include "drawings/cad_export/export_report.h"

#include "drawings/cad_export/dxf_writer.h"

#include "cad_export_support.h"
#include "tests/support/error_text.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace cad_test;
using varno_test::errorOf;

namespace {

// A missing or malformed file gives an empty object, so later comparisons with real values fail
// instead of crashing.
QJsonObject jsonFile(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

} // namespace

TEST(ExportReport, LogTextAndJsonFollowTheModel)
{
    CadModel m;
    // The counts differ from each other on purpose, so that two swapped fields show up in the
    // expected text.
    m.sourceGeometryCount = 2;
    m.projectedEdges = 5;
    m.projectedEntityCount = 7;
    m.exportedEntityCount = 6;
    // QRectF takes position and size, while the reports print two corners: 1234.5 + 10 gives
    // 1244.5 and 0.1 + 1/3 gives 0.4333. The log stops at 16 significant digits; the JSON needs 17
    // to keep the double exactly.
    m.drawingBounds = QRectF(1234.5, 0.1, 10, 1.0 / 3.0);
    m.boundsValid = true;
    // 0 is reported as "unsupported", whereas an untouched CadModel reports mm.
    m.units = 0;
    m.layerVisibility = {{"B", false}, {"A", true}};
    m.entityTypes = {{"LINE", 5}};
    m.dimensionMeasurements = {600, 0.1};
    m.fileFormat = "F";
    m.writerStatus = "W";
    m.readbackStatus = "R";
    EXPECT_EQ(exportLogText(m), "Source Objects: 2\n"
                                "Projected Edges: 5\n"
                                "Generated CAD Entities: 7\n"
                                "Written CAD Entities: 6\n"
                                "Layer Count: 2\n"
                                "Drawing Bounds: [1234.5, 0.1] - [1244.5, 0.4333333333333333]\n"
                                "Drawing Units: unsupported\n"
                                "File Format: F\n"
                                "Writer Status: W\n"
                                "Readback Status: R\n");

    const QByteArray json = QJsonDocument(exportReportJson(m)).toJson(QJsonDocument::Compact);
    // QJsonObject keeps its keys sorted, so the order in which the report inserts them does not
    // matter, but a new or renamed field changes this string.
    EXPECT_EQ(json, "{\"conversion_errors\":[],\"dimension_angles_degrees\":[],\"dimension_measurements_mm\":[600,0.1],"
                    "\"drawing_bounds\":[1234.5,0.1,1244.5,0.43333333333333335],\"entity_types\":{\"LINE\":5},"
                    "\"exported_entity_count\":6,\"file_format\":\"F\",\"independent_reader\":\"\","
                    "\"independent_reopen_verified\":false,\"layer_visibility\":{\"A\":true,\"B\":false},"
                    "\"opening_view\":{\"aspect\":0,\"center\":[0,0],\"height\":0,\"present\":false},"
                    "\"paper_space_count\":0,\"projected_edges\":5,\"projected_entity_count\":7,"
                    "\"readback_status\":\"R\",\"source_geometry_count\":2,\"units\":\"unsupported\","
                    "\"unsupported_geometry\":[],\"visible_geometry_count\":0,\"warnings\":[],\"writer_status\":\"W\"}");

    // section counts from zero, so this picks the sixth and seventh lines. Without valid bounds
    // the log prints zeros.
    EXPECT_EQ(exportLogText(CadModel()).section('\n', 5, 6), "Drawing Bounds: [0, 0] - [0, 0]\nDrawing Units: mm");
}

TEST(ExportReport, StatusesMoveFromTheStartToVerifiedOrFailed)
{
    QTemporaryDir dir;
    const DrawingDocument box = boxDrawing();
    {
        // The braces end the log's lifetime before its files are read below. Keep the reads after
        // the closing brace.
        ExportLog log = beginExportReport(dir.filePath("a.dxf"), "DXF", box);
        EXPECT_EQ(log.model.writerStatus, "Not completed");
        EXPECT_EQ(log.model.readbackStatus, "Not run");
        EXPECT_EQ(log.model.exportedEntityCount, 0);
        // The box has five curves and two dimensions. They count as projected from the start,
        // while the exported count stays 0 until a readback supplies it.
        EXPECT_EQ(log.model.projectedEntityCount, 7);
        CadModel readBack;
        // Naming a reader is what yields "R; PASS" and sets independent_reopen_verified to true in
        // the JSON.
        readBack.independentReader = "R";
        readBack.exportedEntityCount = 7;
        const CadModel final = verificationSummary(log, readBack);
        EXPECT_EQ(final.readbackStatus, "R; PASS");
        EXPECT_EQ(final.writerStatus, "Written and disk bytes verified");
        // The result merges two sources: the projected count and file format come from the log,
        // since readBack never sets them.
        EXPECT_EQ(final.projectedEntityCount, 7);
        EXPECT_EQ(final.fileFormat, "DXF");
        // verificationSummary also stores its result in the log, so the returned copy and the
        // logged model must be equal.
        EXPECT_EQ(log.model, final);
    }
    EXPECT_EQ(jsonFile(dir.filePath("a.dxf.validation.json")).value("independent_reopen_verified"), true);
    EXPECT_TRUE(readAll(dir.filePath("a.dxf.export.log")).contains("Readback Status: R; PASS\n"));

    // A drawing whose model cannot be built still gets both reports.
    DrawingDocument broken = box;
    broken.curves[2].color = "not a colour";
    {
        ExportLog log = beginExportReport(dir.filePath("b.dxf"), "DXF", broken);
        failedStatusText(log, "Invalid curve colour");
    }
    const QJsonObject json = jsonFile(dir.filePath("b.dxf.validation.json"));
    // The message appears twice because beginExportReport records the failure to build the model
    // and failedStatusText then adds the same text again.
    EXPECT_EQ(json.value("conversion_errors").toArray(), (QJsonArray{"Invalid curve colour", "Invalid curve colour"}));
    EXPECT_EQ(json.value("writer_status"), "FAILED: Invalid curve colour");
    EXPECT_EQ(json.value("readback_status"), "Not run");
    EXPECT_EQ(json.value("exported_entity_count"), 0);
    // No model means no projected entities, but the source count and the five edges are still
    // reported for the broken drawing.
    EXPECT_EQ(json.value("projected_entity_count"), 0);
    EXPECT_EQ(json.value("source_geometry_count"), 1);
    EXPECT_EQ(json.value("projected_edges"), 5);
}

TEST(ExportReport, AFailedWriteLeavesBothReportsBesideItsTarget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.dxf");
    DrawingDocument d = boxDrawing();
    // The circle is given no radius, which is what the writer refuses.
    DrawingCurve flat;
    flat.type = DrawingCircle;
    flat.layer = "VISIBLE";
    d.curves.push_back(flat);
    EXPECT_EQ(errorOf([&] { DxfWriter().write(path, d); }), "Invalid CAD radius");
    EXPECT_FALSE(QFile::exists(path));
    const QString log = QString::fromUtf8(readAll(path + ".export.log"));
    // The leading line break ties the match to the start of a log line.
    EXPECT_TRUE(log.contains("\nWriter Status: FAILED: Invalid CAD radius\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nReadback Status: Not run\n"));
    EXPECT_EQ(jsonFile(path + ".validation.json").value("conversion_errors").toArray().last(), "Invalid CAD radius");
}
