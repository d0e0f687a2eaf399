#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// A typed copy-array instruction after a move-copy: "*4", "4*", "x4" or "4x"
// repeat the copy four times at the same offset; "/4" divides the offset into
// four equal steps.
struct CopyArrayRequest {
    int count = 0;
    bool divide = false;
};

// Reads the instruction; throws the user message for anything else or a count
// outside 1..1000.
CopyArrayRequest parseCopyArray(const QString& text);

// Typed text meant for the copy array rather than for the running tool.
bool isCopyArrayText(const QString& text, bool copyRemembered);

// The offsets of every copy from the source, the remembered copy included.
std::vector<Vec3> copyArrayOffsets(const Vec3& offset, const CopyArrayRequest& request);

} // namespace ruvo
