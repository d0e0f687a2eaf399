#pragma once

#include "model/records/entity.h"

#include <QByteArray>
#include <QJsonObject>

#include <exception>
#include <optional>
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

struct ObjectsArraySplit;

// The entities of an objects array's items, in order, read ahead of the document
// they belong to; fault is the first item's fault in that order.
struct ObjectItemsRead {
    std::size_t count = 0;
    std::vector<Entity> entities;
    std::exception_ptr fault;
};
// Parses the split's items out of bytes and reads them on all cores; empty when
// an item is not well-formed JSON, which only the whole document's parse reports.
std::optional<ObjectItemsRead> readObjectItems(const QByteArray& bytes, const ObjectsArraySplit& split);

// Reads and validates the entity list; throws std::runtime_error on the first fault.
// With items, the document's objects array is empty and its entities are those.
std::vector<Entity> readObjectsDocument(const QJsonObject& document, ObjectItemsRead* items = nullptr);

} // namespace ruvo
