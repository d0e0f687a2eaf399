/*
 * Writes a box as three JSON arrays; an axis from 1 to 3 gets size 2.
 */
#include "mesh/core/report_json.h"

namespace ruvo {

QJsonObject boundsJson(const Bounds& box)
{
    QJsonObject json;
    json.insert(QLatin1String("min_mm"), toJsonArray(box.min));
    json.insert(QLatin1String("max_mm"), toJsonArray(box.max));
    json.insert(QLatin1String("size_mm"), toJsonArray(box.max - box.min));
    return json;
}

} // namespace ruvo
