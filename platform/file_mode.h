#pragma once

#include <QString>

#include <optional>

namespace ruvo {

// The permission bits of the file a path leads to (through links), exactly as
// the system keeps them, set-id and sticky bits included and whoever asks;
// none when nothing is there.
std::optional<unsigned> fileModeBits(const QString& path);

// Gives the file at path exactly those bits; false with the system's reason.
bool setFileModeBits(const QString& path, unsigned mode, QString& errorText);

} // namespace ruvo
