/*
 * Maps the seven view names to fixed camera angles by a linear search through six orthographic
 * entries, with the perspective iso view handled apart.
 */
#include "mcp/observation/view_names.h"

#include <stdexcept>

namespace ruvo {

NamedView mcpViewDirection(const QString& name)
{
    static const struct {
        const char* name;
        double yaw;
        double pitch;
    } orthographic[] = {{"front", 0, 0},  {"back", 180, 0}, {"left", -90, 0},
                        {"right", 90, 0}, {"top", 0, 90},   {"bottom", 0, -90}};
    for (const auto& view : orthographic) {
        if (name == QLatin1String(view.name))
            return {name, view.yaw, view.pitch, false};
    }
    // Reached when no table entry matched, so an empty or differently cased name such as Top
    // throws here.
    if (name != QLatin1String("iso"))
        throw std::runtime_error("Choose front, back, left, right, top, bottom or iso.");
    // atan(1 / sqrt(2)) in degrees: the view runs along the cube's diagonal.
    return {name, 45.0, 35.264389682754654, true};
}

} // namespace ruvo
