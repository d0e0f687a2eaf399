/*
 * Turns a selection into text for display: a one-line tally by kind and, for small selections, a
 * paragraph for each item. Entities and shapes come in through two lookup functions, and the
 * overloads that take a vector of entities wrap it in such a lookup and forward. The tally is
 * handed to the detailed text ready made, as its first paragraph. In an item, kinds 1, 2 and 3
 * mean face, edge and vertex of the object, and another value means the object as a whole.
 */
#include "viewport/snapping/selection_description.h"

#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QMap>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {


// The explorer stops at the first match. A solid also contains shells and faces, so callers that
// want the highest type must ask for solids first.
bool contains(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return !shape.IsNull() && TopExp_Explorer(shape, type).More();
}

QString pointOf(const gp_Pnt& p) { return pointText(p.X(), p.Y(), p.Z()); }

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3, and a whole size
// such as 120 prints without decimals.
QString number(double value) { return QString::number(value, 'g', 15); }

// Meshes and infinite guides are answered before the item's kind is looked at, so they get the
// same entry whatever part was picked. The function may throw on geometry that no longer resolves;
// selectionInfoText catches that.
QString itemEntry(const SelectionItem& item, const Entity& entity, const ShapeOfObject& shapeOf)
{
    if (entity.kind == EntityKind::Mesh)
        return QStringLiteral("Selection Type: Polygon Mesh / 多邊形網格\nObject ID: %1\nLocal size: %2 × %3 × %4 mm")
            .arg(entity.id, number(entity.width), number(entity.depth), number(entity.height));
    const TopoDS_Shape shape = shapeOf(entity.id);
    if (entity.infiniteGuide) {
        // The guide's first edge only supplies an origin and a direction. Its own finite length
        // serves to normalise the direction and is not shown.
        const TopoDS_Shape first = subShape(shape, TopAbs_EDGE, 1);
        const BRepAdaptor_Curve curve(TopoDS::Edge(first));
        const gp_Pnt a = curve.Value(curve.FirstParameter());
        const gp_Pnt b = curve.Value(curve.LastParameter());
        const double len = a.Distance(b);
        // Written as a negation so that a NaN length is refused as well as zero, before the
        // divisions below.
        if (!(len > 0.0))
            throw std::runtime_error("zero-length guide");
        return QStringLiteral("Selection Type: Infinite Guide / 無限對位線\nOrigin: %1 mm\nDirection: (%2, %3, %4)\nLength: ∞")
            .arg(pointOf(a), QString::number((b.X() - a.X()) / len, 'f', 6),
                 QString::number((b.Y() - a.Y()) / len, 'f', 6), QString::number((b.Z() - a.Z()) / len, 'f', 6));
    }
    if (item.kind == 1) {
        GProp_GProps props;
        // With the kernel's default density of one, the mass of surface properties is the area;
        // for the linear properties of an edge it is the length.
        BRepGProp::SurfaceProperties(subShape(shape, TopAbs_FACE, item.index), props);
        return QStringLiteral("Selection Type: Face\nFace ID: %1 / Face %2\nArea: %3 mm²")
            .arg(entity.id)
            .arg(item.index)
            .arg(QString::number(props.Mass(), 'f', 3));
    }
    if (item.kind == 3) {
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(subShape(shape, TopAbs_VERTEX, item.index)));
        return QStringLiteral("Selection Type: Vertex\nVertex ID: %1 / Vertex %2\nPoint: %3 mm")
            .arg(entity.id)
            .arg(item.index)
            .arg(pointOf(p));
    }
    if (item.kind == 2) {
        const TopoDS_Edge edge = TopoDS::Edge(subShape(shape, TopAbs_EDGE, item.index));
        GProp_GProps props;
        BRepGProp::LinearProperties(TopoDS_Shape(edge), props);
        // Start and end follow the curve's parameter range, not the edge's orientation, so a
        // reversed edge still lists the lower parameter first.
        const BRepAdaptor_Curve curve(edge);
        return QStringLiteral("Selection Type: Edge\nEdge ID: %1 / Edge %2\nLength: %3 mm\nStart Point: %4 mm\nEnd Point: %5 mm")
            .arg(entity.id)
            .arg(item.index)
            .arg(QString::number(props.Mass(), 'f', 3), pointOf(curve.Value(curve.FirstParameter())),
                 pointOf(curve.Value(curve.LastParameter())));
    }
    // Tested from the highest type down: a box holds shells, faces and edges too, but must be
    // reported as a solid.
    QString type;
    if (entity.kind == EntityKind::Group)
        type = entity.componentId.isEmpty() ? QStringLiteral("Group") : QStringLiteral("Component");
    else if (contains(shape, TopAbs_SOLID))
        type = QStringLiteral("Solid");
    else if (contains(shape, TopAbs_SHELL))
        type = QStringLiteral("Open shell");
    else if (contains(shape, TopAbs_FACE))
        type = QStringLiteral("Surface");
    else
        type = QStringLiteral("Edges");
    return QStringLiteral("Selection Type: %1\nObject ID: %2").arg(type, entity.id);
}

} // namespace

