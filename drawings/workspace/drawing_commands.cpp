// Creating drawing views and updating the current drawing through the exact
// projection, which runs on the CAD worker while the tab waits.
#include "drawings/workspace/drawing_workspace.h"

#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/source_signature.h"
#include "drawings/views/view_choices.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"

#include <QComboBox>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

DrawingDocument projectDrawing(QWidget* parent, const ProjectData& project, const DrawingView& view)
{
    // The job owns its copies; the caller's project may change while it runs.
    return cadTask(parent, QStringLiteral("產生精確工程圖…"),
                   [project, view] { return generateDrawing(project, view); });
}

void DrawingWorkspace::updateDrawing()
{
    const DrawingView* view = currentView();
    if (!view)
        throw std::runtime_error("Create a drawing first");
    // The id is copied because the pointer leads into the project's list, which may change while
    // the projection waits.
    const QString id = view->id;
    DrawingDocument drawing = projectDrawing(this, document.data(), *view);
    markGenerated(document, id, drawing);
    currentDocument = std::move(drawing);
    // No real revision matches -1, so the refresh below cannot take its early return, even if
    // revision and view look unchanged.
    shownRevision = -1;
    refresh();
    if (onProjectChanged)
        onProjectChanged();
}

namespace {

void selectView(QComboBox* combo, const QString& id)
{
    // An id missing from the combo leaves the selection as it was.
    const int index = combo->findData(id);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

QString DrawingWorkspace::createConfiguredView(DrawingView view)
{
    // Validation comes before the commit, so a view it refuses by throwing never reaches the
    // project.
    view.validate();
    document.commit(QStringLiteral("Create drawing"), [&](ProjectData& project) { project.drawings.push_back(view); });
    // The combo must list the new view before selectView can find it by id.
    refresh();
    if (refreshPending)
        refresh();
    selectView(viewCombo, view.id);
    updateDrawing();
    return view.id;
}

QString DrawingWorkspace::createView(int kind, const QList<QString>& sources)
{
    return createConfiguredView(newDrawingView(document.data(), kind, sources));
}

void DrawingWorkspace::createServicesPlans()
{
    const std::vector<DrawingView> views =
        viewsForDrawingChoice(document.data(), ChoicePowerAndLightingPlans, {}, nullptr, 300.0);
    document.commit(QStringLiteral("Create power and lighting plans"), [&](ProjectData& project) {
        for (const DrawingView& view : views) {
            // A view whose id the project already holds is not added again, so its stored settings
            // stay.
            const bool stored = std::any_of(project.drawings.begin(), project.drawings.end(),
                                            [&](const DrawingView& each) { return each.id == view.id; });
            if (!stored)
                project.drawings.push_back(view);
        }
    });
    refresh();
    if (refreshPending)
        refresh();
    // Only the first plan is selected and then updated. With no views returned, the selection
    // stays and updateDrawing works on whatever view was current.
    if (!views.empty())
        selectView(viewCombo, views.front().id);
    updateDrawing();
    if (onProjectChanged)
        onProjectChanged();
}

} // namespace ruvo
