#pragma once

#include "model/document/selection_manager.h"
#include "model/records/vec3.h"
#include "viewport/display/display_object.h"
#include "viewport/display/selection_gizmo.h"

#include <QPointF>
#include <QSet>
#include <QString>

#include <TopoDS_Shape.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// The move, rotate and scale preview: moved objects are drawn through `transform`.
struct TransformPreview {
    bool active = false;
    bool copy = false; // the moved objects are copies; the sources stay in place
    QSet<QString> ids;
    gp_GTrsf transform;
};

// Move, rotate and scale: the gumball and its handles, the selection bounds it
// sits on, the pivot and the preview of the moved objects.
struct ViewportTransformState {
    TransformPreview transformPreview;
    std::optional<GizmoHandle> activeGizmoHandle;
    std::optional<GizmoHandle> secondGizmoHandle;
    SelectionGizmo gizmo;
    // Editors that take the view hold the gumball off. The user's own switch
    // is kept aside and comes back when the last hold ends, whatever order
    // they end in.
    int gumballHolds = 0;
    bool userGumball = true;
    std::function<void(bool)> gumballShown; // told whenever the view's switch changes
    bool gizmoLocalOrientation = false; // the orientation control's flag
    Bounds selectionBounds;
    bool selectionBoundsValid = false;
    gp_Trsf selectionFrame;
    std::int64_t gizmoSceneRevision = -1;
    std::vector<SelectionItem> gizmoSelection;
    QString gizmoEditContext;
    bool gizmoBoundsLocal = false;
    std::optional<DisplayObject> liveEditOriginal;
    QPointF gumballPressPoint;
    bool gumballLocalAxes = false; // scale along each object's own axes
    bool copyMode = false;
    Vec3 transformPivot;
    std::optional<Vec3> customPivot;
    Vec3 translation;
    Vec3 lastMoveDirection{1.0, 0.0, 0.0};
    // The part to move and the rest, per object, for one operation.
    std::map<QString, std::optional<std::pair<TopoDS_Shape, TopoDS_Shape>>> partitionCache;
};

} // namespace ruvo
