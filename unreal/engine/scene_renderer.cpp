#include "unreal/engine/scene_renderer.h"

#include "unreal/engine/environment_panorama.h"
#include "unreal/engine/film_response.h"
#include "render/path_tracer/path_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>

#include <QLocale>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The processor tracer works in the desktop's units: millimetres, a sun of
// strength 1 for 15000 lux, a lamp of strength 1 for 65 candela, an ambient
// sky of strength 1 for a captured sky light of intensity 1, and a panorama
// at 1 for a cube-map sky light of intensity 400. The desktop writes its
// lights into the scene file by the same factors.
constexpr double kMillimetresPerUnit = 10.0;
constexpr double kLuxPerSunStrength = 15000.0;
constexpr double kCandelaPerLampStrength = 65.0;
constexpr double kCubemapSkyPerPanorama = 400.0;

void put(float* column, const FVector& v, float w) {
    column[0] = float(v.X);
    column[1] = float(v.Y);
    column[2] = float(v.Z);
    column[3] = w;
}

void put3(float* out, const FVector& v) {
    out[0] = float(v.X);
    out[1] = float(v.Y);
    out[2] = float(v.Z);
}

// Light the sun keeps after the air it crosses: blue is lost first, and more
// of it the hazier the sky and the lower the sun.
FVector atmosphereTransmittance(double sunSine, double turbidity) {
    const double airMass = 1.0 / std::max(sunSine, 0.08) - 1.0;
    const double k = std::max(turbidity - 1.0, 0.0);
    return {std::exp(-0.012 * k * airMass), std::exp(-0.025 * k * airMass), std::exp(-0.055 * k * airMass)};
}

// Packs texture mips into the scene's texel words once per texture.
class FTexturePacker {
public:
    explicit FTexturePacker(varno::render::DxrScene& scene) : Scene(scene) {}

    std::int32_t Pack(const std::shared_ptr<UObject>& object) {
        auto texture = std::dynamic_pointer_cast<UTexture2D>(object);
        if (!texture) return 0;
        if (auto it = Offsets.find(texture.get()); it != Offsets.end()) return it->second;
        texture->EnsureDecoded();
        if (texture->Mips.empty()) return 0;
        const UTexture2D::FMip& mip = texture->Mips.front();
        std::int32_t offset = 0;
        const std::size_t count = std::size_t(mip.Width) * std::size_t(mip.Height);
        if (mip.Width > 0 && mip.Height > 0 && mip.Bgra.size() == count * 4) {
            auto& texels = Scene.texels;
            offset = std::int32_t(texels.size());
            texels.push_back(std::uint32_t(mip.Width));
            texels.push_back(std::uint32_t(mip.Height));
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* p = mip.Bgra.data() + 4 * i;
                texels.push_back(std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16 |
                                 std::uint32_t(p[3]) << 24);
            }
        }
        Offsets[texture.get()] = offset;
        return offset;
    }

private:
    varno::render::DxrScene& Scene;
    std::map<const UTexture2D*, std::int32_t> Offsets;
};

// An instance's own textures, or the ones an importer gave its material.
std::shared_ptr<UObject> textureParameter(const UMaterialInterface& material, const QString& name) {
    if (auto instance = dynamic_cast<const UMaterialInstanceDynamic*>(&material)) return instance->GetOverriddenTexture(name);
    if (auto imported = dynamic_cast<const UMaterial*>(&material)) {
        const auto it = imported->Defaults.Textures.find(name);
        return it == imported->Defaults.Textures.end() ? nullptr : it->second;
    }
    return nullptr;
}