QString pointText(double x, double y, double z)
{
    return QStringLiteral("(%1, %2, %3)")
        .arg(QString::number(x, 'f', 3), QString::number(y, 'f', 3), QString::number(z, 'f', 3));
}

QString selectionDescription(const std::vector<SelectionItem>& items, const std::vector<Entity>& entities,
                             const ShapeOfObject& shapeOf)
{
    return selectionDescription(items, [&entities](const QString& id) { return findEntity(entities, id); }, shapeOf);
}

QString selectionDescription(const std::vector<SelectionItem>& items, const EntityOfId& entityOf,
                             const ShapeOfObject& shapeOf)
{
    if (items.empty())
        return QStringLiteral("Selected: None / 未選取");
    // The map is sorted by label, so the tally does not follow the order of picking: a face, an
    // edge and a face give the edge count first, then 2 for the faces.
    QMap<QString, int> counts;
    for (const SelectionItem& item : items) {
        QString label;
        switch (item.kind) {
        case 2: label = QStringLiteral("Edge / 邊"); break;
        case 1: label = QStringLiteral("Face / 面"); break;
        case 3: label = QStringLiteral("Vertex / 頂點"); break;
        default: label = QStringLiteral("Object / 物件"); break;
        }
        // Only whole objects need the lookups. One whose id finds no entity, or whose shape has no
        // solid, keeps the general object label.
        if (item.kind == 0) {
            if (const Entity* entity = entityOf(item.objectId)) {
                if (entity->kind == EntityKind::Mesh)
                    label = QStringLiteral("Mesh / 網格");
                else if (entity->kind == EntityKind::Group)
                    label = entity->componentId.isEmpty() ? QStringLiteral("Group / 群組") : QStringLiteral("Component / 元件");
                else if (contains(shapeOf(entity->id), TopAbs_SOLID))
                    label = QStringLiteral("Solid / 實體");
            }
        }
        ++counts[label];
    }
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    return QStringLiteral("Selected: ") + parts.join(QStringLiteral(", "));
}

QString selectionInfoText(const QString& description, const std::vector<SelectionItem>& items,
                          const std::vector<Entity>& entities, const ShapeOfObject& shapeOf)
{
    return selectionInfoText(description, items, [&entities](const QString& id) { return findEntity(entities, id); },
                             shapeOf);
}

QString selectionInfoText(const QString& description, const std::vector<SelectionItem>& items,
                          const EntityOfId& entityOf, const ShapeOfObject& shapeOf)
{
    // Exactly 32 items are still listed; from 33 on a hint replaces the entries and no geometry is
    // measured.
    if (items.size() > 32)
        return description
            + QStringLiteral("\n\n共選取 %1 個幾何項目。選取 32 個或以下可查看逐項 ID、座標及尺寸。 / Select up to 32 items to inspect individual details.")
                  .arg(items.size());
    QStringList entries{description};
    for (const SelectionItem& item : items) {
        const Entity* entity = entityOf(item.objectId);
        // An id without an entity is passed over silently, unlike broken geometry, which leaves a
        // message in its place.
        if (!entity)
            continue;
        // Caught item by item, so one stale reference does not cost the other items their entries.
        try {
            entries << itemEntry(item, *entity, shapeOf);
        } catch (const Standard_Failure&) {
            entries << QStringLiteral("幾何參照已失效，請重新選取。");
        } catch (const std::exception&) {
            entries << QStringLiteral("幾何參照已失效，請重新選取。");
        }
    }
    return entries.join(QStringLiteral("\n\n"));
}

} // namespace ruvo
