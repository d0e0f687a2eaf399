#pragma once

namespace ruvo {

// Makes a write past the process's file-size limit fail with its reason
// ("File too large") instead of ending the process with a signal, so a save
// that hits the limit is reported and the unsaved work stays. Called first
// thing by every program.
void ignoreFileSizeSignal();

} // namespace ruvo
