/*
 * Turns the materials of a glTF scene into dynamic instances of prepared parent materials and
 * gives planar mirrors a live reflection. ApplySceneMaterials walks the mesh slots, finds the glTF
 * material by the index in a name, has MapGltfMaterial build one mapping per index, and adds the
 * outcome to Statistics, which a live update checks afterwards. Slots with a usable mirror plane
 * are recorded in PlanarMirrors. UpdatePlanarMirror then picks at most one of them at a time and
 * puts the captured reflection on its slot.
 */
#include "unreal/VarnoUnreal/material_mapping.h"

#include "unreal/VarnoUnreal/gltf_scene_view.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_services.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

// The prefix may stand anywhere in the name and in any case, and the number ends at the first
// other character: "VarnoMaterial_12_Inst" gives 12. The offset 14 is the length of the prefix.
// Without the prefix or a digit after it the result is -1.
int32_t ParseMaterialIndex(const QString& name) {
    const int at = name.indexOf("VarnoMaterial_", 0, Qt::CaseInsensitive);
    if (at < 0) return -1;
    int i = at + 14;
    if (i >= name.size() || !(name[i] >= '0' && name[i] <= '9')) return -1;
    int64_t value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        // Tested before the multiplication, so the largest possible result is 1000000 * 10 + 9 =
        // 10000009, which fits the int32 returned.
        if (value > 1'000'000) return -1;
        value = value * 10 + (name[i].unicode() - '0');
    }
    return int32_t(value);
}

