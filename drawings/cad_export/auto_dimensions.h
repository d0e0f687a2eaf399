#pragma once

#include "model/records/drawing_document.h"

#include <QPointF>
#include <QSet>
#include <QString>

namespace ruvo {

struct ProjectData;

// Collects the dimensions of one generation: a dimension enters the drawing
// when it measures more than 1e-7 and its key is not taken yet.
struct DimensionCollector {
    DrawingDocument& drawing;
    QSet<QString> keys;

    void add(const DrawingDimension& dimension);
};

// Turns the view's auto-dimension requests into dimensions measured on this
// generation's curves (overall, internal chains, panel thickness, holes,
// aligned and selected edges), then adds the project's 3D dimensions that lie
// parallel to the view when it asks for them. Problems become warnings.
void addAutoDimensions(const ProjectData& project, DrawingDocument& drawing);

// The object is the source or lies inside it.
bool belongsToSource(const ProjectData& project, const QString& objectId, const QString& sourceId);

// A linear dimension keyed source + ":" + suffix.
void addLinearDimension(const QString& sourceId, DimensionCollector& collector, const QString& suffix, QPointF first,
                        QPointF second, bool horizontal, double offset);

} // namespace ruvo
