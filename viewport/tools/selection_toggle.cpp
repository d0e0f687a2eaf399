/*
 * Combines freshly picked items with the current selection, matching them by object id, kind and
 * index. Hits not yet dealt with sit in one set that both passes draw from: the first drops
 * current items found there, the second appends what is left.
 */
#include "viewport/tools/selection_toggle.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace ruvo {

namespace {

struct ItemKey {
    QString id;
    int kind = 0;
    int index = 0;
    friend bool operator==(const ItemKey&, const ItemKey&) = default;
};

size_t qHash(const ItemKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.id, key.kind, key.index);
}

ItemKey keyOf(const SelectionItem& item)
{
    return {item.objectId, item.kind, item.index};
}

} // namespace

void toggleSelection(std::vector<SelectionItem>& current, std::vector<SelectionItem>& hits, bool toggle)
{
    if (!toggle || current.empty()) {
        current = std::move(hits);
        hits.clear();
        return;
    }
    if (hits.empty())
        return;
    QSet<ItemKey> pending;
    for (const SelectionItem& hit : hits)
        pending.insert(keyOf(hit));
    std::vector<SelectionItem> kept;
    kept.reserve(current.size() + hits.size());
    for (SelectionItem& item : current) {
        // Removal also uses the hit up, so the second pass won't add it back. With A, B selected
        // and hits B, C, B leaves and the result is A, C.
        if (pending.remove(keyOf(item)))
            continue;
        kept.push_back(std::move(item));
    }
    for (SelectionItem& hit : hits)
        if (pending.remove(keyOf(hit)))
            kept.push_back(std::move(hit));
    current = std::move(kept);
    hits.clear();
}

} // namespace ruvo
