/*
 * Holds what is recorded for one mapped material: its dynamic instance, texture counts, and the
 * state of its detail, glass and mirror handling.
 */
#pragma once

#include "unreal/engine/engine_objects.h"

#include <QJsonObject>
#include <QString>

#include <memory>

struct FMaterialMapping {
    std::shared_ptr<UMaterialInstanceDynamic> Instance;
    int32_t TexturesVerified = 0;
    int32_t TexturesMissing = 0;
    bool bDetailVerified = false;
    bool bGlass = false;
    bool bTransmissionVerified = false;
    bool bClosedPaneVerified = false;
    bool bCurvedGlassVerified = false;
    bool bMirror = false;
    bool bMirrorVerified = false;
    float DetailRelief = 0.0f;
    float DetailOcclusion = 0.0f;
    float DetailParallax = 0.0f;
    // Null by default, so test it before reading the mirror plane.
    std::shared_ptr<QJsonObject> MirrorPlane;
};

// The glTF material index a name carries after "VarnoMaterial_", or -1.
int32_t ParseMaterialIndex(const QString& Name);
