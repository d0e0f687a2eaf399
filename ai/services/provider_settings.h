#pragma once

#include "ai/services/render_photo_client.h"

#include <QString>
#include <QStringList>

namespace ruvo {

// OpenAI's image-edit endpoint, also the Custom API's default.
inline constexpr const char* openAiImageEditEndpoint = "https://api.openai.com/v1/images/edits";

// The display name of a provider number ("Codex", "Gemini API", ...).
QString providerDisplayName(int provider);

// The default provider for render photo finish or for modelling; numbers
// outside the table, and the Custom API for modelling, read as Codex.
render_photo::Client::Provider aiProvider(bool forRender);

// "ai/providers/<n>/".
QString providerSettingsPrefix(int provider);

// The built-in defaults: modelling model first, render model second.
QStringList defaultProviderModels(int provider);

// The default for the purpose, then the catalogue's other models.
QStringList providerModelChoices(int provider, bool forRender);

// Image-capable listed models of the Codex agent's own model cache, in file
// order without duplicates; empty when the cache is missing or unusable.
QStringList cachedCodexModels();

} // namespace ruvo
