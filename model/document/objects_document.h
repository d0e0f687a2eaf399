#pragma once

#include "model/records/entity.h"

#include <QByteArray>
#include <QJsonObject>

#include <vector>

namespace ruvo {

// {"format": "Solvane", "version": 1, "units": "mm", "geometry": ..., "objects": [...]}
QJsonObject writeObjectsDocument(const std::vector<Entity>& entities);

// The objects document as indented UTF-8 JSON; equal lists give equal bytes.
QByteArray objectsDocumentBytes(const std::vector<Entity>& entities);

// The items of the root's "objects" array as the indented document writes them,
// made on all cores; with indentedWithObjects the bytes are those of one indented
// QJsonDocument of the whole root.
QByteArray objectsJsonItems(const std::vector<Entity>& entities);
// The indented bytes of root, whose "objects" is an empty array, with items in it.
QByteArray indentedWithObjects(const QJsonObject& root, const QByteArray& items);

// Reads and validates the entity list; throws std::runtime_error on the first fault.
std::vector<Entity> readObjectsDocument(const QJsonObject& document);

} // namespace ruvo
