/*
 * Implements materials, mesh and light components, actors and the world that holds them. A dynamic
 * material instance answers a parameter from its own overrides first and then asks its parent,
 * down to a UMaterial's defaults. Actor setters read the current transform, change a part and
 * write the result to every component. The world shares ownership of its actors, while an actor's
 * World pointer leads back and is cleared when the actor is destroyed or the world ends.
 */
#include "unreal/engine/engine_world.h"

#include <QImage>

#include <algorithm>
#include <cmath>

// Expects four bytes a pixel, as the name argb32 says; a 2 by 3 image gives 24 bytes. Rows are
// copied one by one, so any padding at the end of a scan line stays out.
UTexture2D::FMip UTexture2D::FMip::OfImage(const QImage& argb32) {
    FMip mip;
    mip.Width = argb32.width();
    mip.Height = argb32.height();
    mip.Bgra.reserve(std::size_t(mip.Width) * std::size_t(mip.Height) * 4);
    for (int y = 0; y < argb32.height(); ++y)
        mip.Bgra.insert(mip.Bgra.end(), argb32.constScanLine(y), argb32.constScanLine(y) + 4 * argb32.width());
    return mip;
}

FLinearColor UMaterialInterface::SurfaceTint() const {
    // Light grey stands in when no "Tint" is found.
    return GetVectorParameterValue("Tint").value_or(FLinearColor{0.8, 0.8, 0.8, 1.0});
}

std::optional<double> UMaterial::GetScalarParameterValue(const QString& name) const {
    auto it = Defaults.Scalars.find(name);
    if (it == Defaults.Scalars.end()) return std::nullopt;
    return it->second;
}

