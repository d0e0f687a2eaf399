#include "furniture/generators/board_placement.h"

namespace ruvo {

BoardPlacement boardPlacement(BoardOrientation orientation, const BoardBox& box)
{
    const Vec3 size = box.size();
    switch (orientation) {
    case BoardOrientation::ThinX:
        // Turned about Y: the face's width runs down from the top edge.
        return {{box.min.x, box.min.y, box.max.z}, {0.0, 90.0, 0.0}, size.z, size.y, size.x};
    case BoardOrientation::ThinY:
        // Turned about X: the face's depth runs up, the thickness towards the front.
        return {{box.min.x, box.max.y, box.min.z}, {90.0, 0.0, 0.0}, size.x, size.z, size.y};
    case BoardOrientation::Flat:
        break;
    }
    return {box.min, {}, size.x, size.y, size.z};
}

BoardOrientation thinnestOrientation(const Vec3& size)
{
    if (size.x <= size.y && size.x <= size.z)
        return BoardOrientation::ThinX;
    if (size.y <= size.x && size.y <= size.z)
        return BoardOrientation::ThinY;
    return BoardOrientation::Flat;
}

} // namespace ruvo
