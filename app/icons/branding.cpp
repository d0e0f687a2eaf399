#include "app/icons/branding.h"

#include <QString>

#include <mutex>

// The resource bundle lives in this static library; registering it by hand
// keeps the linker from dropping it.
static void registerBrandingResources()
{
    Q_INIT_RESOURCE(branding);
}

namespace ruvo {

QIcon applicationIcon()
{
    static QIcon icon;
    static std::once_flag once;
    std::call_once(once, [] {
        registerBrandingResources();
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
            icon.addFile(QStringLiteral(":/branding/icon-%1.png").arg(size), QSize(size, size), QIcon::Normal, QIcon::Off);
    });
    return icon;
}

QPixmap fullLogoPixmap()
{
    registerBrandingResources();
    QPixmap logo;
    logo.load(QStringLiteral(":/branding/full-logo.png"));
    return logo;
}

} // namespace ruvo
