// The workspace's own CAD exports: the drawing on the canvas, and a list of
// views projected, combined and written as one file for agents.
#include "drawings/workspace/drawing_workspace.h"

#include "drawings/cad_export/export_report.h"
#include "drawings/cad_export/oda_converter.h"
#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/drawing_sheet.h"
#include "drawings/generation/source_signature.h"
#include "drawings/workspace/cad_export_task.h"
#include "drawings/workspace/failure_text.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"

#include <QLabel>

#include <memory>
#include <stdexcept>

namespace ruvo {
namespace {

// Returns an empty string when no usable converter is found, so callers can hand the result
// straight to the writer.
QString usableConverter()
{
    const OdaConverterCheck probe = probeOdaConverter(QString(), {});
    return probe.usable ? probe.executable : QString();
}

} // namespace

// Checks the converter, generates the views inside a task that can be cancelled, writes the
// combined drawing and returns a summary of the report as JSON. Failures leave as exceptions.
QJsonObject DrawingWorkspace::exportCadViews(const QString& path, const std::vector<DrawingView>& views,
                                             const std::function<void()>& beforePublish,
                                             const QString& reportTarget)
{
    const OdaConverterCheck probe = probeOdaConverter(QString(), {});
    // The suffix alone picks the format, in either letter case. A path with any other ending, or
    // none, is exported as DXF.
    const bool dwg = path.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive);
    // Checked before the views are generated, so an impossible DWG export fails without that work.
    if (dwg && !probe.usable)
        throw std::runtime_error("DWG requires a usable installed ODA File Converter. Direct DXF export is available.");
    // Shared between the worker lambda, which counts views and polls for cancellation, and
    // cadTask(), which receives the same object.
    auto progress = std::make_shared<CadTaskProgress>();
    progress->total = std::int32_t(views.size());
    const DrawingDocument drawing = cadTask(
        this, QStringLiteral("產生工程圖 / Generating CAD views"),
        [project = document.data(), views, progress] {
            std::vector<DrawingDocument> drawings;
            drawings.reserve(views.size());
            for (const DrawingView& view : views) {
                // Polled once per view, so a view already being generated is finished before a
                // cancellation takes effect.
                if (progress->cancelled.load())
                    throw std::runtime_error("CAD projection was cancelled.");
                drawings.push_back(generateDrawing(project, view));
                progress->current.fetch_add(1);
            }
            // A single view is passed on as generated. Several are combined, and an empty list
            // takes that path too.
            if (drawings.size() == 1)
                return std::move(drawings.front());
            return combineDrawings(drawings, 3).drawing;
        },
        progress);
    // A usable converter is passed for DXF as well as DWG; the dwg flag says which of the two to
    // write.
    const ExportReport report =
        writeCadTask(this, path, drawing, probe.usable ? probe.executable : QString(), dwg, beforePublish, reportTarget);
    return QJsonObject{
        {"format", dwg ? "dwg" : "dxf"},
        {"view_count", qint64(views.size())},
        {"bytes", double(report.byteSize)},
        {"curves", report.curveCount},
        {"dimensions", report.dimensionCount},
        {"validation", exportReportJson(report.verification)},
    };
}

void DrawingWorkspace::exportCurrentDrawing(const QString& path)
{
    // A failed export puts its reason on the line, where an earlier export's
    // result would otherwise still say that a file was written.
    tellingFailure(
        [&] {
            const DrawingView* view = currentView();
            if (!view)
                throw std::runtime_error("Create a drawing first");
            // The preview is a snapshot, so an export is refused once the model has moved on from
            // it.
            if (drawingIsOutdated(document.data(), *view))
                throw std::runtime_error("Drawing is outdated. Update before export / 請先更新圖紙");
            if (!currentDocument)
                throw std::runtime_error("No generated drawing preview");
            // The false selects DXF whatever suffix the path has.
            const ExportReport report = writeCadTask(this, path, *currentDocument, usableConverter(), false, {});
            // The wording follows the reader named in the report, not the presence of a converter,
            // so a file that nothing reopened is not announced as verified.
            const QString text = report.verification.independentReader.isEmpty()
                ? QStringLiteral("DXF 已寫出；獨立 CAD 開檔尚未驗證 · %1 curves · %2 dimensions · %3 bytes")
                : QStringLiteral("DXF 獨立 CAD 讀回驗證通過 · %1 curves · %2 dimensions · %3 bytes");
            statusLabel->setText(text.arg(report.curveCount).arg(report.dimensionCount).arg(report.byteSize));
        },
        [this](const QString& failure) { statusLabel->setText(failure); });
}

} // namespace ruvo
