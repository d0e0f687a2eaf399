#pragma once

#include <QString>

namespace ruvo {

// Moves the file `from` to the name `to` in one step that fails when anything
// already exists at `to`, so an existing file is never replaced. False with the
// system's error text when it did not move.
bool renameNoReplace(const QString& from, const QString& to, QString& errorText);

// The same through a hard link that fails on an existing name, then removal of
// `from`; what renameNoReplace falls back to where the filesystem refuses an
// exclusive rename.
bool linkNoReplace(const QString& from, const QString& to, QString& errorText);

} // namespace ruvo
