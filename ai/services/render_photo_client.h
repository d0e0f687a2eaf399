#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ruvo::render_photo {

// The render retouch client's shared types: the AI providers, whose numbers
// are stored in settings keys, credential names and widget data, and the
// connection a request is built from.
class Client {
public:
    enum Provider : int {
        Codex = 0,
        GeminiApi = 1,
        ClaudeApi = 2,
        CustomApi = 3,
        Antigravity = 4,
        OpenAiApi = 5,
    };

    struct Credentials {
        QByteArray key; // as stored, UTF-8; empty when none or not asked for
        QString model; // empty: automatic (Codex) or none
        QUrl endpoint; // image-edit URL of the OpenAI and Custom APIs
        bool vertexExpress = false; // Gemini key source
        bool operator==(const Credentials&) const = default;
    };
};

} // namespace ruvo::render_photo
