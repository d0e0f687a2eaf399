#pragma once

#include "model/records/vec3.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ruvo {

// One PDF page, rendered to PNG and laid flat on a principal plane.
struct PdfUnderlay {
    QString id;
    QString name;
    QByteArray png;
    std::int32_t page = 1;
    std::int32_t plane = 0; // 0 XY, 1 XZ, 2 YZ
    Vec3 origin;
    double width = 1.0;
    double height = 1.0;
    double angle = 0.0;
    double opacity = 0.65;
    bool visible = true;

    friend bool operator==(const PdfUnderlay&, const PdfUnderlay&) = default;
};

} // namespace ruvo
