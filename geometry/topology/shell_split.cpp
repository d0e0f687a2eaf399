/*
 * Separates a shell into its connected parts by walking from face to face across shared edges.
 * Faces that meet only in a vertex end up in different parts. The original faces are reused in the
 * new shells, and face order follows the walk, so face numbers can differ from those of the input.
 */
#include "geometry/topology/shell_split.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>

#include <vector>

namespace ruvo {

TopoDS_Shape splitShellComponents(const TopoDS_Shape& shape)
{
    if (shape.IsNull() || shape.ShapeType() != TopAbs_SHELL)
        return shape;

    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);

    const int n = faces.Extent();
    // Face indexes start at 1, so slot 0 stays unused.
    std::vector<bool> visited(static_cast<size_t>(n) + 1, false);
    std::vector<std::vector<int>> groups;
    for (int i = 1; i <= n; ++i) {
        if (visited[static_cast<size_t>(i)])
            continue;
        visited[static_cast<size_t>(i)] = true;
        std::vector<int> group{i};
        // The group is also the work queue and grows while it is read, hence the index instead of
        // an iterator. If face 1 borders 2 and 2 borders 3, starting at 1 collects 1, 2, 3; an
        // unconnected face 4 starts the next group.
        for (size_t cursor = 0; cursor < group.size(); ++cursor) {
            const TopoDS_Shape& face = faces(group[cursor]);
            for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
                const int edgeIndex = edgeFaces.FindIndex(edges.Current());
                if (edgeIndex == 0)
                    continue;
                for (const TopoDS_Shape& neighbour : edgeFaces(edgeIndex)) {
                    const int j = faces.FindIndex(neighbour);
                    if (j != 0 && !visited[static_cast<size_t>(j)]) {
                        visited[static_cast<size_t>(j)] = true;
                        group.push_back(j);
                    }
                }
            }
        }
        groups.push_back(std::move(group));
    }
    if (groups.size() <= 1)
        return shape;

    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const auto& group : groups) {
        TopoDS_Shell shell;
        builder.MakeShell(shell);
        for (int index : group)
            builder.Add(shell, faces(index));
        // A shell built by hand does not know whether it is closed, so the flag is set from its
        // actual edges.
        shell.Closed(BRep_Tool::IsClosed(shell));
        builder.Add(compound, shell);
    }
    return compound;
}

} // namespace ruvo