// The tracer's record of one material slot.
varno::render::DxrTriangle surfaceOf(const UMaterialInterface* material, FTexturePacker& textures) {
    using varno::render::DxrTriangle;
    DxrTriangle record;
    // A surface reflects at most the light it receives, whatever the factors.
    const FLinearColor tint = material ? material->SurfaceTint() : FLinearColor{0.8, 0.8, 0.8, 1};
    record.tint[0] = float(std::clamp(tint.R, 0.0, 1.0));
    record.tint[1] = float(std::clamp(tint.G, 0.0, 1.0));
    record.tint[2] = float(std::clamp(tint.B, 0.0, 1.0));
    if (!material) return record;
    auto scalar = [&](const char* name, double fallback) { return material->GetScalarParameterValue(name).value_or(fallback); };
    record.roughness = float(std::clamp(scalar("Roughness", 0.5), 0.02, 1.0));
    record.transmission = float(std::clamp(scalar("Transmission", 0.0), 0.0, 1.0));
    record.ior = float(std::clamp(scalar("Ior", 1.52), 1.0, 2.5));
    record.coat = float(std::clamp(scalar("Coat", 0.0), 0.0, 1.0));
    record.dielectric = float(1.0 - std::clamp(scalar("Metallic", 0.0), 0.0, 1.0));
    // A planar mirror's capture stands for the reflection the tracer follows itself.
    const bool planarMirror = textureParameter(*material, "Reflection") != nullptr;
    if (scalar("MirrorMode", 0.0) > 0.5 || planarMirror) {
        record.mirror = 1.0f;
        record.dielectric = 0.0f;
    }
    record.albedoTexture = textures.Pack(textureParameter(*material, "Albedo"));
    // glTF keeps roughness in green and metal in blue.
    if ((record.roughnessTexture = textures.Pack(textureParameter(*material, "RoughMetal"))) != 0)
        record.flags = float(1 << varno::render::kTriangleRoughnessChannelShift | varno::render::kTriangleMetalInBlue);
    // The engine's normal maps run green up the picture, as glTF's do (the
    // material pass turns the scene file's own maps round for the engine);
    // the tracer's green runs the other way.
    if ((record.normalTexture = textures.Pack(textureParameter(*material, "NormalMap"))) != 0) {
        record.normalStrength = float(std::clamp(scalar("NormalStrength", 1.0), -100.0, 100.0));
        record.flags = float(int(record.flags) | varno::render::kTriangleFlipNormalGreen);
    }
    return record;
}

// A material's detail layer in the scene's table, once per material: the
// detail texture repeated as its tiling says, its relief as a depth, and its
// roughness, hollow darkening and parallax. Layer 0 when it has none.
class FDetailLayers {
public:
    FDetailLayers(varno::render::DxrScene& scene, FTexturePacker& textures) : Scene(scene), Textures(textures) {}

    std::uint32_t Layer(const UMaterialInterface* material) {
        if (!material) return 0;
        if (auto it = Layers.find(material); it != Layers.end()) return it->second;
        std::uint32_t& index = Layers[material];
        auto scalar = [&](const char* name) { return material->GetScalarParameterValue(name).value_or(0.0); };
        varno::render::DxrDetailLayer layer;
        layer.depth = float(std::clamp(scalar("DetailRelief") * kDetailDepthPerRelief, 0.0, 1000.0));
        layer.roughness = float(std::clamp(scalar("DetailRoughness"), -1.0, 1.0));
        layer.occlusion = float(std::clamp(scalar("DetailOcclusion"), 0.0, 1.0));
        if (!(layer.depth > 0.0f || layer.roughness != 0.0f || layer.occlusion > 0.0f)) return index = 0;
        if ((layer.texture = Textures.Pack(textureParameter(*material, "DetailMap"))) == 0) return index = 0;
        const FLinearColor tiling = material->GetVectorParameterValue("DetailTiling").value_or(FLinearColor{1, 1, 0, 1});
        layer.tiling[0] = float(std::clamp(tiling.R, 1e-4, 1e5));
        layer.tiling[1] = float(std::clamp(tiling.G, 1e-4, 1e5));
        const FLinearColor parallax = material->GetVectorParameterValue("DetailParallax").value_or(FLinearColor{0, 0, 0, 1});
        layer.parallax[0] = float(std::clamp(parallax.R, -1.0, 1.0));
        layer.parallax[1] = float(std::clamp(parallax.G, -1.0, 1.0));
        Scene.detailLayers.push_back(layer);
        return index = std::uint32_t(Scene.detailLayers.size() - 1);
    }

private:
    // Millimetres from hollow to crest per unit of a material's "DetailRelief":
    // the relief of a bump of a millimetre, 9.5, raises the crests a millimetre.
    static constexpr double kDetailDepthPerRelief = 1.0 / 9.5;
    varno::render::DxrScene& Scene;
    FTexturePacker& Textures;
    std::map<const UMaterialInterface*, std::uint32_t> Layers;
};

