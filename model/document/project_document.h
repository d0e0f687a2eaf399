#pragma once

#include <QByteArray>

namespace ruvo {

struct ProjectData;

// The project document: indented UTF-8 JSON whose "version" follows the content.
// The bytes depend on the project data alone, so equal projects give equal bytes.
QByteArray writeProjectJson(const ProjectData& project);
// The same bytes, with the objects' part already made by objectsJsonItems(project.objects).
QByteArray writeProjectJson(const ProjectData& project, const QByteArray& objectItems);

// Projects are equal when their objects and render data are and the project
// document writes the rest the same. By value: it empties parts of its copies.
bool operator==(ProjectData a, ProjectData b);

// Reads a project document and validates the result; throws std::runtime_error
// with the first fault met.
ProjectData readProjectJson(const QByteArray& bytes);

} // namespace ruvo
