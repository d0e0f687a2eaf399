/*
 * Models the engine's scene as plain data: materials, textures and meshes, and the components that
 * use them. Code that builds the scene writes these fields through small setters, and a renderer
 * reads them later; apart from a few counters, nothing here announces a change. Ownership runs
 * downwards through shared pointers, from component to mesh and material and from material
 * instance to parent, while links back up are weak so that no cycle keeps objects alive. Material
 * values are looked up by name, with an instance's overrides kept apart from its parent's values.
 */
#pragma once

#include "unreal/engine/engine_math.h"

#include <QString>

class QImage;

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The engine's objects: plain C++ objects owned through shared pointers;
// a weak pointer stands for the engine's weak object reference.
template <class T>
using TObjectPtr = std::shared_ptr<T>;
template <class T>
using TWeakObjectPtr = std::weak_ptr<T>;

struct FLinearColor {
    double R = 0.0, G = 0.0, B = 0.0, A = 1.0;
    // Compares the doubles exactly, alpha included. A colour that has been through an 8-bit or
    // float conversion will generally not equal its source.
    friend bool operator==(const FLinearColor&, const FLinearColor&) = default;
};

class UObject {
public:
    // Makes the class polymorphic, which dynamic_pointer_cast needs to turn the UObject from
    // FContent::LoadObject into a texture, mesh or material.
    virtual ~UObject() = default;
    QString Name;
    QString GetName() const { return Name; }
};

enum class TextureAddress { Wrap, Clamp, Mirror };

// A transient 2D texture of 8-bit BGRA texels with its mips.
class UTexture2D : public UObject {
public:
    // One level of the texture, four bytes a texel with no row padding: a detail texture of 128 by
    // 128 holds 65,536 bytes.
    struct FMip {
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> Bgra;
        // The texels of an image in QImage::Format_ARGB32, BGRA in memory.
        static FMip OfImage(const QImage& argb32);
    };
    std::vector<FMip> Mips;
    TextureAddress AddressX = TextureAddress::Wrap;
    TextureAddress AddressY = TextureAddress::Wrap;
    // Right for colours. Textures that carry data, such as the height patterns, have to clear it.
    bool SRGB = true;
    bool NeverStream = true;
    // Rises with each UpdateResource call, so a reader that remembers the number can tell that its
    // copy of the texels is stale.
    int ResourceUpdates = 0;
    void UpdateResource() { ++ResourceUpdates; }
    // An importer keeps an image compressed until a renderer first asks for
    // its texels, so that a texture no slot ends up using is never decoded.
    std::function<void(UTexture2D&)> PendingDecode;
    // Call this before reading Mips, which may still be empty while a decode is pending. There is
    // no lock, so calls on the same texture must not overlap.
    void EnsureDecoded() {
        if (!PendingDecode) return;
        // The function is taken out before it runs, so a decode that comes back to EnsureDecoded
        // returns at once instead of recursing. What it captured, such as the compressed image, is
        // released afterwards, and it is not tried a second time.
        auto decode = std::move(PendingDecode);
        PendingDecode = nullptr;
        decode(*this);
    }
};

// A transient cube texture, half-float RGBA, six faces in one mip.
class UTextureCube : public UObject {
public:
    int Side = 0;
    // Raw bytes, eight a texel: 48 times the square of Side in all, or 3,145,728 for a side of
    // 256.
    std::vector<std::uint8_t> HalfTexels;
    bool SRGB = false;
    bool NeverStream = true;
    void UpdateResource() {}
};

class UTextureRenderTarget2D : public UObject {
public:
    int SizeX = 0;
    int SizeY = 0;
    FLinearColor ClearColor{0, 0, 0, 1};
    bool ForceLinearGamma = false;
};

enum class EBlendMode { Opaque, Masked, Translucent };

// A parameter value of a material: scalars, vectors and textures by name.
struct FMaterialParameters {
    std::map<QString, double> Scalars;
    std::map<QString, FLinearColor> Vectors;
    // Held as UObject so that 2D textures, cube textures and render targets all fit; a reader has
    // to cast to the type it expects.
    std::map<QString, std::shared_ptr<UObject>> Textures;
};

class UMaterialInterface : public UObject {
public:
    // Inherited values included.
    virtual std::optional<double> GetScalarParameterValue(const QString& name) const = 0;
    // An empty result means that no value is known under the name, which differs from a value of
    // zero or black.
    virtual std::optional<FLinearColor> GetVectorParameterValue(const QString& name) const = 0;
    virtual EBlendMode GetBlendMode() const = 0;
    virtual bool HasThinTranslucentShading() const = 0;
    // Surface look for the scene renderer.
    virtual FLinearColor SurfaceTint() const;
};

