#include "unreal/engine/scene_renderer.h"

#include "render/path_tracer/path_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

void put(float* column, const FVector& v, float w) {
    column[0] = float(v.X);
    column[1] = float(v.Y);
    column[2] = float(v.Z);
    column[3] = w;
}

float srgb(float linear) {
    const float v = std::clamp(linear, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

FSceneRenderResult RenderSceneView(const UWorld& world, const ACameraActor& camera, const FSceneRenderRequest& request) {
    using namespace varno::render;
    FSceneRenderResult out;
    auto scene = std::make_shared<DxrScene>();
    double ambient = 0.0;
    DxrFrame frame;
    DxrFrameConstants& c = frame.constants;
    bool sun = false;
    for (const auto& actor : world.AllActors()) {
        if (actor->bHiddenInGame) continue;
        if (auto mesh = actor->FindComponentByClass<UStaticMeshComponent>(); mesh && mesh->StaticMesh && mesh->IsVisible()) {
            for (std::size_t s = 0; s < mesh->StaticMesh->Sections.size(); ++s) {
                const auto& section = mesh->StaticMesh->Sections[s];
                const auto material = mesh->GetMaterial(int(s));
                DxrTriangle record;
                const FLinearColor tint = material ? material->SurfaceTint() : FLinearColor{0.8, 0.8, 0.8, 1};
                record.tint[0] = float(tint.R);
                record.tint[1] = float(tint.G);
                record.tint[2] = float(tint.B);
                if (material) {
                    record.roughness = float(std::clamp(material->GetScalarParameterValue("Roughness").value_or(0.5), 0.02, 1.0));
                    record.transmission = float(std::clamp(material->GetScalarParameterValue("Transmission").value_or(0.0), 0.0, 1.0));
                    record.ior = float(material->GetScalarParameterValue("Ior").value_or(1.52));
                    record.mirror = float(material->GetScalarParameterValue("MirrorMode").value_or(0.0) > 0.5 ? 1.0 : 0.0);
                    record.coat = float(material->GetScalarParameterValue("Coat").value_or(0.0));
                    const double metallic = material->GetScalarParameterValue("Metallic").value_or(0.0);
                    record.dielectric = float(1.0 - std::clamp(metallic, 0.0, 1.0));
                }
                for (std::size_t i = 0; i + 8 < section.Positions.size(); i += 9) {
                    DxrVertex v[3];
                    for (int k = 0; k < 3; ++k) {
                        const FVector p = mesh->WorldTransform.TransformPosition(
                            {section.Positions[i + 3 * k], section.Positions[i + 3 * k + 1], section.Positions[i + 3 * k + 2]});
                        v[k].position[0] = float(p.X);
                        v[k].position[1] = float(p.Y);
                        v[k].position[2] = float(p.Z);
                    }
                    try {
                        scene->addTriangle(v[0], v[1], v[2], record, nullptr, false);
                    } catch (const std::exception&) {
                    }
                }
            }
        }
        if (auto light = actor->FindComponentByClass<ULightComponent>(); light && light->IsVisible()) {
            if (light->Kind == ELightKind::Directional) {
                if (sun) continue;
                sun = true;
                const FVector toSun = -light->GetForwardVector();
                put(c.sunDirection, toSun, 0);
                const float strength = float(light->Intensity / 15000.0);
                c.sunRadiance[0] = float(light->LightColor.R) * strength;
                c.sunRadiance[1] = float(light->LightColor.G) * strength;
                c.sunRadiance[2] = float(light->LightColor.B) * strength;
                c.sunCone = float(std::tan(light->LightSourceAngle * 3.14159265358979323846 / 360.0));
                c.sunShadows = light->CastShadows ? 1 : 0;
            } else if (light->IsPointOrSpot() && frame.localLights.size() < 4096) {
                DxrLocalLight l;
                const FVector p = light->WorldTransform.Translation;
                const FVector d = light->GetForwardVector();
                l.position[0] = float(p.X), l.position[1] = float(p.Y), l.position[2] = float(p.Z);
                l.direction[0] = float(d.X), l.direction[1] = float(d.Y), l.direction[2] = float(d.Z);
                l.range = float(std::max(light->AttenuationRadius, 1.0));
                l.colour[0] = float(light->LightColor.R), l.colour[1] = float(light->LightColor.G), l.colour[2] = float(light->LightColor.B);
                l.strength = float(light->Intensity / 15000.0 / 100.0);
                l.sourceRadius = float(light->SourceRadius);
                if (light->IsSpot()) {
                    l.outerCone = float(std::cos(light->OuterConeAngle * 3.14159265358979323846 / 180.0));
                    l.innerCone = float(std::cos(light->InnerConeAngle * 3.14159265358979323846 / 180.0));
                }
                frame.localLights.push_back(l);
            }
        }
        if (auto sky = actor->FindComponentByClass<USkyLightComponent>(); sky && sky->IsVisible()) ambient += sky->Intensity;
    }
    if (scene->triangleCount() == 0) {
        // An empty view still gives a picture of the background.
        DxrVertex a, b, d;
        a.position[2] = b.position[2] = d.position[2] = -1.0e6f;
        b.position[0] = 1.0f;
        d.position[1] = 1.0f;
        DxrTriangle none;
        scene->addTriangle(a, b, d, none, nullptr, false);
    }
    frame.scene = scene;
    auto cameraComponent = camera.GetCameraComponent();
    const FTransform view = camera.GetActorTransform();
    const FVector f = view.Rotation.GetAxisX(), r = view.Rotation.GetAxisY(), u = view.Rotation.GetAxisZ();
    const double aspect = double(request.Width) / double(request.Height);
    if (cameraComponent && cameraComponent->ProjectionMode == ECameraProjectionMode::Orthographic) {
        const double halfWidth = cameraComponent->OrthoWidth * 0.5;
        put(c.inverseViewProjection, r * halfWidth, 0);
        put(c.inverseViewProjection + 4, u * (-halfWidth / aspect), 0);
        put(c.inverseViewProjection + 8, f, 0);
        put(c.inverseViewProjection + 12, view.Translation, 1);
    } else {
        const double fov = cameraComponent ? cameraComponent->FieldOfView : 90.0;
        const double tx = std::tan(std::clamp(fov, 1.0, 170.0) * 3.14159265358979323846 / 360.0);
        const double ty = tx / aspect;
        // Rows map to world points along each pixel's ray: w runs 1.5 to 1.
        put(c.inverseViewProjection, r * tx, 0);
        put(c.inverseViewProjection + 4, u * (-ty), 0);
        put(c.inverseViewProjection + 8, view.Translation * -0.5, -0.5);
        put(c.inverseViewProjection + 12, f + view.Translation, 1);
    }
    put(c.eye, view.Translation, 0);
    c.traceDistance = 1.0e7f;
    c.physicalLighting = 1.0f;
    c.ambient = float(std::clamp(ambient, 0.0, 1.0e5) * 0.6 + 0.05);
    c.skyTurbidity = 2.5f;
    c.shadowStrength = 1.0f;
    c.localLightCount = std::uint32_t(frame.localLights.size());
    c.backgroundColour[0] = 0.35f, c.backgroundColour[1] = 0.42f, c.backgroundColour[2] = 0.55f;
    c.width = std::uint32_t(request.Width);
    c.height = std::uint32_t(request.Height);

    PathOptions options;
    options.width = request.Width;
    options.height = request.Height;
    options.samples = std::uint32_t(std::clamp(request.Samples, 1, 256));
    options.maxDepth = std::uint32_t(std::clamp(request.MaxBounces, 1, 12));
    std::atomic<bool> cancel{false};
    const PathResult traced = traceCpuPathImage(frame, options, cancel, {});
    if (!traced.error.isEmpty()) {
        out.Error = traced.error;
        return out;
    }
    double exposure = 1.0;
    if (cameraComponent) {
        const auto& pp = cameraComponent->PostProcessSettings;
        const double ev100 = pp.Get("AutoExposureMinBrightness", 0.0);
        exposure = ev100 > 0.0 ? 5000.0 / (1.2 * std::exp2(ev100)) : 1.0;
        exposure *= std::exp2(pp.Get("AutoExposureBias", 0.0));
    }
    QImage image(request.Width, request.Height, QImage::Format_RGB32);
    for (int y = 0; y < request.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* p = traced.pixels.data() + std::size_t(y) * std::size_t(request.Width) * 4;
        for (int x = 0; x < request.Width; ++x, p += 4) {
            auto channel = [&](float v) {
                const float e = float(v * exposure);
                return int(std::lround(srgb(e / (1.0f + e)) * 255.0f));
            };
            line[x] = qRgb(channel(p[0]), channel(p[1]), channel(p[2]));
        }
    }
    out.Image = std::move(image);
    return out;
}
