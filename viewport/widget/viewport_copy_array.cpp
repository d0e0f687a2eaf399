// Copy arrays: after a move-copy, a typed count repeats the copy at the same
// offset or divides the offset into equal steps, rebuilt from the project as
// it stood before the copy so a second count replaces the first.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "viewport/tools/copy_array.h"
#include "viewport/tools/copy_array_build.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace ruvo {

// Turns the last move-copy into an array from a typed count. The request is checked against the
// remembered copy, the array is built from the project as it was before that copy, and the result
// is committed as one document edit. The remembered state is then stored again under the new
// revision, so a further count replaces this array. The checks throw before the commit, leaving
// the document as it was.
void Viewport::applyCopyArray(const QString& text)
{
    const CopyArrayRequest request = parseCopyArray(text);
    // The commit replaces the whole project, so any edit made since the copy would be lost; equal
    // revisions rule that out.
    if (!copyState->copyArray || copyState->copyArray->revision != document->revision()
        || copyState->copyArray->editContext != selection.editContext || transaction.active)
        throw std::runtime_error("先用 M + Ctrl 移動複製一次，再輸入 *數量 或 /等份。");
    // An offset of 900 divided by 3 gives steps of 300; a repeat keeps 900.
    const Vec3 spacing = request.divide ? copyState->copyArray->offset / request.count : copyState->copyArray->offset;
    if (!std::isfinite(spacing.x) || !std::isfinite(spacing.y) || !std::isfinite(spacing.z) || length(spacing) <= 1e-7)
        throw std::runtime_error("複製間距太小；請增加移動距離或減少等份。");

    CopyArrayState state = *copyState->copyArray;
    ProjectData project;
    std::vector<SelectionItem> items;
    // One copy is what the move-copy already produced, so its stored result is reused.
    if (request.count == 1) {
        project = state.after;
        items = state.copySelection;
    } else {
        // Built from the original selection, because the current one may hold the copies.
        SelectionManager source;
        source.items = state.sourceSelection;
        source.editContext = state.editContext;
        source.pickKind = state.pickMode;
        auto progress = std::make_shared<CadTaskProgress>();
        progress->total = request.count;
        const std::vector<Vec3> offsets = copyArrayOffsets(state.offset, request);
        CopyArrayResult built = cadTask(
            this, request.divide ? QStringLiteral("等分複製 / Dividing copy spacing") : QStringLiteral("等距複製 / Repeating copies"),
            [before = state.before, source, offsets, progress] {
                return buildCopyArray(before, source, offsets, progress);
            },
            progress);
        project = std::move(built.project);
        items = std::move(built.selectionItems);
    }
    // Checked again after the build, for the same reason as above.
    if (document->revision() != state.revision)
        throw std::runtime_error("模型已變更，請重新移動複製後再建立陣列。");
    document->commit(request.divide ? QStringLiteral("Divide Move Copy spacing")
                                    : QStringLiteral("Repeat Move Copy spacing"),
                     [&project](ProjectData& data) { data = project; });
    resetToolState();
    selection.items = items;
    syncDocument();
    selectionChanged();
    if (modelEditedCallback)
        modelEditedCallback();
    // Without the new revision, the next count would fail the first check.
    state.revision = document->revision();
    state.copyItems = selection.items;
    copyState->copyArray = state;
    copyState->lastCopyRevision = document->revision();
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("%1：%2 個副本 + 原件 · 間距 %3 mm · 可再輸入 *數量 或 /等份；Esc 結束")
                              .arg(request.divide ? QStringLiteral("等分複製") : QStringLiteral("等距複製"))
                              .arg(request.count)
                              .arg(QString::number(length(spacing), 'g', 10)));
}

} // namespace ruvo
