#pragma once

#include "model/records/render_material.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

// The library's categories in order of first appearance, each once.
QStringList materialCategories(const QList<RenderMaterial>& library);

// Whether a preset shows for a search text (trimmed, case ignored) and a
// category ("" for all): its name or category holds the text, and water
// presets also answer to any part of the word "water".
bool materialMatchesSearch(const RenderMaterial& material, const QString& text, const QString& category);

// The small picture of a material: its albedo (or white, 96 px) times its tint;
// a normal image replaces the albedo by the shading of water.
QImage materialSwatch(const QImage& albedo, const RenderMaterial& material, const QImage& normal);

// The pictures of texture references at a largest side, each loaded once and
// on several threads at a time; throws the first loading error met.
QHash<QString, QImage> materialPreviews(const QStringList& references, int maxSide);

// How the dock names a texture reference: "—", a built-in name, or the start
// of an embedded texture's id.
QString materialMapLabel(const QString& reference);

// The surface class of the dock's surface box: 0 opaque, 1 glass, 2 mirror, 3 water.
int materialSurfaceChoice(const RenderMaterial& material);

// The material after the user picked another surface class: water takes
// everything but the name from the library's first water preset; the other
// classes get their typical finish.
RenderMaterial materialWithSurfaceChoice(RenderMaterial material, int choice, const QList<RenderMaterial>& library);

} // namespace ruvo
