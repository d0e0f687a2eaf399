// The render menu's light entries and the panel's light commands: lights
// added above the selection or under the ceiling, positioned, copied, deleted
// and edited field by field, and ceiling lights laid out for a room, each
// change one undo step.
#include "app/shell/main_window.h"
#include "app/shell/render_lights_dock.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/selection_transforms.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"
#include "render/lights/light_balancing.h"
#include "render/lights/name_patterns.h"
#include "render/lights/room_lights.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QUuid>

#include <BRepClass3d_SolidClassifier.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

// Guides and plain lines bound no material, so their boxes must not widen a room or pass for a
// ceiling. Both collectors of light obstacles ask this before keeping an entity;
// visibleObjectBounds drops groups as well.
bool drawnSolid(const Entity& entity)
{
    return !entity.guide && !entity.infiniteGuide && entity.kind != EntityKind::Line;
}

// The material of a displayed shape for the room-light rule: its solids hold a
// point (one on their surface too), and its faces stop a half-line.
std::shared_ptr<const MaterialProbe> shapeMaterial(const TopoDS_Shape& shape, const Bounds& box)
{
    // Held by shared pointer because the meets function below outlives this call. The faces are
    // loaded once here, and each later half-line reuses them.
    auto faces = std::make_shared<IntCurvesFace_ShapeIntersector>();
    faces->Load(shape, Precision::Confusion());
    // The box diagonal plus a margin. A box of 3000 by 4000 by 12000 has a diagonal of 13000, so
    // half-lines run 13100 far; a shorter reach could miss the far wall from a point near the
    // opposite corner.
    const double reach = length(box.max - box.min) + 100.0; // from anywhere in the box grown for lights
    auto probe = std::make_shared<MaterialProbe>();
    // The captured shape is a handle on shared geometry, so it is cheap to copy and keeps the
    // solids alive for the probe. A shape with faces but no solid holds no point, as the loop then
    // never runs.
    probe->contains = [shape](const Vec3& p) {
        for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
            BRepClass3d_SolidClassifier classifier(solid.Current(), gp_Pnt(p.x, p.y, p.z), Precision::Confusion());
            // Everything but a clear outside counts as material, so a point on the surface, or one
            // the classifier can't place, is held too.
            if (classifier.State() != TopAbs_OUT)
                return true;
        }
        return false;
    };
    probe->meets = [faces, reach](const Vec3& p, const Vec3& direction) {
        // The range starts at zero, so only faces ahead of the point count. gp_Dir scales the
        // direction to unit length, which makes reach a distance in model units; a zero direction
        // makes it throw. Each Perform replaces the earlier results, so they are read at once.
        faces->Perform(gp_Lin(gp_Pnt(p.x, p.y, p.z), gp_Dir(direction.x, direction.y, direction.z)), 0.0, reach);
        return faces->IsDone() && faces->NbPnt() > 0;
    };
    return probe;
}

} // namespace

// Joins the viewport's boxes to the project's entities by id, so an entity without a box there is
// skipped. The items come out in the order of the project's objects, and groups are left out so
// that no box spanning several members stands in for one object.
std::vector<NamedBounds> MainWindow::visibleObjectBounds() const
{
    const QHash<QString, Bounds> boxes = viewport->visibleBoxes();
    std::vector<NamedBounds> items;
    for (const Entity& entity : document.data().objects) {
        const auto box = boxes.constFind(entity.id);
        if (box != boxes.constEnd() && drawnSolid(entity) && entity.kind != EntityKind::Group)
            items.push_back({entity.name, *box});
    }
    return items;
}

// Gives a copy of the stored light, so callers can change it freely and must commit it to have any
// effect. It is empty when the dock has not been built, when no row is current, and when the row's
// id is no longer in the project.
std::optional<RenderLight> MainWindow::currentPanelLight() const
{
    auto* list = renderLightsControl<QListWidget>(*this, "renderLightList");
    if (!list || !list->currentItem())
        return std::nullopt;
    const QString id = list->currentItem()->data(Qt::UserRole).toString();
    const auto& lights = document.data().renderLights;
    const auto found = std::find_if(lights.begin(), lights.end(), [&id](const RenderLight& l) { return l.id == id; });
    if (found == lights.end())
        return std::nullopt;
    return *found;
}

