#pragma once

#include "unreal/engine/engine_world.h"

#include <QJsonObject>

#include <memory>
#include <optional>

// One mirror slot's plane, engine axes, centimetres.
struct FPlanarMirror {
    std::weak_ptr<UStaticMeshComponent> Component;
    int32_t SlotIndex = 0;
    FVector PlanePoint;
    FVector Normal;
    double HalfThickness = 0.0;
    double Radius = 0.0;
};

// The record of a "varnoMirrorPlane" object (glTF metres and axes) for one slot, or none.
std::optional<FPlanarMirror> MakePlanarMirror(const QJsonObject& Plane, const std::shared_ptr<UStaticMeshComponent>& Component,
                                              int32_t Slot);
// The camera reflected in the plane through Q with unit normal N.
FTransform MirrorCameraTransform(const FTransform& CameraTransform, const FVector& Q, const FVector& N);
void ConfigureMirrorCapture(USceneCaptureComponent2D& Capture, bool bStill);
std::shared_ptr<UMaterial> LoadPlanarMirrorMaterial();
bool VerifyMirrorLightingConfiguration();
