/*
 * Lists the sharpness values of a cage in pages, reads edit lists and indices from a JSON request,
 * and applies edits to an entity. An edit starts from the saved creases, merges the requested
 * values into that copy, builds the reply and stores the result under the cage's topology id. At a
 * nonzero level the cage is then replaced by its evaluated surface, so the reply, the stored
 * record and the diagnostics must be taken from the cage before that.
 */
#include "mesh/subd/subd_crease_edit.h"

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/profile_surface.h"
#include "model/records/argument_readers.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_cage_edit.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <cmath>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

// Bounds both a report page and a request's edit list; the error text in readCreaseEdits spells
// the number out and has to change with it.
constexpr int kPage = 128;

// Zero passes here because it asks for removal, while savedSharpness refuses it in a stored
// record. NaN fails neither range comparison, hence the separate finite test.
void checkSharpness(double s)
{
    if (!std::isfinite(s) || s < 0.0 || s > 10.0)
        throw std::runtime_error("Sharpness must be in the range 0–10.");
}

} // namespace

QJsonObject subdCreaseReport(const PolygonMesh& cage, const SubdCreases& creases, int level, int offset)
{
    QJsonArray entries;
    int position = 0;
    for (const auto& [key, s] : creases.edges) {
        // The position advances for skipped entries too and runs on into the vertex loop, so one
        // offset spans both maps. With 100 edges, 60 vertices and offset 128, the 100 edges and 28
        // vertices are skipped and 32 vertices are listed.
        if (position++ < offset || entries.size() >= kPage)
            continue;
        entries.append(QJsonObject{
            {QStringLiteral("edge_vertices"), QJsonArray{static_cast<qint64>(key >> 32), static_cast<qint64>(key & 0xffffffffu)}},
            {QStringLiteral("sharpness"), s}});
    }
    for (const auto& [index, s] : creases.vertices) {
        if (position++ < offset || entries.size() >= kPage)
            continue;
        entries.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(index)}, {QStringLiteral("sharpness"), s}});
    }
    QJsonObject report;
    report.insert(QLatin1String("cage_topology_id"), meshTopologyId(cage));
    report.insert(QLatin1String("subd_level"), level);
    report.insert(QLatin1String("crease_edges"), static_cast<qint64>(creases.edges.size()));
    report.insert(QLatin1String("crease_vertices"), static_cast<qint64>(creases.vertices.size()));
    report.insert(QLatin1String("entries"), entries);
    report.insert(QLatin1String("crease_offset"), offset);
    const qint64 next = static_cast<qint64>(offset) + entries.size();
    // With 300 creases, offset 128 yields next offset 256; offset 256 lists the last 44 and
    // reaches 300, so the member is left out and paging ends.
    if (next < static_cast<qint64>(creases.edges.size() + creases.vertices.size()))
        report.insert(QLatin1String("next_crease_offset"), next);
    return report;
}

QJsonArray readCreaseEdits(const QJsonObject& request, const QString& member)
{
    if (!request.contains(member))
        return {};
    const QJsonValue value = request.value(member);
    if (!value.isArray() || value.toArray().size() > kPage)
        throw std::runtime_error("Supply up to 128 crease edits per component type.");
    return value.toArray();
}

int readBoundedIndex(int count, const QJsonValue& value)
{
    const QString key = QStringLiteral("index");
    const double number = requiredNumber(QJsonObject{{key, value}}, key, 0.0, count - 1.0);
    // 2.0 is accepted as 2, while 2.5 is refused rather than cut down to 2.
    if (number != std::floor(number))
        throw std::runtime_error("Use a whole number for topology indices, degrees of curves and regions.");
    return static_cast<int>(number);
}

QJsonObject setSubdCreases(PolygonMesh& cage, Entity& entity, const SubdCageEdit& edit, const SubdCreases& requested,
                           const std::atomic<bool>* cancel)
{
    if (requested.empty())
        throw std::runtime_error("Specify at least one edge or vertex sharpness.");
    // Creases that the request does not mention keep their saved value. The edits go into this
    // copy, so a refused edit in the loops below leaves the entity unchanged.
    SubdCreases creases = readSubdCreases(cage, entity);
    // Built from the sides of the logical faces, so the diagonal between the two triangles of a
    // quad is missing from the set and can't be creased.
    std::set<std::uint64_t> controlEdges;
    for (const SubdFace& face : edit.faces)
        for (int k = 0; k < face.count; ++k)
            controlEdges.insert(edgeKey(face.corner[static_cast<std::size_t>(k)],
                                        face.corner[static_cast<std::size_t>((k + 1) % face.count)]));
    for (const auto& [key, s] : requested.edges) {
        checkSharpness(s);
        if (!controlEdges.contains(key))
            throw std::runtime_error("Select a logical control edge instead of an internal quad diagonal.");
        // The maps hold positive values, and a stored zero would make the next readSubdCreases
        // throw, so removal erases the entry.
        if (s == 0.0)
            creases.edges.erase(key);
        else
            creases.edges[key] = s;
    }
    for (const auto& [index, s] : requested.vertices) {
        checkSharpness(s);
        if (index >= cage.vertices.size())
            throw std::runtime_error("The control vertex index is outside the cage.");
        if (s == 0.0)
            creases.vertices.erase(index);
        else
            creases.vertices[index] = s;
    }
    // Both the report and the stored record carry the cage's topology id, so they come before
    // makeSubdCage turns the cage into the evaluated surface.
    const QJsonObject reply = subdCreaseReport(cage, creases, edit.level, 0);
    storeSubdCreases(entity, cage, creases);
    if (edit.level != 0) {
        // Component and loop counts are measured on the control cage and then handed to the check
        // of the evaluated surface.
        const QJsonObject shell = meshDiagnostics(cage, false, std::nullopt, cancel);
        const auto components = static_cast<int>(shell.value(QLatin1String("connected_components")).toInteger());
        const auto loops = static_cast<int>(shell.value(QLatin1String("boundary_loops_global")).toInteger());
        QJsonObject subd;
        makeSubdCage(subd, cage, entity, edit.level);
        validateProfileSurface(cage, loops, cancel, components);
    }
    return reply;
}

} // namespace ruvo
