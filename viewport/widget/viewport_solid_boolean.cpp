// Unite, subtract and intersect of the selected solids: checked on the GUI
// thread, computed in the modal background task, committed through the
// direct-surface commit so the tools are hidden as one batch.
#include "viewport/widget/viewport.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "surfaces/operations/solid_edit.h"

#include <stdexcept>

namespace ruvo {

void Viewport::applySolidEditPlain()
{
    applySolidEdit(std::nullopt);
}

void Viewport::applySolidBoolean(SolidBoolean operation)
{
    applySolidEdit(operation);
}

void Viewport::applySolidEdit(std::optional<SolidBoolean> operation)
{
    waitForDrawingJobs();
    const QList<SelectionItem> items(selection.items.begin(), selection.items.end());
    checkSolidEditSelection(items, operation);

    SolidEditRequest request;
    request.selectedIds = selection.selectedIds();
    request.editContext = selection.editContext;
    request.operation = operation;
    request.entities = document->data().objects;
    const std::size_t revision = document->revision();
    const QString context = selection.editContext;

    DirectSurfaceResult result = cadTask(this, solidEditProgressTitle(operation),
                                         [request = std::move(request)] { return computeSolidEdit(request); });
    if (document->revision() != revision || selection.editContext != context)
        throw std::runtime_error("工程已更改，請重新選取實體 / Reselect the solids after the project change");
    applyDirectSurface(std::move(result));
}

} // namespace ruvo
