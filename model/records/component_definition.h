#pragma once

#include "model/records/entity.h"

#include <QString>

#include <vector>

namespace ruvo {

// A shared piece of design; instance groups name it by `id` in their componentId.
struct ComponentDefinition {
    QString id;
    QString name;
    std::vector<Entity> members;

    friend bool operator==(const ComponentDefinition&, const ComponentDefinition&) = default;
};

} // namespace ruvo
