/*
 * Carries selected sub-shapes over to a changed shape by finding their counterparts there, adding
 * each only once so that repeated calls can build up one list.
 */
#include "viewport/tools/carried_selection.h"

#include "viewport/snapping/subshape_matching.h"

#include <algorithm>

namespace ruvo {

void appendCarriedItems(std::vector<SelectionItem>& items, const QString& id, const TopoDS_Shape& after,
                        const TopoDS_Shape& piece, int kind)
{
    auto add = [&items](const SelectionItem& item) {
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    };
    if (kind == 2) {
        for (const int index : correspondingEdges(after, piece))
            add(SelectionItem{id, 2, index});
        return;
    }
    // A zero index means no match, and the piece is then left out.
    if (const int index = matchingSubshapeIndex(after, piece, kind == 1 ? TopAbs_FACE : TopAbs_VERTEX))
        add(SelectionItem{id, kind, index});
}

} // namespace ruvo
