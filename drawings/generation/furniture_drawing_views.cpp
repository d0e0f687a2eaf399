/*
 * Decides which views a furniture drawing set or a CAD export consists of, without generating any
 * geometry. For each assembly a fresh view is made per chosen kind, replaced by a matching stored
 * view if there is one, and then overwritten with the options that must win. The export entry
 * point puts engineering views first and appends the furniture views whose ids are not there yet.
 * Bad choices are refused by throwing, so the caller gets either the full list or none.
 */
#include "drawings/generation/furniture_drawing_views.h"

#include "drawings/views/view_choices.h"
#include "drawings/views/view_frame.h"
#include "model/records/furniture_assembly.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

[[noreturn]] void refuse(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

const QString overall = QStringLiteral("overall");

// The stored view of an earlier set that this one takes over whole.
const DrawingView* storedFurnitureView(const ProjectData& project, const QString& assembly, int kind,
                                       const FurnitureDrawingOptions& options)
{
    for (const DrawingView& stored : project.drawings) {
        // A match must be framed by this assembly, have it as its only source and not be an
        // interior view. The first match in project order wins.
        if (stored.frameGroupId != assembly || stored.sources != QList<QString>{assembly} || stored.type != kind
            || stored.interior)
            continue;
        // A custom view is reused only at the same angles; at another angle the set gets a new
        // view and the stored one stays as it is.
        if (kind == DrawingCustom
            && (std::abs(stored.azimuth - options.azimuth) > 1e-8 || std::abs(stored.elevation - options.elevation) > 1e-8))
            continue;
        return &stored;
    }
    return nullptr;
}

// Switches the overall rule for one assembly and leaves its other automatic dimension rules in
// place and in order.
void setOverallDimensions(DrawingView& view, const QString& assembly, bool on)
{
    QList<QString> rules = view.autoDimensions.value(assembly);
    // Removing before prepending keeps the rule from appearing twice when a stored view already
    // has it.
    rules.removeAll(overall);
    if (on)
        rules.prepend(overall);
    // An assembly without rules has its entry removed rather than kept with an empty list.
    if (rules.isEmpty())
        view.autoDimensions.remove(assembly);
    else
        view.autoDimensions.insert(assembly, rules);
    if (!on)
        return;
    // Gives the width and height dimensions a default placement, at scale 20 an offset of 80 and a
    // text height of 50. Existing edits are kept, so a placement adjusted earlier survives a new
    // set.
    for (const QString& key : {assembly + QStringLiteral(":X"), assembly + QStringLiteral(":Y")}) {
        if (view.dimensionEdits.contains(key))
            continue;
        DimensionPresentation p;
        p.offset = 4.0 * view.scale;
        p.textHeight = 2.5 * view.scale;
        view.dimensionEdits.insert(key, p);
    }
}

} // namespace