// Builds the instance and also reports what took effect: the verified flags and detail figures are
// read back from the instance or its parent, not copied from the request.
FMaterialMapping AVarnoRenderGameMode::MapGltfMaterial(FGltfSceneView& view, const QJsonObject& m) {
    FMaterialMapping out;
    const bool hasP = m["pbrMetallicRoughness"].isObject();
    const QJsonObject p = m["pbrMetallicRoughness"].toObject(), x = m["extensions"].toObject(), e = m["extras"].toObject();
    const bool hasN = m["normalTexture"].isObject(), hasB = p["baseColorTexture"].isObject(), hasR = p["metallicRoughnessTexture"].isObject();
    const QJsonObject n = m["normalTexture"].toObject(), b = p["baseColorTexture"].toObject(), r = p["metallicRoughnessTexture"].toObject();
    const double transmission = std::clamp(JsonNumberOr(x["KHR_materials_transmission"].toObject(), "transmissionFactor", 0), 0.0, 1.0);
    out.bGlass = transmission > 0;
    const double clearcoat = JsonNumberOr(x["KHR_materials_clearcoat"].toObject(), "clearcoatFactor", 0);
    const double roughness = hasP ? JsonNumberOr(p, "roughnessFactor", 1) : 1.0;
    const double metallic = hasP ? JsonNumberOr(p, "metallicFactor", 1) : 1.0;
    if (!out.bGlass) out.bMirror = e["mirror"].toBool(false);
    std::optional<FDetailProfile> profile = FindDetailProfile(e, roughness, metallic);
    // Glass, mirrors and materials without a profile use the Mineral one, so the textile and
    // brushed cases below cannot apply to glass or mirrors. From here on profile holds a value and
    // may be dereferenced.
    if (out.bGlass || out.bMirror || !profile) profile = DetailProfile(EDetailKind::Mineral);
    const bool textile = profile->Kind == EDetailKind::Weave || profile->Kind == EDetailKind::Boucle;
    const bool curved = e["curvedGlass"].toBool(false);
    const double bump = JsonNumberOr(e, "bump", 0);
    // A planar capture gives one flat, sharp image, so a rough, bumped or normal-mapped mirror
    // gets no plane and relies on MirrorMode alone.
    if (out.bMirror && !bPathTraced && roughness <= 0.1 && bump == 0 && !hasN && e["varnoMirrorPlane"].isObject())
        out.MirrorPlane = std::make_shared<QJsonObject>(e["varnoMirrorPlane"].toObject());
    // The order decides where several cases hold: a clearcoated weave gets "Textile", and curved
    // glass under path tracing gets "GlassPath".
    QString master = "Opaque";
    if (out.bGlass && bPathTraced) master = "GlassPath";
    else if (out.bGlass && curved) master = "GlassCurve";
    else if (out.bGlass) master = "Glass";
    else if (textile) master = "Textile";
    else if (clearcoat > 0 && !out.bMirror) master = "Coated";
    auto parent = FContent::Load<UMaterialInterface>("/Game/VarnoMaterials/" + master + "." + master);
    // Without a parent there is no Instance, so ApplySceneMaterials leaves the slot as it is and
    // does not count it as rebound, which makes a live update fail.
    if (!parent) {
        out.TexturesMissing = int(hasN) + int(hasB) + int(hasR);
        return out;
    }
    out.Instance = UMaterialInstanceDynamic::Create(parent, shared_from_this());
    auto& mi = *out.Instance;
    const QJsonArray base = p["baseColorFactor"].toArray();
    if (base.size() == 4) mi.SetVectorParameterValue("Tint", {base[0].toDouble(), base[1].toDouble(), base[2].toDouble(), base[3].toDouble()});
    mi.SetScalarParameterValue("Roughness", float(roughness));
    mi.SetScalarParameterValue("Metallic", out.bGlass ? 0.0f : float(metallic));
    if (out.bMirror) mi.SetScalarParameterValue("MirrorMode", 1.0f);
    mi.SetScalarParameterValue("NormalStrength", hasN ? float(JsonNumberOr(n, "scale", 1)) : 0.0f);
    mi.SetScalarParameterValue("MirrorNormal", e["mirrored"].toBool(false) ? 1.0f : 0.0f);
    if (out.bGlass) {
        const double ior = std::clamp(JsonNumberOr(x["KHR_materials_ior"].toObject(), "ior", 1.52), 1.0, 2.5);
        mi.SetScalarParameterValue("Transmission", float(transmission));
        mi.SetScalarParameterValue("Ior", float(ior));
        // The squared term is the reflectance at normal incidence, and 12.5 is 1 / 0.08, the scale
        // of the engine's specular input. An ior of 1.52 gives 12.5 * 0.0426 = 0.53; 2.5 would
        // give 2.3 and is cut to 1.
        mi.SetScalarParameterValue("DielectricSpecular", float(std::min(12.5 * std::pow((ior - 1) / (ior + 1), 2.0), 1.0)));
        if (!bPathTraced) {
            // Curvature wins over a normal map here, and curved glass counts as a closed pane even
            // without closedGlass.
            mi.SetScalarParameterValue("RasterDistortion", curved ? 0.24f : hasN ? 0.67f : 0.0f);
            mi.SetScalarParameterValue("ClosedPane", e["closedGlass"].toBool(false) || curved ? 1.0f : 0.0f);
        }
        mi.SetScalarParameterValue("OpticalThicknessMm", float(std::clamp(JsonNumberOr(e, "glassThickness", 6), 0.1, 100.0)));
    }
    if (clearcoat > 0 && !out.bMirror) mi.SetScalarParameterValue("Coat", float(clearcoat));
    // Detail layer.
    const double bb = std::clamp(bump, 0.0, 2.0);
    // Relief rises quickly and then flattens: a bump of 0.5 gives about 7, 1 gives 9.5 and 2 gives
    // about 11.6. A normal map together with a named heightMap turns it off.
    const double relief = hasN && !e["heightMap"].toString().isEmpty() ? 0.0 : 9.5 * bb / (0.64 * bb + 0.36);
    // The first factor reaches its cap of 1.5 at a bump of about 0.17.
    const double variation = hasR || out.bGlass || out.bMirror ? 0.0 : std::min(std::max(9 * bb, 0.0), 1.5) * profile->RoughnessScale;
    if (relief != 0 || variation != 0) {
        auto texture = FContent::Load<UTexture2D>(QString("/Game/VarnoMaterials/%1.%1").arg(profile->TextureName));
        if (!texture) ++out.TexturesMissing;
        else {
            const double w = std::clamp(JsonNumberOr(e, "width", 1000), 1.0, 100000.0);
            const double h = std::clamp(JsonNumberOr(e, "height", 1000), 1.0, 100000.0);
            const bool plain = !out.bGlass && !out.bMirror;
            // A depth in millimetres that stops growing at a bump of 0.5. Dividing by the tile
            // size below makes it a fraction of a tile: 2.5 mm on a 100 mm tile is 0.025, under
            // the limit of 0.065.
            const double pd = plain && !bPathTraced && roughness >= 0.3 && relief > 0 ? std::min(5 * bb, 2.5) * profile->ParallaxDepthMm : 0.0;
            const double occlusion = plain && relief > 0 ? std::min(0.32 * bb, 0.13) : 0.0;
            mi.SetTextureParameterValue("DetailMap", texture);
            // Both sizes are in millimetres, so a part 1000 mm wide with 250 mm tiles repeats the
            // texture four times.
            mi.SetVectorParameterValue("DetailTiling", {w / profile->TileWidthMm, h / profile->TileHeightMm, 0, 1});
            mi.SetScalarParameterValue("DetailRelief", float(relief));
            mi.SetScalarParameterValue("DetailRoughness", float(variation));
            mi.SetVectorParameterValue("DetailParallax", {float(std::min(pd / profile->TileWidthMm, 0.065)),
                                                          float(std::min(pd / profile->TileHeightMm, 0.065)), 0, 1});
            mi.SetScalarParameterValue("DetailOcclusion", float(occlusion));
            // Read back from the instance, so a parameter without an override reports 0 instead of
            // the value asked for.
            out.DetailRelief = float(mi.GetOverriddenScalar("DetailRelief").value_or(0));
            const auto parallax = mi.GetOverriddenVector("DetailParallax");
            out.DetailParallax = parallax ? float(std::max(parallax->R, parallax->G)) : 0.0f;
            out.DetailOcclusion = float(mi.GetOverriddenScalar("DetailOcclusion").value_or(0));
            out.bDetailVerified = mi.GetOverriddenTexture("DetailMap") == texture;
            if (!out.bDetailVerified) ++out.TexturesMissing;
        }
    }
    if (profile->Kind == EDetailKind::Brushed) mi.SetScalarParameterValue("Anisotropy", 0.48f);
    BindGltfTexture(view, out, "Albedo", hasB ? &b : nullptr, ETextureSlot::Albedo);
    BindGltfTexture(view, out, "RoughMetal", hasR ? &r : nullptr, ETextureSlot::RoughMetal);
    BindGltfTexture(view, out, "NormalMap", hasN ? &n : nullptr, ETextureSlot::NormalMap);
    out.bMirrorVerified = out.bMirror && parent->GetBlendMode() == EBlendMode::Opaque && mi.GetOverriddenScalar("MirrorMode") == 1.0;
    // ClosedPane is not set under path tracing, so there is nothing to verify in that case.
    if (out.bGlass && !bPathTraced) {
        const bool ok = mi.GetOverriddenScalar("ClosedPane") == 1.0;
        out.bClosedPaneVerified = e["closedGlass"].toBool(false) && ok;
        out.bCurvedGlassVerified = curved && ok;
    }
    if (out.bGlass)
        out.bTransmissionVerified = parent->GetBlendMode() == EBlendMode::Translucent && parent->HasThinTranslucentShading() &&
                                    mi.GetScalarParameterValue("SolidFraction") == 0.0;
    return out;
}

