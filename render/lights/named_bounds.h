#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <functional>
#include <memory>

namespace ruvo {

// What an item's exact shape answers about its material, where its box alone
// cannot tell a hollow from a solid: whether a point lies in the material (its
// surface included), and whether the half-line from a point along a direction
// meets it.
struct MaterialProbe {
    std::function<bool(const Vec3& point)> contains;
    std::function<bool(const Vec3& point, const Vec3& direction)> meets;
};

// A scene item that light placement and balancing look at: an entity's name
// and its world box, with its material's probe where the caller has one.
struct NamedBounds {
    QString name;
    Bounds box;
    std::shared_ptr<const MaterialProbe> material = nullptr;

    friend bool operator==(const NamedBounds&, const NamedBounds&) = default;
};

} // namespace ruvo
