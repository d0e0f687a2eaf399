/*
 * Translates a drawing menu choice into the views to show, without changing the project. Plan
 * choices, all views and the current drawing return early; the remaining choices build one new
 * view, then replace it with a matching stored view or, by preference, the current one. Reused
 * views keep their id and settings, whereas new ones get a fresh id.
 */
#include "drawings/views/view_choices.h"

#include "drawings/views/view_frame.h"
#include "model/records/project_data.h"

#include <QSet>

#include <stdexcept>

namespace ruvo {
namespace {

// Selected furniture also falls to the default, but its caller replaces the kind afterwards.
int kindOfChoice(int choice)
{
    switch (choice) {
    case ChoiceTop:
        return DrawingTop;
    case ChoiceFront:
        return DrawingFront;
    case ChoiceRight:
        return DrawingRight;
    case ChoiceLeft:
        return DrawingLeft;
    default:
        return DrawingSection;
    }
}

std::vector<DrawingView> plans(const ProjectData& project, int choice, const QList<QString>& sources)
{
    std::vector<DrawingView> views;
    for (int plan : {ElectricalPlanPower, ElectricalPlanLighting}) {
        // Each single-plan choice skips the other plan; the combined choice skips neither and
        // gives power first, then lighting.
        if ((plan == ElectricalPlanLighting && choice == ChoicePowerPlan)
            || (plan == ElectricalPlanPower && choice == ChoiceLightingPlan))
            continue;
        DrawingView view = newDrawingView(project, DrawingTop, sources);
        view.electricalPlan = plan;
        view.name = plan == ElectricalPlanPower ? QStringLiteral("電圖 / Power plan") : QStringLiteral("燈圖 / Lighting plan");
        // Plans are reused only for the same sources in the same order.
        for (const DrawingView& stored : project.drawings) {
            if (stored.type == DrawingTop && stored.electricalPlan == plan && stored.sources == sources
                && stored.frameGroupId.isEmpty()) {
                view = stored;
                break;
            }
        }
        views.push_back(view);
    }
    return views;
}

// Plain means no electrical plan, so a power plan, itself a top view, is never taken for an
// ordinary one.
bool matchesPlainView(const DrawingView& view, int kind, const QList<QString>& sources)
{
    return view.type == kind && view.electricalPlan == ElectricalPlanNone && sameSourceSet(view.sources, sources);
}

} // namespace

DrawingView newDrawingView(const ProjectData& project, int kind, const QList<QString>& sources)
{
    DrawingView view;
    view.id = newId();
    view.sourceProjectId = project.projectId;
    view.type = kind;
    view.sources = sources;
    view.name = viewKindLabel(kind);
    return view;
}

std::vector<DrawingView> viewsForDrawingChoice(const ProjectData& project, int choice, const QList<QString>& selected,
                                               const DrawingView* current, double sectionDepth)
{
    if (choice == ChoicePowerPlan || choice == ChoiceLightingPlan || choice == ChoicePowerAndLightingPlans)
        return plans(project, choice, selected);

    if (choice == ChoiceAllViews) {
        // Stored views are returned as they are; the section depth applies only to the five new
        // ones made for an empty project.
        if (!project.drawings.empty())
            return project.drawings;
        std::vector<DrawingView> views;
        for (int kind : {DrawingTop, DrawingFront, DrawingRight, DrawingLeft, DrawingSection}) {
            views.push_back(newDrawingView(project, kind, {}));
            views.back().sectionDepth = sectionDepth;
        }
        return views;
    }

    if (choice == ChoiceCurrentDrawing) {
        if (!current)
            throw std::runtime_error("目前沒有工程圖，請選擇平面／立面／剖面。 / No current drawing");
        return {*current};
    }

    int kind = kindOfChoice(choice);
    if (choice == ChoiceSelectedFurniture) {
        if (selected.isEmpty())
            throw std::runtime_error("請先在 3D 選取傢俬／群組，再從工程圖選單開啟出圖預覽。 / Select furniture first");
        // Keeps the angle the user is looking from, or front when no drawing is open.
        kind = current ? current->type : DrawingFront;
    }

    DrawingView view = newDrawingView(project, kind, selected);
    for (const DrawingView& stored : project.drawings) {
        if (matchesPlainView(stored, kind, selected)) {
            view = stored;
            break;
        }
    }
    // Checked after the stored views so that the current view wins over them.
    if (current && matchesPlainView(*current, kind, selected))
        view = *current;

    if (choice == ChoiceSelectedFurniture) {
        if (current && current->type == kind) {
            view = *current;
            // The copy keeps the current view's settings, but needs its own id because its sources
            // and name change below.
            view.id = newId();
        }
        view.sources = selected;
        // A frame group outside the selection is dropped, and the view then uses world axes.
        if (!view.frameGroupId.isNull() && !selected.contains(view.frameGroupId))
            view.frameGroupId = QString();
        view.name = QStringLiteral("Selected furniture / 選取傢俬");
    }
    // Also overrides the depth of a reused section.
    if (choice == ChoiceSection)
        view.sectionDepth = sectionDepth;
    return {view};
}

bool sameSourceSet(const QList<QString>& a, const QList<QString>& b)
{
    // As sets, [A, A, B] equals [B, A], and two empty lists match.
    return QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

} // namespace ruvo
