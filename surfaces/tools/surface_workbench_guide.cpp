// The overlay over the view (cut line, snap crosshair, corner polygon) and
// what a click, a drag or a snap point in the view means to the workbench.
#include "surfaces/tools/surface_workbench.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/tools/workbench_viewport.h"
#include "viewport/snapping/snap_result.h"
#include "viewport/widget/viewport.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <Standard_Failure.hxx>
#include <TopAbs.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

using Op = SurfaceOperation;
using Role = SurfaceWorkbench::PickRole;

QPen guidePen(const QColor& colour, double width, Qt::PenStyle style, Qt::PenCapStyle cap)
{
    QPen pen(colour, width, style, cap, Qt::BevelJoin);
    return pen;
}

// Drops NaN, infinite and far away positions. A coordinate of exactly 1000000 already counts as
// too far.
bool usable(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < 1000000.0 && std::abs(p.y()) < 1000000.0;
}

// OCCT failures may carry a null or an empty message, and the fixed text keeps the status line
// from going blank.
QString failureText(const Standard_Failure& failure)
{
    const char* message = failure.GetMessageString();
    return message && *message ? QString::fromUtf8(message) : QStringLiteral("Geometry operation failed");
}

} // namespace

SurfaceWorkbench::SurfaceGuide::SurfaceGuide(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("surfaceCutGuide"));
    // The overlay covers the whole view, so without this it would swallow the clicks meant for the
    // view and its event filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

SurfaceWorkbench::SurfaceGuide::~SurfaceGuide() = default;

// Copies the parent's size at each call, as no layout manages the overlay. After the view is
// resized, another show call is needed to cover it again.
void SurfaceWorkbench::SurfaceGuide::cover()
{
    if (QWidget* owner = parentWidget())
        setGeometry(QRect(QPoint(0, 0), owner->size()));
    raise();
    show();
    update();
}

// Resets both flags because paintEvent tests corners first and the marker second; a flag left on
// would hide the line.
void SurfaceWorkbench::SurfaceGuide::showLine(const QLineF& cut)
{
    cornerMode = false;
    markerShown = false;
    line = cut;
    cover();
}

void SurfaceWorkbench::SurfaceGuide::showMarker(const QPointF& at)
{
    cornerMode = false;
    marker = at;
    markerShown = true;
    cover();
}

void SurfaceWorkbench::SurfaceGuide::showCorners(const std::vector<Vec3>& points, const std::optional<Vec3>& hoverPoint)
{
    corners = points;
    hover = hoverPoint;
    cornerMode = true;
    cover();
}

