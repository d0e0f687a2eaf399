#pragma once

#include <QColor>
#include <QPainterPath>

namespace ruvo {

// The stroke of one tool glyph on the 48-unit grid, designed around (30, 30).
struct ToolGlyph {
    QPainterPath path;
    QColor color;
};

// Kinds 1..35 (0 is the filled pointer arrow, drawn by the painter itself);
// any other kind gives an empty path.
ToolGlyph toolGlyph(int kind, int variant);

} // namespace ruvo