// With onlyPending set, just the actors of a running update are touched, so the visible scene
// keeps its materials until the swap. Most counters are added to and not reset, so a caller that
// needs a fresh count clears Statistics first.
void AVarnoRenderGameMode::ApplySceneMaterials(const FJsonRoot& root, const QString& path, bool onlyPending) {
    if (!root || !(*root)["materials"].isArray()) return;
    const QJsonArray materials = (*root)["materials"].toArray();
    FGltfSceneView view(*root, path);
    std::map<int, FMaterialMapping> mapped;
    // The slots of a scene share few materials: each name is read once. The
    // materials are held, so that no other one takes an address read before.
    std::unordered_map<const UMaterialInterface*, std::pair<std::shared_ptr<UMaterialInterface>, int32_t>> indexOf;
    FMaterialStatistics& s = Statistics;
    for (const auto& actor : GetWorld()->AllActors()) {
        if (onlyPending && !PendingSceneMeshActors.count(actor)) continue;
        auto component = actor->FindComponentByClass<UStaticMeshComponent>();
        if (!component || !component->StaticMesh) continue;
        int verified = 0;
        for (int j = 0; j < component->GetNumMaterials(); ++j) {
            int index = -1;
            if (auto current = component->GetMaterial(j)) {
                auto [known, fresh] = indexOf.try_emplace(current.get());
                if (fresh) known->second = {current, ParseMaterialIndex(current->GetName())};
                index = known->second.second;
            }
            // The slot name of the mesh section is the fallback when no material is set or its
            // name carries no index.
            if (index == -1 && j < int(component->StaticMesh->Sections.size()))
                index = ParseMaterialIndex(component->StaticMesh->Sections[std::size_t(j)].MaterialSlotName);
            // Slots sharing a material are checked and mapped once.
            auto it = mapped.find(index);
            if (it == mapped.end()) {
                if (index < 0 || index >= materials.size() || !materials[index].isObject()) continue;
                const QJsonObject material = materials[index].toObject();
                // The glTF material's own name must confirm the index: entry 3 has to carry
                // VarnoMaterial_3. A slot that fails is skipped and not counted as rebound.
                if (!material["name"].isString() || ParseMaterialIndex(material["name"].toString()) != index) continue;
                it = mapped.emplace(index, MapGltfMaterial(view, material)).first;
            }
            const FMaterialMapping& m = it->second;
            // Counts are per slot, not per material: a glass material on five slots adds five,
            // although it was mapped once.
            s.TextureBindingsVerified += m.TexturesVerified;
            s.TextureBindingsMissing += m.TexturesMissing;
            s.DetailMaterialSlots += m.bDetailVerified;
            s.GlassMaterialSlots += m.bGlass;
            s.TransmissionVerifiedSlots += m.bTransmissionVerified;
            s.ClosedPaneSlots += m.bClosedPaneVerified;
            s.CurvedGlassSlots += m.bCurvedGlassVerified;
            s.MirrorMaterialSlots += m.bMirror;
            s.VerifiedMirrorSlots += m.bMirrorVerified;
            s.MaxDetailStrength = std::max(s.MaxDetailStrength, m.DetailRelief);
            s.MaxDetailOcclusion = std::max(s.MaxDetailOcclusion, m.DetailOcclusion);
            s.MaxDetailParallax = std::max(s.MaxDetailParallax, m.DetailParallax);
            if (m.bTransmissionVerified) ++verified;
            if (m.Instance) {
                component->SetMaterial(j, m.Instance);
                ++s.MaterialSlotsRebound;
                if (m.MirrorPlane)
                    if (auto record = MakePlanarMirror(*m.MirrorPlane, component, j)) PlanarMirrors.push_back(*record);
            }
        }
        // The shadow setting covers the whole mesh, so a single opaque or skipped slot is enough
        // to keep it.
        if (!bPathTraced && component->GetNumMaterials() > 0 && verified == component->GetNumMaterials()) {
            component->SetCastShadow(false);
            component->SetAffectDistanceFieldLighting(false);
            ++s.OpticalShadowExemptMeshes;
        }
    }
    s.TextureImagesDecoded = view.DecodedImages;
}

