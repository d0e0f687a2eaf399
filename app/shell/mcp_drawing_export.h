#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace ruvo {

class MainWindow;

// What varno_project's export hands the drawing export: the call's arguments,
// the object ids it read, and whether the open project is still the one the
// call named.
struct McpExportRequest {
    QJsonObject arguments;
    QList<QString> objectIds;
    std::function<bool()> snapshotMatches;
};

// Generates the views the export asks for from the open project and writes
// them into one CAD file at `path`; nothing is published there once the
// project changed meanwhile ("The project changed before the CAD file was
// published."). The export's reports go beside `target`, the file the agent
// named, also when `path` is a staged copy of it. Returns {"format",
// "view_count", "bytes", "curves", "dimensions", "validation"}.
QJsonObject mcpDrawingExport(MainWindow& window, const McpExportRequest& request, const QString& path,
                             const QString& target);

} // namespace ruvo
