/*
 * Checks the path of an AI provider's settings and key: the rules for model names, endpoints and
 * pasted keys, the name a key is stored under, the stored choices, and the secret store itself.
 * The provider and its credentials decide the store name, and loading credentials joins the stored
 * settings with the key found under that name. Tests that change the "ai" settings group clear it
 * first, as they share the default QSettings. The round trip through the store runs only inside a
 * private keyring, started by a parent test.
 */
#include "ai/services/credentials.h"
#include "ai/services/provider_settings.h"
#include "fake_agent.h"
#include "tests/support/private_keyring.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSettings>

using namespace ruvo;
using Provider = render_photo::Client::Provider;

// Names may hold letters of either case, digits, dots, dashes and underscores, up to 150
// characters, and may not start with a dot or dash. Text that starts like an API key is refused.
// The final newline has its own case because a pattern ending in $ can match just before it.
TEST(ModelIds, AcceptedAndRefused)
{
    for (const char* good : {"gpt-4.1", "claude-haiku-4-5", "a", "gemini-3.1-flash-image", "O4_mini"})
        EXPECT_TRUE(isValidModelId(QString::fromLatin1(good))) << good;
    const QString longest(150, QLatin1Char('a'));
    EXPECT_TRUE(isValidModelId(longest));
    for (const QString& bad : {QString(), QStringLiteral("gpt 4"), longest + QLatin1Char('a'), QStringLiteral(".gpt"),
                               QStringLiteral("-gpt"), QStringLiteral("AIzaSyExample"), QStringLiteral("sk-proj-abc"),
                               QStringLiteral("gpt/4"), QStringLiteral("模型"), QStringLiteral("gpt-4\n")})
        EXPECT_FALSE(isValidModelId(bad)) << bad.toStdString();
}

// Needs https, a host and exactly the path /v1/images/edits, with case and the missing end slash
// both counting. A port is allowed; a user name, a query or a fragment is not, and even a bare "?"
// counts as a query.
TEST(ImageEditEndpoints, AcceptedAndRefused)
{
    EXPECT_TRUE(isValidImageEditEndpoint(QUrl(QStringLiteral("https://api.example.com:8443/v1/images/edits"))));
    EXPECT_TRUE(isValidImageEditEndpoint(QUrl(QString::fromLatin1(openAiImageEditEndpoint))));
    for (const char* bad : {"http://api.example.com/v1/images/edits", "https://user:pw@api.example.com/v1/images/edits",
                            "https://user@api.example.com/v1/images/edits", "https://api.example.com/v1/images/edits?",
                            "https://api.example.com/v1/images/edits?a=1", "https://api.example.com/v1/images/edits#x",
                            "https://api.example.com/v1/images/edits/", "https://api.example.com/v1/Images/Edits",
                            "https:///v1/images/edits", "not a url", ""})
        EXPECT_FALSE(isValidImageEditEndpoint(QUrl(QString::fromLatin1(bad), QUrl::StrictMode))) << bad;
}

// Blanks around a key are accepted but not inside it, which also rules out a pasted "Bearer "
// prefix. Empty text is valid, and writing an empty secret to the store removes the entry.
TEST(PastedKeys, VisibleAsciiUpToTheLimit)
{
    EXPECT_TRUE(isValidPastedKey(QString(2048, QLatin1Char('k'))));
    EXPECT_FALSE(isValidPastedKey(QString(2049, QLatin1Char('k'))));
    EXPECT_TRUE(isValidPastedKey(QStringLiteral("  sk-abc  ")));
    EXPECT_TRUE(isValidPastedKey(QString()));
    for (const char* bad : {"Bearer sk-abc", "sk-a bc", "sk-abc\nsk-def", "sk-\tabc", "sk-abc\xc3\xa9"})
        EXPECT_FALSE(isValidPastedKey(QString::fromUtf8(bad))) << bad;
}

TEST(CredentialTargets, NamesPerProviderAndSource)
{
    render_photo::Client::Credentials studio;
    render_photo::Client::Credentials vertex;
    vertex.vertexExpress = true;
    EXPECT_EQ(credentialTarget(Provider::GeminiApi, studio), QByteArray("varno.ai.1.studio"));
    EXPECT_EQ(credentialTarget(Provider::GeminiApi, vertex), QByteArray("varno.ai.1.vertex"));
    // The vertex flag matters only for Gemini; here it is set and adds no suffix.
    EXPECT_EQ(credentialTarget(Provider::ClaudeApi, vertex), QByteArray("varno.ai.2"));
    EXPECT_EQ(credentialTarget(Provider::OpenAiApi, studio), QByteArray("varno.ai.5"));
    render_photo::Client::Credentials custom;
    custom.endpoint = QUrl(QStringLiteral("https://edit.example.com/v1/images/edits"));
    // The endpoint's hash is part of the name, so a key saved for one custom endpoint is not found
    // after switching to another.
    EXPECT_EQ(credentialTarget(Provider::CustomApi, custom),
              "varno.ai.3." + QCryptographicHash::hash("https://edit.example.com/v1/images/edits",
                                                       QCryptographicHash::Sha256).toHex());
}

