// The commands that hand the model to the AI scene analysis or the AI
// material dialog and apply what comes back: fixture lights and matched
// materials, each as one undo step, and only onto the project the dialog saw.
#include "app/shell/main_window.h"
#include "app/shell/scene_analysis_scope.h"

#include "ai/material_dialog/ai_material_dialog.h"
#include "ai/scene_analysis/plan_dialog.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/selection_transforms.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"
#include "render/lights/light_balancing.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"

#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>

#include <array>
#include <stdexcept>

namespace ruvo {

namespace {

// What a dialog's result may be applied to: the document as it was when the
// dialog opened.
struct ChangeGuard {
    std::size_t revision = 0;
    QString projectId;
    bool operator==(const ChangeGuard&) const = default;
};

// Taken before a dialog opens and compared after it closes. The project id counts as well as the
// revision number, so an equal number reached in another project does not pass for the same
// document.
ChangeGuard changeGuard(const Document& document)
{
    return {document.revision(), document.data().projectId};
}

// Throws the given message at the first target whose object counts as locked, so one locked object
// refuses the whole command. Targets are mostly faces, and the set spares an object with many
// faces a repeated lock check.
void refuseLocked(const ProjectData& project, const std::vector<SelectionItem>& targets, const QString& message)
{
    QSet<QString> checked;
    for (const SelectionItem& target : targets)
        if (!checked.contains(target.objectId)) {
            checked.insert(target.objectId);
            if (isEffectivelyLocked(project.objects, target.objectId))
                throw std::runtime_error(message.toStdString());
        }
}

// The index must be 0 for floor, 1 for wall or 2 for ceiling. A pattern matches anywhere in a name
// and ignores case, so "Ground FLOOR slab" matches index 0. The static array compiles the
// expressions once, on first use.
const QRegularExpression& surfacePattern(int surface)
{
    static const std::array<QRegularExpression, 3> patterns{
        QRegularExpression(QStringLiteral("floor|地板|地面|地台|地坪"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("wall|牆|墙"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("ceiling|天花|吊頂|吊顶"), QRegularExpression::CaseInsensitiveOption)};
    return patterns[std::size_t(surface)];
}

} // namespace

// Builds the face list for an analysis in three steps: take the given items or, when there are
// none, each object that has a visible box; expand them to faces; then drop what cannot be
// analysed. The result can be empty, and the callers turn that into a message.
std::vector<SelectionItem> sceneAnalysisItems(const Viewport& viewport, const ProjectData& project,
                                              const std::vector<SelectionItem>& items)
{
    const QHash<QString, Bounds> meshes = viewport.visibleBoxes();
    std::vector<SelectionItem> start = items;
    if (start.empty())
        for (const Entity& entity : project.objects)
            if (meshes.contains(entity.id))
                start.push_back({entity.id, 0, 0});
    // An object missing from this map is read as 0 below, meaning nothing hides it; any other
    // value leaves it out.
    const QHash<QString, int> reasons
        = sceneVisibilityReasons(project.objects, project.visibility, viewport.selection.editContext);
    std::vector<SelectionItem> result;
    for (const SelectionItem& item : viewport.expandSelectionToFaces(start)) {
        // The filter runs after the expansion, so it also covers objects the user selected
        // explicitly. Guides and lines are dropped here even when they have a visible box.
        const Entity* entity = findEntity(project.objects, item.objectId);
        if (!entity || !meshes.contains(item.objectId) || reasons.value(item.objectId, 0) != 0 || entity->guide
            || entity->infiniteGuide || entity->kind == EntityKind::Line)
            continue;
        result.push_back(item);
    }
    return result;
}

std::vector<SelectionItem> whiteModelScope(const Viewport& viewport, const ProjectData& project,
                                           const std::vector<SelectionItem>& items)
{
    return sceneAnalysisItems(viewport, project, items);
}

void MainWindow::identifyRenderFixtures()
{
    // Drawing jobs have to finish first, because the scope, the camera pose and the boxes handed
    // to the dialog are all read from the viewport.
    viewport->waitForDrawingJobs();
    std::vector<SelectionItem> selected;
    // Each selected item is widened to its whole object: a selected face becomes kind 0, index 0,
    // so the analysis gets the complete fixture and not just the picked side.
    for (const SelectionItem& item : viewport->selection.items)
        selected.push_back({item.objectId, 0, 0});
    const ProjectData& project = document.data();
    std::vector<SelectionItem> items = sceneAnalysisItems(*viewport, project, selected);
    if (items.empty())
        throw std::runtime_error(
            bilingual("請先開啟或選取有燈具嘅模型。", "Open or select a model containing light fixtures.").toStdString());
    // The guard must be taken before the dialog runs. The dialog's event loop can let the document
    // change, and the lights were worked out for the scene as it stood here.
    const ChangeGuard guard = changeGuard(document);
    ai_scene::PlanDialog dialog(this, english, 1, project, std::move(items), viewport->selection.editContext,
                                viewport->cameraPose(), viewport->visibleBoxes());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!(changeGuard(document) == guard))
        throw std::runtime_error(bilingual("分析期間工程有改動。請重新辨認燈具。",
                                           "The project changed during analysis. Identify the fixtures again.")
                                     .toStdString());
    // A copy, since the balancing below works on this list before anything reaches the document.
    std::vector<RenderLight> emitters = dialog.lights;
    if (emitters.empty()) {
        statusBar()->showMessage(
            bilingual("暫時冇辨認到需要加光源嘅燈具。", "No additional modeled fixtures could be identified."));
        return;
    }
    // Balancing comes before the commit, so the existing lights passed in do not yet include the
    // new ones.
    balanceRenderLights(emitters, visibleObjectBounds(), document.data().renderLights, dialog.lightRoles, true);
    document.commit(QStringLiteral("Add recognized fixture lights"), [&emitters](ProjectData& data) {
        data.renderLights.insert(data.renderLights.end(), emitters.begin(), emitters.end());
    });
    activateTool(0);
    viewport->selectionState->showRenderLightHandles = true;
    viewport->update();
    showRenderLights();
    refresh();
    statusBar()->showMessage(bilingual("已為 %1 個辨認到嘅燈具自動配光。", "Added emitters to %1 recognized fixtures.")
                                 .arg(emitters.size()));
}

void MainWindow::matchWhiteModelMaterials()
{
    viewport->waitForDrawingJobs();
    const ProjectData& project = document.data();
    // Unlike the fixture command, this passes the selection on unwidened, so a single selected
    // face stays a single face. With nothing selected the scope is the whole visible scene, and
    // the error below then means that nothing visible qualified.
    std::vector<SelectionItem> targets = whiteModelScope(*viewport, project, viewport->selection.items);
    if (targets.empty())
        throw std::runtime_error(
            bilingual("請先選取可見嘅白模物件或表面。", "Select visible white model objects or surfaces.").toStdString());
    // Checked before the dialog, so the user does not wait for an analysis that could not be
    // applied, and before the targets are moved into it.
    refuseLocked(project, targets, bilingual("套用範圍有物件被鎖定。", "An object in the application scope is locked."));
    const ChangeGuard guard = changeGuard(document);
    ai_scene::PlanDialog dialog(this, english, 0, project, std::move(targets), viewport->selection.editContext,
                                viewport->cameraPose(), viewport->visibleBoxes());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!(changeGuard(document) == guard))
        throw std::runtime_error(
            bilingual("分析期間工程有改動。請重新分析。", "The project changed during analysis. Start again.").toStdString());
    // An accepted plan without assignments leaves the document and the active tool as they were;
    // it also guarantees that back() below has an element.
    if (dialog.assignments.empty())
        return;
    viewport->applyRenderMaterials(dialog.assignments, true);
    const Viewport::MaterialAssignment& last = dialog.assignments.back();
    viewport->setCurrentRenderMaterial(last.material, last.textures);
    activateTool(int(Tool::PaintBucket));
    viewport->setMaterialPreview(true, false);
}

// Sorts the target faces into floor, wall, ceiling and furniture before the dialog opens, then
// applies either one material to all of them or one material per group.
void MainWindow::generateAiMaterials()
{
    viewport->waitForDrawingJobs();
    const ProjectData& project = document.data();
    std::vector<SelectionItem> start = viewport->selection.items;
    const bool wholeScene = start.empty();
    const QHash<QString, TopoDS_Shape> shapes = viewport->displayShapes();
    // An empty selection means every displayed object that nothing hides. The flag is kept because
    // the dialog is told whether it works on the whole scene.
    if (wholeScene) {
        const QHash<QString, int> reasons
            = sceneVisibilityReasons(project.objects, project.visibility, viewport->selection.editContext);
        for (const Entity& entity : project.objects)
            if (shapes.contains(entity.id) && reasons.value(entity.id, 0) == 0)
                start.push_back({entity.id, 0, 0});
    }
    const std::vector<SelectionItem> targets = viewport->expandSelectionToFaces(start);
    if (targets.empty())
        throw std::runtime_error(bilingual("請先建立物件或選取要上料嘅表面。",
                                           "Create objects or select the faces to receive a material.")
                                     .toStdString());
    refuseLocked(project, targets, bilingual("套用範圍有物件被鎖定。", "An object in the application scope is locked."));

    // Faces of one object share an id, so the list is reduced to distinct objects before their
    // common bounds are taken.
    QList<QString> ids;
    for (const SelectionItem& target : targets)
        if (!ids.contains(target.objectId))
            ids.append(target.objectId);
    const Bounds scope = selectionBounds(project.objects, ids);
    const Vec3 size = scope.max - scope.min;
    // The shape tests below only make sense for something as big as a room. A scope of 4000 x 3000
    // x 2700 passes; a table of 1800 x 900 x 750 fails, and its parts are then sorted by name
    // alone.
    const bool roomSized = size.z > 1600.0 && std::min(size.x, size.y) > 1200.0;
    std::array<std::vector<SelectionItem>, 4> buckets;
    for (const SelectionItem& target : targets) {
        const Entity* entity = document.find(target.objectId);
        if (!entity)
            continue;
        // A polygon mesh shows no exact geometry: its vertices give its box.
        const auto shape = shapes.constFind(target.objectId);
        const Bounds box = shape != shapes.constEnd() && entity->kind != EntityKind::Mesh
            ? shapeBounds(*shape)
            : entityBounds(worldPlacedEntity(project.objects, *entity));
        const Vec3 e = box.max - box.min;
        const double shortSide = std::min(e.x, e.y);
        // A slab spans over 40% of the scope both ways and is thin for its width. In a 4000 x 3000
        // x 2700 room, a 4000 x 3000 x 100 plate qualifies: 4000 > 1600, 3000 > 1200 and 100 <
        // 660.
        const bool slab = roomSized && e.x > 0.4 * size.x && e.y > 0.4 * size.y && e.z < 0.22 * shortSide;
        // A wall is nearly as tall as the scope and thin in plan. In the same room, 4000 x 100 x
        // 2600 qualifies, since 2600 > 1890 and 100 < 360.
        const bool wallLike = roomSized && e.z > 0.7 * size.z && shortSide < 0.12 * std::min(size.x, size.y);
        int surface = ai_material::Furniture;
        // The first match wins, in the order floor, ceiling, wall. With the room's base at 0, a
        // slab is a floor if its top is below 675 and a ceiling if its underside is above 2025. A
        // low slab named "wall" is therefore still a floor.
        if (entity->name.contains(surfacePattern(0)) || (slab && box.max.z < scope.min.z + 0.25 * size.z))
            surface = ai_material::Floor;
        else if (entity->name.contains(surfacePattern(2)) || (slab && box.min.z > scope.max.z - 0.25 * size.z))
            surface = ai_material::Ceiling;
        else if (entity->name.contains(surfacePattern(1)) || wallLike)
            surface = ai_material::Wall;
        buckets[std::size_t(surface)].push_back(target);
    }
    // Two or more filled groups suggest a room rather than a single piece, and the dialog is given
    // that as its last argument.
    const bool roomDefault
        = std::count_if(buckets.begin(), buckets.end(), [](const auto& bucket) { return !bucket.empty(); }) >= 2;

    const ChangeGuard guard = changeGuard(document);
    ai_material::Dialog dialog(this, english, int(targets.size()), wholeScene, roomDefault);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!(changeGuard(document) == guard))
        throw std::runtime_error(bilingual("生成期間工程有改動。請重新選取後再上物料。",
                                           "The project changed during generation. Reselect the objects and try again.")
                                     .toStdString());
    // Mode 1 gives each filled group its own material, using the same surface index for the group
    // and the dialog's result. The last filled group in the loop's order supplies the current
    // material: with only floors and walls, that is the wall's.
    if (dialog.mode() == 1) {
        std::vector<Viewport::MaterialAssignment> assignments;
        for (int surface : {ai_material::Floor, ai_material::Wall, ai_material::Ceiling, ai_material::Furniture})
            if (!buckets[std::size_t(surface)].empty())
                assignments.push_back({dialog.roomMaterials[std::size_t(surface)].material,
                                       dialog.roomMaterials[std::size_t(surface)].textures,
                                       buckets[std::size_t(surface)]});
        if (assignments.empty())
            return;
        viewport->applyRenderMaterials(assignments, true);
        viewport->setCurrentRenderMaterial(assignments.back().material, assignments.back().textures);
    } else {
        viewport->applyRenderMaterial(dialog.oneMaterial.material, dialog.oneMaterial.textures, targets, true);
        viewport->setCurrentRenderMaterial(dialog.oneMaterial.material, dialog.oneMaterial.textures);
    }
    activateTool(int(Tool::PaintBucket));
    viewport->setMaterialPreview(true, false);
}

} // namespace ruvo
