// Build step: paints the application icon at every size and the full logo as
// PNG files into the folder given as the only argument.
#include "branding_art.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString path = folder + QStringLiteral("/icon-%1.png").arg(size);
        if (!ruvo::paintApplicationIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString logo = folder + QStringLiteral("/full-logo.png");
    if (!ruvo::paintFullLogo().save(logo, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(logo));
        return 1;
    }
    return 0;
}
