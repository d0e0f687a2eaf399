#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// The object of a JSON text as QJsonDocument::fromJson reads it, none when
// the text is not one. The long arrays right under the root object (a scene
// file's nodes, meshes and accessors) are cut at their elements and read on
// several threads; anything the cut cannot follow is read whole.
std::optional<QJsonObject> ReadJsonObjectInParts(const QByteArray& utf8);
