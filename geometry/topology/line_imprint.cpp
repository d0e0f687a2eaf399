/*
 * Finds the planar host faces that carry a line, confirms that together they cover its whole
 * length, and only then changes the host. The work is ordered from cheap to costly: box test,
 * common part per face, coverage test, imprint. A line on one face is imprinted there, while a
 * line over several faces is connected to the host as a whole.
 */
#include "geometry/topology/line_imprint.h"

#include "geometry/exact/general_fuse.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/topology/rebuild_pieces.h"
#include "geometry/topology/sketch_imprint.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <utility>
#include <vector>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;

}  // namespace

TopoDS_Shape imprintLineOnHost(const TopoDS_Shape& host, const TopoDS_Shape& line)
{
    ScopedTimer timer("imprint_host_search");
    Bnd_Box lineBox;
    BRepBndLib::AddOptimal(line, lineBox, Standard_False, Standard_True);
    // The margin keeps rounding from separating a flat line box from the face it lies on.
    lineBox.Enlarge(kTolerance);

    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(host, TopAbs_FACE, faces);
    std::vector<std::pair<int, TopoDS_Shape>> recorded;
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face face = TopoDS::Face(faces(i));
        if (BRepAdaptor_Surface(face).GetType() != GeomAbs_Plane)
            continue;
        Bnd_Box faceBox;
        BRepBndLib::AddOptimal(face, faceBox, Standard_False, Standard_True);
        if (lineBox.IsOut(faceBox)) {
            PerformanceLog::instance().add(QStringLiteral("imprint_host_rejected_bounds"), 1.0);
            continue;
        }
        PerformanceLog::instance().add(QStringLiteral("imprint_host_boolean_calls"), 1.0);
        TopoDS_Shape common = junctionCommon(line, face);
        // A line that merely crosses a face meets it in a point, which has no length, so that face
        // is not recorded.
        if (shapeLength(common) > kTolerance)
            recorded.emplace_back(i, std::move(common));
    }
    if (recorded.empty())
        return TopoDS_Shape();

    std::vector<TopoDS_Shape> commons;
    for (const auto& entry : recorded)
        commons.push_back(entry.second);
    // Any length left after removing the covered parts means that the line leaves the planar
    // faces.
    if (shapeLength(junctionCut(line, makeCompound(commons))) > kTolerance)
        return TopoDS_Shape();

    TopTools_IndexedMapOfShape hostEdges;
    TopExp::MapShapes(host, TopAbs_EDGE, hostEdges);
    std::vector<TopoDS_Shape> edgeList;
    for (int i = 1; i <= hostEdges.Extent(); ++i)
        edgeList.push_back(hostEdges(i));
    if (shapeLength(junctionCut(line, makeCompound(edgeList))) <= kTolerance)
        return host;

    // The recorded number is the face's position in the host's face map and tells the imprint
    // which face to split.
    if (recorded.size() == 1)
        return imprint(host, recorded.front().first, line, true);
    return connectEdgesToFaces({host, line});
}

}  // namespace ruvo
