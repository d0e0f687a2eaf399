#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace ruvo {

// Appearance of a surface for rendering; texture slots hold references
// ("builtin:<name>" or the SHA-256 of an embedded image), never bytes.
struct RenderMaterial {
    QString name = QStringLiteral("Custom");
    QString category = QStringLiteral("自訂");
    QColor tint = QColor(255, 255, 255);
    double roughness = 0.5;
    double metallic = 0.0;
    double bump = 0.0;
    double normalStrength = 1.0;
    double coat = 0.0;
    double transmission = 0.0;
    double ior = 1.52;
    double glassThickness = 6.0;
    bool mirror = false;
    double width = 1000.0;
    double height = 1000.0;
    double angle = 0.0;
    double offsetU = 0.0;
    double offsetV = 0.0;
    QString albedo;
    QString normal;
    QString roughnessMap;
    QString heightMap;
    bool mirrored = true;
    bool normalFlipY = false;
    bool roughnessIsGloss = false;
    std::int32_t roughnessChannel = 0;

    bool operator==(const RenderMaterial& other) const;
};

} // namespace ruvo
