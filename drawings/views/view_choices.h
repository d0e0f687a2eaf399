#pragma once

#include "model/records/drawing_view.h"

#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

struct ProjectData;

// The choices of the drawing menu.
enum DrawingChoice : int {
    ChoiceTop = 0,
    ChoiceFront = 1,
    ChoiceRight = 2,
    ChoiceSection = 3,
    ChoiceAllViews = 4,
    ChoiceLeft = 5,
    ChoiceSelectedFurniture = 6,
    ChoiceCurrentDrawing = 7,
    ChoicePowerPlan = 8,
    ChoiceLightingPlan = 9,
    ChoicePowerAndLightingPlans = 10,
};

// A new view of the kind for the sources: fresh id, the project's id, the kind's label.
DrawingView newDrawingView(const ProjectData& project, int kind, const QList<QString>& sources);

// The views a drawing menu choice stands for, new or reused from the project's
// stored views and the current one; none is stored. Throws the bilingual
// refusals for a missing current drawing or an empty furniture selection.
std::vector<DrawingView> viewsForDrawingChoice(const ProjectData& project, int choice, const QList<QString>& selected,
                                               const DrawingView* current, double sectionDepth);

// Whether both hold the same ids, whatever their order and repetitions.
bool sameSourceSet(const QList<QString>& a, const QList<QString>& b);

} // namespace ruvo
