#pragma once

#include "furniture/generators/board_placement.h"
#include "furniture/generators/quick_cabinet.h"
#include "model/records/entity.h"

#include <QString>

namespace ruvo {

// What the board makers of the quick kinds (0–4) write into: the parameters
// for the material, the result under construction and the group new boards
// go into.
struct QuickBoardContext {
    const QuickCabinetParameters& parameters;
    QuickCabinetResult& result;
    QString parent;
};

// Finite sizes; the outside size within 1..10000 (else `outsideMessage`);
// board and back thickness within 1..100 and the gap within 0..20.
void checkCabinetSizes(const QuickCabinetParameters& parameters, const char* outsideMessage);

// A new group named `name` under `parentId` (top level when empty).
Entity makeCabinetGroup(const QString& name, const QString& parentId);

// Panel data of a generated board: the trimmed material or "Plywood".
PanelMetadata cabinetPanel(const QuickCabinetParameters& parameters, const QString& role, const QString& notes);

// A door's hinge in its own frame, on the vertical edge of its front face
// (width along the door, depth up, height the thickness).
DoorHingeMetadata quickDoorHinge(double width, double depth, double height, bool rightHinged);

// Appends one rectangle board under the context's parent and returns its id.
// A board of role "Door" gets its hinge: a name ending in 2 or 4 hinges right.
QString addQuickBoard(QuickBoardContext& context, const QString& name, const QString& role, double width,
                      double depth, double height, const Vec3& position, const Vec3& rotation);

// The same board given by its orientation and occupied box.
QString addQuickBoard(QuickBoardContext& context, const QString& name, const QString& role,
                      BoardOrientation orientation, const BoardBox& box);

// Appends a group under the root group and makes it the current parent.
QString addQuickGroup(QuickBoardContext& context, const QString& name);

} // namespace ruvo
