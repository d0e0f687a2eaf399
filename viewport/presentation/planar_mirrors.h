#pragma once

#include <QMatrix4x4>
#include <QSize>
#include <QString>
#include <QVector3D>
#include <QVector4D>

#include <functional>
#include <vector>

namespace ruvo {

struct DisplayObject;

// One mirror plane of the frame: n · x + d = 0 with n towards the eye.
struct PlanarMirrorPlane {
    QVector4D plane;
    QMatrix4x4 mirrorViewProjection;
    float area = 0.0f; // summed area in mm² of the faces merged into it
};

// What the candidate search looks through.
struct PlanarMirrorView {
    QVector3D eye;
    QMatrix4x4 viewProjection;
    std::function<bool(const QString&)> isMirror;
};

// Adds the flat mirror faces of `object` placed by `placement` that the eye sees in
// front of them and that lie at least partly inside the view to `candidates`; a face in
// the plane of a candidate adds its area to it.
void addPlanarMirrorFaces(const DisplayObject& object, const QMatrix4x4& placement, const PlanarMirrorView& view,
                          std::vector<PlanarMirrorPlane>& candidates);

// Largest area first.
void rankPlanarMirrors(std::vector<PlanarMirrorPlane>& candidates);

// The reflection about `plane`: I − 2nnᵀ with translation −2dn.
QMatrix4x4 planarReflection(const QVector4D& plane);

// The base edge of the mirror images before they are fitted to the view.
int planarMirrorBaseEdge(bool detailedExport, int opticalMaxSide, bool livePathShown, int previewQuality);

struct PlanarMirrorTarget {
    QSize size;
    int samples = 0;
};

// Size and multisample count of `planes` mirror images within a quarter of the GPU
// budget: `view` fitted inside `baseEdge`, then shrunk (and, for a detailed export,
// fewer samples) until w × h × (11 × planes + 12 × samples + 4) bytes fit.
PlanarMirrorTarget planarMirrorTarget(const QSize& view, int baseEdge, int planes, int photographicSamples,
                                      int gpuBudgetMiB, bool detailedExport);

} // namespace ruvo
