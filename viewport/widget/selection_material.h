#pragma once

#include "model/records/render_material.h"

#include <QColor>

#include <optional>

namespace ruvo {

// What the selected faces look like, for the paint controls and the library.
struct SelectionMaterial {
    int faceCount = 0;
    bool mixed = false; // the faces differ in material id or shown colour
    QColor colour;      // shown colour of the first face counted; invalid when none
    std::optional<RenderMaterial> material; // the first face's material; none when mixed
};

} // namespace ruvo