// A master material of the packaged content, or one the importer made.
class UMaterial : public UMaterialInterface {
public:
    EBlendMode BlendMode = EBlendMode::Opaque;
    bool ThinTranslucent = false;
    FMaterialParameters Defaults;
    std::optional<double> GetScalarParameterValue(const QString& name) const override;
    std::optional<FLinearColor> GetVectorParameterValue(const QString& name) const override;
    EBlendMode GetBlendMode() const override { return BlendMode; }
    bool HasThinTranslucentShading() const override { return ThinTranslucent; }
};

class UMaterialInstanceDynamic : public UMaterialInterface {
public:
    static std::shared_ptr<UMaterialInstanceDynamic> Create(const std::shared_ptr<UMaterialInterface>& parent,
                                                            const std::shared_ptr<UObject>& outer);
    // May itself be an instance, in which case queries climb the chain. The chain must not loop,
    // or they would recurse without end.
    std::shared_ptr<UMaterialInterface> Parent;
    // Weak because the outer object may own this instance, and a shared pointer back would keep
    // both alive forever.
    std::weak_ptr<UObject> Outer;
    FMaterialParameters Overrides;

    // The value narrows to float before it is stored as a double, so 0.1 reads back as about
    // 0.1000000015. Compare with a tolerance.
    void SetScalarParameterValue(const QString& name, float value) { Overrides.Scalars[name] = value; }
    void SetVectorParameterValue(const QString& name, const FLinearColor& value) { Overrides.Vectors[name] = value; }
    void SetTextureParameterValue(const QString& name, const std::shared_ptr<UObject>& value) {
        Overrides.Textures[name] = value;
    }
    // Overridden values only.
    std::optional<double> GetOverriddenScalar(const QString& name) const;
    std::optional<FLinearColor> GetOverriddenVector(const QString& name) const;
    std::shared_ptr<UObject> GetOverriddenTexture(const QString& name) const;

    std::optional<double> GetScalarParameterValue(const QString& name) const override;
    std::optional<FLinearColor> GetVectorParameterValue(const QString& name) const override;
    // Blend mode comes from the parent alone and cannot be overridden here; an instance without a
    // parent counts as opaque.
    EBlendMode GetBlendMode() const override { return Parent ? Parent->GetBlendMode() : EBlendMode::Opaque; }
    bool HasThinTranslucentShading() const override { return Parent && Parent->HasThinTranslucentShading(); }
    FLinearColor SurfaceTint() const override;
};

// Triangles of one imported mesh in world centimetres, one section per material slot.
class UStaticMesh : public UObject {
public:
    // Triangles are written out in full without an index list: 12 triangles take 108 position
    // floats and, when present, 108 for normals and 72 for UVs. Test the optional arrays for
    // emptiness before indexing them in step with the positions.
    struct FSection {
        std::vector<float> Positions;  // nine per triangle
        std::vector<float> Normals;    // empty or nine per triangle
        std::vector<float> UVs;        // empty or six per triangle (TEXCOORD_0)
        QString MaterialSlotName;
    };
    std::vector<FSection> Sections;
};

enum class EComponentMobility { Static, Stationary, Movable };
enum class ECameraProjectionMode { Perspective, Orthographic };

class UActorComponent : public UObject {
public:
    std::weak_ptr<class AActor> Owner;
    // Null if no owner was set or the actor is gone. Otherwise the returned pointer keeps the
    // actor alive while it is held.
    std::shared_ptr<AActor> GetOwner() const { return Owner.lock(); }
};

class USceneComponent : public UActorComponent {
public:
    // Already in world space; no parent transform is applied by the setters or by
    // GetForwardVector.
    FTransform WorldTransform;
    EComponentMobility Mobility = EComponentMobility::Static;
    bool bVisible = true;
    void SetMobility(EComponentMobility m) { Mobility = m; }
    void SetVisibility(bool visible) { bVisible = visible; }
    bool IsVisible() const { return bVisible; }
    FVector GetForwardVector() const { return WorldTransform.Rotation.GetAxisX(); }
    // Keeps the quaternion, not the angles, so these may read back differently: pitch 100 returns
    // as pitch 80 with yaw and roll turned by 180. Scale is left alone.
    void SetWorldRotation(const FRotator& r) { WorldTransform.Rotation = r.Quaternion(); }
    void SetWorldLocationAndRotation(const FVector& l, const FRotator& r) {
        WorldTransform.Translation = l;
        SetWorldRotation(r);
    }
    void SetWorldLocation(const FVector& l) { WorldTransform.Translation = l; }
};

