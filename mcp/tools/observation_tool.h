#pragma once

#include "mcp/observation/observation_cache.h"

#include <QJsonObject>

#include <memory>

class QWidget;

namespace ruvo {
class Document;
class SelectionManager;
} // namespace ruvo

namespace ruvo::mcp_observation {

// varno_view's observation: "capture" renders 1 to 8 off-screen pictures of
// the open project (gray, wire, normal, depth, silhouette or object_id);
// "pick" reports what lies under one pixel of such a picture. Runs as a
// background task behind its progress dialog, reusing the viewport's cached
// scene when nothing changed; changes neither the document nor the selection.
QJsonObject observe(const Document& document, const SelectionManager& selection, const QJsonObject& arguments,
                    QWidget* parent, std::shared_ptr<Cache>& cache);

} // namespace ruvo::mcp_observation
