#pragma once

#include "model/records/vec3.h"

#include <QString>

namespace ruvo {

// A scene item that light placement and balancing look at: an entity's name
// and its world box.
struct NamedBounds {
    QString name;
    Bounds box;

    friend bool operator==(const NamedBounds&, const NamedBounds&) = default;
};

} // namespace ruvo
