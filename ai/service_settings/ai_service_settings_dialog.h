#pragma once

class QWidget;

namespace ruvo {

// The modal "AI Service Settings" dialog ("aiServiceSettings"), opened on the
// tab of `initialProvider` (the first tab when none has that number). Keys go
// to the credential store, the rest to the settings store, both only on Save;
// true when the user saved. Texts in English or Chinese by `english`.
bool showAiServiceSettings(QWidget* parent, bool english, int initialProvider);

} // namespace ruvo
