#pragma once

namespace ruvo {

struct SettingsHost;

// The keyboard shortcuts dialog: edits every command's key with live conflict
// checks, switches, saves, imports and exports profiles. Every change goes
// through the shortcut profile operations.
void showShortcutSettings(SettingsHost& host);

} // namespace ruvo
