#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ruvo {

struct ProjectData;

// The "measure" action of varno_measure: for each of 1 to 24 objects (the
// "object_ids" argument, else `defaultIds`) its description and world bounds,
// with areas and volumes of exact objects and meshes, mesh diagnostics on
// request, and numbered pages of the faces and edges of exact objects. The
// summary comes back with "objects". Reads only; fails as a whole.
QJsonObject mcpGeometryReport(const ProjectData& project, QList<QString> defaultIds, const QJsonObject& arguments,
                              QJsonObject summary);

// The same report as the body of a background task, over copies.
QJsonObject runModelMeasurement(const ProjectData& project, const QList<QString>& ids, const QJsonObject& arguments,
                                const QJsonObject& summary);

} // namespace ruvo