TEST(ProviderSettings, DefaultsChoicesAndStoredNumbers)
{
    QSettings settings;
    settings.remove(QStringLiteral("ai"));
    EXPECT_EQ(aiProvider(false), Provider::Codex);
    EXPECT_EQ(aiProvider(true), Provider::Codex);
    // The stored number and the provider expected for modelling and for rendering.
    struct Case {
        int stored;
        Provider modelling;
        Provider render;
    };
    // A custom provider (3) is taken for rendering, but modelling falls back to Codex. Numbers
    // outside the known range, such as 6 and -1, fall back to Codex for both.
    for (const Case& c : {Case{3, Provider::Codex, Provider::CustomApi}, Case{6, Provider::Codex, Provider::Codex},
                          Case{-1, Provider::Codex, Provider::Codex}, Case{5, Provider::OpenAiApi, Provider::OpenAiApi},
                          Case{4, Provider::Antigravity, Provider::Antigravity}}) {
        settings.setValue(QStringLiteral("ai/modelProvider"), c.stored);
        settings.setValue(QStringLiteral("ai/renderProvider"), c.stored);
        EXPECT_EQ(aiProvider(false), c.modelling) << c.stored;
        EXPECT_EQ(aiProvider(true), c.render) << c.stored;
    }
    EXPECT_EQ(providerModelChoices(Provider::CustomApi, false), (QStringList{QString(), "gpt-4.1", "gpt-5-mini"}));
    EXPECT_EQ(providerModelChoices(Provider::GeminiApi, true), (QStringList{"gemini-3.1-flash-image", "gemini-3-pro-image"}));
    EXPECT_EQ(providerSettingsPrefix(Provider::ClaudeApi), QStringLiteral("ai/providers/2/"));

    settings.remove(QStringLiteral("ai"));
    // The second argument picks the render or modelling model, and the last says whether to read
    // the key. It stays false in this test, so the secret store is not needed.
    const auto openAi = loadProviderCredentials(Provider::OpenAiApi, true, false);
    EXPECT_EQ(openAi.model, QStringLiteral("gpt-image-2"));
    EXPECT_EQ(openAi.endpoint, QUrl(QString::fromLatin1(openAiImageEditEndpoint)));
    settings.setValue(QStringLiteral("ai/providers/3/endpoint"), QStringLiteral("https://edit.example.com/v1/images/edits"));
    settings.setValue(QStringLiteral("ai/providers/1/vertexExpress"), true);
    settings.setValue(QStringLiteral("ai/providers/1/model"), QStringLiteral("gemini-x"));
    EXPECT_EQ(loadProviderCredentials(Provider::CustomApi, true, false).endpoint,
              QUrl(QStringLiteral("https://edit.example.com/v1/images/edits")));
    const auto gemini = loadProviderCredentials(Provider::GeminiApi, false, false);
    EXPECT_TRUE(gemini.vertexExpress);
    EXPECT_EQ(gemini.model, QStringLiteral("gemini-x"));
    // A custom endpoint is stored by now, yet it must not reach another provider.
    EXPECT_TRUE(loadProviderCredentials(Provider::ClaudeApi, true, false).endpoint.isEmpty());
    settings.remove(QStringLiteral("ai"));
}

TEST(CodexModelCache, ListedImageModelsOnceWithinTheSizeLimit)
{
    QTemporaryDir home;
    // The cache file is looked up under CODEX_HOME, so the test reads its own folder and not the
    // user's.
    varno_test::ScopedEnv codexHome("CODEX_HOME", home.path().toUtf8());
    EXPECT_TRUE(cachedCodexModels().isEmpty());
    // Only gpt-5.5 and o5 should remain, in file order. The others are hidden, take no images,
    // repeat a slug or have a name that isn't a valid model id.
    const QByteArray models =
        R"({"models":[{"slug":"gpt-5.5","visibility":"list","input_modalities":["text","image"]},)"
        R"({"slug":"hidden","visibility":"hide","input_modalities":["image"]},)"
        R"({"slug":"text-only","visibility":"list","input_modalities":["text"]},)"
        R"({"slug":"gpt-5.5","visibility":"list","input_modalities":["image"]},)"
        R"({"slug":"with space","visibility":"list","input_modalities":["image"]},)"
        R"({"slug":"sk-key","visibility":"list","input_modalities":["image"]},)"
        R"({"slug":"o5","visibility":"list","input_modalities":["image"]}]})";
    const QString path = home.filePath(QStringLiteral("models_cache.json"));
    // The file closes when the lambda returns, so the bytes are on disk before the next lookup.
    auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(models);
    EXPECT_EQ(cachedCodexModels(), (QStringList{"gpt-5.5", "o5"}));
    // Padded with blanks to exactly the limit it is read; a byte more and it is not.
    write(models + QByteArray(8 * 1024 * 1024 - models.size(), ' '));
    EXPECT_EQ(cachedCodexModels().size(), 2);
    write(models + QByteArray(8 * 1024 * 1024 - models.size() + 1, ' '));
    EXPECT_TRUE(cachedCodexModels().isEmpty());
    write("{not json");
    EXPECT_TRUE(cachedCodexModels().isEmpty());
}

