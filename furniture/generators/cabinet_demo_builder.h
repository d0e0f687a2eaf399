#pragma once

#include "furniture/generators/board_placement.h"
#include "furniture/generators/quick_cabinet.h"

#include <QString>

#include <vector>

namespace ruvo {

// The working state of a structure demo: boards are given as boxes in the
// cabinet frame and refused when they would overlap one made before.
class CabinetDemoBuilder {
public:
    // Validates the outside sizes, thickness and gap and starts the result with
    // its root group.
    explicit CabinetDemoBuilder(const QuickCabinetParameters& parameters);

    // A group under `parentId` (the root group when empty); it becomes the
    // current parent.
    QString addGroup(const QString& name, const QString& parentId);
    QString addBox(const QString& name, const QString& role, const Vec3& minimum, const Vec3& size,
                   const QString& layer = QStringLiteral("FURNITURE_PANEL"));

    // A carcass group of sides, bottom, top and back; stays the current parent.
    QString addCarcass(const QString& name, double x, double y, double z, double width, double depth, double height);
    void addShelf(const QString& name, double x, double y, double z, double width, double depth);
    // A kick frame of four boards in its own group, standing on the floor.
    void addPlinth(const QString& name, double x, double y, double width, double depth, double height);
    // Drawer front (when fronts are on) and drawer box in a group under `parentId`.
    void addDrawer(const QString& name, const QString& parentId, double x, double y, double z, double width,
                   double height, double depth, bool first, bool last);
    // A row of `count` doors covering the opening at (x, y, z).
    void addDoors(const QString& name, double x, double y, double z, double width, double height, int count);

    // Validates the objects and hands the result over.
    QuickCabinetResult finish();

    const QuickCabinetParameters& parameters() const { return parameters_; }
    double thickness() const { return t_; }
    const QString& rootId() const { return result_.rootId; }

private:
    QuickCabinetParameters parameters_;
    QuickCabinetResult result_;
    QString parent_;
    double t_ = 0.0;
    double backInUse_ = 0.0;
    std::vector<BoardBox> occupied_;
};

} // namespace ruvo
