#pragma once

#include "ai/scene_answers/capture_records.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace ruvo::ai_scene {

// The three coordinates, each rounded to 0.1 (halves away from zero).
QJsonArray pointJson(const Vec3& point);

// round(value * 10) / 10 with halves away from zero.
double roundTenth(double value);

// An object schema over `properties`: every property required, no others.
QJsonObject objectSchema(const QJsonObject& properties);

// The answer schema of fixture identification or of material assignment.
QJsonObject answerSchema(bool fixtures);

// The labelled image, with the style reference beside it when there is one.
QImage composeStyleReference(const QImage& labelled, const QImage& reference);

// The NATIVE MATERIALS table of the material prompt.
QJsonArray nativeMaterialsTable(const QList<RenderMaterial>& library);

// The prompt of one section run, UTF-8.
QByteArray analysisPrompt(const WhiteModelCapture& capture, bool fixtures, const QList<RenderMaterial>& library,
                          const QString& styleBrief, bool hasReference);

} // namespace ruvo::ai_scene
