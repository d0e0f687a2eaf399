/*
 * Asks for a percentage, computes a refined copy of the selected entity through `cadTask`, and
 * stores that copy with a single document edit. The selection is checked before the question is
 * asked. Project, revision, edit context and selection are compared again after the job, so a
 * result computed from old geometry is refused with an exception instead of overwriting newer
 * work.
 */
#include "surfaces/tools/nurbs_refinement_command.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "surfaces/tools/surface_control_editor.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QInputDialog>

#include <mutex>
#include <stdexcept>

namespace ruvo {
namespace {

std::mutex promptMutex;
NurbsRowPrompt& storedPrompt()
{
    static NurbsRowPrompt prompt;
    return prompt;
}

std::optional<double> askRowPosition(QWidget* parent, const QString& title, const QString& label)
{
    // The prompt is copied under the lock and called outside it. A prompt that stays open, or that
    // itself calls `setNurbsRowPrompt`, therefore does not hold the mutex.
    NurbsRowPrompt prompt;
    {
        const std::lock_guard lock(promptMutex);
        prompt = storedPrompt();
    }
    if (prompt)
        return prompt(parent, title, label);
    bool ok = false;
    // The dialog starts at 50 and accepts 0.01 to 99.99, so neither end of the range can be
    // entered. A prompt that was installed instead gets no such limits here.
    const double value = QInputDialog::getDouble(parent, title, label, 50.0, 0.01, 99.99, 2, &ok, Qt::WindowFlags(), 1.0);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

void setNurbsRowPrompt(NurbsRowPrompt prompt)
{
    const std::lock_guard lock(promptMutex);
    storedPrompt() = std::move(prompt);
}

void insertSelectedNurbsKnot(const SurfaceCommandHost& host, bool english, NurbsAxis axis)
{
    Viewport& viewport = *host.viewport;
    Document& document = *host.document;
    viewport.waitForDrawingJobs();
    const bool busy = viewport.previewState->firstPoint.has_value()
        || (viewport.transaction.active && viewport.transaction.previewValid) || viewport.walkState->walkMode;
    if (busy || viewport.selection.items.size() != 1)
        throw std::runtime_error("Finish the current tool and select one NURBS face.");
    const SelectionItem item = viewport.selection.items.front();
    // Runs before the prompt, so an exception for an unsuitable target comes before the user has
    // to answer anything.
    checkNurbsRefinementTarget(document.data().objects, item);

    const QString context = viewport.selection.editContext;
    const QString projectId = document.data().projectId;
    const std::size_t revision = document.revision();

    const QString letter = nurbsAxisLetter(axis);
    const QString title = english ? QStringLiteral("Add %1 control row").arg(letter)
                                  : QStringLiteral("增加 %1 控制點列").arg(letter);
    const QString label = english ? QStringLiteral("Position along the face parameter range (%)")
                                  : QStringLiteral("曲面參數範圍內嘅位置 (%)");
    const std::optional<double> percent = askRowPosition(host.window, title, label);
    if (!percent)
        return;

    // The job captures this copy by value and so does not read the document while it runs.
    const Entity entity = *document.find(item.objectId);
    const int faceIndex = item.kind == 1 ? item.index : 0;
    const double chosen = *percent;
    const Entity refined = cadTask(host.window, QStringLiteral("加密 NURBS 控制網 / Refine NURBS controls"),
                                   [entity, faceIndex, axis, chosen] {
                                       return refineNurbsControls(entity, faceIndex, axis, chosen);
                                   });

    // The item itself is compared too, so picking another face of the same object also counts as a
    // change.
    if (document.revision() != revision || document.data().projectId != projectId
        || viewport.selection.editContext != context || viewport.selection.items.size() != 1
        || !(viewport.selection.items.front() == item))
        throw std::runtime_error("The selected geometry changed. Select it again.");

    // An open editor keeps its own copy of the entity and its revision. Closing it first ends its
    // preview and gumball hold before the edit makes that copy out of date.
    closeSurfaceControlEditor(viewport);
    document.edit(item.objectId, [&refined](Entity& stored) { stored = refined; }, QStringLiteral("Refine NURBS control grid"));
    if (host.refresh)
        host.refresh();
    else
        viewport.syncDocument();
}

} // namespace ruvo
