#pragma once

#include "model/records/render_material.h"
#include "model/records/texture_store.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

#include <array>

namespace ruvo::ai_material {

// A render material with its own store holding its one albedo PNG.
struct GeneratedMaterial {
    RenderMaterial material;
    TextureStore textures;
};

// The room surfaces, in atlas order: top-left, top-right, bottom-left, bottom-right.
enum RoomSurface : int { Floor = 0, Wall = 1, Ceiling = 2, Furniture = 3 };

// The Codex agent's instructions for one material or the 2 x 2 room atlas.
QByteArray materialPrompt(const QString& brief, bool withReference, bool roomAtlas);

// The reply's JSON object, a fenced code block unwrapped; empty when unreadable.
QJsonObject parseReplyObject(const QString& reply);

// A material whose albedo is `image` (sRGB, at most 2048 pixels a side, opaque
// PNG) and whose other fields come from the reply where they are in range.
GeneratedMaterial materialFromImage(QImage image, const QString& reply, const QString& defaultName);

// The four room-surface materials of a 2 x 2 atlas, each quadrant inset.
std::array<GeneratedMaterial, 4> roomMaterialsFromAtlas(const QImage& atlas, const QString& reply, bool english);

} // namespace ruvo::ai_material