struct FBox {
    FVector Min, Max;
    // Separates an empty box from a point at the origin, since both have zero Min and Max. Check
    // it before using the centre or extent.
    bool IsValid = false;
    FVector GetCenter() const { return (Min + Max) * 0.5; }
    // Half the size, measured from the centre: a side from 0 to 10 gives centre 5 and extent 5.
    FVector GetExtent() const { return (Max - Min) * 0.5; }
    void Include(const FBox& o);
};

class UStaticMeshComponent : public USceneComponent {
public:
    std::shared_ptr<UStaticMesh> StaticMesh;
    // Indexed by material slot. GetNumMaterials counts these entries and not the mesh's sections,
    // so the two agree just as long as this list is kept in step with the mesh.
    std::vector<std::shared_ptr<UMaterialInterface>> OverrideMaterials;
    bool bCastShadow = true;
    bool bAffectDistanceFieldLighting = true;
    bool bAffectDynamicIndirectLighting = true;
    bool bVisibleInRayTracing = true;
    bool bCollision = true;
    int GetNumMaterials() const { return int(OverrideMaterials.size()); }
    std::shared_ptr<UMaterialInterface> GetMaterial(int slot) const;
    void SetMaterial(int slot, const std::shared_ptr<UMaterialInterface>& m);
    void SetStaticMesh(const std::shared_ptr<UStaticMesh>& m);
    void SetCastShadow(bool v) { bCastShadow = v; }
    void SetAffectDistanceFieldLighting(bool v) { bAffectDistanceFieldLighting = v; }
    void SetAffectDynamicIndirectLighting(bool v) { bAffectDynamicIndirectLighting = v; }
    void SetVisibleInRayTracing(bool v) { bVisibleInRayTracing = v; }
    void SetCollisionEnabled(bool v) { bCollision = v; }
    FBox Bounds() const;
};

// The post-process values the renderer's Parts write, each with its override flag.
struct FPostProcessSettings {
    std::map<QString, double> Values;
    std::map<QString, bool> Overrides;
    // Stores the value even when the override is off, so Set(key, 5, false) makes Get return 5
    // while IsOverridden says false. A reader that honours overrides has to ask for both.
    void Set(const QString& key, double value, bool overrideOn = true) {
        Values[key] = value;
        Overrides[key] = overrideOn;
    }
    // The fallback covers keys that were not set; it does not apply to a value whose override is
    // off.
    double Get(const QString& key, double fallback = 0.0) const {
        auto it = Values.find(key);
        return it == Values.end() ? fallback : it->second;
    }
    bool IsOverridden(const QString& key) const {
        auto it = Overrides.find(key);
        return it != Overrides.end() && it->second;
    }
};

class UCameraComponent : public USceneComponent {
public:
    // The vertical angle follows from the aspect ratio: 90 degrees across at 16:9 is about 58.7
    // degrees high.
    double FieldOfView = 90.0;  // horizontal, degrees
    // In orthographic mode OrthoWidth sets the width of the view and FieldOfView has no effect.
    ECameraProjectionMode ProjectionMode = ECameraProjectionMode::Perspective;
    double OrthoWidth = 512.0;
    bool bConstrainAspectRatio = false;
    double AspectRatio = 1.7777778;
    FPostProcessSettings PostProcessSettings;
    double PostProcessBlendWeight = 1.0;
    void SetFieldOfView(double f) { FieldOfView = f; }
};

enum class ELightKind { Directional, Point, Spot, Rect };
enum class ELightUnits { Unitless, Candelas, Lumens };

