#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace ruvo {

// The items of a document's root "objects" array as they lie in its bytes, so
// that each can be parsed on its own core; rest is the document with the array
// emptied. Parsing rest and every item gives the same values as parsing the
// whole document, and the document is well-formed exactly when all of them are.
struct ObjectsArraySplit {
    struct Item {
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    QByteArray rest;
    std::vector<Item> items;
};

// Empty for anything the scan cannot vouch for (no root object, no or a second
// "objects" key, an escaped key at the root, an item that is not an object,
// anything but blanks and commas between items, deep nesting, more than
// maxItems items): the caller then parses the whole document.
std::optional<ObjectsArraySplit> splitObjectsArray(const QByteArray& bytes, std::size_t maxItems);

} // namespace ruvo
