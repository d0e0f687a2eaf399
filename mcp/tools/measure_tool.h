#pragma once

#include <QJsonObject>

namespace ruvo {

class Document;
class Viewport;

// varno_measure: the geometry report ("measure", the default), solid
// "collision", "mesh_overlap", "mesh_deviation" and the mesh "ray_profile" and
// "section_profile". Costly work runs as a background task behind its progress
// dialog; a result from a project that changed meanwhile is refused. Never
// changes the model.
QJsonObject mcpMeasure(Document& document, Viewport& viewport, const QJsonObject& arguments);

// The two profile actions, with the summary the measure tool took first.
QJsonObject mcpMeshProfiles(Document& document, Viewport& viewport, const QJsonObject& arguments,
                            const QJsonObject& summary);

} // namespace ruvo