// Tries in turn: above the selection, under a ceiling the analysis found, under a board that looks
// like a ceiling, and above everything. The light is centred in plan on the box of the selection,
// or of the visible entities when nothing is selected. With requireSelection set, an empty
// selection throws before anything is changed.
Vec3 MainWindow::newRenderLightPosition(bool requireSelection)
{
    const std::vector<Entity>& objects = document.data().objects;
    QList<QString> targets = viewport->selection.selectedIds();
    const bool selected = !targets.isEmpty();
    if (!selected) {
        if (requireSelection)
            throw std::runtime_error("請先選擇要照射的物件。");
        targets = visibleChildren(objects, QString());
        if (targets.isEmpty())
            return {0.0, 0.0, 2400.0};
    }
    const Bounds box = selectionBounds(objects, targets);
    const Vec3 centre{(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0, 0.0};
    // Has to run before sceneAnalysis is read below, so that the ceiling used belongs to the
    // present scene.
    viewport->analyzeRenderScene();
    // A table whose top is at 750 gets its light at 1050.
    if (selected)
        return {centre.x, centre.y, box.max.z + 300.0};

    // The probe finds a ceiling of any thickness; without it, thin boards named or
    // shaped as ceilings are looked for.
    const RenderSceneAnalysis& analysis = viewport->presentationState->sceneAnalysis;
    std::optional<double> ceiling;
    if (analysis.ceilingFound)
        ceiling = analysis.ceilingHeight;
    const double sizeX = box.max.x - box.min.x;
    const double sizeY = box.max.y - box.min.y;
    if (!ceiling) {
        for (const NamedBounds& item : visibleObjectBounds()) {
            const Bounds& b = item.box;
            const double sx = b.max.x - b.min.x;
            const double sy = b.max.y - b.min.y;
            // In a scene of 5000 by 4000 a board passes by size when it covers at least 3000 by
            // 2400. The 1500 floor keeps small boards out of small scenes.
            const bool slab = std::min(sx, sy) > 1500.0 && sx >= 0.6 * sizeX && sy >= 0.6 * sizeY;
            // A candidate must cover the centre in plan, have its underside at least 1700 above
            // the lowest point, and be no thicker than 450. A matching name replaces the size test
            // but none of these. The lowest underside wins, so the light doesn't end up above a
            // dropped ceiling.
            if (centre.x >= b.min.x && centre.x <= b.max.x && centre.y >= b.min.y && centre.y <= b.max.y
                && b.min.z >= box.min.z + 1700.0 && b.max.z - b.min.z <= 450.0
                && (slab || item.name.contains(ceilingNamePattern())))
                ceiling = std::min(ceiling.value_or(b.min.z), b.min.z);
        }
    }
    // Hangs 300 below the ceiling but no higher than 2600 above the lowest point: with the floor
    // at 0, a ceiling at 2700 gives 2400, and one at 4000 gives 2600.
    if (ceiling)
        return {centre.x, centre.y, std::min(box.min.z + 2600.0, *ceiling - 300.0)};
    return {centre.x, centre.y, box.max.z + 300.0};
}

// kind follows the order of the panel's add buttons: 1 makes a spot, 2 a strip, and any other
// value a point light.
void MainWindow::addRenderLight(int kind)
{
    RenderLight light;
    light.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    light.spot = kind == 1;
    // A length above zero is what marks a light as a strip in the panel, so the other kinds must
    // keep it at zero.
    light.linearLength = kind == 2 ? 1200.0 : 0.0;
    const QString prefix = kind == 1 ? bilingual("射燈 ", "Spot ")
        : kind == 2                  ? bilingual("長形燈 ", "Linear ")
                                     : bilingual("點光源 ", "Point ");
    // The number is only the count plus one, so names can repeat after a deletion. Lights are
    // therefore looked up by id, never by name.
    light.name = prefix + QString::number(document.data().renderLights.size() + 1);
    light.position = newRenderLightPosition(false);
    // Balancing works on a batch, so the single light travels in a vector. It is done before the
    // commit, which keeps adding and balancing one undo step.
    std::vector<RenderLight> added{light};
    balanceRenderLights(added, visibleObjectBounds(), document.data().renderLights);
    document.commit(QStringLiteral("Add render light"),
                    [&added](ProjectData& project) { project.renderLights.push_back(added.front()); });
    activateTool(0);
    // Selected before the refresh, because the panel's listener makes the viewport's selected
    // light the current row.
    viewport->selectRenderLight(added.front().id);
    refresh();
}

// The position is worked out before the commit, so a missing selection throws with the project
// untouched. Only the position changes; the light isn't balanced again for its new height.
void MainWindow::positionRenderLightAboveSelection()
{
    const auto current = currentPanelLight();
    const QString id = current ? current->id : QString();
    const Vec3 position = newRenderLightPosition(true);
    document.commit(QStringLiteral("Position render light"), [&](ProjectData& project) {
        for (RenderLight& light : project.renderLights)
            if (light.id == id)
                light.position = position;
    });
    refresh();
}

void MainWindow::copyRenderLight()
{
    auto copy = currentPanelLight();
    if (!copy)
        return;
    // The copy needs an id of its own, since edits and deletions act on every light with a
    // matching id.
    copy->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy->name += bilingual(" 副本", " Copy");
    copy->position.x += 300.0;
    document.commit(QStringLiteral("Copy render light"),
                    [&copy](ProjectData& project) { project.renderLights.push_back(*copy); });
    refresh();
    // The copy was appended and the rows follow the project's order, so it is the last row, but
    // only once the refresh has added it. Changing the row also selects the copy in the viewport.
    if (auto* list = renderLightsControl<QListWidget>(*this, "renderLightList"))
        list->setCurrentRow(list->count() - 1);
}

void MainWindow::deleteRenderLight()
{
    const auto current = currentPanelLight();
    const QString id = current ? current->id : QString();
    document.commit(QStringLiteral("Delete render light"), [&id](ProjectData& project) {
        std::erase_if(project.renderLights, [&id](const RenderLight& light) { return light.id == id; });
    });
    refresh();
}

// Rebuilds the whole light from the controls, whichever of them changed, and commits it only if it
// differs from the stored one. The controls must therefore all show the current light before any
// edit signal can arrive.
void MainWindow::commitRenderLightEdits()
{
    const auto current = currentPanelLight();
    if (!current)
        return;
    // The key must be one of the panel's spin row keys, since the spin box found is used without a
    // check.
    const auto value = [this](const char* key) {
        return renderLightsControl<QDoubleSpinBox>(*this, ("renderLight_" + std::string(key)).c_str())->value();
    };
    const int type = renderLightsControl<QComboBox>(*this, "renderLightType")->currentIndex();
    RenderLight light = *current;
    const QString name = renderLightsControl<QLineEdit>(*this, "renderLightName")->text().trimmed();
    // A blank name is ignored, and the light keeps the one it had.
    if (!name.isEmpty())
        light.name = name;
    light.enabled = renderLightsControl<QCheckBox>(*this, "renderLightEnabled")->isChecked();
    light.spot = type == 1;
    // For a light that isn't a strip the panel shows a length of 1200, so switching a point light
    // to a strip stores 1200.
    light.linearLength = type == 2 ? value("linearLength") : 0.0;
    light.position = {value("x"), value("y"), value("z")};
    light.strength = value("strength");
    light.temperature = value("temperature");
    light.sourceRadius = value("sourceRadius");
    light.range = value("range");
    light.azimuth = value("azimuth");
    light.elevation = value("elevation");
    light.outerAngle = value("outerAngle");
    // The inner beam stays at least 0.1 inside the outer: with an outer angle of 40, an entry of
    // 45 becomes 39.9.
    light.innerAngle = std::min(value("innerAngle"), light.outerAngle - 0.1);
    // Leaving the name field without a change also lands here, and must not add an undo step.
    if (light == *current) {
        renderLightsListener(); // a clamped value shows as committed
        return;
    }
    try {
        document.commit(QStringLiteral("Edit render light"), [&light](ProjectData& project) {
            for (RenderLight& each : project.renderLights)
                if (each.id == light.id)
                    each = light;
        });
    } catch (...) {
        renderLightsListener(); // the controls show the stored light again
        throw;
    }
    refresh();
}

void MainWindow::autoPlaceRenderLights()
{
    // The room is measured from the displayed shapes, so drawing still under way has to finish
    // first, or walls could be missing from the plan.
    viewport->waitForDrawingJobs();
    const std::vector<Entity>& objects = document.data().objects;
    QList<QString> candidates = viewport->selection.selectedIds();
    if (candidates.isEmpty())
        candidates = visibleChildren(objects, QString());
    // The selection is reduced to its roots and then widened to their whole subtrees, so picking a
    // group takes in its contents.
    const QSet<QString> wanted = subtreeIds(objects, selectionRoots(objects, candidates));
    const QHash<QString, int> reasons
        = sceneVisibilityReasons(objects, document.data().visibility, viewport->selection.editContext);

    // items and itemShapes run in parallel: index i in both is the same entity, so each push to
    // one needs a push to the other.
    std::vector<NamedBounds> items;
    std::vector<TopoDS_Shape> itemShapes;
    std::optional<Bounds> room;
    const QHash<QString, TopoDS_Shape> shapes = viewport->displayShapes();
    for (auto it = shapes.cbegin(); it != shapes.cend(); ++it) {
        if (!wanted.contains(it.key()) || reasons.value(it.key(), 0) != 0 || it.value().IsNull())
            continue;
        const Entity* entity = document.find(it.key());
        if (!entity || !drawnSolid(*entity))
            continue;
        // A polygon mesh shows no exact geometry: its vertices give its box.
        const Bounds box = entity->kind == EntityKind::Mesh ? entityBounds(worldPlacedEntity(objects, *entity))
                                                            : shapeBounds(it.value());
        items.push_back({entity->name, box});
        // A mesh gets a null shape, which keeps the indexes in step and makes the material loop
        // pass it over.
        itemShapes.push_back(entity->kind == EntityKind::Mesh ? TopoDS_Shape() : it.value());
        if (room)
            room->unite(box);
        else
            room = box;
    }
    if (items.empty())
        throw std::runtime_error(
            bilingual("請先建立或選取室內空間。", "Create or select an interior space first.").toStdString());

    // Only an item about the whole room needs its exact material looked at.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!itemShapes[i].IsNull() && enclosesInterior(items[i].box, *room))
            items[i].material = shapeMaterial(itemShapes[i], items[i].box);
    std::vector<RenderLight> lights = planRoomLights(items, *room, document.data().renderLights);
    // Finding no place is an ordinary result, told in the status bar with no undo step, whereas an
    // empty scene throws above.
    if (lights.empty()) {
        statusBar()->showMessage(
            bilingual("暫未搵到適合新增嘅燈位。", "No suitable additional light locations were found."));
        return;
    }
    balanceRenderLights(lights, items, document.data().renderLights);
    document.commit(QStringLiteral("Place room lights"), [&lights](ProjectData& project) {
        project.renderLights.insert(project.renderLights.end(), lights.begin(), lights.end());
    });
    activateTool(0);
    viewport->selectionState->showRenderLightHandles = true;
    viewport->update();
    // Comes before the refresh: a dock built earlier is only raised by this call, and gets its new
    // rows from the refresh.
    showRenderLights();
    refresh();
    statusBar()->showMessage(bilingual("已加入 %1 盞燈並自動配光。", "Added %1 lights.").arg(lights.size()));
}

} // namespace ruvo
