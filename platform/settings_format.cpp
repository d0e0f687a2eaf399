#include "platform/settings_format.h"

#include "platform/ini_settings.h"

#include <QFileDevice>

#include <unistd.h>

namespace ruvo {
namespace {

// Qt holds its settings lock around these two: they must not make a QSettings.

bool readSettings(QIODevice& device, QSettings::SettingsMap& settings)
{
    const QByteArray text = device.readAll();
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (file && file->error() != QFileDevice::NoError)
        return false;
    // A line Qt would pass over does not fail the read: Qt would then drop
    // every key of the file and write the next change over all of them.
    settings = decodeIniSettings(text);
    return true;
}

bool writeSettings(QIODevice& device, const QSettings::SettingsMap& settings)
{
    const QByteArray text = encodeIniSettings(settings);
    if (device.write(text) != text.size())
        return false;
    // The last part of the text waits in the device's buffer: a failure to
    // write it shows only here, and a false keeps the earlier file.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || (file->flush() && ::fsync(file->handle()) == 0);
}

} // namespace

QSettings::Format useSettingsFormat()
{
    static const QSettings::Format format
        = QSettings::registerFormat(QStringLiteral("conf"), readSettings, writeSettings, Qt::CaseSensitive);
    QSettings::setDefaultFormat(format);
    return format;
}

} // namespace ruvo
