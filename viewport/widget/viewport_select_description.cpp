// The inspector text of the selection, over the shapes the view shows.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/selection_description.h"

#include <memory>

namespace ruvo {

// Builds the inspector text from two lookups by id, one for shapes and one for entities. The shape
// lookup prefers what the view displays and falls back to placing the document's entity in the
// world. selectionInfo() gives both lookups to selectionDescription() and then again to
// selectionInfoText(). The lookups hold plain pointers to the view, the document and its tracker,
// so they must not outlive them.
std::function<TopoDS_Shape(const QString&)> Viewport::selectionShapeLookup() const
{
    // The scene's own index makes each item's lookup direct.
    const Viewport* view = this;
    const std::vector<Entity>* entities = &document->data().objects;
    return [view, entities](const QString& id) -> TopoDS_Shape {
        if (const TopoDS_Shape* shown = view->displayShape(id))
            return *shown;
        const Entity* entity = findEntity(*entities, id);
        // An unknown id and a group both give a null shape, so callers must expect one.
        if (!entity || entity->kind == EntityKind::Group)
            return {};
        return entityWorldShape(worldPlacedEntity(*entities, *entity));
    };
}

EntityOfId Viewport::documentEntityLookup() const
{
    const EntityChangeTracker* tracker = &renderers.entityChanges;
    const Document* shown = document;
    return [tracker, shown](const QString& id) { return tracker->find(*shown, id); };
}

QString Viewport::selectionInfo() const
{
    const auto lookup = selectionShapeLookup();
    const EntityOfId entityOf = documentEntityLookup();
    return selectionInfoText(selectionDescription(selection.items, entityOf, lookup), selection.items, entityOf,
                             lookup);
}

} // namespace ruvo
