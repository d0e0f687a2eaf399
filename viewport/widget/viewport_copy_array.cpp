// Copy arrays: after a move-copy, a typed count repeats the copy at the same
// offset or divides the offset into equal steps, rebuilt from the project as
// it stood before the copy so a second count replaces the first.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/copy_array.h"

#include <gp_Trsf.hxx>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace ruvo {

namespace {

struct ArrayResult {
    ProjectData project;
    QList<QString> copyIds;
};

ArrayResult buildArray(ProjectData project, const QList<QString>& sources, const std::vector<Vec3>& offsets,
                       const std::shared_ptr<CadTaskProgress>& progress)
{
    ScopedTimer timer("copy_array");
    ArrayResult result;
    for (const QString& id : sources)
        if (!findEntity(project.objects, id) || isEffectivelyLocked(project.objects, id))
            throw std::runtime_error("複製來源已失效或已鎖定。");
    int done = 0;
    for (const Vec3& offset : offsets) {
        if (progress->cancelled.load())
            throw std::runtime_error("已取消陣列；原模型保持不變。");
        const QList<QString> copies = duplicateEntities(project.objects, sources);
        gp_Trsf move;
        move.SetTranslation(gp_Vec(offset.x, offset.y, offset.z));
        transformSelection(project.objects, copies, move);
        result.copyIds += copies;
        progress->current.store(++done);
    }
    result.project = std::move(project);
    return result;
}

} // namespace

void Viewport::applyCopyArray(const QString& text)
{
    const CopyArrayRequest request = parseCopyArray(text);
    if (!copyState->copyArray || copyState->copyArray->revision != document->revision()
        || copyState->copyArray->editContext != selection.editContext || transaction.active)
        throw std::runtime_error("先用 M + Ctrl 移動複製一次，再輸入 *數量 或 /等份。");
    const Vec3 spacing = request.divide ? copyState->copyArray->offset / request.count : copyState->copyArray->offset;
    if (!std::isfinite(spacing.x) || !std::isfinite(spacing.y) || !std::isfinite(spacing.z) || length(spacing) <= 1e-7)
        throw std::runtime_error("複製間距太小；請增加移動距離或減少等份。");

    CopyArrayState state = *copyState->copyArray;
    ProjectData project;
    std::vector<SelectionItem> items;
    if (request.count == 1) {
        project = state.after;
        items = state.copySelection;
    } else {
        QList<QString> sources;
        for (const SelectionItem& item : state.sourceSelection) {
            if (item.kind != 0)
                throw std::runtime_error("複製來源已失效或已鎖定。");
            if (!sources.contains(item.objectId))
                sources.append(item.objectId);
        }
        sources = selectionRoots(state.before.objects, sources);
        auto progress = std::make_shared<CadTaskProgress>();
        progress->total = request.count;
        const std::vector<Vec3> offsets = copyArrayOffsets(state.offset, request);
        ArrayResult built = cadTask(
            this, request.divide ? QStringLiteral("等分複製 / Dividing copy spacing") : QStringLiteral("等距複製 / Repeating copies"),
            [before = state.before, sources, offsets, progress] {
                return buildArray(before, sources, offsets, progress);
            },
            progress);
        project = std::move(built.project);
        for (const QString& id : built.copyIds)
            items.push_back(SelectionItem{id, 0, 0});
    }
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
    state.revision = document->revision();
    state.copyItems = selection.items;
    copyState->copyArray = state;
    copyState->lastCopyRevision = document->revision();
    if (messageCallback)
        messageCallback(QStringLiteral("%1：%2 個副本 + 原件 · 間距 %3 mm · 可再輸入 *數量 或 /等份；Esc 結束")
                            .arg(request.divide ? QStringLiteral("等分複製") : QStringLiteral("等距複製"))
                            .arg(request.count)
                            .arg(QString::number(length(spacing), 'g', 10)));
}

} // namespace ruvo
