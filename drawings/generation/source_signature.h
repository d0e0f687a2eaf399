#pragma once

#include "model/records/drawing_view.h"
#include "model/records/entity.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ruvo {

class Document;
struct DrawingDocument;
struct ProjectData;

// Whether the view draws a (flattened) entity: not excluded, shown in the
// view's plan, in its sources or under one of them, visible, in its phases.
bool isEligibleDrawingSource(const Entity& entity, const DrawingView& view, const std::vector<Entity>& entities);

// The compact JSON text the source signature hashes: the view's settings
// without notes and stamps, every drawn object placed in the world and, for
// views that carry them, the model's 3D dimensions.
QByteArray drawingSignatureText(const ProjectData& project, const DrawingView& view);

// SHA-256 of drawingSignatureText: 32 bytes.
QByteArray drawingSourceSignature(const ProjectData& project, const DrawingView& view);

// True unless the view's stored signature matches the model now; a view
// never generated is outdated.
bool drawingIsOutdated(const ProjectData& project, const DrawingView& view);

// Stores the drawing's signature and the revision on its view as one undo
// step "Update drawing"; refuses when the view is gone or the model it was
// generated from has moved on.
void markGenerated(Document& document, const QString& viewId, const DrawingDocument& drawing);

} // namespace ruvo
