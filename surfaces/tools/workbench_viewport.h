#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "viewport/display/display_object.h"
#include "viewport/widget/viewport.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <TopoDS_Shape.hxx>

#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// What the surface dialogs and editors ask of the view beyond its own members.

// Puts a prepared display object into the view's cache; the next scene
// rebuild takes it for the object with that id when the geometry matches.
void cacheDisplayObject(Viewport& viewport, DisplayObject object);

// Shows entities as the view's preview with the listed objects hidden while it
// lasts; the view's tool reset takes it away again.
void showSurfacePreview(Viewport& viewport, const std::vector<Entity>& entities, const QList<QString>& hideIds);

// The Gumball toolbar switch as the view holds it.
bool gumballSwitch(const Viewport& viewport);
void setGumballSwitch(Viewport& viewport, bool on);

// Unit direction of the pick ray through the centre of the view.
Vec3 centreViewDirection(const Viewport& viewport);

// The plane (origin, unit normal) holding the pick rays of both points;
// none when they are the same ray.
std::optional<std::pair<Vec3, Vec3>> planeThroughScreenLine(const Viewport& viewport, const QPointF& a,
                                                             const QPointF& b);

// The point under the cursor on the plane through the anchor facing the view.
std::optional<Vec3> pointOnViewPlane(const Viewport& viewport, const QPointF& point, const Vec3& anchor);

// The exact world shape the view shows for an object, or a null shape.
TopoDS_Shape shownShape(const Viewport& viewport, const QString& id);

// The object under the cursor as a whole-object pick (kind 0).
ViewportPick pickWholeObject(Viewport& viewport, const QPointF& point);

} // namespace ruvo
