#pragma once

#include "mesh/editing/mesh_task_result.h"

namespace ruvo {

// Texture slots of a render material, in the order callers number them.
enum class TextureSlot : int { Albedo = 0, Normal = 1, Roughness = 2, Height = 3 };

// Puts the image file into one slot of a copy of `material` for the mesh
// entity: the image goes into the result's own texture store, a mesh without
// UVs gets them by `projection`, and the entity takes the new material's
// content id. A material of an entity that had none is named `name`
// ("Mesh texture" when blank). Nothing outside the result is changed.
PolygonTexture applyMeshTexture(Entity entity, RenderMaterial material, const QString& path, const QString& name,
                                int slot, int projection);

} // namespace ruvo
