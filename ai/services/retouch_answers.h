#pragma once

#include "ai/services/render_photo_client.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace ruvo::render_photo {

inline constexpr qsizetype aiImageBase64Limit = 67108868;
inline constexpr qsizetype aiImageBytesLimit = 50331648;
inline constexpr qint64 aiImagePixelLimit = 20000000;

// The base64 text of the image in a service's JSON answer, or empty.
QString extractAiImageBase64(Client::Provider provider, const QJsonObject& answer, bool vertex);

// A PNG, JPEG or WebP image from strict base64 within the size limits, or a
// null image.
QImage decodeAiImage(const QString& base64);

// The decoding thread's work: the answer's image, or with `claude` the source
// graded by the answer's colour settings; the holder stays null otherwise.
void decodeRetouchReply(const std::shared_ptr<QImage>& holder, const QByteArray& answer, Client::Provider provider,
                        const QImage& source, bool claude, bool vertex);

} // namespace ruvo::render_photo
