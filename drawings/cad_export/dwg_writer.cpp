/*
 * Takes a DWG export through its checks and a staged DXF up to the outside converter, and ends in
 * an exception on every path. The report is opened first, and all later steps run inside its
 * failure recording. The file name, model and converter are checked before the workspace is
 * created.
 */
#include "drawings/cad_export/dwg_writer.h"

#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/cad_error.h"
#include "drawings/cad_export/dxf_writer.h"
#include "drawings/cad_export/export_report.h"
#include "drawings/cad_export/oda_converter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ruvo {

QString dwgFormatLabel()
{
    return QStringLiteral("DWG AC1032 / external ODA; SDK not integrated");
}

ExportReport DwgWriter::write(const QString& path, const DrawingDocument& drawing)
{
    const DrawingDocument prepared = prepareCadDocument(drawing);
    ExportLog log = beginExportReport(path, dwgFormatLabel(), prepared);
    return recordingFailures(log, [&]() -> ExportReport {
        if (!path.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive))
            throwRuntimeError(QStringLiteral("DWG writer requires .dwg filename"));
        // The model is built only to be checked; the DXF below is written from the prepared
        // drawing.
        buildCadModel(prepared).validate();
        const QFileInfo converter(converterPath);
        if (converterPath.isEmpty() || !converter.isFile() || !converter.isExecutable())
            throwRuntimeError(QStringLiteral("DWG 功能尚未設定：請指定合法安裝的 ODA File Converter。DXF 可直接使用；不會將 DXF 改名為 DWG。"));
        // Deletes its folder when destroyed, so the staged DXF goes away as the exception leaves
        // this scope.
        QTemporaryDir workspace;
        const QDir folder(workspace.path());
        // Validity is tested first, so no folder is made below an empty path, which QDir takes as
        // the current directory.
        if (!workspace.isValid() || !folder.mkpath(QStringLiteral("input")) || !folder.mkpath(QStringLiteral("dwg")))
            throwRuntimeError(QStringLiteral("Cannot create CAD conversion workspace"));
        const QString input = workspace.filePath(QStringLiteral("input"));
        DxfWriter(QString()).write(input + QStringLiteral("/drawing.dxf"), prepared);
        throwDwgPaused(converterPath, {input, workspace.filePath(QStringLiteral("dwg")), QStringLiteral("ACAD2018"),
                                       QStringLiteral("DWG"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("*.dxf")});
    });
}

} // namespace ruvo
