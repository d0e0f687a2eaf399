#pragma once

#include "model/records/drawing_view.h"

#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

struct ProjectData;

// The choices of a furniture drawing set; the defaults are those the CAD
// export passes.
struct FurnitureDrawingOptions {
    bool fiveViews = true;
    bool iso = false;
    bool customAngle = false;
    bool hiddenLines = true;
    bool overallDimensions = true;
    double azimuth = 45.0;
    double elevation = 30.0;
    bool faceColors = false;
    bool interiorFront = false;
    QList<QString> interiorHiddenIds;

    bool operator==(const FurnitureDrawingOptions&) const = default;
};

// The views of the drawing set of each assembly, framed by the assembly:
// Front, Back, Left, Right, Top, Iso, Custom and Interior Front as chosen,
// reusing the stored views of earlier sets. Validated; throws the refusals.
std::vector<DrawingView> furnitureDrawingViews(const ProjectData& project, const QList<QString>& assemblies,
                                               const FurnitureDrawingOptions& options);

// The views the CAD export previews: mode 0 the engineering views of the
// choice, 1 the furniture sets only, 2 both.
std::vector<DrawingView> prepareFurnitureDrawingSet(const ProjectData& project, int mode, int choice,
                                                    const QList<QString>& selection, const DrawingView* current,
                                                    double sectionDepth, const FurnitureDrawingOptions& options);

} // namespace ruvo
