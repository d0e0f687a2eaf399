#pragma once

#include <QColor>

#include <vector>

namespace ruvo {

// The per-bay layout of a box cabinet, whatever filled it (style panel,
// written request or local model); the builder checks its limits.
struct BoxCabinetLayout {
    // Shelf count of each bay, left to right as seen from the front.
    std::vector<int> shelves{0};
    int doors = 0;
    bool back = true;
    double thickness = 18.0;
    // 0 flat slab, 1 recessed frame, 2 vertical grooves.
    int frontStyle = 0;
    // Invalid: take colour and render material from the box.
    QColor finish;

    friend bool operator==(const BoxCabinetLayout&, const BoxCabinetLayout&) = default;
};

} // namespace ruvo
