#pragma once

class QProgressDialog;

namespace ruvo {

// Keeps a key that was already held down when `dialog` came up from cancelling
// it: the system repeats a held key into whichever window takes the focus, and
// a progress dialog takes it as soon as it shows. A fresh press still cancels.
void ignoreKeysHeldBeforeShowing(QProgressDialog& dialog);

} // namespace ruvo
