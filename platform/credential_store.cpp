// GLib names a member "signals", which Qt defines as a keyword: GLib first.
#include <libsecret/secret.h>

#include "platform/credential_store.h"

namespace ruvo {

namespace {

// One attribute names the credential; the schema keeps our items apart from
// other programs' in the same keyring.
const SecretSchema* credentialSchema()
{
    static const SecretSchema schema = {
        "org.varno.GenericCredential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

} // namespace

QByteArray readGenericCredential(const QByteArray& target)
{
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(credentialSchema(), nullptr, &error, "target",
                                                            target.constData(), nullptr);
    if (error) {
        g_error_free(error);
        return {};
    }
    if (!value)
        return {};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return secret;
}

bool writeGenericCredential(const QByteArray& target, const QByteArray& secret)
{
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT,
                                                              target.constData(), value, nullptr, &error, "target",
                                                              target.constData(), nullptr);
    secret_value_unref(value);
    if (error) {
        g_error_free(error);
        return false;
    }
    return stored;
}

bool deleteGenericCredential(const QByteArray& target)
{
    GError* error = nullptr;
    secret_password_clear_sync(credentialSchema(), nullptr, &error, "target", target.constData(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    // Clearing nothing is not an error: the credential is gone either way.
    return true;
}

} // namespace ruvo
