#pragma once

#include "unreal/engine/engine_objects.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <memory>
#include <optional>
#include <utility>

enum class ETextureSlot { Albedo = 0, RoughMetal = 1, NormalMap = 2 };
enum class EDetailKind { Wood = 0, Weave, Boucle, Leather, Stone, Mineral, Plaster, Brushed };

struct FDetailProfile {
    EDetailKind Kind;
    const char* TextureName;
    double TileWidthMm;
    double TileHeightMm;
    float ParallaxDepthMm;
    float RoughnessScale;
};
const FDetailProfile& DetailProfile(EDetailKind Kind);

// The renderer's view of one scene file: its arrays and its binary chunk.
struct FGltfSceneView {
    FGltfSceneView(const QJsonObject& Root, const QString& GlbPath);
    QByteArray ReadBufferView(int Index, qint64 MaxLength);
    // Where ReadBufferView would read, as an offset into the file and a length; none where it would read nothing.
    std::optional<std::pair<qint64, qint64>> BufferViewRange(int Index, qint64 MaxLength) const;
    std::shared_ptr<UTexture2D> CreateTexture(int Texture, ETextureSlot Slot);

    int32_t DecodedImages = 0;
    std::unique_ptr<QFile> Reader;
    QJsonArray Textures, Images, BufferViews, Samplers;
    qint64 BinaryOffset = 0;
    qint64 BinaryLength = 0;
    int64_t TextureBudget = 536870912;
    std::map<int64_t, std::shared_ptr<UTexture2D>> TextureCache;
};

struct FMaterialMapping;
void BindGltfTexture(FGltfSceneView& View, FMaterialMapping& Mapping, const QString& Name, const QJsonObject* Info,
                     ETextureSlot Slot);
std::optional<FDetailProfile> FindDetailProfile(const QJsonObject& Extras, double Roughness, double Metallic);
double JsonNumberOr(const QJsonObject& Object, const QString& Key, double Default);
