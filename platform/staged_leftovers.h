#pragma once

#include <QString>

namespace ruvo {

// A staged file or folder is locked by its writer for as long as the writer
// holds it, and the system drops the lock when the writer ends, however it
// ends. What a killed writer left is then what carries a staged name and
// nobody holds, whichever instance of the programs finds it.

enum class StagedKind { File, Folder };

// Locks the entry just made at path, open as fd. False when the entry at path
// is no longer the one fd names (a writer took it for a leftover before the
// lock), so the caller makes another.
bool holdStagedEntry(int fd, const QString& path);

// Removes, from folder, the entries of the kind named stem followed by
// pattern (each X of it any letter or digit) that nobody holds. Links and
// entries of another kind stay; so does whatever cannot be locked.
void removeUnheldLeftovers(const QString& folder, const QString& stem, const QString& pattern, StagedKind kind);

} // namespace ruvo