std::vector<DrawingView> furnitureDrawingViews(const ProjectData& project, const QList<QString>& assemblies,
                                               const FurnitureDrawingOptions& options)
{
    const QList<QString> roots = selectionRoots(project.objects, assemblies);
    if (roots.isEmpty())
        refuse(QStringLiteral("沒有選取傢俬。請先建立傢俬組件，再勾選出圖來源。"));
    QList<int> kinds;
    if (options.fiveViews)
        kinds << DrawingFront << DrawingBack << DrawingLeft << DrawingRight << DrawingTop;
    if (options.iso)
        kinds << DrawingIso;
    if (options.customAngle)
        kinds << DrawingCustom;
    if (kinds.isEmpty() && !options.interiorFront)
        refuse(QStringLiteral("請至少選擇五面工程圖、ISO 或自訂角度。"));
    // The limit counts views over all assemblies, before any is made. Five views, ISO and interior
    // make 7 each, so 28 assemblies (196) pass and 29 (203) are refused.
    if ((kinds.size() + (options.interiorFront ? 1 : 0)) * roots.size() > 200)
        refuse(QStringLiteral("單次最多 200 個視圖，請減少傢俬或視圖數量。"));

    std::vector<DrawingView> views;
    for (const QString& assembly : roots) {
        const Entity* group = findEntity(project.objects, assembly);
        if (!group || group->kind != EntityKind::Group)
            refuse(QStringLiteral("請選取完整嘅傢俬群組。"));
        for (const int kind : kinds) {
            DrawingView view = newDrawingView(project, kind, {assembly});
            view.frameGroupId = assembly;
            view.azimuth = options.azimuth;
            view.elevation = options.elevation;
            // The stored view replaces the fresh one whole, including its id, so saving the set
            // updates it. The assignments below must come after this, or old settings would
            // override the chosen options.
            if (const DrawingView* stored = storedFurnitureView(project, assembly, kind, options))
                view = *stored;
            view.faceColors = (kind == DrawingIso || kind == DrawingCustom) && options.faceColors;
            view.interior = false;
            view.excludedIds.clear();
            view.name = (group->name + QStringLiteral(" — ") + viewKindLabel(kind)).left(256);
            view.hiddenLines = options.hiddenLines;
            // ISO and custom views carry no dimensions, so those of a reused view are switched off
            // too.
            if (kind == DrawingIso || kind == DrawingCustom) {
                view.dimensions = false;
                view.autoDimensions.clear();
                view.include3DDimensions = false;
            } else {
                setOverallDimensions(view, assembly, options.overallDimensions);
            }
            view.validate();
            views.push_back(std::move(view));
        }
        if (!options.interiorFront)
            continue;
        DrawingView view = newDrawingView(project, DrawingFront, {assembly});
        view.frameGroupId = assembly;
        view.interior = true;
        view.faceColors = options.faceColors;
        view.hiddenLines = false;
        view.azimuth = 0.0;
        view.elevation = 0.0;
        // Hidden ids from other assemblies are skipped, so one list can serve several assemblies.
        // Each assembly still needs at least one of its own, or the whole set is refused.
        const QList<QString> inside = descendantIds(project.objects, assembly, false);
        for (const QString& id : options.interiorHiddenIds)
            if (inside.contains(id))
                view.excludedIds.append(id);
        if (view.excludedIds.isEmpty())
            refuse(group->name + QStringLiteral("：請選擇內籠圖要隱藏的前門／前板。"));
        // Unlike the other kinds, an interior view takes over only the id, notes and symbols of
        // its stored view; everything else comes from the options and the fresh view.
        for (const DrawingView& stored : project.drawings) {
            if (stored.frameGroupId == assembly && stored.interior) {
                view.id = stored.id;
                view.notes = stored.notes;
                view.symbols = stored.symbols;
                break;
            }
        }
        view.name = (group->name + QStringLiteral(" — Interior Front / 內籠正面（隱藏前板）")).left(256);
        view.validate();
        views.push_back(std::move(view));
    }
    return views;
}

std::vector<DrawingView> prepareFurnitureDrawingSet(const ProjectData& project, int mode, int choice,
                                                    const QList<QString>& selection, const DrawingView* current,
                                                    double sectionDepth, const FurnitureDrawingOptions& options)
{
    std::vector<DrawingView> views;
    if (mode != 1) {
        views = viewsForDrawingChoice(project, choice, choice == ChoiceSelectedFurniture ? selection : QList<QString>{},
                                      current, sectionDepth);
        // With all views chosen, those framed by furniture are left out here; in mode 2 the
        // furniture views are added further down.
        if (choice == ChoiceAllViews)
            std::erase_if(views, [](const DrawingView& v) { return !v.frameGroupId.isEmpty(); });
        // The list is never empty at this point: a top view without named sources stands in.
        if (views.empty())
            views.push_back(newDrawingView(project, DrawingTop, {}));
        if (mode == 0)
            return views;
    }
    // The selection narrows the set; without a selected assembly, all assemblies of the project
    // are used.
    QList<QString> assemblies = selectedFurnitureAssemblies(project.objects, selection);
    if (assemblies.isEmpty())
        assemblies = furnitureAssemblyIds(project.objects);
    if (assemblies.isEmpty()) {
        // Without furniture, mode 1 has nothing to show and refuses, while mode 2 still returns
        // the engineering views.
        if (mode == 1)
            refuse(QStringLiteral("未有已命名傢俬，請先在「傢俬」選單將群組標記為一件傢俬。"));
        return views;
    }
    for (DrawingView& view : furnitureDrawingViews(project, assemblies, options)) {
        // A stored view can come from both sides with the same id. The engineering entry stays and
        // the furniture one is dropped.
        const bool known = std::any_of(views.begin(), views.end(), [&](const DrawingView& v) { return v.id == view.id; });
        if (!known)
            views.push_back(std::move(view));
    }
    return views;
}

} // namespace ruvo
