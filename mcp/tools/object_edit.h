#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ruvo {

class Document;
class Viewport;
struct ProjectData;

// A structure or visibility edit of listed objects: "delete", "hide",
// "unhide", "group", "ungroup" or "regroup".
struct ObjectEditRequest {
    QList<QString> ids;
    QString operation;
    QString editContext; // of the view when the call began
    QJsonObject arguments;
    bool dryRun = false;
};

// Scale or mirror of listed objects, worked out on a copy of the objects.
struct TransformRequest {
    std::vector<Entity> objects;
    QList<QString> ids;
    bool scale = true;
    Vec3 factors;
    int axis = 0; // x, y, z
    bool localAxes = false;
    Vec3 pivot;
    bool pivotGiven = false;
};

// Applies the edit to `project` and writes its report members into `report`.
void mcpApplyObjectEdit(ProjectData& project, const ObjectEditRequest& request, QJsonObject& report);

// The changed objects and {"object_ids", "pivot_mm", "bounds_before", "bounds_after"}.
std::pair<std::vector<Entity>, QJsonObject> mcpTransformObjects(TransformRequest request);

// varno_edit with an "operation": checks the arguments, runs the edit (scale
// and mirror on the CAD worker), and commits it as one undo step labelled
// "MCP · " and the operation, or reports a dry run without committing.
QJsonObject mcpObjectEdit(Document& document, Viewport& viewport, const QJsonObject& arguments,
                          const std::function<void()>& refresh);

} // namespace ruvo