std::optional<FLinearColor> UMaterial::GetVectorParameterValue(const QString& name) const {
    auto it = Defaults.Vectors.find(name);
    if (it == Defaults.Vectors.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<UMaterialInstanceDynamic> UMaterialInstanceDynamic::Create(
    const std::shared_ptr<UMaterialInterface>& parent, const std::shared_ptr<UObject>& outer) {
    // Without a parent there is no instance, so callers must expect null.
    if (!parent) return nullptr;
    auto m = std::make_shared<UMaterialInstanceDynamic>();
    m->Parent = parent;
    m->Outer = outer;
    // Two instances of one parent get the same name, so the name does not tell them apart.
    m->Name = "MID_" + parent->GetName();
    return m;
}

// Looks at this instance alone, which lets a caller tell an override from an inherited value.
std::optional<double> UMaterialInstanceDynamic::GetOverriddenScalar(const QString& name) const {
    auto it = Overrides.Scalars.find(name);
    if (it == Overrides.Scalars.end()) return std::nullopt;
    return it->second;
}

std::optional<FLinearColor> UMaterialInstanceDynamic::GetOverriddenVector(const QString& name) const {
    auto it = Overrides.Vectors.find(name);
    if (it == Overrides.Vectors.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<UObject> UMaterialInstanceDynamic::GetOverriddenTexture(const QString& name) const {
    auto it = Overrides.Textures.find(name);
    return it == Overrides.Textures.end() ? nullptr : it->second;
}

std::optional<double> UMaterialInstanceDynamic::GetScalarParameterValue(const QString& name) const {
    // Tests presence, not value: an override of 0.0 still hides a parent's 0.5.
    if (auto v = GetOverriddenScalar(name)) return v;
    return Parent ? Parent->GetScalarParameterValue(name) : std::nullopt;
}

std::optional<FLinearColor> UMaterialInstanceDynamic::GetVectorParameterValue(const QString& name) const {
    if (auto v = GetOverriddenVector(name)) return v;
    return Parent ? Parent->GetVectorParameterValue(name) : std::nullopt;
}

FLinearColor UMaterialInstanceDynamic::SurfaceTint() const {
    // Only this instance's own "Reflectance" counts; one set on a parent is passed over, and the
    // tint lookup follows.
    if (auto reflectance = GetOverriddenVector("Reflectance")) return *reflectance;
    return UMaterialInterface::SurfaceTint();
}

void FBox::Include(const FBox& o) {
    if (!o.IsValid) return;
    // A box that is not valid holds nothing, so its corners must not enter the minimum and maximum
    // below.
    if (!IsValid) {
        *this = o;
        return;
    }
    Min = {std::min(Min.X, o.Min.X), std::min(Min.Y, o.Min.Y), std::min(Min.Z, o.Min.Z)};
    Max = {std::max(Max.X, o.Max.X), std::max(Max.Y, o.Max.Y), std::max(Max.Z, o.Max.Z)};
}

std::shared_ptr<UMaterialInterface> UStaticMeshComponent::GetMaterial(int slot) const {
    // Null means either a slot out of range or a slot without an override.
    if (slot < 0 || slot >= int(OverrideMaterials.size())) return nullptr;
    return OverrideMaterials[std::size_t(slot)];
}

void UStaticMeshComponent::SetMaterial(int slot, const std::shared_ptr<UMaterialInterface>& m) {
    // Slots exist only after SetStaticMesh has made them; a material set earlier is dropped.
    if (slot < 0 || slot >= int(OverrideMaterials.size())) return;
    OverrideMaterials[std::size_t(slot)] = m;
}

void UStaticMeshComponent::SetStaticMesh(const std::shared_ptr<UStaticMesh>& m) {
    StaticMesh = m;
    // One slot per section, all emptied, even when the same mesh is set again.
    OverrideMaterials.assign(m ? m->Sections.size() : 0, nullptr);
}

// Transforms every vertex and grows the box by each, which stays tight under rotation but walks
// the whole mesh on each call. Positions are flat x, y, z triples; an incomplete last one is
// ignored.
FBox UStaticMeshComponent::Bounds() const {
    FBox box;
    if (!StaticMesh) return box;
    for (const auto& s : StaticMesh->Sections)
        for (std::size_t i = 0; i + 2 < s.Positions.size(); i += 3) {
            const FVector p = WorldTransform.TransformPosition({s.Positions[i], s.Positions[i + 1], s.Positions[i + 2]});
            box.Include(FBox{p, p, true});
        }
    return box;
}

// Rounds each channel to one of 256 sRGB steps and converts it back to linear: 0.5 encodes to
// about 0.735, rounds to 188/255 and returns as about 0.503. NaN and infinity become 0, and alpha
// is set to 1.
void ULightComponent::SetLightColor(const FLinearColor& c) {
    auto quantise = [](double v) {
        v = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0);
        const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        const double q = std::round(s * 255.0) / 255.0;
        return q <= 0.04045 ? q / 12.92 : std::pow((q + 0.055) / 1.055, 2.4);
    };
    LightColor = {quantise(c.R), quantise(c.G), quantise(c.B), 1.0};
}

void AActor::SetActorTransform(const FTransform& t) {
    // Components all receive the same transform, so no offset between them survives.
    for (auto& c : Components) c->WorldTransform = t;
}

void AActor::SetActorLocation(const FVector& l) {
    // Starting from the current transform keeps its other parts, such as the rotation.
    FTransform t = GetActorTransform();
    t.Translation = l;
    SetActorTransform(t);
}

void AActor::SetActorRotation(const FRotator& r) {
    FTransform t = GetActorTransform();
    t.Rotation = r.Quaternion();
    SetActorTransform(t);
}

void AActor::SetActorLocationAndRotation(const FVector& l, const FRotator& r) {
    FTransform t = GetActorTransform();
    t.Translation = l;
    t.Rotation = r.Quaternion();
    SetActorTransform(t);
}

void AActor::AddActorWorldOffset(const FVector& d) { SetActorLocation(GetActorLocation() + d); }

void AActor::Destroy() {
    // The world may hold the last reference, so the actor can be gone after this call. If it lives
    // on, World is null and a second Destroy does nothing.
    if (World) World->DestroyActor(this);
}

UWorld::~UWorld() {
    // Actors can outlive the world through other shared pointers; a later Destroy must not reach a
    // dead world.
    for (auto& a : Actors) a->World = nullptr;
}

// Returns a snapshot that shares ownership, so callers may destroy actors while looping over it.
std::vector<std::shared_ptr<AActor>> UWorld::AllActors() const {
    std::vector<std::shared_ptr<AActor>> out;
    out.reserve(Actors.size());
    for (const auto& a : Actors)
        if (!a->bPendingKill) out.push_back(a);
    return out;
}

void UWorld::DestroyActor(AActor* actor) {
    auto it = std::find_if(Actors.begin(), Actors.end(), [&](const auto& a) { return a.get() == actor; });
    if (it == Actors.end()) return;
    // Keep the actor alive while its caller still holds the raw pointer.
    std::shared_ptr<AActor> keep = *it;
    // Whoever still holds the actor can see from this flag that it has left the world.
    keep->bPendingKill = true;
    keep->World = nullptr;
    Actors.erase(it);
}

FDelegateHandle UWorld::AddOnActorSpawnedHandler(std::function<void(AActor*)> handler) {
    // Handles count upwards and are not reused after a removal.
    const FDelegateHandle h = NextHandle++;
    SpawnHandlers[h] = std::move(handler);
    return h;
}

void UWorld::RemoveOnActorSpawnedHandler(FDelegateHandle handle) { SpawnHandlers.erase(handle); }

void UWorld::NotifySpawned(const std::shared_ptr<AActor>& actor) {
    // Iterates over a copy, so handlers may add or remove handlers meanwhile. One removed during
    // the round is still called in it; one added waits for the next spawn.
    const auto handlers = SpawnHandlers;
    for (const auto& [h, f] : handlers) f(actor.get());
}
