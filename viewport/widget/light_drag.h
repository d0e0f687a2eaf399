#pragma once

#include "geometry/exact/face_frame.h"
#include "model/records/render_light.h"

#include <QPointF>
#include <QString>

#include <cstdint>

namespace ruvo {

// The handles of a render light in the view: every light has its centre and
// three arms, a spot also its aim point and its beam rim.
enum LightHandleKind : int {
    LightCentre = 1,
    LightArmX = 2,
    LightArmY = 3,
    LightArmZ = 4,
    LightAim = 5,
    LightBeamRim = 6,
};

struct LightHandle {
    int kind = LightCentre;
    Vec3 world;
    QPointF screen;
};

struct LightHandleHit {
    QString id;     // empty when nothing was hit
    int handle = 0; // 0 when nothing was hit
};

// A light being dragged: the stored light, its live copy recomputed from it
// at every pointer move, and what the press fixed. It counts only while the
// document's revision is still the one it began at.
struct LightDrag {
    RenderLight before;
    RenderLight live;
    std::uint64_t revision = 0;
    int handle = LightCentre;
    FaceFrame plane;
    Vec3 grabPoint;
    QPointF pressPoint;
    QPointF centreOnScreen;
    double beamRadiusOnScreen = 1.0;
    bool clickToFinish = false;
};

} // namespace ruvo
