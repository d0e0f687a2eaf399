#pragma once

#include "mcp/tools/surface_request.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace ruvo {

class Document;
class Viewport;
struct ProjectData;

// What the commit of a surface result reads and fills in.
struct SurfaceCommit {
    std::size_t expectedRevision = 0;
    QString groupId;
    QString baseName;
    QList<QString> idsToHide;
    QString targetId;          // out: the object the answer reports
    QList<QString> createdIds; // out: with several pieces
    int patchFace = 0;         // out
};

// The commit's edit: the result replaces the first target (whole objects or
// a new shape) or enters as new objects; then the inputs are hidden.
void applySurfaceResult(ProjectData& project, std::size_t revision, SurfaceCommit& commit,
                        const std::vector<SurfaceTarget>& targets, SurfacePrepared prepared);

// The varno_surface tool on the GUI thread: checks, one background task on
// copies, one undo step "MCP · <operation>" unless it is a dry run or an
// inspection. The NURBS control operations go to mcpNurbsControls.
QJsonObject mcpSurface(Document& document, Viewport& viewport, const QJsonObject& arguments,
                       const std::function<void()>& refresh);

} // namespace ruvo
