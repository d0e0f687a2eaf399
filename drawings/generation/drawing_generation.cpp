/*
 * Projects a project's objects into the 2D drawing of one view. Eligible objects become plan
 * symbols, tessellated meshes or exact shapes; exact shapes go together through one OCCT
 * hidden-line removal, while a mesh view takes a separate route and returns early. The order is
 * strict: shapes are added before the hiding is computed, seams are marked before edges are
 * extracted, and duplicates are removed before dimensions are measured on the curves. User edits
 * to dimensions are applied at the very end.
 */
#include "drawings/generation/drawing_generation.h"

#include "drawings/cad_export/auto_dimensions.h"
#include "drawings/generation/electrical_drawing_symbols.h"
#include "drawings/generation/hidden_overlaps.h"
#include "drawings/generation/projected_curves.h"
#include "drawings/generation/source_signature.h"
#include "drawings/generation/tessellated_projection.h"
#include "drawings/views/view_frame.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/visibility.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_Data.hxx>
#include <HLRBRep_EdgeData.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

// The shape must be the same one that was added to the hidden-line removal, since edges are later
// extracted by it; in a section it is the cut outline. Entries with nothing to project stay in the
// list for board dimensions and painted faces.
struct ProjectionEntry {
    Entity entity;
    TopoDS_Shape shape;
    bool projected = false; // handed to the hidden-line removal
};

void addWarningOnce(DrawingDocument& drawing, const QString& warning)
{
    if (!drawing.warnings.contains(warning))
        drawing.warnings.append(warning);
}

// False for a null shape and for an empty compound, such as a section whose plane misses the
// object.
bool hasEdge(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_EDGE).More();
}

// True when the face's normal stays square to the view direction along the
// edge: the edge is then the face's outline in this view, which the hidden-line
// removal draws from the edge itself. Near the outline an edge's image lies
// within the square of the angle of it, so a loose angle loses nothing.
bool alongOutline(const TopoDS_Edge& edge, const TopoDS_Face& face, const gp_Dir& view)
{
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, first, last);
    if (pcurve.IsNull())
        return false;
    const BRepAdaptor_Surface surface(face);
    // Five points are tested: both ends, the quarters and the middle. For a cylinder of radius r
    // seen along y, a seam at x = r has normal (1, 0, 0) and product 0, so it is outline; a seam
    // at y = r has product 1 and is not.
    for (int i = 0; i <= 4; ++i) {
        const gp_Pnt2d uv = pcurve->Value(first + (last - first) * i / 4.0);
        gp_Pnt p;
        gp_Vec du;
        gp_Vec dv;
        surface.D1(uv.X(), uv.Y(), p, du, dv);
        const gp_Vec normal = du.Crossed(dv);
        // A pole of the surface has no normal to judge by.
        if (normal.Magnitude() > 1e-12 && std::abs(normal.Normalized().Dot(gp_Vec(view))) > 1e-3)
            return false;
    }
    return true;
}