// Draws one of three pictures: corners, marker or cut line, tested in that order.
void SurfaceWorkbench::SurfaceGuide::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (cornerMode) {
        // Corners are model points, so only a Viewport parent can project them. Doing it at each
        // paint keeps them in step with the camera.
        auto* view = dynamic_cast<Viewport*>(parentWidget());
        if (!view)
            return;
        std::vector<QPointF> points;
        for (const Vec3& corner : corners)
            points.push_back(view->projectToScreen(corner));
        // The hover point goes last, which makes the line to it run from the latest corner and
        // lets the index test below tell it apart.
        if (hover)
            points.push_back(view->projectToScreen(*hover));
        painter.setPen(guidePen(QColor(QStringLiteral("#72DBFF")), 1.5, Qt::DashLine, Qt::RoundCap));
        // Written as i + 1 < size because size - 1 would wrap around for an empty list. An
        // unusable point removes just the lines that touch it.
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            if (usable(points[i]) && usable(points[i + 1]))
                painter.drawLine(points[i], points[i + 1]);
        if (points.size() > 2 && !hover && usable(points.back()) && usable(points.front()))
            painter.drawLine(points.back(), points.front());
        painter.setPen(guidePen(QColor(QStringLiteral("#C6F4FF")), 1.5, Qt::SolidLine, Qt::SquareCap));
        painter.setBrush(QColor(QStringLiteral("#1b3042")));
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!usable(points[i]))
                continue;
            painter.drawEllipse(points[i], 4.0, 4.0);
            // Numbers real corners only: with three corners and a hover point, four circles are
            // drawn but the last has no number.
            if (i < corners.size())
                painter.drawText(points[i] + QPointF(8.0, -7.0), QString::number(i + 1));
        }
        return;
    }
    if (markerShown) {
        painter.setPen(guidePen(QColor(QStringLiteral("#72DBFF")), 2.0, Qt::SolidLine, Qt::SquareCap));
        painter.setBrush(QColor(20, 40, 50, 190));
        painter.drawEllipse(marker, 6.0, 6.0);
        painter.drawLine(marker - QPointF(10.0, 0.0), marker + QPointF(10.0, 0.0));
        painter.drawLine(marker - QPointF(0.0, 10.0), marker + QPointF(0.0, 10.0));
        return;
    }
    // A solid dark line beneath the thinner dashed one keeps the cut readable on light and dark
    // models alike.
    painter.setPen(guidePen(QColor(QStringLiteral("#1b2430")), 5.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(line);
    painter.setPen(guidePen(QColor(QStringLiteral("#72DBFF")), 2.0, Qt::DashLine, Qt::RoundCap));
    painter.drawLine(line);
}

void SurfaceWorkbench::updateGuide(const std::optional<Vec3>& hoverPoint)
{
    // Corners are drawn only before a result exists and while nothing is being calculated. With no
    // corners and no hover point the guide is hidden too.
    if (viewport && !busy && !previewEntity && (!corners.empty() || hoverPoint)) {
        if (!guide)
            guide = new SurfaceGuide(viewport.data());
        guide->showCorners(corners, hoverPoint);
    } else if (guide) {
        guide->hide();
    }
}

// Handles a click by mode: corner points first, then a pending reference point, then ordinary
// picks. Errors from the geometry end up as status text instead of leaving the event handler.
void SurfaceWorkbench::pickAt(const QPointF& position, bool shift)
{
    // Tested before anything else, because picks refer to objects by id and index and those may
    // have changed with the project.
    if (!isCurrent()) {
        setStatus(text("工程已改動，請撳「重新揀」。", "The project changed. Click Start over."));
        return;
    }
    try {
        if (operation == Op::CornerPatch) {
            if (const std::optional<Vec3> point = viewport->pickPoint(position)) {
                // A refused corner still has its hover line on screen, so the guide is redrawn
                // without it.
                if (!addCorner(*point))
                    updateGuide(std::nullopt);
            } else {
                updateGuide(std::nullopt);
                setStatus(text("請轉動視角、點模型，或者直接輸入座標。", "Orbit, click model geometry, or enter coordinates."));
            }
            return;
        }
        if (pickingReference) {
            if (const std::optional<Vec3> point = snapReference(position)) {
                // Leaves the mode only on success; a missed click keeps it on so the user can try
                // again.
                referencePoint = point;
                pickingReference = false;
                if (guide)
                    guide->hide();
                setStatus({});
            } else {
                setStatus(text("未吸附到基準點，請點到十字標記。", "No snap point here. Click where the crosshair appears."));
            }
            return;
        }
        // Once a trim has a result, clicks must not add picks and alter its inputs.
        if (operation == Op::Trim && (previewEntity || !pieces.empty()))
            return;
        // Upper limit of picks per operation. Operations without an entry below may take 64.
        int most = 64;
        if (operation == Op::Join || operation == Op::Project || operation == Op::Extend)
            most = 2;
        else if (operation == Op::Offset || operation == Op::Thicken || operation == Op::ToNurbs)
            most = 1;
        else if (operation == Op::TwoRail)
            most = 3;
        // A click beyond the limit is ignored without a message.
        if (static_cast<int>(picks.size()) >= most)
            return;

        const bool first = picks.empty();
        // Decides whether the click means an object or one of its faces or edges. For Extend the
        // first click takes the object and the second an edge on it; Project works the other way
        // round, with the curve first and the target object second.
        const bool wholeObject = (operation == Op::Project && !first)
            || ((operation == Op::Split || operation == Op::Trim || operation == Op::Extend) && first)
            || operation == Op::Sew || operation == Op::Offset || operation == Op::Thicken || operation == Op::Cap
            || operation == Op::ToNurbs;
        const ViewportPick hit = wholeObject ? viewport->pickObject(position) : viewport->pick(position, true, false);
        if (!hit.id.isEmpty()) {
            // Kind and index are zeroed for a whole object, so that repeated clicks on different
            // faces of it compare as the same pick.
            const SelectionItem item{hit.id, wholeObject ? 0 : hit.kind, wholeObject ? 0 : hit.index};
            if (addPick(item, hit.point, shift)) {
                picksChanged();
                return;
            }
            // Looked at only after a refusal. A different id coming back means the object is not
            // directly pickable in the current edit context, which deserves a more helpful message
            // than the step prompt.
            if (contextChild(document->data().objects, hit.id, editContext) != hit.id) {
                setStatus(text("呢件嘢喺群組入面。請關閉工具，雙擊入群組，再開工具。",
                               "Close this tool and double-click the group before picking its geometry."));
                return;
            }
        }
        setStatus(stepPrompt());
    } catch (const std::exception& error) {
        setStatus(QString::fromUtf8(error.what()));
    } catch (const Standard_Failure& failure) {
        setStatus(failureText(failure));
    }
}

// Tests the clicked item against the role of the current step and against the faces and edges its
// shape really has. The answer is the item itself, the whole object in its place, or nothing.
std::optional<SelectionItem> SurfaceWorkbench::acceptPick(const SelectionItem& item, PickRole role) const
{
    const Entity* entity = document->find(item.objectId);
    const std::vector<Entity>& objects = document->data().objects;
    if (!entity || entity->kind == EntityKind::Group || entity->guide)
        return std::nullopt;
    if (contextChild(objects, item.objectId, editContext) != item.objectId)
        return std::nullopt;
    if (item.kind == 3)
        return std::nullopt;

    TopoDS_Shape shape;
    // Prefers the shape on display, so that indices from a click match it. The shape is rebuilt in
    // world position only if the view has none.
    if (viewport)
        shape = viewport->displayedShape(item.objectId);
    if (shape.IsNull())
        shape = entityWorldShape(worldPlacedEntity(objects, *entity));
    // The maps hold each face and edge once. An explorer would meet the edges of a box 24 times,
    // since two faces share each one, where the map holds 12.
    TopTools_IndexedMapOfShape faceMap;
    TopTools_IndexedMapOfShape edgeMap;
    TopExp::MapShapes(shape, TopAbs_FACE, faceMap);
    TopExp::MapShapes(shape, TopAbs_EDGE, edgeMap);
    const int faces = faceMap.Extent();
    const int edges = edgeMap.Extent();
    const bool holdsSolid = TopExp_Explorer(shape, TopAbs_SOLID).More();
    const SelectionItem whole{item.objectId, 0, 0};

    if (role == Role::Edge) {
        // The edge must belong to the object picked first, as it is that surface which gets
        // extended.
        if (picks.empty() || picks.front().objectId != item.objectId || item.kind != 2)
            return std::nullopt;
        // A whole object pick carries index 0, but faces count from 1, so its first face is used.
        const int faceIndex = picks.front().kind != 0 ? picks.front().index : 1;
        const TopoDS_Face face = TopoDS::Face(subShape(shape, TopAbs_FACE, faceIndex));
        const TopoDS_Edge edge = TopoDS::Edge(subShape(shape, TopAbs_EDGE, item.index));
        // The result is not used: an unsuitable edge is turned away here only if the call throws.
        extendSide(face, edge);
        return item;
    }
    if (role == Role::Target || role == Role::Surface) {
        if (faces == 0)
            return std::nullopt;
        // Conversion accepts a complete object, solids included, so this comes before the stricter
        // tests.
        if (operation == Op::ToNurbs && item.kind == 0)
            return item;
        if (operation == Op::Split || operation == Op::Trim) {
            // Throws rather than returning empty so that pickAt can show the reason in the status
            // line.
            if (isEffectivelyLocked(objects, item.objectId))
                throw std::runtime_error("請先解鎖要切割嘅物件 / Unlock the object before cutting it");
            // Trim cuts the whole object in each case, Split when it contains a solid. Other Split
            // targets fall through to the face rules.
            if (holdsSolid || operation == Op::Trim)
                return whole;
        }
        // For the remaining operations a solid is too ambiguous as a whole, so one of its faces
        // must be clicked.
        if (holdsSolid)
            return item.kind == 1 ? std::optional<SelectionItem>(item) : std::nullopt;
        const bool shell = TopExp_Explorer(shape, TopAbs_SHELL).More();
        // With a single face the object and the face mean the same, and Cap and Sew work on a
        // complete shell.
        if ((shell && (operation == Op::Cap || operation == Op::Sew)) || faces == 1)
            return whole;
        if (item.kind == 1)
            return item;
        // Several faces and none clicked: a Surface step takes the object as a whole, a Target
        // step refuses it.
        return role == Role::Surface ? std::optional<SelectionItem>(whole) : std::nullopt;
    }
    if (role == Role::Any)
        return faces > 0 || edges > 0 ? std::optional<SelectionItem>(item) : std::nullopt;
    if (faces > 0) {
        // A single sheet can serve as a profile through its whole object, however it was clicked.
        if (role == Role::Profile && faces == 1 && !holdsSolid)
            return whole;
        // For a boundary the face itself must have been clicked; a clicked edge goes on to the
        // next test and stays a single edge.
        if (role == Role::Boundary && faces == 1 && !holdsSolid && item.kind == 1)
            return whole;
        if (item.kind == 2 || (role == Role::Profile && item.kind == 1))
            return item;
        return std::nullopt;
    }
    if (edges == 0)
        return std::nullopt;
    // In a compound of three loose lines the clicked line is taken alone. A wire of four joined
    // edges is not a compound, so it is taken whole.
    if (item.kind == 2 && edges >= 2 && shape.ShapeType() == TopAbs_COMPOUND)
        return item;
    return whole;
}

std::optional<Vec3> SurfaceWorkbench::snapReference(const QPointF& position)
{
    if (!viewport)
        return std::nullopt;
    const std::optional<SnapResult> snap = viewport->exactSnap(position, std::nullopt, true);
    if (!snap)
        return std::nullopt;
    // The part before the first separator names the kind of snap, and a label without a separator
    // is used whole. The comparison is by English text, so renaming a snap label would make it be
    // refused here.
    const QString kind = snap->label.section(QStringLiteral(" · "), 0, 0);
    static const QStringList accepted{QStringLiteral("Endpoint"), QStringLiteral("Midpoint"),
                                      QStringLiteral("Intersection"), QStringLiteral("Center"),
                                      QStringLiteral("Quadrant"), QStringLiteral("Guide Point")};
    if (!accepted.contains(kind))
        return std::nullopt;
    return snap->point;
}

void SurfaceWorkbench::setCutLine(const QPointF& release)
{
    if (!viewport)
        return;
    // The dragged line and the view define the plane. If none results, picks and any earlier cut
    // stay as they were.
    const auto plane = viewport->screenLinePlane(pressPosition, release);
    if (!plane)
        return;
    // Keeps just the object to be cut: cutters picked after it are replaced by the drawn plane.
    if (picks.size() > 1)
        picks.resize(1);
    preciseCut.reset();
    cutPlane = CuttingPlane{plane->origin, plane->normal};
    // Runs at once instead of through the timer, since releasing the drag already ends the input.
    calculate();
}

} // namespace ruvo
