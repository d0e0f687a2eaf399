#pragma once

#include "model/records/project_data.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

// The presets of the quick cabinet generator, stored as an int in `kind`.
enum class QuickCabinetKind : int {
    Wardrobe = 0,
    Bookcase = 1,
    BaseCabinet = 2,
    Board = 3,
    ModularCabinet = 4,
    WardrobeWithDrawers = 5,
    Sideboard = 6,
    BaseAndWallCabinets = 7,
};

// One piece of furniture to generate, millimetres. The fields after `back`
// are read by the modular kind only.
struct QuickCabinetParameters {
    int kind = 0;
    QString name = QStringLiteral("衣櫃");
    QString material = QStringLiteral("Plywood");
    double width = 1800.0;
    double depth = 600.0;
    double height = 2400.0;
    double thickness = 18.0;
    double backThickness = 9.0;
    double gap = 2.0;
    int dividers = 1;
    int shelves = 2;
    int doors = 2;
    bool back = true;
    double plinthHeight = 50.0;
    double upperHeight = 600.0;
    double firstWidth = 992.0;
    double backInset = 20.0;
    double trimWidth = 40.0;

    friend bool operator==(const QuickCabinetParameters&, const QuickCabinetParameters&) = default;
};

// A generated piece: a project of its own whose objects are the root group
// first and then the groups and boards under it.
struct QuickCabinetResult {
    ProjectData project;
    QString rootId;
    // Doors and drawer fronts, in creation order.
    QStringList frontIds;
    // Carcass groups of the modular kind and the demos.
    QStringList carcassIds;
    double clearBay = 0.0;
    double clearShelfHeight = 0.0;
    double bodyDepth = 0.0;
};

// The preset values of a kind; a kind outside 1..7 gives those of kind 0.
QuickCabinetParameters quickCabinetDefaults(int kind);

// Validates and builds the piece, or throws std::runtime_error with the user
// message. `shelvesPerBay` (kind 0 only) gives each bay's shelf count, left to
// right; `insetDoors` sets the doors inside a carcass flush with the front.
QuickCabinetResult generateQuickCabinet(const QuickCabinetParameters& parameters,
                                        const QList<int>& shelvesPerBay = {}, bool insetDoors = false);

} // namespace ruvo
