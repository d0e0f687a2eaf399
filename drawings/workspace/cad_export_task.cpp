/*
 * Writes one drawing as a CAD file in stages, so that the user's path is touched only after the
 * writer has returned without an error. The writer runs inside cadTask and fills a temporary file;
 * the caller's side then loads those bytes, lets the callback object, writes them to the target
 * and compares the result. Each step signals failure by throwing, and all of them run under
 * recordingFailures with the log opened at the start.
 */
#include "drawings/workspace/cad_export_task.h"

#include "drawings/cad_export/dwg_writer.h"
#include "drawings/cad_export/dxf_writer.h"
#include "drawings/cad_export/export_report.h"
#include "model/document/cad_task.h"
#include "model/records/drawing_document.h"
#include "platform/atomic_write.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace ruvo {

ExportReport writeCadTask(QWidget* parent, const QString& path, const DrawingDocument& drawing,
                          const QString& converterPath, bool dwg, const std::function<void()>& beforePublish,
                          const QString& reportTarget)
{
    const QString format = dwg ? QStringLiteral("DWG AC1032 / external ODA; SDK not integrated")
                               : QStringLiteral("DXF AC1027 / AutoCAD 2013 UTF-8");
    // Declared first, so it writes the reports after the staging folder is gone.
    ExportLog log = beginExportReport(reportTarget.isEmpty() ? path : reportTarget, format, drawing);
    return recordingFailures(log, [&] {
        // Must live until the staged bytes have been read. Its destructor removes the folder, also
        // when an exception leaves the lambda.
        const QTemporaryDir staging;
        if (!staging.isValid())
            throw std::runtime_error("Cannot stage CAD export");
        const QString staged = staging.path() + (dwg ? QStringLiteral("/drawing.dwg") : QStringLiteral("/drawing.dxf"));

        ExportReport report = cadTask(parent, QStringLiteral("寫入及獨立讀回 CAD…"),
                                      [staged, drawing, converterPath, dwg] {
                                          std::unique_ptr<CadWriter> writer;
                                          if (dwg)
                                              writer = std::make_unique<DwgWriter>(converterPath);
                                          else
                                              writer = std::make_unique<DxfWriter>(converterPath);
                                          return writer->write(staged, drawing);
                                      });

        QFile verified(staged);
        if (!verified.open(QIODevice::ReadOnly))
            throw std::runtime_error("Missing verified CAD output");
        const QByteArray bytes = verified.readAll();
        verified.close();

        if (beforePublish)
            beforePublish();

        if (QString error; !writeFileAtomically(path, bytes, error)) {
            qWarning("CAD export not published to %s: %s", qPrintable(path), qPrintable(error));
            throw std::runtime_error("Cannot publish verified CAD export");
        }

        // A file that cannot be opened counts as a mismatch, just like differing bytes.
        QFile published(path);
        if (!published.open(QIODevice::ReadOnly) || published.readAll() != bytes)
            throw std::runtime_error("Published CAD readback mismatch");

        report.verification = verificationSummary(log, report.verification);
        return report;
    });
}

} // namespace ruvo