void AVarnoRenderGameMode::UpdatePlanarMirror() {
    if (PlanarMirrors.empty() || bPathTraced || GEngine().bNullRHI || !Camera) return;
    const FTransform view = Camera->GetActorTransform();
    const FVector t = view.Translation, f = view.Rotation.GetAxisX(), r = view.Rotation.GetAxisY(), u = view.Rotation.GetAxisZ();
    auto cc = Camera->GetCameraComponent();
    const bool ortho = cc->ProjectionMode == ECameraProjectionMode::Orthographic;
    // Degrees * pi / 360 is half the view angle in radians. At 90 degrees the tangent is 1, so the
    // view reaches as far to each side as it is deep.
    const double halfTan = std::tan(cc->FieldOfView * 3.14159265358979323846 / 360.0);
    const int held = ActiveMirrorIndex;
    int chosen = -1;
    double best = 0.0;
    for (int i = 0; i < int(PlanarMirrors.size()); ++i) {
        const FPlanarMirror& m = PlanarMirrors[std::size_t(i)];
        const FVector d = m.PlanePoint - t;
        const double depth = d | f;
        const double half = ortho ? cc->OrthoWidth * 0.5 : std::max(depth, 0.0) * halfTan;
        // The mirror is tested as a sphere of its Radius around PlanePoint and skipped when it
        // lies wholly behind the camera or beyond the half width or half height at its depth.
        if (!(depth + m.Radius > 0) || m.Component.expired() || std::abs(d | r) > m.Radius + half ||
            std::abs(d | u) > half / cc->AspectRatio + m.Radius)
            continue;
        // Apparent size times how squarely the mirror faces the camera. A radius of 50 at depth
        // 200, seen head on, gives 0.25, or 0.295 for the held mirror. A rival must beat the
        // raised score, which keeps two similar mirrors from swapping back and forth. One seen
        // exactly edge on scores 0 and is not chosen.
        double score = m.Radius * std::abs(d.GetSafeNormal() | m.Normal) / std::max(m.Radius, depth);
        if (i == held) score *= 1.18;
        if (score > best) best = score, chosen = i;
    }
    // The old slot gets its own material back before the index is dropped, also when no mirror is
    // in view any more.
    if (chosen != held && ActiveMirrorIndex != -1) {
        if (auto c = PlanarMirrors[std::size_t(ActiveMirrorIndex)].Component.lock())
            c->SetMaterial(PlanarMirrors[std::size_t(ActiveMirrorIndex)].SlotIndex, ActiveMirrorSourceMaterial);
        ActiveMirrorSourceMaterial.reset();
        ActiveMirrorIndex = -1;
    }
    if (chosen < 0) return;
    // Created when a mirror is first chosen. The material is loaded before the actor is spawned,
    // so a failed load leaves no actor behind and the next call tries again.
    if (!MirrorCapture) {
        auto material = LoadPlanarMirrorMaterial();
        if (!material) return;
        MirrorCapture = GetWorld()->SpawnActor<ASceneCapture2D>();
        if (!MirrorCapture) return;
        auto capture = MirrorCapture->GetCaptureComponent2D();
        ConfigureMirrorCapture(*capture, bStill);
        for (const char* key : {"LumenSkylightLeaking", "LumenFullSkylightLeakingDistance"})
            if (cc->PostProcessSettings.Values.count(key))
                capture->PostProcessSettings.Set(key, cc->PostProcessSettings.Get(key), cc->PostProcessSettings.IsOverridden(key));
        auto target = std::make_shared<UTextureRenderTarget2D>();
        target->SizeX = bStill ? 1536 : 768;
        target->SizeY = bStill ? 864 : 432;
        target->ForceLinearGamma = true;
        capture->TextureTarget = target;
        LitMirrorMaterial = UMaterialInstanceDynamic::Create(material, MirrorCapture);
        LitMirrorMaterial->SetTextureParameterValue("Reflection", target);
    }
    const FPlanarMirror& m = PlanarMirrors[std::size_t(chosen)];
    FVector n = m.Normal;
    // The normal is turned toward the camera, so either face can reflect. The plane then moves out
    // past half the thickness, which puts the mirror's own body behind the clip plane.
    if (((t - m.PlanePoint) | n) < 0) n = -n;
    const FVector q = m.PlanePoint + n * (m.HalfThickness + 0.08);
    const FTransform x = MirrorCameraTransform(view, q, n);
    const bool changed = !x.Equals(MirrorCaptureTransform, 0.001);
    // A live view with the same mirror, an unmoved camera and no refresh frames left needs no new
    // capture; a still is captured on each call that gets this far.
    if (!bStill && chosen == held && !changed && MirrorRefreshFrames == 0) return;
    auto capture = MirrorCapture->GetCaptureComponent2D();
    capture->ProjectionType = cc->ProjectionMode;
    capture->FOVAngle = cc->FieldOfView;
    capture->OrthoWidth = cc->OrthoWidth;
    capture->ClipPlaneBase = q;
    capture->ClipPlaneNormal = n;
    // Another mirror means an unrelated view, so the temporal history of the last one must not
    // carry over.
    capture->bCameraCutThisFrame = chosen != held;
    MirrorCapture->SetActorTransform(x);
    capture->CaptureSceneDeferred();
    if (chosen != held) {
        ActiveMirrorIndex = chosen;
        auto component = m.Component.lock();
        // The slot's material is saved before the reflection replaces it below; the other order
        // would save the reflection as its own source.
        ActiveMirrorSourceMaterial = component ? component->GetMaterial(m.SlotIndex) : nullptr;
        FLinearColor tint{1, 1, 1, 1};
        if (ActiveMirrorSourceMaterial)
            if (auto v = ActiveMirrorSourceMaterial->GetVectorParameterValue("Tint")) tint = *v;
        LitMirrorMaterial->SetVectorParameterValue("Reflectance", {tint.R * 0.94, tint.G * 0.94, tint.B * 0.94, tint.A * 0.94});
        if (component) component->SetMaterial(m.SlotIndex, LitMirrorMaterial);
        MirrorCaptureTransform = x;
        MirrorRefreshFrames = 32;
    } else if (changed) {
        MirrorCaptureTransform = x;
        MirrorRefreshFrames = 32;
    } else if (MirrorRefreshFrames > 0) {
        // After a change a live view captures for 32 more calls and then rests. The stored
        // transform moves on when a change exceeds the tolerance, so slow drift adds up until it
        // counts.
        --MirrorRefreshFrames;
    }
}
