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

// Whether the call names the open project as last read: "project_id" and
// "revision" are the JSON strings of the project id and of the revision in
// decimal. A missing member or a revision sent as a number never matches.
bool mcpRevisionMatches(const Document& document, const QJsonObject& arguments);

// The image as PNG in base64 text; throws "Could not encode the observation image."
QString encodeObservationPng(const QImage& image);

} // namespace ruvo
