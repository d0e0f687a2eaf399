#pragma once

#include "drawings/cad_export/cad_model.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ruvo {

struct DxfTag {
    std::int32_t code = 0;
    QByteArrayView value; // trimmed, into the bytes being read
};

// One record of a DXF file: the value of its group-0 tag and the tags after it.
struct DxfRecord {
    QByteArrayView type;
    std::span<const DxfTag> tags;

    // The first tag with the code, if any.
    std::optional<QByteArrayView> find(std::int32_t code) const;
    QString value(std::int32_t code, const QString& fallback = {}) const;
    // C-locale real of the first tag with the code; absent or empty: the
    // fallback; anything else that is not a finite number throws.
    double number(std::int32_t code, double fallback) const;
    QPointF point(std::int32_t code) const; // (code, code + 10)
    std::vector<double> sequence(std::int32_t code) const;
};

// Reads back the dialect the DXF writer produces into a CAD model: units, the
// opening view, layers, model-space entities with their counts, bounds,
// dimension values, and what it does not support. Throws the first fault.
CadModel readDxfModel(const QByteArray& bytes);

} // namespace ruvo
