/*
 * Builds the JSON description of a subdivision control cage and of a patch selected on it. The
 * cage is derived first, and its topology id is compared with the one the caller expects before
 * any index is used. The reply then gets one page of triangles. The three ways of selecting all
 * end in one list of cage triangles, from which the patch is computed; with nothing selected the
 * reply ends after the page.
 */
#include "mesh/operations/cage_inspection.h"

#include "mesh/cage/control_patch.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/report_json.h"
#include "mesh/subd/subd_cage_edit.h"
#include "model/records/entity.h"
#include "model/records/reply_numbers.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

QJsonObject indexedPoint(const PolygonMesh& mesh, std::uint32_t v)
{
    return {{QStringLiteral("index"), static_cast<qint64>(v)}, {QStringLiteral("position"), toJsonArray(mesh.vertices[v])}};
}

} // namespace

QJsonObject inspectSubdCage(PolygonMesh mesh, Entity entity, std::uint64_t triangleOffset,
                            std::optional<std::int32_t> pickedTriangle, const std::vector<std::int32_t>& cageTriangles,
                            const QString& expectedTopologyId, const std::vector<std::array<std::uint32_t, 4>>& quads)
{
    // From here on the local mesh is treated as the control cage: its counts, ids and positions
    // are those reported.
    const SubdCageEdit cage = controlCageForEditing(mesh, entity, false);
    const QString topology = meshTopologyId(mesh);
    // Indices from an earlier inspection are meaningless on another topology. An empty id skips
    // the check.
    if (!expectedTopologyId.isEmpty() && expectedTopologyId != topology)
        throw std::runtime_error("The control cage topology changed. Inspect the cage again.");
    const std::uint64_t count = mesh.triangles.size();
    QJsonArray page;
    // A page holds up to 128 triangles. With 300 triangles and an offset of 256 it lists 256 to
    // 299, and since 384 is not below 300 no next offset is given. An offset past the end gives an
    // empty page.
    for (std::uint64_t i = triangleOffset; i < std::min(count, triangleOffset + 128); ++i) {
        const auto& t = mesh.triangles[i];
        page.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(i)},
                                {QStringLiteral("vertices"), QJsonArray{static_cast<qint64>(t[0]),
                                                                        static_cast<qint64>(t[1]),
                                                                        static_cast<qint64>(t[2])}}});
    }
    QJsonObject reply{{QStringLiteral("cage_topology_id"), topology},
                      {QStringLiteral("cage_triangle_count"), static_cast<qint64>(count)},
                      {QStringLiteral("cage_vertex_count"), static_cast<qint64>(mesh.vertices.size())},
                      {QStringLiteral("cage_quad_count"), static_cast<qint64>(cage.quads.size())},
                      {QStringLiteral("active_level"), cage.level},
                      {QStringLiteral("cage_triangles"), page},
                      {QStringLiteral("cage_triangle_offset"), static_cast<qint64>(triangleOffset)}};
    if (triangleOffset + 128 < count)
        reply.insert(QStringLiteral("next_cage_triangle_offset"), static_cast<qint64>(triangleOffset + 128));

    // A picked triangle belongs to the evaluated surface and is mapped to its cage triangle. It
    // replaces the given cage triangles, while quads are added to either.
    std::vector<std::int32_t> selection =
        pickedTriangle ? std::vector<std::int32_t>{cageTriangleOfEvaluated(cage, *pickedTriangle)} : cageTriangles;
    if (!quads.empty()) {
        std::vector<std::array<std::uint32_t, 4>> wanted;
        for (std::array<std::uint32_t, 4> quad : quads) {
            // Sorting lets a caller name the corners in any order and puts a repeated corner next
            // to its twin for the check below.
            std::sort(quad.begin(), quad.end());
            if (std::adjacent_find(quad.begin(), quad.end()) != quad.end()
                || std::find(wanted.begin(), wanted.end(), quad) != wanted.end())
                throw std::runtime_error("Supply distinct control vertices for each different cage quad.");
            wanted.push_back(quad);
        }
        // Each match is taken off the list, so whatever remains afterwards names no quad of this
        // cage.
        for (const LogicalQuad& logical : cage.quads) {
            if (wanted.empty())
                break;
            std::array<std::uint32_t, 4> corners = logical.corner;
            std::sort(corners.begin(), corners.end());
            const auto found = std::find(wanted.begin(), wanted.end(), corners);
            if (found == wanted.end())
                continue;
            wanted.erase(found);
            // One triangle is enough to stand for the quad, because the patch is made of whole
            // control faces.
            selection.push_back(logical.first);
        }
        if (!wanted.empty())
            throw std::runtime_error("The requested vertex set does not identify a quad in the current cage.");
    }
    if (selection.empty())
        return reply;
    // Checks the mapped pick, the caller's list and the quads alike, before any of them is used as
    // an index.
    for (const std::int32_t t : selection)
        if (t < 0 || static_cast<std::uint64_t>(t) >= count)
            throw std::runtime_error("A selected cage triangle index is outside the control mesh.");
    const ControlPatch patch = controlPatchBoundary(mesh, cage, selection);
    QJsonArray picked;
    // The patch marks its triangles with one flag per cage triangle; this turns the flags into
    // indices in ascending order.
    for (std::size_t t = 0; t < patch.triangles.size(); ++t)
        if (patch.triangles[t])
            picked.append(static_cast<qint64>(t));
    QJsonArray boundary;
    std::vector<Vec3> rim;
    // The boundary keeps the patch's order, so its points can be read as a path; the rim collects
    // the same positions for the bounds.
    for (const std::uint32_t v : patch.boundary) {
        boundary.append(indexedPoint(mesh, v));
        rim.push_back(mesh.vertices[v]);
    }
    QJsonArray interior;
    for (std::size_t v = 0; v < patch.interiorVertices.size(); ++v)
        if (patch.interiorVertices[v])
            interior.append(indexedPoint(mesh, static_cast<std::uint32_t>(v)));
    reply.insert(QStringLiteral("picked_cage_triangles"), picked);
    reply.insert(QStringLiteral("boundary"), boundary);
    reply.insert(QStringLiteral("interior"), interior);
    reply.insert(QStringLiteral("boundary_bounds"), boundsJson(transformedBounds(rim, gp_Trsf())));
    reply.insert(QStringLiteral("centre_mm"), toJsonArray(patch.centre));
    reply.insert(QStringLiteral("outward"), toJsonArray(patch.normal));
    return reply;
}

} // namespace ruvo
