#pragma once

#include "model/records/render_material.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ruvo {

// The 23 texture names that ship with the program, referenced as "builtin:<name>".
const QStringList& builtinTextureNames();
bool isBuiltinMaterial(const QString& reference);

// Throws std::runtime_error with the first broken rule of the material record.
void validateRenderMaterial(const RenderMaterial& material);

QJsonObject renderMaterialToJson(const RenderMaterial& material);
// Reads and validates one material object; throws std::runtime_error on the first fault.
RenderMaterial renderMaterialFromJson(const QJsonObject& object);

// An embedded texture entry: 1 byte to 64 MiB, keyed by its lower-case SHA-256 hex,
// decodable as an image. Throws std::runtime_error otherwise.
void validateTextureData(const QString& id, const QByteArray& bytes);
// Decodes image bytes, scaled down to fit a square of maxSide pixels.
QImage decodeTextureImage(const QByteArray& bytes, int maxSide);

} // namespace ruvo
