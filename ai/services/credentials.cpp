/*
 * Reads a provider's connection from the settings store and its key from the credential store, and
 * checks models, endpoints and keys that a user may enter. The name a key is stored under comes
 * from credentialTarget, which depends on the endpoint or the Vertex choice, so those fields must
 * be filled in before a key is looked up. The three validity checks only return a verdict; they
 * change and store nothing.
 */
#include "ai/services/credentials.h"

#include "ai/services/provider_settings.h"
#include "platform/credential_store.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSettings>

namespace ruvo {

using Provider = render_photo::Client::Provider;

render_photo::Client::Credentials loadProviderCredentials(int provider, bool forRender, bool withKey)
{
    const QString group = providerSettingsPrefix(provider);
    const QStringList defaults = defaultProviderModels(provider);
    QSettings settings;
    render_photo::Client::Credentials credentials;
    credentials.model = forRender ? settings.value(group + QStringLiteral("renderModel"), defaults.value(1)).toString()
                                  : settings.value(group + QStringLiteral("model"), defaults.value(0)).toString();
    if (provider == Provider::GeminiApi)
        credentials.vertexExpress = settings.value(group + QStringLiteral("vertexExpress"), false).toBool();
    if (provider == Provider::OpenAiApi)
        credentials.endpoint = QUrl(QString::fromLatin1(openAiImageEditEndpoint));
    // Strict parsing leaves a malformed endpoint invalid instead of repairing it, so
    // isValidImageEditEndpoint refuses it later.
    if (provider == Provider::CustomApi)
        credentials.endpoint =
            QUrl(settings.value(group + QStringLiteral("endpoint"), QString::fromLatin1(openAiImageEditEndpoint)).toString(),
                 QUrl::StrictMode);
    // Must stay last: the target is built from the vertexExpress and endpoint values set above.
    if (withKey && provider != Provider::Codex && provider != Provider::Antigravity)
        credentials.key = readCredential(credentialTarget(provider, credentials));
    return credentials;
}

QByteArray credentialTarget(int provider, const render_photo::Client::Credentials& credentials)
{
    QByteArray target = "varno.ai." + QByteArray::number(provider);
    // Ties a key to its exact endpoint: once the endpoint is edited the lookup uses another name,
    // so the old key is not picked up for the new address.
    if (provider == Provider::CustomApi)
        target += "."
                  + QCryptographicHash::hash(credentials.endpoint.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha256)
                        .toHex();
    else if (provider == Provider::GeminiApi)
        target += credentials.vertexExpress ? ".vertex" : ".studio";
    return target;
}

QByteArray readCredential(const QByteArray& target)
{
    return readGenericCredential(target);
}

bool writeCredential(const QByteArray& target, const QByteArray& secret)
{
    if (secret.isEmpty())
        return deleteGenericCredential(target);
    if (secret.size() > credentialSecretLimit)
        return false;
    return writeGenericCredential(target, secret);
}

bool isValidModelId(const QString& text)
{
    // Anchored on the whole text: "$" alone would let a trailing line break through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9][a-zA-Z0-9._-]{0,149}")));
    // A key pasted into a model field must not travel as a model id.
    return pattern.match(text).hasMatch() && !text.startsWith(QStringLiteral("sk-"))
           && !text.startsWith(QStringLiteral("AIza"));
}

bool isValidImageEditEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host(QUrl::FullyDecoded).isEmpty())
        return false;
    // Removing the user info changes the authority only if there was some, so "user@host" is
    // refused while "host:8443" passes.
    if (url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo) != url.authority(QUrl::FullyEncoded))
        return false;
    if (url.hasQuery() || url.hasFragment())
        return false;
    return url.path(QUrl::FullyDecoded).endsWith(QStringLiteral("/images/edits"));
}

bool isValidPastedKey(const QString& text)
{
    // Trimming affects only this local copy: text with outer spaces passes, and the caller still
    // holds it untrimmed. Blanks or line breaks inside the key fail the loop below.
    const QString key = text.trimmed();
    if (key.size() > pastedKeyLimit)
        return false;
    for (const QChar c : key) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

} // namespace ruvo
