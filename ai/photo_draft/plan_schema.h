#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace ruvo {

// JSON Schemas handed to the AI services with their requests. They carry no
// ranges: the plan reader checks every value whatever the service made of them.
QJsonObject constructionPlanSchema();
QJsonObject modellingBriefSchema();

// Whether every key of a plan object is a property of its schema node:
// "#plan" for the top level, "#camera", "#opening", or a part kind's word.
// Unknown kinds pass here; the builders refuse them.
bool planFieldsKnown(const QJsonObject& object, const QString& node);

// "object", "arrangement", "interior", "exterior".
QJsonArray photoDraftScopes();

} // namespace ruvo