bool isPanoramaSphere(const UStaticMeshComponent& mesh) {
    for (const auto& m : mesh.OverrideMaterials)
        if (m && std::dynamic_pointer_cast<UTextureCube>(textureParameter(*m, "Panorama"))) return true;
    return false;
}

// Whether the view draws an actor's mesh: a visible mesh of an actor the
// game shows (or that `shown` takes), the panorama's sphere aside.
const UStaticMeshComponent* drawnMesh(const AActor& actor, const std::function<bool(const AActor&)>& shown) {
    if (shown ? !shown(actor) : actor.bHiddenInGame) return nullptr;
    const auto mesh = actor.FindComponentByClass<UStaticMeshComponent>();
    if (!mesh || !mesh->StaticMesh || !mesh->IsVisible() || isPanoramaSphere(*mesh)) return nullptr;
    return mesh.get();
}

// The corners of triangle `i` (its first position) of a section, in the
// tracer's millimetres.
void sectionCorners(const UStaticMeshComponent& mesh, const UStaticMesh::FSection& section, std::size_t i, bool normals, bool uvs,
                    varno::render::DxrVertex v[3]) {
    const FTransform& world = mesh.WorldTransform;
    for (int k = 0; k < 3; ++k) {
        const std::size_t at = i + 3 * std::size_t(k);
        const FVector p = world.TransformPosition({section.Positions[at], section.Positions[at + 1], section.Positions[at + 2]});
        put3(v[k].position, p * kMillimetresPerUnit);
        if (normals)
            put3(v[k].normal,
                 world.Rotation.RotateVector({section.Normals[at], section.Normals[at + 1], section.Normals[at + 2]}).GetSafeNormal());
        if (uvs) {
            const std::size_t uv = (i / 3 + std::size_t(k)) * 2;
            v[k].uv[0] = section.UVs[uv];
            v[k].uv[1] = section.UVs[uv + 1];
        }
    }
}

// `withNormals` once for the whole scene: the tracer reads normals only when
// every triangle has them, and takes a zero normal as none.
void addMesh(const UStaticMeshComponent& mesh, varno::render::DxrScene& scene, FTexturePacker& textures, FDetailLayers& details,
             bool withNormals) {
    using namespace varno::render;
    for (std::size_t s = 0; s < mesh.StaticMesh->Sections.size(); ++s) {
        const auto& section = mesh.StaticMesh->Sections[s];
        const auto material = mesh.GetMaterial(int(s));
        const DxrTriangle record = surfaceOf(material.get(), textures);
        const std::uint32_t detail = details.Layer(material.get());
        const bool normals = section.Normals.size() == section.Positions.size();
        const bool uvs = section.UVs.size() * 3 == section.Positions.size() * 2;
        for (std::size_t i = 0; i + 8 < section.Positions.size(); i += 9) {
            DxrVertex v[3];
            sectionCorners(mesh, section, i, normals, uvs, v);
            try {
                scene.addTriangle(v[0], v[1], v[2], record, nullptr, withNormals);
            } catch (const std::exception&) {
            }
            scene.triangleDetails.resize(scene.triangleCount(), detail);
        }
    }
}

