#pragma once

#include "model/records/render_material.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace ruvo {

// A glTF material (an empty object for a primitive without one) as a render
// material: metallic-roughness factors, base colour in sRGB, the three texture
// slots through `textureId`, and the notices of what is simplified.
RenderMaterial glbRenderMaterial(const QJsonObject& material,
    const std::function<QString(const QJsonValue&)>& textureId, const std::function<void(const QString&)>& addWarning);

} // namespace ruvo
