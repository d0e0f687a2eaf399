#pragma once

#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"

#include <QList>
#include <QString>

#include <TopoDS_Shape.hxx>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

// A whole object (kind 0) or one face (1), edge (2) or vertex (3) of its
// world shape, by 1-based TopExp::MapShapes index.
struct SelectionItem {
    QString objectId;
    std::int32_t kind = 0;
    std::int32_t index = 0;

    friend bool operator==(const SelectionItem&, const SelectionItem&) = default;
};

// What the user has selected in the 3D view, in selection order; the first
// item is the primary one. Never changes the document.
class SelectionManager {
public:
    QList<QString> selectedIds() const;
    void select(SelectionItem item, bool toggle);
    bool contains(const QString& objectId) const;
    void removeMissing(const std::vector<Entity>& entities);
    void removeMissing(const EntityOfId& entityOf);
    std::vector<SelectionItem> resolved(const std::vector<Entity>& entities) const;
    std::vector<SelectionItem> resolvedForErase(const std::vector<Entity>& entities) const;
    std::vector<SelectionItem> resolveItems(const std::vector<Entity>& entities, bool forErase) const;

    std::vector<SelectionItem> connectedItems(const std::vector<Entity>& entities, SelectionItem item,
                                              bool expand) const;
    std::optional<std::pair<TopoDS_Shape, TopoDS_Shape>> connectedPartition(const std::vector<Entity>& entities,
                                                                            const QString& objectId) const;

    std::vector<SelectionItem> items;
    QString editContext;
    std::int32_t pickKind = 0;
};

// The entity placed through its parent chain, as an exact world shape.
TopoDS_Shape selectionWorldShape(const std::vector<Entity>& entities, const Entity& entity);

} // namespace ruvo
