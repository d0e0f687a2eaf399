// The outliner's items: updated in place by every refresh, so that the
// expansion of groups survives ordinary edits.
#include "app/shell/main_window.h"

#include "app/shell/tool_hints.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/visibility.h"
#include "model/records/entity_compare.h"
#include "model/records/performance_log.h"
#include "viewport/widget/viewport.h"

#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>

#include <QTreeWidget>

namespace ruvo {

namespace {

// Fills the outliner tree from the model and keeps its highlighted rows in step with the viewport.
// buildOutlinerItems walks the parent-to-children map in OutlinerBuild, reusing or creating an
// item per entity, and updateOutlinerRow writes its text, icon and styling. The kind in each label
// comes from outlinerKindLabel, which caches the answer for breps because it takes their shape to
// tell. syncOutlinerSelection works the other way round from a click, copying the viewport's
// selection onto the rows.
bool contains(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind)
{
    return !shape.IsNull() && TopExp_Explorer(shape, kind).More();
}

QString shapeKindLabel(const TopoDS_Shape& shape)
{
    // Tested from the largest kind down, because a solid also contains shells, faces and edges. A
    // compound of one solid and a loose edge is therefore a Solid.
    if (contains(shape, TopAbs_SOLID))
        return QStringLiteral("Solid");
    if (contains(shape, TopAbs_SHELL))
        return QStringLiteral("Open shell");
    if (contains(shape, TopAbs_FACE))
        return QStringLiteral("Surface");
    if (contains(shape, TopAbs_EDGE))
        return QStringLiteral("Edges");
    // Vertex-only shapes end here, and so does a null shape, which fails each test above.
    return QString::fromUtf8("Points / 點");
}

// What identifies a brep's own geometry, independent of where it stands.
QByteArray geometryKey(const Entity& entity)
{
    if (!entity.curve)
        return entity.geometryData;
    // Works on a copy with its placement zeroed, so moving or turning the entity keeps its key and
    // its cached label.
    Entity unplaced = entity;
    unplaced.position = Vec3{};
    unplaced.rotation = Vec3{};
    return geometrySignature(unplaced);
}

const QIcon& eye(bool visible)
{
    static const QIcon shown = visibilityIcon(true);
    static const QIcon hidden = visibilityIcon(false);
    return visible ? shown : hidden;
}

} // namespace

QString MainWindow::outlinerKindLabel(const Entity& entity, OutlinerBuild& build)
{
    QString label;
    if (entity.kind == EntityKind::Mesh)
        label = QString::fromUtf8("Mesh / 網格");
    else if (entity.kind == EntityKind::Group && entity.furniture)
        label = QString::fromUtf8("Furniture / 傢俬");
    else if (entity.kind == EntityKind::Group && !entity.componentId.isEmpty())
        label = QStringLiteral("Component");
    else if (entity.kind == EntityKind::Group)
        label = QStringLiteral("Group");
    else if (entity.panel)
        label = QStringLiteral("Panel");
    else if (entity.kind == EntityKind::Brep) {
        build.seen.insert(entity.id);
        const QByteArray key = geometryKey(entity);
        const auto cached = outlinerKindCache.constFind(entity.id);
        // The stored key must match too: edited geometry misses, and the insert below replaces the
        // old entry under the same id.
        if (cached != outlinerKindCache.constEnd() && cached->first == key) {
            label = cached->second;
        } else {
            const TopoDS_Shape* shown = viewport->displayShape(entity.id);
            label = shapeKindLabel(shown ? *shown : entityWorldShape(entity));
            outlinerKindCache.insert(entity.id, {key, label});
        }
    } else if (entity.height > 0.0)
        label = QStringLiteral("Solid");
    else
        label = QStringLiteral("Geometry");
    // Overrides the label chosen above. The brep branch has already cached the plain kind, so
    // removing the hinge brings that label back without a new shape test.
    if (entity.doorHinge)
        label = QString::fromUtf8("Door / 門板");
    return label;
}

void MainWindow::updateOutlinerRow(QTreeWidgetItem* item, const Entity& entity, OutlinerBuild& build)
{
    const QString label = outlinerKindLabel(entity, build);
    item->setText(0, QStringLiteral("[") + label + QStringLiteral("] ") + entity.name);
    // selectFromOutliner and toggleOutlinerVisibility read the id back from this role to find the
    // entity.
    item->setData(0, Qt::UserRole, entity.id);
    const QIcon& icon = eye(entity.visible);
    if (item->icon(1).cacheKey() != icon.cacheKey())
        item->setIcon(1, icon);

    const int reasons = build.reasons.value(entity.id, 0);
    const QString reasonText = visibilityReasonLabel(reasons);
    QFont font = item->font(0);
    font.setItalic(reasons != 0);
    item->setFont(0, font);
    // An id without reasons got 0 above; the default brush then restores the tree's normal text
    // colour.
    item->setForeground(0, reasons != 0 ? QBrush(QColor(QStringLiteral("#89929E"))) : QBrush());
    item->setToolTip(0, entity.id + QLatin1Char('\n') + reasonText);
    item->setToolTip(1, (entity.visible ? QString::fromUtf8("點擊隱藏物件 / Hide") : QString::fromUtf8("點擊恢復物件 / Unhide"))
            + QLatin1Char('\n') + reasonText);
}

void MainWindow::buildOutlinerItems(const QString& parentId, QTreeWidgetItem* parentItem, OutlinerBuild& build)
{
    const auto children = build.children.find(parentId);
    if (children == build.children.end())
        return;
    for (const Entity* entity : children->second) {
        QTreeWidgetItem* item = build.items.value(entity->id, nullptr);
        const bool created = item == nullptr;
        if (created) {
            item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(outlinerTree);
            build.items.insert(entity->id, item);
            PerformanceLog::instance().add(QStringLiteral("outliner_items_created"), 1);
        }
        updateOutlinerRow(item, *entity, build);
        if (entity->kind == EntityKind::Group) {
            buildOutlinerItems(entity->id, item, build);
            if (created)
                item->setExpanded(true);
        }
    }
}

void MainWindow::syncOutlinerSelection()
{
    // A set, so two picked faces of one object ask for a single row.
    QSet<QTreeWidgetItem*> wanted;
    for (const SelectionItem& selected : viewport->selection.items)
        if (QTreeWidgetItem* item = outlinerShown.items.value(selected.objectId, nullptr))
            wanted.insert(item);
    // remove() is true for a row already selected, which leaves in wanted just the rows still to
    // select. With A and B selected and B and C wanted, A is cleared, B is untouched and C is
    // added.
    for (QTreeWidgetItem* item : outlinerTree->selectedItems())
        if (!wanted.remove(item))
            item->setSelected(false);
    for (QTreeWidgetItem* item : std::as_const(wanted))
        item->setSelected(true);
}

} // namespace ruvo
