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

enum class DocumentParse {
    // The objects array's items on all cores where the bytes allow it.
    ItemsOnAllCores,
    // One parse of the whole document on the calling thread.
    WholeDocument,
};

// Reads a project document and validates the result; throws std::runtime_error
// with the first fault met. Both ways of parsing give the same result.
ProjectData readProjectJson(const QByteArray& bytes, DocumentParse parse = DocumentParse::ItemsOnAllCores);

} // namespace ruvo
