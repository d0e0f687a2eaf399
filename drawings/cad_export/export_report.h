#pragma once

#include "drawings/cad_export/cad_model.h"

#include <QJsonObject>
#include <QString>

#include <Standard_Failure.hxx>

#include <exception>

namespace ruvo {

struct DrawingDocument;

// The record of one CAD export. Its destruction writes "<path>.export.log"
// and "<path>.validation.json" beside the target, on success and on failure.
struct ExportLog {
    QString path;
    CadModel model;

    ExportLog(QString target, CadModel start) : path(std::move(target)), model(std::move(start)) {}
    ExportLog(const ExportLog&) = delete;
    ExportLog& operator=(const ExportLog&) = delete;
    ~ExportLog();
};

// The start of an export: the model built from the prepared drawing (a build
// failure is recorded in its conversion errors, not thrown), "Not completed"
// and "Not run".
ExportLog beginExportReport(const QString& path, const QString& formatLabel, const DrawingDocument& prepared);

// Records a failed step: "FAILED: " + message, and the message as a conversion error.
void failedStatusText(ExportLog& log, const QString& message);

// The read-back model of a verified file, completed from the log and stored in it.
CadModel verificationSummary(ExportLog& log, CadModel readBack);

void writeExportReports(const ExportLog& log);
QString exportLogText(const CadModel& model);
QJsonObject exportReportJson(const CadModel& model);

// Runs a step of an export; a failure is recorded in the log, then passed on unchanged.
template <class Step>
decltype(auto) recordingFailures(ExportLog& log, Step&& step)
{
    try {
        return step();
    } catch (const Standard_Failure& failure) {
        failedStatusText(log, QString::fromUtf8(failure.GetMessageString()));
        throw;
    } catch (const std::exception& error) {
        failedStatusText(log, QString::fromUtf8(error.what()));
        throw;
    }
}

} // namespace ruvo
