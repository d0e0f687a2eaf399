#pragma once

#include <QJsonObject>
#include <QString>

class QImage;

namespace ruvo {

class Document;

// What heads the replies about the open project: {"project_id", "revision"
// (the revision counter as decimal text), "units": "mm", "object_count"}.
// Two summaries differ once the project or its revision changed.
QJsonObject mcpProjectSummary(const Document& document);

// The image as PNG in base64 text; throws "Could not encode the observation image."
QString encodeObservationPng(const QImage& image);

} // namespace ruvo
