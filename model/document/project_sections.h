#pragma once

#include "model/records/project_data.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <vector>

namespace ruvo {

// Sections of the project document around the model: saved views, the CAD reference
// origin, visibility, PDF underlays, drawings, component definitions and dimensions.
// Every reader throws std::runtime_error with its section's message.

// A JSON array of non-empty ids of at most 128 code units.
QStringList readVisibilityIds(const QJsonValue& value);

QJsonObject visibilityToJson(const VisibilitySettings& visibility);
VisibilitySettings readVisibility(const QJsonValue& value);

QJsonArray savedViewsToJson(const std::vector<SavedView>& views);
std::vector<SavedView> readSavedViews(const QJsonValue& value);

// The origin has a wider limit (±1e12) than other points of the document.
Vec3 readCadReferenceOrigin(const QJsonValue& value);

QJsonArray underlaysToJson(const std::vector<PdfUnderlay>& underlays);
// A value that is not an array reads as no underlays.
std::vector<PdfUnderlay> readUnderlays(const QJsonValue& value);

QJsonArray drawingsToJson(const std::vector<DrawingView>& drawings);
std::vector<DrawingView> readDrawings(const QJsonArray& array);

QJsonArray definitionsToJson(const std::vector<ComponentDefinition>& definitions);
std::vector<ComponentDefinition> readDefinitions(const QJsonArray& array);

// Each dimension carries its current "measurementValue" over the given entities
// (null when it cannot be measured); the reader ignores that key.
QJsonArray dimensionsToJson(const std::vector<ModelDimension>& dimensions, const std::vector<Entity>& entities);
std::vector<ModelDimension> readDimensions(const QJsonArray& array);

} // namespace ruvo
