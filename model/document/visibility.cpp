/*
 * Answers why an entity is not drawn, as a mask of reason bits, and edits the visible flags and
 * layer-independent history behind it. One function resolves the whole scene in a single sweep
 * with a memo, another walks the parents of one entity, and a third turns a mask into text. Only
 * an entity's own flag is stored; what it inherits from its ancestors is derived at query time.
 * Hiding records the entities it really switched off as a batch in the project, and unhiding
 * consumes those batches from the newest back.
 */
#include "model/document/visibility.h"

#include "model/records/scene_hierarchy.h"

#include <QSet>


namespace ruvo {
namespace {

// With a 101st batch hideEntities drops the oldest, which unhideLastBatch can then no longer bring
// back.
constexpr std::size_t kMaxHiddenBatches = 100;

// State handed down from parent to child. A flag that is true for the parent stays true below it,
// so the parent's memo entry is all a child needs.
struct Inherited {
    bool hidden = false;
    bool layerOff = false;
    bool inContext = false;
    bool underIsolation = false;
};

bool layerIsOff(const VisibilitySettings& settings, const QString& layer)
{
    // A layer without an entry counts as on; only a stored false switches it off.
    const auto found = settings.layers.constFind(layer);
    return found != settings.layers.constEnd() && !found.value();
}

} // namespace

QHash<QString, int> sceneVisibilityReasons(const std::vector<Entity>& entities, const VisibilitySettings& settings,
                                           const QString& editContext)
{
    const QHash<QString, const Entity*> index = indexById(entities);

    const QSet<QString> isolated(settings.isolated.begin(), settings.isolated.end());
    // Groups above an isolated entity must escape IsolatedOut too, or the parents that hold it
    // would be reported as isolated out.
    QSet<QString> isolatedAncestors;
    for (const QString& id : settings.isolated) {
        const Entity* current = index.value(id, nullptr);
        // Ends the climb if parent links form a loop.
        QSet<QString> visited;
        while (current && !visited.contains(current->id)) {
            visited.insert(current->id);
            if (current->parentId.isEmpty())
                break;
            isolatedAncestors.insert(current->parentId);
            current = index.value(current->parentId, nullptr);
        }
    }

    // Without an open edit context hideRest has no effect.
    const bool contextOpen = settings.hideRest && !editContext.isEmpty();
    QHash<QString, Inherited> memo;
    memo.reserve(static_cast<qsizetype>(entities.size()));
    QHash<QString, int> result;
    result.reserve(static_cast<qsizetype>(entities.size()));

    // Iterative walk up to a memoised ancestor, then down again, so deep
    // trees cost no recursion and each entity is resolved once.
    auto resolve = [&](const QString& startId) {
        if (memo.contains(startId))
            return;
        // The chain is read from its back, the topmost entry, so each parent is resolved before
        // its child.
        const std::vector<const Entity*> chain =
            unresolvedChain(index, startId, [&memo](const QString& id) { return memo.contains(id); });
        Inherited parent; // a top-level entity starts from four false values
        // A parent id that is not in the memo yields a default Inherited, so such an entity
        // resolves like a top-level one.
        if (!chain.back()->parentId.isEmpty())
            parent = memo.value(chain.back()->parentId);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Entity& entity = **it;
            Inherited own;
            own.hidden = parent.hidden || !entity.visible;
            own.layerOff = parent.layerOff || layerIsOff(settings, entity.layer);
            // Direct children of the edit context turn this on and pass it down. With an empty
            // context top-level entities match as well, but contextOpen is then false and the flag
            // goes unread.
            own.inContext = parent.inContext || entity.parentId == editContext;
            own.underIsolation = parent.underIsolation || isolated.contains(entity.id);
            int bits = 0;
            if (!entity.visible)
                bits |= Hidden;
            // Hidden speaks of the entity's own flag, ParentHidden of any ancestor's. A visible
            // child of a hidden group gets 2, a hidden child gets 1 + 2 = 3.
            if (parent.hidden)
                bits |= ParentHidden;
            if (own.layerOff)
                bits |= LayerOff;
            if (contextOpen && !own.inContext)
                bits |= OutsideEditContext;
            if (settings.isolateActive && !own.underIsolation && !isolatedAncestors.contains(entity.id))
                bits |= IsolatedOut;
            memo.insert(entity.id, own);
            result.insert(entity.id, bits);
            parent = own;
        }
    };

