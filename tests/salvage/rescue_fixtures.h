#pragma once

#include "model/records/entity.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace salvage_test {

// A box (rectangle of width by depth raised by the height) at a position.
ruvo::Entity box(const QString& id, ruvo::Vec3 position, ruvo::Vec3 size, const QString& parent = {});
ruvo::Entity group(const QString& id, ruvo::Vec3 position, ruvo::Vec3 rotation, const QString& parent = {});

// The clipboard bytes varno writes for these entities.
QByteArray modelBytes(const std::vector<ruvo::Entity>& entities);

// Two groups, one turned a quarter about Z, a box nested in it, a hidden box
// and a B-rep block; world bounds (-1000, -1000, -5) to (0, 610, 30).
std::vector<ruvo::Entity> sampleModel();

// Temporary rescue files left beside `target`.
QStringList leftovers(const QString& target);

QByteArray readFile(const QString& path);
// Writes the bytes, failing the current test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

// Lowercase hex SHA-256 of a file as sha256sum prints it.
QString sha256sumOf(const QString& path);

} // namespace salvage_test