// The triangles addMesh gives the tracer: those that have an area.
std::size_t drawnTriangles(const UStaticMeshComponent& mesh) {
    using namespace varno::render;
    std::size_t count = 0;
    float positions[18];
    DxrTriangle records[2];
    for (const auto& section : mesh.StaticMesh->Sections)
        for (std::size_t i = 0; i + 8 < section.Positions.size(); i += 9) {
            DxrVertex v[3];
            sectionCorners(mesh, section, i, false, false, v);
            try {
                count += writeClippedTriangle(v[0], v[1], v[2], DxrTriangle{}, nullptr, positions, records, nullptr);
            } catch (const std::exception&) {
            }
        }
    return count;
}

std::size_t sectionTriangles(const UStaticMeshComponent& mesh) {
    std::size_t count = 0;
    for (const auto& section : mesh.StaticMesh->Sections) count += section.Positions.size() / 9;
    return count;
}

}  // namespace

QString SceneTriangleBudgetError(const UWorld& world, const std::function<bool(const AActor&)>& shown) {
    // Counting the triangles that have an area costs a pass over every corner:
    // it is needed only when the meshes hold more than the budget.
    std::size_t held = 0;
    for (const auto& actor : world.AllActors())
        if (const UStaticMeshComponent* mesh = drawnMesh(*actor, shown)) held += sectionTriangles(*mesh);
    if (held <= varno::render::kMaxSceneTriangles) return {};
    std::size_t drawn = 0;
    for (const auto& actor : world.AllActors())
        if (const UStaticMeshComponent* mesh = drawnMesh(*actor, shown)) drawn += drawnTriangles(*mesh);
    if (drawn <= varno::render::kMaxSceneTriangles) return {};
    const QLocale english(QLocale::English);
    return QString("The scene has %1 triangles; the renderer draws at most %2.")
        .arg(english.toString(qulonglong(drawn)), english.toString(qulonglong(varno::render::kMaxSceneTriangles)));
}

