// Hide, show and isolate commands of the view, each one undo step, and the
// switch that draws hidden objects as see-through outlines.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_input_state.h"

#include "model/document/document.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {
namespace {

// Changes what is shown through document commits, while the hidden-object preview changes view
// state only. visibilityCommand reads the selection, edits the project's visibility in one commit,
// then refreshes the view. hideOthers serves one of its branches: it starts from the visible
// children of the edit context and takes out what the selection covers before hiding the
// remainder.
void hideOthers(ProjectData& project, const QList<QString>& selected, const QString& context)
{
    QList<QString> rest = visibleChildren(project.objects, context);
    for (const QString& id : selected) {
        // A selected object may sit deeper than the context's direct children, so both the id
        // itself and the child that contextChild maps it to are spared.
        rest.removeAll(id);
        rest.removeAll(contextChild(project.objects, id, context));
    }
    hideEntities(project, rest);
}

} // namespace

void Viewport::visibilityCommand(const QString& command)
{
    // Read before the tools are reset, so the command works on the selection as it stood when it
    // was called.
    const QList<QString> ids = selection.selectedIds();
    resetToolState();
    static const QStringList needsSelection{QStringLiteral("hideSelected"), QStringLiteral("unhideSelected"),
                                            QStringLiteral("hideOthers"), QStringLiteral("isolateSelection")};
    // Thrown before the commit, so a command with nothing to act on leaves no undo step.
    if (needsSelection.contains(command) && ids.isEmpty())
        throw std::runtime_error("請先選擇物件（隱藏物件可在 Outliner 選擇）。");
    const QString context = selection.editContext;
    document->commit(command, [&](ProjectData& project) {
        if (command == QLatin1String("hideSelected")) {
            hideEntities(project, ids); // only visible roots of the selection, as one batch
        } else if (command == QLatin1String("unhideSelected")) {
            showEntities(project, ids);
        } else if (command == QLatin1String("unhideLast")) {
            unhideLastBatch(project);
        } else if (command == QLatin1String("unhideAll")) {
            unhideAll(project);
        } else if (command == QLatin1String("isolateSelection")) {
            // Isolation is a list plus a flag; restoreVisibility resets both together, and neither
            // branch touches the hidden objects themselves.
            project.visibility.isolated = QStringList(selectionRoots(project.objects, ids));
            project.visibility.isolateActive = true;
        } else if (command == QLatin1String("restoreVisibility")) {
            project.visibility.isolated.clear();
            project.visibility.isolateActive = false;
        } else if (command == QLatin1String("hideOthers")) {
            hideOthers(project, ids, context);
        }
    });
    if (command == QLatin1String("hideSelected") || command == QLatin1String("hideOthers"))
        selection.items.clear();
    // The hovered object may have just been hidden, so the old pick is dropped.
    inputState->hoverPick = ViewportPick{};
    // Exactly one of the two runs: with a callback set, refreshing after the edit is left to it.
    if (modelEditedCallback)
        modelEditedCallback();
    else
        syncDocument();
    selectionChanged();
    directSurfaceMessage(QStringLiteral("顯示狀態已更新；父群組、圖層及隔離狀態可在 Outliner 分別檢查。"));
}

void Viewport::setHiddenPreview(bool on)
{
    // The flag is kept twice, in the display state and in the renderer, and both must change
    // together.
    displayState->hiddenPreview = on;
    inputState->hoverPick = ViewportPick{};
    sceneRenderer.showHiddenObjects = on;
    groupEditRevision = -1; // the pick scene is rebuilt with or without the hidden objects
    syncDocument();
    directSurfaceMessage(on ? QStringLiteral("隱藏物件以透明輪廓顯示；選取後可 Unhide。")
                            : QStringLiteral("隱藏物件預覽已關閉。"));
}

} // namespace ruvo