// Seam edges that only close a periodic face on itself (the side of a
// cylinder or a hole) are no lines of the object: the hidden-line data marks
// them as seen end-on, which no extraction draws. A seam that is the face's
// outline in this view stays, and so does an edge shared with another face.
void skipSeams(const Handle(HLRBRep_Algo)& hlr, const std::vector<ProjectionEntry>& projection, const gp_Dir& view)
{
    // Call this after the hiding has been computed, when the data structure exists, and before any
    // edges are extracted, since the mark only affects later extractions.
    TopTools_IndexedMapOfShape seams;
    for (const ProjectionEntry& entry : projection) {
        if (!entry.projected)
            continue;
        TopTools_IndexedDataMapOfShapeListOfShape faces;
        // A seam occurs twice in its own face. Counting unique faces gives 1 for it, whereas an
        // edge shared by two faces gives 2 and is left alone.
        TopExp::MapShapesAndUniqueAncestors(entry.shape, TopAbs_EDGE, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            const TopoDS_Edge& edge = TopoDS::Edge(faces.FindKey(i));
            const TopTools_ListOfShape& around = faces(i);
            // A degenerated edge, such as the pole of a sphere, has no length in space and so no
            // line to suppress.
            if (around.Extent() != 1 || BRep_Tool::Degenerated(edge))
                continue;
            const TopoDS_Face& face = TopoDS::Face(around.First());
            if (BRep_Tool::IsClosed(edge, face) && !alongOutline(edge, face, view))
                seams.Add(edge);
        }
    }
    const Handle(HLRBRep_Data) data = hlr->DataStructure();
    if (seams.IsEmpty() || data.IsNull())
        return;
    // The edge map and the edge data are numbered alike from 1, so index i means the same edge in
    // both. Contains ignores orientation, so a reversed seam is still found.
    const TopTools_IndexedMapOfShape& edges = data->EdgeMap();
    for (int i = 1; i <= edges.Extent() && i <= data->NbEdges(); ++i)
        if (seams.Contains(edges(i)))
            data->EDataArray().ChangeValue(i).Vertical(Standard_True);
}

// gp_Dir scales the vector to unit length and throws for one of zero length.
gp_Dir toDir(const Vec3& v)
{
    return gp_Dir(v.x, v.y, v.z);
}

// The plan symbol of an electrical point, for the point group when the
// parent carries the metadata too.
DrawingSymbol modelSymbol(const ProjectData& project, const Entity& entity, const DrawingViewFrame& frame)
{
    // The symbol takes its id and placement from the parent group, but kind, size and angle still
    // come from the entity itself.
    QString id = entity.id;
    if (const Entity* parent = findEntity(project.objects, entity.parentId); parent && parent->electrical)
        id = parent->id;
    const gp_Trsf t = worldTransform(project.objects, id);
    const gp_Pnt p = gp_Pnt(0, 0, 0).Transformed(t);
    // Transforming a vector applies rotation and scale but no translation, so z and x are the
    // object's own axes in world directions.
    const gp_Vec z = gp_Vec(0, 0, 1).Transformed(t);
    const gp_Vec x = gp_Vec(1, 0, 0).Transformed(t);
    // Keeps the components along the view's two axes and drops the depth.
    auto planar = [&](const gp_Vec& v) {
        return QPointF(v.X() * frame.xAxis.x + v.Y() * frame.xAxis.y + v.Z() * frame.xAxis.z,
                       v.X() * frame.yAxis.x + v.Y() * frame.yAxis.y + v.Z() * frame.yAxis.z);
    };
    const QPointF zIn = planar(z);
    double base = 0.0;
    // If the object's z axis shows in the plane, it sets the rotation: pointing up the page is 90
    // - 90 = 0. If z points along the view, its image is almost a point with no usable angle, so
    // the x axis is used instead.
    if (std::hypot(zIn.x(), zIn.y()) > 1e-6) {
        base = std::atan2(zIn.y(), zIn.x()) * kDegreesPerRadian - 90.0;
    } else {
        const QPointF xIn = planar(x);
        base = std::atan2(xIn.y(), xIn.x()) * kDegreesPerRadian;
    }
    DrawingSymbol symbol;
    symbol.id = QStringLiteral("model-electrical:") + id;
    symbol.kind = int(entity.electrical->kind);
    symbol.existing = entity.electrical->existing;
    const QPointF at = projectToView({p.X(), p.Y(), p.Z()}, frame);
    symbol.x = at.x();
    symbol.y = at.y();
    // The length of the transformed unit vector is the scale: a factor of 2 and a size of 100 give
    // 200.
    symbol.size = x.Magnitude() * entity.electrical->size;
    symbol.rotation = base + entity.electrical->angle;
    return symbol;
}

