#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace ruvo {

// What the quick cabinet dialog shows for one preset kind.
struct QuickCabinetPreset {
    QString buttonText;
    // The Name field's text in English mode; Chinese mode uses the default name.
    QString englishName;
    // The Doors list's items; an item's index is the `doors` value.
    QStringList doorChoices;
    QString note;
};

QuickCabinetPreset quickCabinetPreset(int kind, bool english);

// The preset buttons' line drawings on a transparent 96 × 72 pixmap.
QIcon quickCabinetPresetIcon(int kind);

} // namespace ruvo
