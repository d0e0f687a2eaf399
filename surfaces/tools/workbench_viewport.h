#pragma once

#include "model/records/entity.h"
#include "model/records/vec3.h"
#include "surfaces/tools/gumball_switch.h"
#include "viewport/display/display_object.h"
#include "viewport/widget/viewport.h"

#include <QList>
#include <QString>

#include <vector>

namespace ruvo {

// What the surface dialogs and editors ask of the view beyond its own members.

// Puts a prepared display object into the view's cache; the next scene
// rebuild takes it for the object with that id when the geometry matches.
void cacheDisplayObject(Viewport& viewport, DisplayObject object);

} // namespace ruvo
