#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// JSON Schemas handed to the AI services with their requests. They carry no
// ranges: the plan reader checks every value whatever the service made of them.
QJsonObject constructionPlanSchema();
QJsonObject modellingBriefSchema();

// "object", "arrangement", "interior", "exterior".
QJsonArray photoDraftScopes();

} // namespace ruvo
