#pragma once

#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/generators/box_front.h"
#include "model/records/entity.h"

#include <QPoint>

namespace box_cabinet_test {

// A plain 1200 × 600 × 2000 mm box to turn into a wardrobe.
inline ruvo::Entity wardrobeBox()
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.name = QStringLiteral("Wardrobe");
    e.width = 1200;
    e.depth = 600;
    e.height = 2000;
    return e;
}

// The face number of the 1200 mm side facing -Y in the box's own frame.
inline int frontFace(const ruvo::Entity& e)
{
    for (const ruvo::BoxFront& f : ruvo::findBoxFronts(e))
        if (f.width == 1200 && gp_Pnt(0, 0, 0).Transformed(f.placement).Distance(gp_Pnt(0, 0, 0)) < 1e-9)
            return f.faceIndex;
    return 0;
}

// A point of the preview's frame on screen that shows face `face`; null when none does.
inline QPoint pointOnFace(const ruvo::FurnitureAnglePreview& preview, int face)
{
    for (int y = 0; y < preview.height(); y += 6)
        for (int x = 0; x < preview.width(); x += 6)
            if (const auto pick = preview.pickAt(QPointF(x, y)); pick && pick->faceIndex == face)
                return {x, y};
    return {};
}

} // namespace box_cabinet_test
