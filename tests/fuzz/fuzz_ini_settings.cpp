// The settings file, which a user or another program may have edited: every
// text reads, and what it reads writes back to a text that, once written
// again, reads back the same keys and values.
#include "tests/fuzz/fuzz_support.h"

#include "platform/ini_settings.h"

#include <QMap>

namespace {

QByteArray rewrite(const QByteArray& text)
{
    return ruvo::encodeIniSettings(ruvo::decodeIniSettings(text));
}

// Each key with its value's own text: a NaN is not equal to itself.
QMap<QString, QByteArray> entries(const QByteArray& text)
{
    QMap<QString, QByteArray> out;
    const QSettings::SettingsMap settings = ruvo::decodeIniSettings(text);
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        out.insert(it.key(), ruvo::encodeIniSettings({{it.key(), it.value()}}));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        // As with Qt's own format, a key read from an odd section ("/key") is
        // written as the plain key it stands for, so the first rewrite may
        // still change keys and their order; from then on it keeps them.
        const QByteArray settled = rewrite(rewrite(bytes));
        if (entries(rewrite(settled)) != entries(settled))
            std::abort();
    });
    return 0;
}
