#pragma once

#include <QJsonObject>

namespace ruvo {

// The JSON schema of the "edits" of varno_edit: at most 24 steps ("move",
// "copy", "rotate", "paint", "push_pull", "cut_hole"), each naming its target
// by its 1-based position in the call's "targets".
QJsonObject editDeltaSchema();

} // namespace ruvo
