// The poll that takes a finished preview into the dialog and the view, the
// commit, and the Back, Start over and option-change handlers.
#include "surfaces/tools/surface_workbench.h"

#include "model/document/document.h"
#include "surfaces/tools/workbench_viewport.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QCheckBox>
#include <QLineEdit>

#include <Standard_Failure.hxx>

#include <chrono>
#include <span>
#include <stdexcept>

namespace ruvo {
namespace {

using Op = SurfaceOperation;

// Returns the message carried by the OCCT exception. A null or empty message is replaced by fixed
// text, because setStatus hides the result label for an empty string and the failure would go
// unseen.
QString failureText(const Standard_Failure& failure)
{
    const char* message = failure.GetMessageString();
    return message && *message ? QString::fromUtf8(message) : QStringLiteral("Geometry operation failed");
}

} // namespace

QString SurfaceWorkbench::summaryText(const ShapeStatistics& statistics) const
{
    return surfaceSummaryText(statistics, operation, english);
}

// The answer depends on whether pieces is filled, so fill pieces before calling this and call it
// before clearPreview empties them.
QList<QString> SurfaceWorkbench::inputsToHide() const
{
    std::vector<SurfaceSource> sources;
    for (const Pick& pick : picks) {
        SurfaceSource source;
        source.objectId = pick.objectId;
        source.kind = pick.kind;
        source.index = pick.index;
        sources.push_back(source);
    }
    return surfaceInputsToHide(sources, operation, hideInputs->isChecked(), !pieces.empty(),
                               document->data().objects);
}

// Leaves pollTimer running until the result is ready or given up. A changed project, edit context
// or active tool cancels first, so a result computed from old picks is not shown.
void SurfaceWorkbench::pollCalculation()
{
    if (!isCurrent() || !viewport || viewport->toolState->tool != 0) {
        cancelCalculation();
        setStatus(text("工程或工具已改動，請重新揀。", "The project or tool changed. Pick again."));
        return;
    }
    // A zero wait just asks for the state, so the interface thread does not block here.
    if (!future.valid() || future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    pollTimer.stop();
    busy = false;
    // The future moves to a local and busy drops before get(), so the workbench is idle again
    // whether get() returns a result or rethrows an exception raised in the worker.
    std::future<Computed> finished = std::move(future);
    future = {};
    cancel.reset();
    QString status;
    try {
        Computed computed = finished.get();
        if (operation == Op::Trim) {
            std::vector<Entity> shown;
            for (PreviewItem& item : computed.pieces) {
                pieces.push_back(item.entity);
                shown.push_back(item.entity);
                cacheDisplayObject(*viewport, std::move(item.display));
            }
            // Set before the view call, so that if the call throws, clearPreview in the handler
            // also resets the view's tool state.
            previewShown = true;
            viewport->previewSurfaceResults(shown, inputsToHide());
            status = text("將分開成 %1 件。", "This will create %1 separate pieces.").arg(pieces.size());
        } else if (operation != Op::Inspect && computed.preview) {
            // The view shows the single preview entity here. Displays of the separate pieces wait
            // in pieceDisplays until commit, unlike Trim, whose pieces are themselves the preview.
            cacheDisplayObject(*viewport, std::move(computed.preview->display));
            previewEntity = computed.preview->entity;
            for (PreviewItem& item : computed.pieces) {
                pieces.push_back(item.entity);
                pieceDisplays.push_back(std::move(item.display));
            }
            previewShown = true;
            viewport->previewSurfaceResults(std::span<const Entity>(&*previewEntity, 1), inputsToHide());
            status = pieces.empty() ? summaryText(computed.statistics)
                                    : text("已切成 %1 件，套用後可逐件選取。", "Split into %1 separate pieces.")
                                          .arg(pieces.size());
        } else {
            status = summaryText(computed.statistics);
        }
    } catch (const std::exception& error) {
        clearPreview();
        status = QString::fromUtf8(error.what());
    } catch (const Standard_Failure& failure) {
        clearPreview();
        status = failureText(failure);
    }
    if (operation == Op::CornerPatch && !previewEntity)
        updateGuide(std::nullopt);
    setStatus(status);
}

// Stores what the preview shows without computing again. When pieces exist they are stored instead
// of previewEntity; three pieces give three entities.
void SurfaceWorkbench::commit()
{
    if ((!previewEntity && pieces.empty()) || busy || !isCurrent())
        return;
    std::vector<Entity> entities = pieces.empty() ? std::vector<Entity>{*previewEntity} : pieces;
    const QString firstPick = picks.empty() ? QString() : picks.front().objectId;
    const QList<QString> hide = operation == Op::Trim ? QList<QString>() : inputsToHide();
    // The first trimmed piece takes over the id of the picked object, which is why the hide list
    // above stays empty for Trim.
    if (operation == Op::Trim && !entities.empty())
        entities.front().id = firstPick;
    // A failed commit returns before the preview is cleared, so the result stays on screen and
    // Apply can be tried again.
    try {
        document->commit(title, [&](ProjectData& project) {
            applySurfaceWorkbenchEdit(project, operation, firstPick, entities, hide);
        });
    } catch (const std::exception& error) {
        setStatus(QString::fromUtf8(error.what()));
        return;
    } catch (const Standard_Failure& failure) {
        setStatus(failureText(failure));
        return;
    }
    QList<QString> ids;
    for (const Entity& entity : entities)
        ids.append(entity.id);
    // Held-back displays reach the view's cache after the document has accepted the edit. This
    // must precede clearPreview, which empties pieceDisplays.
    if (viewport) {
        for (DisplayObject& display : pieceDisplays)
            cacheDisplayObject(*viewport, std::move(display));
    }
    pieceDisplays.clear();
    clearPreview();
    committed = true;
    if (viewport) {
        gumball.release();
        viewport->selectObjects(ids);
        if (viewport->modelEditedCallback)
            viewport->modelEditedCallback();
        else
            viewport->syncDocument();
    }
    accept();
}

void SurfaceWorkbench::back()
{
    if (busy)
        return;
    if (operation == Op::CornerPatch) {
        if (corners.empty())
            return;
        corners.pop_back();
    } else {
        if (picks.empty())
            return;
        picks.pop_back();
    }
    picksChanged();
}

// Besides dropping the picks, this adopts the present project, revision and edit context, which
// makes isCurrent true again after an outside change.
void SurfaceWorkbench::startOver()
{
    if (busy)
        return;
    picks.clear();
    corners.clear();
    if (pointCoordinates)
        pointCoordinates->clear();
    autoPreview = false;
    // Must run before the new revision is taken below, since isCurrent would then no longer reveal
    // that the old selection is stale.
    if (!isCurrent())
        initialSelection.clear();
    projectId = document->data().projectId;
    revision = document->revision();
    if (viewport)
        editContext = viewport->selection.editContext;
    picksChanged();
}

// Drops the outdated preview when an option changes, then restarts previewTimer if there is enough
// input. Unlike picksChanged, it keeps cutPlane and preciseCut.
void SurfaceWorkbench::scheduleCalculation()
{
    if (busy)
        return;
    clearPreview();
    setStatus({});
    if (operation == Op::Sweep) {
        bool path = false;
        bool profile = false;
        for (const Pick& pick : picks)
            (pick.path ? path : profile) = true;
        if (!path || !profile)
            return;
    } else if (!cutPlane && !preciseCut) {
        // These minimums match the needed values in pickRule, so the two must change together.
        int least = 1;
        if (operation == Op::CornerPatch)
            least = 3;
        else if (operation == Op::Join || operation == Op::Loft || operation == Op::TwoRail || operation == Op::Project
                 || operation == Op::Split || operation == Op::Trim || operation == Op::Extend || operation == Op::Sew)
            least = 2;
        const int count = operation == Op::CornerPatch ? static_cast<int>(corners.size()) : static_cast<int>(picks.size());
        if (count < least)
            return;
    }
    // autoPreview is set by the first calculate, so later option changes refresh the preview by
    // themselves.
    if (finishMode || autoPreview) {
        previewTimer.start();
        return;
    }
    if (operation == Op::Join || operation == Op::Project || operation == Op::Extend || operation == Op::Offset
        || operation == Op::Thicken || operation == Op::ToNurbs)
        previewTimer.start();
}

} // namespace ruvo
