#pragma once

#include "import/cad/cad_import_context.h"
#include "import/cad/dxf_record.h"

#include <QString>
#include <QStringList>
#include <TopoDS_Edge.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pnt.hxx>

#include <vector>

namespace ruvo {

// Turns entity records into exact edges per layer, filling the context's
// counts, warnings and block placements. A bad entity becomes a warning and
// is rolled back whole, block expansions included; cancellation, the record
// and edge limits and the 101st warning end the import from any depth.
void convertDxfEntities(CadImportContext& context, const std::vector<DxfImportRecord>& records,
                        const gp_GTrsf& transform, const QString& layerOverride, const QStringList& blockPath,
                        bool visible);

// Maps one edge into world space (exactly when the transform is a similarity,
// as a B-spline otherwise) and files it under the layer.
void addCadEdge(CadImportContext& context, const TopoDS_Edge& edge, const gp_GTrsf& transform,
                const QString& layer);
// A straight edge between two record points; nothing below 1e-9 apart.
void addCadLine(CadImportContext& context, const gp_Pnt& start, const gp_Pnt& end, const gp_GTrsf& transform,
                const QString& layer);
// The segments of a polyline: straight, or circular arcs for bulges.
void addCadPolyline(CadImportContext& context, const std::vector<gp_Pnt>& vertices,
                    const std::vector<double>& bulges, bool closed, const gp_GTrsf& transform,
                    const QString& layer);

// The object coordinate system of a record from its extrusion direction
// (groups 210, 220, 230), by the arbitrary axis rule.
gp_GTrsf dxfObjectFrame(const DxfImportRecord& record);

} // namespace ruvo