    for (const Entity& entity : entities)
        resolve(entity.id);
    return result;
}

// Resolves one entity by looking up each parent in turn, with no index or memo. For many entities
// sceneVisibilityReasons avoids repeating those walks.
int entityVisibilityReasons(const std::vector<Entity>& entities, const VisibilitySettings& settings,
                            const QString& id, const QString& editContext)
{
    const Entity* entity = findEntity(entities, id);
    // An unknown id is reported as Hidden rather than as 0, which would mean shown.
    if (!entity)
        return Hidden;
    int bits = entity->visible ? 0 : Hidden;
    if (layerIsOff(settings, entity->layer))
        bits |= LayerOff;
    QSet<QString> visited{entity->id};
    const Entity* current = entity;
    while (!current->parentId.isEmpty()) {
        const Entity* parent = findEntity(entities, current->parentId);
        // A missing parent or a loop ends the walk; the bits gathered so far stand.
        if (!parent || visited.contains(parent->id))
            break;
        visited.insert(parent->id);
        if (layerIsOff(settings, parent->layer))
            bits |= LayerOff;
        if (!parent->visible)
            bits |= ParentHidden;
        current = parent;
    }
    if (settings.hideRest && !editContext.isEmpty() && contextChild(entities, id, editContext).isEmpty())
        bits |= OutsideEditContext;
    if (settings.isolateActive) {
        bool included = false;
        for (const QString& q : settings.isolated) {
            // An entity stays in if it is isolated itself, lies below an isolated one, or contains
            // one.
            if (q == id || descendantIds(entities, q, false).contains(id)
                || descendantIds(entities, id, false).contains(q)) {
                included = true;
                break;
            }
        }
        if (!included)
            bits |= IsolatedOut;
    }
    return bits;
}

QString visibilityReasonLabel(int reasons)
{
    // The table order is the order of the parts in the label: mask 5 lists Hidden first, then
    // Layer off.
    static const std::pair<int, const char*> labels[] = {
        {Hidden, "物件自身隱藏 / Hidden"},
        {ParentHidden, "父群組隱藏 / Parent hidden"},
        {LayerOff, "圖層關閉 / Layer off"},
        {OutsideEditContext, "編輯時隱藏其他模型 / Outside edit context"},
        {IsolatedOut, "隔離模式 / Isolated out"},
    };
    QStringList parts;
    for (const auto& [bit, text] : labels)
        if (reasons & bit)
            parts.append(QString::fromUtf8(text));
    if (parts.isEmpty())
        return QStringLiteral("可見 / Visible");
    return parts.join(QStringLiteral(" · "));
}

void hideEntities(ProjectData& project, const QList<QString>& ids)
{
    QList<QString> batch;
    // Only the roots are switched off; what lies below them keeps its own flag and is hidden
    // through its parent.
    for (const QString& root : selectionRoots(project.objects, ids)) {
        Entity* entity = findEntity(project.objects, root);
        if (entity && entity->visible) {
            entity->visible = false;
            // Entities that were already hidden stay out of the batch, so undoing it does not
            // reveal them.
            batch.append(root);
        }
    }
    if (batch.isEmpty())
        return;
    auto& batches = project.visibility.hiddenBatches;
    batches.push_back(batch);
    while (batches.size() > kMaxHiddenBatches)
        batches.erase(batches.begin());
}

void showEntities(ProjectData& project, const QList<QString>& ids)
{
    // The batches are left alone; unhideLastBatch skips ids that are visible by then.
    for (const QString& id : ids)
        if (Entity* entity = findEntity(project.objects, id))
            entity->visible = true;
}

void unhideLastBatch(ProjectData& project)
{
    auto& batches = project.visibility.hiddenBatches;
    while (!batches.empty()) {
        // Copied because pop_back destroys the element.
        const QList<QString> batch = batches.back();
        batches.pop_back();
        bool shown = false;
        for (const QString& id : batch) {
            Entity* entity = findEntity(project.objects, id);
            if (entity && !entity->visible) {
                entity->visible = true;
                shown = true;
            }
        }
        // A batch whose entities are all gone or visible again changes nothing, so the next older
        // one is tried.
        if (shown)
            return;
    }
}

void unhideAll(ProjectData& project)
{
    for (Entity& entity : project.objects)
        entity.visible = true;
    project.visibility.hiddenBatches.clear();
}

} // namespace ruvo
