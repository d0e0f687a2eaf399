#pragma once

namespace ruvo {

struct GridSettings;
struct SettingsHost;

// The construction grid from the settings group "grid", with the defaults and
// clamps of each key.
GridSettings readGridSettings();
// Writes all nine keys of the group "grid" and flushes the store.
void writeGridSettings(const GridSettings& grid);

// The grid dialog: edits the view's grid record and stores it on OK.
void showGridSettings(SettingsHost& host);

} // namespace ruvo
