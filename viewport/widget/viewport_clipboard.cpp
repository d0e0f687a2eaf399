// Copy of the selection to the system clipboard as a small project document
// under the program's own format, readable by another running copy.
#include "viewport/widget/viewport.h"

#include "model/document/document.h"
#include "model/document/project_document.h"
#include "model/document/selection_transforms.h"
#include "model/records/scene_hierarchy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace ruvo {

void Viewport::copySelection()
{
    if (selection.items.empty())
        throw std::runtime_error("Select geometry to copy");
    const ProjectData& source = document->data();
    const std::vector<Entity>& entities = source.objects;
    QList<QString> whole;
    for (const SelectionItem& item : selection.resolved(entities))
        if (item.kind == 0 && !whole.contains(item.objectId))
            whole.append(item.objectId);
    for (const SelectionItem& item : selection.items)
        if (item.kind != 0)
            refuseUnbuilt(QStringLiteral("複製子元素 / Copy faces, edges and points"));
    const QList<QString> roots = selectionRoots(entities, whole);
    QSet<QString> copied;
    for (const QString& root : roots)
        for (const QString& id : descendantIds(entities, root, true))
            copied.insert(id);

    ProjectData clip;
    clip.definitions = source.definitions;
    for (const Entity& entity : entities) {
        if (!copied.contains(entity.id))
            continue;
        Entity copy = entity;
        if (roots.contains(entity.id)) {
            setLocalTransform(copy, worldTransform(entities, entity.id));
            copy.parentId.clear();
            copy.memberId.clear();
        }
        clip.objects.push_back(std::move(copy));
    }
    QList<QString> plainRoots;
    for (const QString& root : roots)
        if (const Entity* e = findEntity(clip.objects, root); e && e->componentId.isEmpty())
            plainRoots.append(root);
    detachComponents(clip.objects, plainRoots);

    QSet<QString> materials;
    const auto collect = [&materials](const Entity& e) {
        if (!e.renderMaterial.isEmpty())
            materials.insert(e.renderMaterial);
        for (const QString& id : e.renderFaceMaterials)
            if (!id.isEmpty())
                materials.insert(id);
    };
    for (const Entity& e : clip.objects)
        collect(e);
    for (const auto& definition : clip.definitions)
        for (const Entity& e : definition.members)
            collect(e);
    for (auto it = source.renderMaterials.begin(); it != source.renderMaterials.end(); ++it)
        if (materials.contains(it.key()))
            clip.renderMaterials.insert(it.key(), it.value());

    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/x-solvane-selection"), writeProjectJson(clip));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    if (messageCallback)
        messageCallback(QStringLiteral("Copied %1 selected elements · Ctrl+V to place").arg(selection.items.size()));
}

} // namespace ruvo