// A section view draws only the cut: fills of the cut faces into the
// drawing's hatches, and the cut outline, which replaces the shape.
TopoDS_Shape sectionOf(const ProjectData& project, const DrawingView& view, const DrawingViewFrame& frame,
                       const Entity& entity, const TopoDS_Shape& shape, std::vector<DrawingHatch>& fills)
{
    // sectionAxis indexes this array, so it must be 0 to 2. Axis 2 with depth 1200 gives the point
    // (0, 0, 1200), which is moved into world coordinates when the view belongs to a group's
    // frame.
    double coordinates[3] = {0.0, 0.0, 0.0};
    coordinates[view.sectionAxis] = view.sectionDepth;
    gp_Pnt point(coordinates[0], coordinates[1], coordinates[2]);
    if (!view.frameGroupId.isEmpty())
        point.Transform(worldTransform(project.objects, view.frameGroupId));
    const gp_Pln plane(point, toDir(frame.direction));

    // The face made from a plane is unbounded, so its common part with a solid is the complete
    // cut, one face for each separate piece.
    BRepAlgoAPI_Common common(shape, BRepBuilderAPI_MakeFace(plane).Face());
    if (!common.IsDone() || common.HasErrors())
        throw std::runtime_error("Section face intersection failed");
    for (TopExp_Explorer it(common.Shape(), TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face& face = TopoDS::Face(it.Current());
        DrawingHatch hatch;
        hatch.source = entity.id;
        hatch.layer = QStringLiteral("SECTION_HATCH");
        // The outer loop is appended first and the holes after it; IsSame keeps the outer wire
        // from being added twice.
        const TopoDS_Wire outer = BRepTools::OuterWire(face);
        if (!outer.IsNull())
            appendSectionLoop(frame, hatch, outer);
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
            if (!w.Current().IsSame(outer))
                appendSectionLoop(frame, hatch, TopoDS::Wire(w.Current()));
        if (!hatch.boundaries.isEmpty())
            fills.push_back(std::move(hatch));
    }

    // The false postpones the computation, so that the option on the next line is set before Build
    // runs.
    BRepAlgoAPI_Section section(shape, plane, false);
    section.ComputePCurveOn1(true);
    section.Build();
    if (!section.IsDone() || section.HasErrors())
        throw std::runtime_error("Section intersection failed");
    return section.Shape();
}

// Measures the board's box in its own coordinates and then projects the placed corners, so a
// turned board gets the extent of its turned box in the view.
void addBoardDimensions(const Entity& entity, const DrawingView& view, const DrawingViewFrame& frame,
                        DrawingDocument& drawing)
{
    const Bounds b = shapeBounds(entityShape(entity));
    const gp_Trsf placement = localTransform(entity);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // The bits of the number choose the corner: 5 is binary 101, which means largest x, smallest y
    // and largest z.
    for (int corner = 0; corner < 8; ++corner) {
        const gp_Pnt p = gp_Pnt(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                corner & 4 ? b.max.z : b.min.z)
                             .Transformed(placement);
        const QPointF q = projectToView({p.X(), p.Y(), p.Z()}, frame);
        minX = std::min(minX, q.x());
        minY = std::min(minY, q.y());
        maxX = std::max(maxX, q.x());
        maxY = std::max(maxY, q.y());
    }
    // Both dimensions start at the lower left corner, first the width and then the height. A board
    // seen edge-on may have no extent in one direction, and that dimension is left out.
    for (const bool horizontal : {true, false}) {
        DrawingDimension d;
        d.id = entity.id;
        d.p1 = {minX, minY};
        d.p2 = horizontal ? QPointF(maxX, minY) : QPointF(minX, maxY);
        d.horizontal = horizontal;
        d.offset = 2.0 * view.scale;
        d.textHeight = 14.0;
        d.color = QStringLiteral("#597e86");
        if (d.measuredValue() > 1e-7)
            drawing.dimensions.push_back(d);
    }
}

// Text heights by the view's scale, then the user's presentations; hidden
// and deleted dimensions go.
void applyDimensionPresentations(DrawingDocument& drawing)
{
    const DrawingView& view = drawing.view;
    for (DrawingDimension& d : drawing.dimensions) {
        // Dimensions without a source get the smaller text: at scale 50 that is 35, against 125
        // for the others. A user's edit follows and overrides it, along with offset, text position
        // and colour.
        d.textHeight = view.scale * (d.source.isEmpty() ? 0.7 : 2.5);
        const auto edit = view.dimensionEdits.constFind(dimensionKey(d));
        if (edit != view.dimensionEdits.constEnd()) {
            d.offset = edit->offset;
            d.textHeight = edit->textHeight;
            d.textOffset = {edit->x, edit->y};
            d.color = edit->color;
        }
    }
    std::erase_if(drawing.dimensions, [&](const DrawingDimension& d) { return view.isDimensionHidden(d); });
}

// Automatic dimensions are measured on the projected curves, so they come
// once the curves are complete.
void finishDrawing(const ProjectData& project, DrawingDocument& drawing)
{
    addAutoDimensions(project, drawing);
    addElectricalSymbols(drawing);
    // Comes after the automatic dimensions so that board dimensions and automatic ones alike
    // receive their text height, edits and hiding.
    applyDimensionPresentations(drawing);
}

} // namespace

