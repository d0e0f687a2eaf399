/*
 * Builds a textured copy of a mesh entity: it imports the image, points the chosen material slot
 * at it, makes sure the mesh has UVs and files the material under its hash. All changes land in
 * the returned value.
 */
#include "mesh/editing/mesh_texture.h"
#include "mesh/core/mesh_entity_store.h"

#include "mesh/editing/mesh_uv_editing.h"
#include "model/document/material_ids.h"
#include "model/records/polygon_mesh.h"
#include "model/records/texture_store.h"

#include <stdexcept>

namespace ruvo {

namespace {

QString& slotReference(RenderMaterial& material, int slot)
{
    switch (slot) {
    case int(TextureSlot::Albedo): return material.albedo;
    case int(TextureSlot::Normal): return material.normal;
    case int(TextureSlot::Roughness): return material.roughnessMap;
    case int(TextureSlot::Height): return material.heightMap;
    }
    throw std::out_of_range("Texture map index must be 0 to 3.");
}

} // namespace

PolygonTexture applyMeshTexture(Entity entity, RenderMaterial material, const QString& path, const QString& name,
                                int slot, int projection)
{
    PolygonTexture result{std::move(entity), std::move(material), {}};
    RenderMaterial& m = result.material;
    QString& reference = slotReference(m, slot); // refuses a bad slot before any file is read
    if (result.entity.renderMaterial.isEmpty())
        m.name = name.trimmed().isEmpty() ? QStringLiteral("Mesh texture") : name.left(128);
    m.mirrored = false;
    reference = importTextureFile(path, result.textures);
    if (slot == int(TextureSlot::Height) && m.bump == 0.0)
        m.bump = 1.0;

    PolygonMesh mesh = decodePolygonMeshData(result.entity.geometryData);
    // UVs already present are kept, and then the stored geometry is not encoded again.
    if (mesh.uvs.empty()) {
        projectMeshUvs(mesh, projection);
        storeMeshInEntity(result.entity, mesh);
    }
    // The id is derived from the material's content, so it is taken after the name, map reference
    // and bump are set.
    result.entity.renderMaterial = renderMaterialHash(m);
    return result;
}

} // namespace ruvo
