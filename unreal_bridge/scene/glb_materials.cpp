/*
 * Chooses the glTF material for a mesh face, creates that material in the builder's JSON arrays
 * and converts the face's vertices. glbFaceMaterial and appendGlbVertices read the project and
 * write to their own results, so they can run on pool threads; glbMaterialIndex changes the shared
 * GlbBuilder and belongs on the writing thread. The key set by glbFaceMaterial links the two,
 * since equal keys share a material. The hasUv flag has to be the same in both stages, as it
 * affects the texture pixels as well as the coordinates.
 */
#include "model/records/render_material_json.h"
#include "unreal_bridge/scene/render_scene_export.h"

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace ruvo {

namespace {

// glTF colour factors are linear while QColor holds sRGB values, so the sRGB curve is undone here;
// 0.5 becomes about 0.214.
double linearFromSrgb(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QJsonArray baseColour(const QColor& colour)
{
    return QJsonArray{linearFromSrgb(colour.redF()), linearFromSrgb(colour.greenF()), linearFromSrgb(colour.blueF()), 1.0};
}

// Padding to two digits keeps joined channels at a fixed width: 10 gives "0a", so different
// colours cannot run together into the same text.
QString hexDigits(int value)
{
    return QStringLiteral("%1").arg(value & 0xff, 2, 16, QLatin1Char('0'));
}

int plainMaterial(GlbBuilder& builder, const QJsonObject& configuration, const QColor& colour, const QString& key)
{
    const int index = int(builder.materials.size());
    const QString rgb = hexDigits(colour.red()) + hexDigits(colour.green()) + hexDigits(colour.blue());
    builder.materials.append(QJsonObject{
        {"name", QStringLiteral("VarnoMaterial_%1 #%2").arg(index).arg(rgb)},
        {"doubleSided", true},
        {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", baseColour(colour)},
                                             {"roughnessFactor", configuration.value("roughness").toDouble(0.5)},
                                             {"metallicFactor", configuration.value("metallic").toDouble(0.0)}}}});
    builder.materialIndex.insert(key, index);
    return index;
}

int renderMaterial(GlbBuilder& builder, const ProjectData& project, bool hasUv, const RenderMaterial& material,
                   bool closedGlass, const QString& key)
{
    // Taken before the textures are added, so nothing between here and the append may add to
    // builder.materials, or the key would lead to the wrong entry.
    const int index = int(builder.materials.size());
    QJsonObject pbr{{"baseColorFactor", baseColour(material.tint)},
                    {"roughnessFactor", material.roughness},
                    {"metallicFactor", material.mirror ? 1.0 : material.metallic}};
    QJsonObject object{{"name", QStringLiteral("VarnoMaterial_%1 %2").arg(index).arg(material.name)}, {"doubleSided", true}};

    const int albedo = builder.addTexture(project, material.albedo, 0, material, hasUv);
    if (albedo >= 0)
        pbr.insert("baseColorTexture", QJsonObject{{"index", albedo}});
    const int normal = builder.addTexture(project, material.normal, 1, material, hasUv);
    if (normal >= 0) {
        // With both a normal map and a bump height map, addTexture has already baked
        // normalStrength into the pixels, so scaling again would apply it twice.
        const double scale = material.bump > 0.0 && !material.heightMap.isEmpty() ? 1.0 : material.normalStrength;
        object.insert("normalTexture", QJsonObject{{"index", normal}, {"scale", scale}});
    } else if (material.bump > 0.0) {
        const int height = builder.addTexture(project, material.heightMap, 3, material, hasUv);
        if (height >= 0)
            object.insert("normalTexture", QJsonObject{{"index", height}});
    }
    const int roughness = builder.addTexture(project, material.roughnessMap, 2, material, hasUv);
    if (roughness >= 0)
        pbr.insert("metallicRoughnessTexture", QJsonObject{{"index", roughness}});
    object.insert("pbrMetallicRoughness", pbr);

    QJsonObject extensions;
    if (material.transmission > 0.0) {
        extensions.insert("KHR_materials_transmission", QJsonObject{{"transmissionFactor", material.transmission}});
        extensions.insert("KHR_materials_ior", QJsonObject{{"ior", material.ior}});
    }
    if (material.coat > 0.0)
        extensions.insert("KHR_materials_clearcoat", QJsonObject{{"clearcoatFactor", material.coat}});
    // glTF requires the extensions in use to be listed at the top level, so their names are
    // gathered in the builder.
    for (auto it = extensions.begin(); it != extensions.end(); ++it)
        builder.extensionsUsed.insert(it.key());
    if (!extensions.isEmpty())
        object.insert("extensions", extensions);

    // The full record travels in extras beside the glTF values. writeEntityMesh reads mirror and
    // closedGlass back from here and adds the fitted plane.
    QJsonObject extras = renderMaterialToJson(material);
    if (closedGlass)
        extras.insert("closedGlass", true);
    object.insert("extras", extras);
    builder.materials.append(object);
    builder.materialIndex.insert(key, index);
    return index;
}

} // namespace

GlbMaterialChoice glbFaceMaterial(const ProjectData& project, const Entity& entity, int face, bool hasUv, bool solid)
{
    // A face's own material wins over the entity's. An id the project does not know leaves
    // choice.material null, and the plain colour is used.
    const auto faceMaterial = entity.renderFaceMaterials.constFind(face);
    const QString materialId = faceMaterial != entity.renderFaceMaterials.constEnd() ? *faceMaterial : entity.renderMaterial;
    const auto faceColour = entity.faceColors.constFind(face);
    GlbMaterialChoice choice;
    choice.colour = faceColour != entity.faceColors.constEnd() ? *faceColour : entity.color;

    const auto found = project.renderMaterials.constFind(materialId);
    choice.material = found != project.renderMaterials.constEnd() ? &*found : nullptr;
    if (const RenderMaterial* material = choice.material) {
        // Coordinate sources are kept apart because addTexture flips a normal map's green channel
        // differently for mesh UVs and projected coordinates.
        choice.key = materialId + (hasUv ? QStringLiteral(":uv") : QStringLiteral(":projected"));
        if (material->transmission > 0.0 && solid) {
            // Closed glass and mirrors carry a plane fitted to one entity, so the entity id in the
            // key keeps their material from being shared with another.
            choice.key += QStringLiteral(":closedGlass:") + entity.id;
            choice.closedGlass = true;
        } else if (material->mirror) {
            choice.key += QStringLiteral(":") + entity.id;
        }
    } else {
        const QColor& colour = choice.colour;
        choice.key = QStringLiteral("#") + hexDigits(colour.alpha()) + hexDigits(colour.red()) + hexDigits(colour.green())
                     + hexDigits(colour.blue());
    }
    return choice;
}

int glbMaterialIndex(GlbBuilder& builder, const ProjectData& project, const GlbMaterialChoice& choice, bool hasUv)
{
    const int index = builder.materialIndex.value(choice.key, -1);
    if (index >= 0)
        return index;
    return choice.material ? renderMaterial(builder, project, hasUv, *choice.material, choice.closedGlass, choice.key)
                           : plainMaterial(builder, project.renderConfiguration, choice.colour, choice.key);
}

void appendGlbVertices(GlbPrimitiveBuffers& bucket, const GlbMeshSource& source, std::uint64_t firstVertex,
                       std::uint64_t vertexCount, const GlbMaterialChoice& choice)
{
    const Mesh& mesh = source.mesh;
    const RenderMaterial* material = choice.material;
    // A range starting past the last vertex gives a count of 0 and no loop passes, where a bare
    // unsigned subtraction would wrap to a huge reserve.
    const std::uint64_t end = std::min<std::uint64_t>(firstVertex + vertexCount, mesh.vertices.size());
    const std::size_t count = std::size_t(end - std::min(firstVertex, end));
    bucket.positions.reserve(bucket.positions.size() + count * 3);
    bucket.normals.reserve(bucket.normals.size() + count * 3);
    bucket.texcoords.reserve(bucket.texcoords.size() + count * 2);
    const bool meshCoordinates = material && source.hasUv;
    const double angle = material ? material->angle * M_PI / 180.0 : 0.0;
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    for (std::uint64_t v = firstVertex; v < end; ++v) {
        const MeshVertex& vertex = mesh.vertices[v];
        const auto& p = vertex.position;
        // Millimetres with Z up become metres with Y up: (1000, 2000, 3000) gives (1, 3, -2).
        // Negating Y keeps the handedness, so the triangle winding survives.
        bucket.positions.push_back(float(0.001 * double(p[0])));
        bucket.positions.push_back(float(0.001 * double(p[2])));
        bucket.positions.push_back(float(-0.001 * double(p[1])));
        float n[3] = {vertex.normal[0], vertex.normal[2], -vertex.normal[1]};
        normaliseGlbVector(n);
        bucket.normals.insert(bucket.normals.end(), n, n + 3);
        if (!material) {
            bucket.texcoords.push_back(0.0f);
            bucket.texcoords.push_back(0.0f);
            continue;
        }
        double u = 0.0;
        double w = 0.0;
        if (meshCoordinates) {
            const MeshUv& uv = source.polygonMesh.uvs[std::size_t(v)];
            u = uv[0];
            w = uv[1];
        } else {
            // Projecting in the entity's own frame keeps the pattern fixed to the entity when it
            // is moved or turned.
            gp_Pnt local(p[0], p[1], p[2]);
            local.Transform(source.inversePlacement);
            gp_Vec normal(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
            normal.Transform(source.inversePlacement);
            const double ax = std::fabs(normal.X()), ay = std::fabs(normal.Y()), az = std::fabs(normal.Z());
            // Box projection along the dominant normal axis. Z wins ties, and a tie of X and Y
            // uses the X-Z plane: a normal of (0.7, 0.7, 0.1) takes u from X and w from Z.
            if (az >= ax && az >= ay) {
                u = local.X();
                w = local.Y();
            } else if (ax > ay) {
                u = local.Y();
                w = local.Z();
            } else {
                u = local.X();
                w = local.Z();
            }
            u /= material->width;
            w /= material->height;
        }
        // Turned first and shifted afterwards, so the offset is not rotated. At 90 degrees (1, 0)
        // becomes (0, -1) before the offset.
        const double turnedU = u * cosA + w * sinA + material->offsetU;
        const double turnedW = -u * sinA + w * cosA + material->offsetV;
        bucket.texcoords.push_back(float(turnedU));
        // glTF counts V downwards from the top of the image, so mesh coordinates are flipped and
        // projected ones are not. The green flip in addTexture depends on the same distinction.
        bucket.texcoords.push_back(float(meshCoordinates ? 1.0 - turnedW : turnedW));
    }
}

} // namespace ruvo