DrawingDocument generateDrawing(const ProjectData& project, const DrawingView& view)
{
    view.validate();
    if (project.projectId != view.sourceProjectId)
        throw std::runtime_error("Drawing belongs to a different project");

    DrawingDocument drawing;
    drawing.view = view;
    drawing.sourceSignature = drawingSourceSignature(project, view);

    const DrawingViewFrame frame = drawingViewFrame(project, view);
    Handle(HLRBRep_Algo) hlr = new HLRBRep_Algo();
    // The projector uses the frame's own origin and axes, so extracted curves share their
    // coordinates with points from projectToView.
    hlr->Projector(HLRAlgo_Projector(gp_Ax2(gp_Pnt(frame.origin.x, frame.origin.y, frame.origin.z),
                                            toDir(frame.direction), toDir(frame.xAxis))));

    // Hidden objects are included, so the missing-source warnings below concern only ids absent
    // from the project.
    QSet<QString> ids;
    for (const Entity& entity : project.objects)
        ids.insert(entity.id);

    std::vector<Entity> flat = flattened(project.objects);
    const QHash<QString, int> reasons = sceneVisibilityReasons(project.objects, project.visibility, QString());
    // Only the layer reason is applied here, and to the flattened copies; the project itself stays
    // unchanged.
    for (Entity& entity : flat)
        if (reasons.value(entity.id) & LayerOff)
            entity.visible = false;

    const bool section = view.type == DrawingSection;
    // A single eligible mesh switches the whole view to tessellation, exact solids included. This
    // happens only outside sections, and only when the view names its sources or a group frame;
    // elsewhere meshes are left out with one warning.
    bool furnitureMode = false;
    if (!section && (!view.sources.isEmpty() || !view.frameGroupId.isEmpty()))
        for (const Entity& entity : flat)
            if (entity.kind == EntityKind::Mesh && isEligibleDrawingSource(entity, view, project.objects)) {
                furnitureMode = true;
                break;
            }

    std::vector<ProjectionEntry> projection;
    std::vector<Entity> tessellated;
    bool anyProjected = false;
    for (const Entity& entity : flat) {
        if (!isEligibleDrawingSource(entity, view, project.objects))
            continue;
        if (entity.kind == EntityKind::Mesh && !furnitureMode) {
            addWarningOnce(drawing, QStringLiteral("Polygon meshes are omitted from exact CAD drawings."));
            continue;
        }
        if (view.type == DrawingTop && entity.electrical) {
            drawing.modelSymbols.push_back(modelSymbol(project, entity, frame));
        } else if (furnitureMode) {
            tessellated.push_back(entity);
        } else {
            TopoDS_Shape shape = entityWorldShape(entity);
            // Skipped before the counting below, so an object without edges is not listed as a
            // source.
            if (!hasEdge(shape))
                continue;
            if (section)
                shape = sectionOf(project, view, frame, entity, shape, drawing.hatches);
            // Edges are tested again because a section has replaced the shape. An object the plane
            // misses still counts as a source but adds no curves.
            ProjectionEntry entry{entity, shape, hasEdge(shape)};
            if (entry.projected) {
                // The 0 asks for no isoparametric lines on the faces.
                hlr->Add(shape, 0);
                anyProjected = true;
            }
            projection.push_back(std::move(entry));
        }
        ++drawing.sourceCount;
        drawing.sourceIds.append(entity.id);
    }

    for (const QString& source : view.sources)
        if (!ids.contains(source))
            drawing.warnings.append(QStringLiteral("Missing source object: ") + source);
    for (const DrawingNote& note : view.notes)
        if (!note.objectId.isEmpty() && !ids.contains(note.objectId))
            drawing.warnings.append(QStringLiteral("Check annotation: ") + note.text + QStringLiteral(" (source deleted)"));

    if (furnitureMode) {
        projectMeshDrawing(tessellated, frame, drawing);
        finishDrawing(project, drawing);
        return drawing;
    }
    // Nothing exact to project, so the hidden-line removal is skipped. Symbols alone make a valid
    // drawing; the warning appears only if there are neither model symbols nor symbols placed in
    // the view.
    if (projection.empty()) {
        if (drawing.modelSymbols.empty() && view.symbols.empty())
            drawing.warnings.append(QStringLiteral("No eligible source geometry"));
        addElectricalSymbols(drawing);
        return drawing;
    }

    ProjectedCurveList curves(drawing.curves);
    // Stays empty when nothing was added. It is dereferenced only for projected entries, and one
    // such entry is enough to have filled it.
    std::optional<HLRBRep_HLRToShape> extract;
    if (anyProjected) {
        // Update prepares the data of all added shapes and Hide works out which parts cover each
        // other, so no shape may be added after this point.
        hlr->Update();
        hlr->Hide();
        skipSeams(hlr, projection, toDir(frame.direction));
        extract.emplace(hlr);
    }
    static const HLRBRep_TypeOfResultingEdge kinds[] = {HLRBRep_Sharp, HLRBRep_OutLine, HLRBRep_Rg1Line,
                                                        HLRBRep_RgNLine};
    for (const ProjectionEntry& entry : projection) {
        if (entry.projected) {
            // The first flag selects visible or hidden edges; the second, false, asks for them
            // flat in the projection plane and not in space. Smooth and sewn edges are extracted
            // along with sharp edges and outlines.
            for (const HLRBRep_TypeOfResultingEdge kind : kinds)
                curves.append(extract->CompoundOfEdges(entry.shape, kind, true, false), entry.entity, false);
            if (view.hiddenLines)
                for (const HLRBRep_TypeOfResultingEdge kind : kinds)
                    curves.append(extract->CompoundOfEdges(entry.shape, kind, false, false), entry.entity, true);
        }
        if (view.dimensions && entry.entity.panel)
            addBoardDimensions(entry.entity, view, frame, drawing);
    }
    // Done once on the full list, after every object has contributed its curves.
    removeHiddenDuplicates(drawing.curves);
    removeHiddenOverlaps(drawing.curves);
    // Checked after the removal, so the warning appears only if a polyline is still in the
    // drawing.
    if (std::any_of(drawing.curves.begin(), drawing.curves.end(),
                    [](const DrawingCurve& c) { return c.type == DrawingPolyline; }))
        drawing.warnings.append(
            QStringLiteral("Non-native curves approximated as editable polylines with maximum deflection 0.01 mm"));
    if (view.faceColors) {
        std::vector<Entity> painted;
        painted.reserve(projection.size());
        // The whole list is used, so an object without projected edges is still offered for
        // painting.
        for (const ProjectionEntry& entry : projection)
            painted.push_back(entry.entity);
        addPaintedFaces(painted, frame, drawing);
    }
    finishDrawing(project, drawing);
    return drawing;
}

} // namespace ruvo
