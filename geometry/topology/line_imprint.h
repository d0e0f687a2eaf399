#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Host with the loose line imprinted when the line lies entirely on planar
// faces of the host; the host itself when it runs only along existing edges;
// a null shape when the line is (partly) off the host's planar faces.
TopoDS_Shape imprintLineOnHost(const TopoDS_Shape& host, const TopoDS_Shape& line);

}  // namespace ruvo
