#pragma once

namespace ruvo {

struct SettingsHost;

// The small modal settings dialogs of the Settings menu. Each reads its keys
// when built, stores nothing before OK, and then applies the values to the
// window and views through the host; Cancel leaves everything as it was.
void showAutosaveSettings(SettingsHost& host);
void showNavigationSettings(SettingsHost& host);
void showCursorSettings(SettingsHost& host);
void showSnapSettings(SettingsHost& host);

} // namespace ruvo
