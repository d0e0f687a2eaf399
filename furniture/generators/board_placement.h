#pragma once

#include "model/records/vec3.h"

namespace ruvo {

// How a finished board lies in the cabinet frame (x right, y back, z up).
enum class BoardOrientation {
    Flat,  // face in x–y, thickness up
    ThinX, // stands in y–z, thickness along x
    ThinY, // stands in x–z, thickness along y
};

// An occupied box of the cabinet frame.
struct BoardBox {
    Vec3 min;
    Vec3 max;

    Vec3 size() const { return max - min; }
};

inline BoardBox boxAt(const Vec3& min, const Vec3& size) { return {min, min + size}; }

// The rectangle fields (position, rotation, width × depth face, height as
// thickness) that make a board of that orientation fill the box.
struct BoardPlacement {
    Vec3 position;
    Vec3 rotation;
    double width = 0.0;
    double depth = 0.0;
    double height = 0.0;
};

BoardPlacement boardPlacement(BoardOrientation orientation, const BoardBox& box);

// Thinnest side first: x, then y, else flat.
BoardOrientation thinnestOrientation(const Vec3& size);

} // namespace ruvo
