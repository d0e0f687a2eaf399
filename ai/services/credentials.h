#pragma once

#include "ai/services/render_photo_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ruvo {

// The largest secret the credential store takes, and the longest key the
// settings dialog accepts.
inline constexpr qsizetype credentialSecretLimit = 2560;
inline constexpr qsizetype pastedKeyLimit = 2048;

// A provider's connection for one purpose from the settings store; the key
// from the credential store only with `withKey`, and never for the agents.
render_photo::Client::Credentials loadProviderCredentials(int provider, bool forRender, bool withKey);

// "varno.ai.<n>", with ".vertex"/".studio" for Gemini and the SHA-256 of the
// endpoint for the Custom API.
QByteArray credentialTarget(int provider, const render_photo::Client::Credentials& credentials);

// The secret under `target`, empty when absent or unreadable.
QByteArray readCredential(const QByteArray& target);

// Stores `secret` under `target`; an empty secret deletes (a missing
// credential deletes fine); a secret over the limit is refused unstored.
bool writeCredential(const QByteArray& target, const QByteArray& secret);

// 1 to 150 characters of [A-Za-z0-9._-], a letter or digit first, and not
// shaped like an OpenAI or Google API key.
bool isValidModelId(const QString& text);

// An https URL with a host, without user info, query or fragment, whose path
// ends in "/images/edits".
bool isValidImageEditEndpoint(const QUrl& url);

// A pasted key, trimmed: at most 2048 visible ASCII characters (empty keeps
// the stored key).
bool isValidPastedKey(const QString& text);

} // namespace ruvo
