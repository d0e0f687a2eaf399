#pragma once

namespace ruvo {

struct GridSettings;
struct SettingsHost;

// Writes all nine keys of the group "grid" and flushes the store; the view
// reads them back (Viewport::loadGridSettings), the one loader of the grid.
void writeGridSettings(const GridSettings& grid);

// The grid dialog: edits the view's grid record and stores it on OK.
void showGridSettings(SettingsHost& host);

} // namespace ruvo
