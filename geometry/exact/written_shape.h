#pragma once

#include <QByteArray>
#include <TopoDS_Shape.hxx>

#include <optional>

namespace ruvo {

// A shape just written as B-rep text on a worker, held for the one reader
// that would otherwise parse that very text back (the 3D view showing the
// committed object), so that it takes the shape with what was worked out on
// it (its face boxes). Only the last few are held; each is handed out once,
// and the worker gives up the shape with it.
void keepWrittenShape(const QByteArray& text, const TopoDS_Shape& shape);

// The shape written as exactly this text, if one is held; it is let go.
std::optional<TopoDS_Shape> takeWrittenShape(const QByteArray& text);

} // namespace ruvo
