#pragma once

#include "viewport/widget/viewport.h"

namespace ruvo {

// What a profile preview decided about one stroke, for the edit that turns
// it into preview entities.
struct Viewport::ProfileStroke {
    ViewportPick target;  // the face the stroke lies on; an empty id draws free
    bool heavy = false;   // the owner or the edit context carries a large exact payload
    bool join = false;    // join with touching geometry now
    bool backgroundJoin = false;
    bool closed = false;  // the Line closed its chain
    Vec3 start;
    Vec3 end;
    FaceFrame frame;
    TopoDS_Shape shape;
};

} // namespace ruvo
