#include "model/records/hdr_environment_bytes.h"

#include <QFile>

#include <mutex>
#include <stdexcept>

// Resources of a static library are registered by name, outside any namespace.
static void registerEnvironmentResources()
{
    Q_INIT_RESOURCE(environments);
}

namespace ruvo {

QByteArray hdrEnvironmentBytes(int choice, const QByteArray& projectPanorama)
{
    if (choice != 1)
        return projectPanorama;
    static std::once_flag registered;
    std::call_once(registered, registerEnvironmentResources);
    QFile file(QStringLiteral(":/environments/varno-daylight.hdr"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Bundled HDR panorama is missing");
    return file.readAll();
}

} // namespace ruvo