TEST(Credentials, OversizedSecretIsRefusedWithoutTheStore)
{
    // No bus at all: an attempt to reach the store would fail the same way,
    // so the size limit is checked where nothing can answer.
    varno_test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    EXPECT_FALSE(writeCredential("varno.ai.2", QByteArray(credentialSecretLimit + 1, 'k')));
    // An unreachable store reads as empty, just like a missing entry, so a caller can't tell the
    // two apart.
    EXPECT_TRUE(readCredential("varno.ai.2").isEmpty());
}

TEST(Credentials, StoredInAPrivateKeyring)
{
    // The argument is a test filter that picks the KeyringChild test below, which skips itself in
    // an ordinary run.
    varno_test::runInPrivateKeyring("KeyringChild.*");
}

TEST(KeyringChild, WriteReadDeleteAndNothingInTheSettings)
{
    // Without this check an ordinary run would write to and delete from the user's own keyring.
    if (!varno_test::insidePrivateKeyring())
        GTEST_SKIP() << "runs inside its private keyring";
    // The time makes the key differ between runs, so the search of the settings file at the end
    // can't match an older value.
    const QByteArray key = "sk-test-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // Deleting an entry that may not exist still counts as success.
    EXPECT_TRUE(writeCredential("varno.ai.2", QByteArray()));
    EXPECT_TRUE(readCredential("varno.ai.2").isEmpty());
    ASSERT_TRUE(writeCredential("varno.ai.2", key));
    EXPECT_EQ(readCredential("varno.ai.2"), key);
    // Looks the entry up through a test helper too, so the check does not rest on readCredential
    // alone.
    EXPECT_EQ(varno_test::keyringLookup("varno.ai.2"), key);
    EXPECT_EQ(loadProviderCredentials(Provider::ClaudeApi, true, true).key, key);
    // The key is loaded only when the last argument asks for it, and Codex gets none even then.
    EXPECT_TRUE(loadProviderCredentials(Provider::ClaudeApi, true, false).key.isEmpty());
    EXPECT_TRUE(loadProviderCredentials(Provider::Codex, true, true).key.isEmpty());

    const QByteArray largest(credentialSecretLimit, 'k');
    ASSERT_TRUE(writeCredential("varno.ai.5", largest));
    EXPECT_EQ(readCredential("varno.ai.5"), largest);
    // A refused write must leave the earlier secret in place, as the next read confirms.
    EXPECT_FALSE(writeCredential("varno.ai.5", largest + 'k'));
    EXPECT_EQ(readCredential("varno.ai.5"), largest);

    // The two Gemini sources keep separate keys.
    ASSERT_TRUE(writeCredential("varno.ai.1.vertex", "vertex-key"));
    QSettings().setValue(QStringLiteral("ai/providers/1/vertexExpress"), false);
    // With the flag off, the lookup goes to varno.ai.1.studio, which was never written.
    EXPECT_TRUE(loadProviderCredentials(Provider::GeminiApi, true, true).key.isEmpty());
    QSettings().setValue(QStringLiteral("ai/providers/1/vertexExpress"), true);
    EXPECT_EQ(loadProviderCredentials(Provider::GeminiApi, true, true).key, QByteArray("vertex-key"));

    // An empty secret deletes the entry, and both ways of reading must agree that it is gone.
    EXPECT_TRUE(writeCredential("varno.ai.2", QByteArray()));
    EXPECT_TRUE(readCredential("varno.ai.2").isEmpty());
    EXPECT_TRUE(varno_test::keyringLookup("varno.ai.2").isEmpty());
    // Writes pending settings to disk first; otherwise the search below could pass on an outdated
    // file.
    QSettings().sync();
    EXPECT_FALSE(varno_test::fileBytes(QSettings().fileName()).contains(key));
}
