#pragma once

#include "ai/services/render_photo_client.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

namespace ruvo {

// The fixed instruction texts of render retouching.
extern const char* const retouchPrompt;
extern const char* const colourAnalysisPrompt;
extern const char* const codexImageGenPrompt;

// `image` as an sRGB JPEG (quality 94) fitting `maxSide`, transparency over
// white; empty bytes on any failure.
QByteArray encodeAiImageJpeg(QImage image, int maxSide);

// `prompt`, the instruction to answer with one JSON object, and the schema.
QString promptWithSchema(const QString& prompt, const QJsonObject& schema);

namespace render_photo {

// The JSON schema of the six colour controls.
QJsonObject colourSchema();

// The JSON body of a Gemini (interactions or, with `vertex`, generateContent)
// or Claude (colour analysis) retouch request.
QJsonObject buildRetouchRequest(Client::Provider provider, const QString& model, const QByteArray& jpeg, bool fourK,
                                bool vertex);

} // namespace render_photo

} // namespace ruvo
