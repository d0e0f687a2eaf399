#pragma once

#include "viewport/widget/entity_id_index.h"

namespace ruvo {

// Lookups by id into the objects the view shows; a cache, so const picking
// code may refresh it.
struct ViewportSceneIndexState {
    mutable EntityIdIndex objects;
};

} // namespace ruvo
