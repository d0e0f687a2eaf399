#pragma once

#include "model/records/entity.h"

#include <QDialog>
#include <QWidget>

#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace ruvo {

// A front-view sketch of the leaf with its hinge edge in blue.
class DoorHingeDiagram : public QWidget {
public:
    explicit DoorHingeDiagram(QWidget* parent = nullptr);
    int side = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Marks a door leaf with a hinge: its outer face, the hinged edge, the
// opening angle and direction, or removes the mark. The geometry is never
// changed; the command reads the choice after the dialog was accepted.
class DoorSettingsDialog : public QDialog {
public:
    // `box` is the leaf's box in its own frame, `world` its world transform
    // and `eye` the camera's eye point, which picks the default outer face.
    DoorSettingsDialog(const Entity& leaf, const Bounds& box, const gp_Trsf& world, const gp_Pnt& eye,
                       QWidget* parent);

    // The hinge to store: none after "remove", the stored one when nothing
    // was touched, else the hinge of the current choices (which may throw).
    std::optional<DoorHingeMetadata> chosenHinge() const;

    Bounds box;
    gp_Trsf world;
    std::optional<DoorHingeMetadata> hinge;
    bool modified = false;
    bool remove = false;
    QComboBox* frontBox = nullptr;
    QComboBox* sideBox = nullptr;
    QDoubleSpinBox* angleBox = nullptr;
    QCheckBox* reverseBox = nullptr;
    DoorHingeDiagram* diagram = nullptr;
};

} // namespace ruvo
