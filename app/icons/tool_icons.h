#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace ruvo {

// The icon of an action or button, picked by object name (the label serves when
// the object name is empty): surface commands, tool glyphs, view cubes, action
// icons, then the named command icons. Never null: unknown names get the gear.
QIcon toolIcon(const QString& label, const QString& objectName);

// Shared pieces of the command glyphs on the 32-unit grid.
void addSurfaceSheet(QPainterPath& path, double offset);
void addDownArrow(QPainterPath& path, double x, double y0, double y1);
void addArrow(QPainterPath& path, QPointF from, QPointF to);

// How many named command icons were painted (one per distinct key).
int namedIconPaintCount();

} // namespace ruvo
