#pragma once

#include "model/records/render_material.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>

#include <optional>

namespace ruvo {

// The paint bucket: its colour or render material, the material paint mode and the eyedropper.
struct ViewportPaintState {
    QColor paintColor = QColor(QStringLiteral("#d6b98c"));
    bool materialPaintMode = false;
    bool eyedropperArmed = false;
    bool eyedropperBaseOnly = false;
    // The material library edits the selected surfaces; set by its dock. The faces keep
    // their selection tint until a material is taken up for painting.
    bool materialEditing = false;
    std::optional<RenderMaterial> currentRenderMaterial;
    QMap<QString, QByteArray> currentRenderTextures;
};

} // namespace ruvo