FSceneRenderResult RenderSceneView(const UWorld& world, const ACameraActor& camera, const FSceneRenderRequest& request) {
    using namespace varno::render;
    FSceneRenderResult out;
    // A scene past the tracer's budget is refused before it is built.
    if (out.Error = SceneTriangleBudgetError(world); !out.Error.isEmpty()) return out;
    auto scene = std::make_shared<DxrScene>();
    FTexturePacker textures(*scene);
    FDetailLayers details(*scene, textures);
    DxrFrame frame;
    DxrFrameConstants& c = frame.constants;
    std::shared_ptr<ULightComponent> sun;
    std::shared_ptr<USkyAtmosphereComponent> atmosphere;
    std::shared_ptr<UTextureCube> panorama;
    double ambient = 0.0, panoramaIntensity = 0.0;
    bool background = false, localShadows = false, withNormals = false;
    const auto actors = world.AllActors();
    for (const auto& actor : actors)
        if (auto mesh = actor->FindComponentByClass<UStaticMeshComponent>(); mesh && mesh->StaticMesh && !actor->bHiddenInGame)
            for (const auto& section : mesh->StaticMesh->Sections)
                withNormals = withNormals || !section.Normals.empty();
    for (const auto& actor : actors) {
        if (actor->bHiddenInGame) continue;
        if (const UStaticMeshComponent* mesh = drawnMesh(*actor, {})) addMesh(*mesh, *scene, textures, details, withNormals);
        else if (auto sphere = actor->FindComponentByClass<UStaticMeshComponent>();
                 sphere && sphere->StaticMesh && sphere->IsVisible() && isPanoramaSphere(*sphere))
            background = true;
        if (auto light = actor->FindComponentByClass<ULightComponent>(); light && light->IsVisible()) {
            if (light->Kind == ELightKind::Directional) {
                if (!sun) sun = light;
            } else if (light->IsPointOrSpot() && frame.localLights.size() < 4096) {
                DxrLocalLight l;
                put3(l.position, light->WorldTransform.Translation * kMillimetresPerUnit);
                put3(l.direction, light->GetForwardVector());
                l.range = float(std::max(light->AttenuationRadius, 1.0) * kMillimetresPerUnit);
                l.colour[0] = float(light->LightColor.R), l.colour[1] = float(light->LightColor.G), l.colour[2] = float(light->LightColor.B);
                // A point light's lumens spread over the whole sphere.
                const double candela = light->IntensityUnits == ELightUnits::Lumens ? light->Intensity / (4.0 * kPi) : light->Intensity;
                l.strength = float(std::max(candela, 0.0) / kCandelaPerLampStrength);
                l.sourceRadius = float(std::max(light->SourceRadius, 0.0) * kMillimetresPerUnit);
                if (light->IsSpot()) {
                    l.outerCone = float(std::cos(light->OuterConeAngle * kPi / 180.0));
                    l.innerCone = float(std::cos(light->InnerConeAngle * kPi / 180.0));
                }
                localShadows = localShadows || light->CastShadows;
                frame.localLights.push_back(l);
            }
        }
        if (auto sky = actor->FindComponentByClass<USkyAtmosphereComponent>(); sky && sky->IsVisible() && !atmosphere) atmosphere = sky;
        if (auto sky = actor->FindComponentByClass<USkyLightComponent>(); sky && sky->IsVisible()) {
            if (sky->SourceType == ESkyLightSourceType::SpecifiedCubemap && sky->Cubemap) {
                panorama = sky->Cubemap;
                panoramaIntensity += sky->Intensity / kCubemapSkyPerPanorama;
            } else {
                ambient += sky->Intensity;
            }
        }
    }
    if (scene->triangleCount() == 0) {
        // An empty view still gives a picture of the background.
        DxrVertex a, b, d;
        a.position[2] = b.position[2] = d.position[2] = -1.0e9f;
        b.position[0] = 1.0f;
        d.position[1] = 1.0f;
        DxrTriangle none;
        scene->addTriangle(a, b, d, none, nullptr, withNormals);
    }
    scene->triangleDetails.resize(scene->triangleCount(), 0);
    // Without any detail layer the tracer need not look one up.
    if (scene->detailLayers.size() == 1) scene->triangleDetails.clear();
    frame.scene = scene;

    c.physicalLighting = 1.0f;
    c.skyTurbidity = 2.5f;
    if (sun) {
        const FVector toSun = -sun->GetForwardVector();
        put(c.sunDirection, toSun, 0);
        put(c.sunColour, {sun->LightColor.R, sun->LightColor.G, sun->LightColor.B}, 1);
        FVector through{1, 1, 1};
        if (atmosphere && sun->bAtmosphereSunLight) {
            // The sky's haze and clouds as the daylight model set the
            // atmosphere's Mie scale and the sun's soft angle from them.
            const double cloud = std::sqrt(std::clamp((sun->LightSourceSoftAngle - 0.05) / 1.65, 0.0, 1.0));
            const double haze = std::clamp((atmosphere->MieScatteringScale - 0.65 - 0.55 * cloud) / 1.6, 0.0, 1.0);
            c.cloudCover = float(cloud);
            c.skyTurbidity = float(1.0 + 9.0 * haze);
            through = atmosphereTransmittance(toSun.Z, c.skyTurbidity);
        }
        const double strength = std::max(sun->Intensity, 0.0) / kLuxPerSunStrength;
        c.sunRadiance[0] = float(sun->LightColor.R * through.X * strength);
        c.sunRadiance[1] = float(sun->LightColor.G * through.Y * strength);
        c.sunRadiance[2] = float(sun->LightColor.B * through.Z * strength);
        c.sunCone = float(std::tan(sun->LightSourceAngle * kPi / 360.0));
        c.sunShadows = sun->CastShadows ? 1 : 0;
    }
    // A sky light that captures the scene sees the sky only where there is an atmosphere.
    c.ambient = float(atmosphere ? std::clamp(ambient, 0.0, 1.0e5) : 0.0);
    if (panorama) frame.environment = PanoramaFromCube(*panorama);
    if (frame.environment) {
        c.environmentWidth = float(frame.environment->width);
        c.environmentHeight = float(frame.environment->height);
        c.environmentIntensity = float(panoramaIntensity);
        c.hdrBackground = background ? 1 : 0;
    }
    c.localShadows = localShadows ? 1.0f : 0.0f;
    c.shadowStrength = 1.0f;
    c.localLightCount = std::uint32_t(frame.localLights.size());
    c.backgroundColour[0] = 0.35f, c.backgroundColour[1] = 0.42f, c.backgroundColour[2] = 0.55f;
    c.width = std::uint32_t(request.Width);
    c.height = std::uint32_t(request.Height);

    auto cameraComponent = camera.GetCameraComponent();
    FTransform view = camera.GetActorTransform();
    view.Translation = view.Translation * kMillimetresPerUnit;
    const FVector f = view.Rotation.GetAxisX(), r = view.Rotation.GetAxisY(), u = view.Rotation.GetAxisZ();
    const double aspect = double(request.Width) / double(request.Height);
    if (cameraComponent && cameraComponent->ProjectionMode == ECameraProjectionMode::Orthographic) {
        const double halfWidth = cameraComponent->OrthoWidth * 0.5 * kMillimetresPerUnit;
        put(c.inverseViewProjection, r * halfWidth, 0);
        put(c.inverseViewProjection + 4, u * (-halfWidth / aspect), 0);
        put(c.inverseViewProjection + 8, f, 0);
        put(c.inverseViewProjection + 12, view.Translation, 1);
    } else {
        const double fov = cameraComponent ? cameraComponent->FieldOfView : 90.0;
        const double tx = std::tan(std::clamp(fov, 1.0, 170.0) * kPi / 360.0);
        const double ty = tx / aspect;
        // Rows map to world points along each pixel's ray: w runs 1.5 to 1.
        put(c.inverseViewProjection, r * tx, 0);
        put(c.inverseViewProjection + 4, u * (-ty), 0);
        put(c.inverseViewProjection + 8, view.Translation * -0.5, -0.5);
        put(c.inverseViewProjection + 12, f + view.Translation, 1);
    }
    put(c.eye, view.Translation, 0);
    c.traceDistance = 1.0e8f;

    PathOptions options;
    options.width = request.Width;
    options.height = request.Height;
    options.samples = std::uint32_t(std::clamp(request.Samples, 1, 256));
    options.maxDepth = std::uint32_t(std::clamp(request.MaxBounces, 1, 12));
    options.denoise = request.bDenoise;
    std::atomic<bool> cancel{false};
    const PathResult traced = traceCpuPathImage(frame, options, cancel, {});
    if (!traced.error.isEmpty()) {
        out.Error = traced.error;
        return out;
    }
    // The fixed auto-exposure level keeps the engine's histogram from adapting;
    // the traced radiance is already in the units the desktop shows, so the
    // picture takes the exposure compensation alone.
    FFilmResponse film;
    if (cameraComponent) {
        const auto& pp = cameraComponent->PostProcessSettings;
        film.ExposureScale = std::exp2(std::clamp(pp.Get("AutoExposureBias", 0.0), -16.0, 16.0));
        film.WhiteTemp = pp.Get("WhiteTemp", 6500.0);
        auto overridden = [&](const char* key, double& value) {
            if (pp.IsOverridden(key)) value = pp.Get(key, value);
        };
        overridden("LocalExposureHighlightContrastScale", film.LocalExposureHighlightContrastScale);
        overridden("LocalExposureShadowContrastScale", film.LocalExposureShadowContrastScale);
        overridden("BloomIntensity", film.BloomIntensity);
        overridden("BloomThreshold", film.BloomThreshold);
    }
    out.Image = DevelopFilm(traced.pixels, request.Width, request.Height, film);
    if (out.Image.isNull()) out.Error = "Cannot allocate the rendered frame";
    return out;
}
