#pragma once

#include "model/records/vec3.h"

#include <QHash>
#include <QSet>
#include <QString>

class QPainter;

namespace ruvo {

class Viewport;

// The layers the overlay pass paints over each GL frame, in the order the
// pass calls them; each reads the view and paints only.
Vec3 liveTransformed(const Viewport& viewport, const QString& id, const Vec3& point);
void drawWalkReadout(Viewport& viewport, QPainter& painter);
void drawHeadsUpTexts(Viewport& viewport, QPainter& painter);
void drawHoveredEdge(Viewport& viewport, QPainter& painter);
void drawLoosePoints(Viewport& viewport, QPainter& painter, const QHash<QString, QSet<int>>& selectedVertices);
void drawHoveredVertex(Viewport& viewport, QPainter& painter, const QHash<QString, QSet<int>>& selectedVertices);
void drawPickLabel(Viewport& viewport, QPainter& painter);
void drawRegionSelection(Viewport& viewport, QPainter& painter, bool lasso);
void drawSelectionBox(Viewport& viewport, QPainter& painter);
void drawGizmoHandles(Viewport& viewport, QPainter& painter);
void drawInfiniteGuides(Viewport& viewport, QPainter& painter);
void drawGuidePreviews(Viewport& viewport, QPainter& painter);
void drawInferenceGuides(Viewport& viewport, QPainter& painter);
void drawCurrentPoint(Viewport& viewport, QPainter& painter);
void drawDivision(Viewport& viewport, QPainter& painter);
void drawRubberBand(Viewport& viewport, QPainter& painter);
void drawSurfaceStrokes(Viewport& viewport, QPainter& painter);
void drawCurvePolygon(Viewport& viewport, QPainter& painter);
void drawSelectedCurvePoints(Viewport& viewport, QPainter& painter);
// False when no sphere preview is shown, so the value readout takes its place.
bool drawSpherePreview(Viewport& viewport, QPainter& painter);
void drawValueReadout(Viewport& viewport, QPainter& painter);
void drawPromptLine(Viewport& viewport, QPainter& painter);
void drawModelDimensions(Viewport& viewport, QPainter& painter);
void drawDimensionPreview(Viewport& viewport, QPainter& painter);

} // namespace ruvo
