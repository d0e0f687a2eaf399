#pragma once

#include "model/records/render_light.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <vector>

namespace ruvo {

// Sections of the project document that the renderers use: materials, embedded
// textures, lights and the HDR panorama. Readers throw std::runtime_error.

// A finite JSON number; a missing key fails as well ("Invalid render light number").
double readLightNumber(const QJsonObject& light, const QString& key);

QJsonArray renderLightsToJson(const std::vector<RenderLight>& lights);
std::vector<RenderLight> readRenderLights(const QJsonValue& value);

QJsonObject renderMaterialsToJson(const QMap<QString, RenderMaterial>& materials);
QMap<QString, RenderMaterial> readRenderMaterials(const QJsonValue& value);

QJsonObject renderTexturesToJson(const QMap<QString, QByteArray>& textures);
QMap<QString, QByteArray> readRenderTextures(const QJsonValue& value);

// Measures the base64 text before decoding, so an oversized panorama is never decoded.
QByteArray readHdrImage(const QJsonValue& value);

} // namespace ruvo
