#pragma once

#include "model/records/render_material.h"
#include "model/records/texture_store.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ruvo {

// The state of the material library dock, shared by its handlers and the two
// main-window hooks. Its own two functions hold it weakly, so it never owns
// itself, and do nothing once it is gone.
struct MaterialEditor {
    RenderMaterial current;
    RenderMaterial recommended; // what "Restore" returns to: the material last taken over whole
    TextureStore textures;      // the embedded images `current` refers to
    QList<RenderMaterial> library;
    std::map<QString, QDoubleSpinBox*> spinBoxes;
    std::map<QString, QLabel*> mapLabels;
    QComboBox* surface = nullptr;
    QLineEdit* name = nullptr;
    QPushButton* tint = nullptr;
    QCheckBox* mirrored = nullptr;
    QCheckBox* normalFlipY = nullptr;
    QCheckBox* glossMap = nullptr;
    QComboBox* roughChannel = nullptr;
    QLabel* swatch = nullptr;
    QCheckBox* editSelected = nullptr;
    QLabel* editingTarget = nullptr;
    bool editingSelection = false;
    bool syncing = false; // the mode operation reloads: nothing is applied
    std::function<void()> syncControls;
    std::function<void()> applyLive;
};

} // namespace ruvo
