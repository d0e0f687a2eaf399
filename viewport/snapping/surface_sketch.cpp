/*
 * Tells open surface sketches from other display objects; the null test comes before ShapeType,
 * which needs a real shape.
 */
#include "viewport/snapping/surface_sketch.h"

#include <BRep_Tool.hxx>

namespace ruvo {

bool isOpenSurfaceSketch(const DisplayObject& object, const QString& contextId)
{
    return !object.hidden && object.entity.name == surfaceSketchName && object.entity.parentId == contextId
        && !object.shape.IsNull() && object.shape.ShapeType() == TopAbs_WIRE && !BRep_Tool::IsClosed(object.shape);
}

} // namespace ruvo