class ULightComponent : public USceneComponent {
public:
    // One class serves all four kinds, so tell them apart by this field and not by type. Some
    // values concern one kind alone, as the cone angles do spot lights.
    ELightKind Kind = ELightKind::Point;
    double Intensity = 0.0;
    // Gives Intensity its meaning. SetIntensityUnits does not convert: 100 candelas switched to
    // lumens stays 100, though a point light of 100 candelas emits about 1257 lumens.
    ELightUnits IntensityUnits = ELightUnits::Candelas;
    FLinearColor LightColor{1, 1, 1, 1};
    bool CastShadows = true;
    double LightSourceAngle = 0.5357;
    double LightSourceSoftAngle = 0.0;
    bool bAtmosphereSunLight = false;
    double DynamicShadowDistanceMovableLight = 20000.0;
    double AttenuationRadius = 1000.0;
    double SourceRadius = 0.0;
    double SoftSourceRadius = 0.0;
    double OuterConeAngle = 44.0;
    double InnerConeAngle = 0.0;
    bool IsSpot() const { return Kind == ELightKind::Spot; }
    // Rect lights are left out, although they too have a position.
    bool IsPointOrSpot() const { return Kind == ELightKind::Point || Kind == ELightKind::Spot; }
    void SetIntensity(double v) { Intensity = v; }
    void SetIntensityUnits(ELightUnits u) { IntensityUnits = u; }
    // The engine keeps the colour as 8-bit sRGB.
    void SetLightColor(const FLinearColor& c);
    void SetCastShadows(bool v) { CastShadows = v; }
    // This and the setters below that cast to float lose the digits a float cannot hold, so exact
    // comparison with the double passed in may fail. SetIntensity keeps the full double.
    void SetLightSourceAngle(double v) { LightSourceAngle = float(v); }
    void SetLightSourceSoftAngle(double v) { LightSourceSoftAngle = float(v); }
    void SetAtmosphereSunLight(bool v) { bAtmosphereSunLight = v; }
    void SetDynamicShadowDistanceMovableLight(double v) { DynamicShadowDistanceMovableLight = float(v); }
    void SetAttenuationRadius(double v) { AttenuationRadius = float(v); }
    void SetSourceRadius(double v) { SourceRadius = float(v); }
    void SetSoftSourceRadius(double v) { SoftSourceRadius = float(v); }
    void SetOuterConeAngle(double v) { OuterConeAngle = float(v); }
    void SetInnerConeAngle(double v) { InnerConeAngle = float(v); }
};

class USkyAtmosphereComponent : public USceneComponent {
public:
    double MieScatteringScale = 0.003996;
    void SetMieScatteringScale(double v) { MieScatteringScale = float(v); }
};

enum class ESkyLightSourceType { CapturedScene, SpecifiedCubemap };

class USkyLightComponent : public USceneComponent {
public:
    // SetCubemap does not change this; a cubemap takes effect when the source is also set to
    // SpecifiedCubemap.
    ESkyLightSourceType SourceType = ESkyLightSourceType::CapturedScene;
    bool bLowerHemisphereIsBlack = true;
    std::shared_ptr<UTextureCube> Cubemap;
    double Intensity = 1.0;
    bool bRealTimeCapture = false;
    void SetCubemap(const std::shared_ptr<UTextureCube>& c) { Cubemap = c; }
    void SetIntensity(double v) { Intensity = float(v); }
    void SetRealTimeCapture(bool v) { bRealTimeCapture = v; }
};

class USceneCaptureComponent2D : public USceneComponent {
public:
    // With this and bCaptureOnMovement both on, the capture renews itself. To draw on request,
    // turn both off and call CaptureSceneDeferred.
    bool bCaptureEveryFrame = true;
    bool bCaptureOnMovement = true;
    bool bExcludeFromSceneTextureExtents = false;
    bool bAlwaysPersistRenderingState = false;
    bool bEnableClipPlane = false;
    bool bUseRayTracingIfEnabled = false;
    QString CaptureSource = "SceneColorHDR";
    std::map<QString, bool> ShowFlags;
    FPostProcessSettings PostProcessSettings;
    // Starts at 0, unlike the camera's 1, so PostProcessSettings has no influence on the capture
    // until this is raised.
    double PostProcessBlendWeight = 0.0;
    ECameraProjectionMode ProjectionType = ECameraProjectionMode::Perspective;
    double FOVAngle = 90.0;
    double OrthoWidth = 512.0;
    // A point on the clip plane, which together with ClipPlaneNormal defines it. Both matter just
    // when bEnableClipPlane is on.
    FVector ClipPlaneBase;
    FVector ClipPlaneNormal{0, 0, 1};
    bool bCameraCutThisFrame = false;
    std::shared_ptr<UTextureRenderTarget2D> TextureTarget;
    int CaptureRequests = 0;
    // Draws nothing itself. It raises a count, from which a renderer can see that a new capture is
    // due.
    void CaptureSceneDeferred() { ++CaptureRequests; }
};
