/*
 * Converts creases between their in-memory maps and the JSON record kept in an entity's mesh
 * editing data. The record carries the topology id of the mesh it was written for, and reading
 * compares that id before it looks at any entry. A mismatch yields no creases, whereas a malformed
 * entry under a matching id throws.
 */
#include "mesh/subd/subd_creases.h"

#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

const QLatin1String kCreases("subd_creases");

// A value that isn't a number becomes -1 and fails the same range test. Zero is refused because a
// smooth edge or vertex has no entry.
double savedSharpness(const QJsonValue& value)
{
    const double s = value.isDouble() ? value.toDouble() : -1.0;
    if (!std::isfinite(s) || s <= 0.0 || s > 10.0)
        throw std::runtime_error("Invalid saved SubD sharpness.");
    return s;
}

std::uint32_t savedIndex(const QJsonValue& value, std::size_t vertexCount)
{
    double d = value.isDouble() ? value.toDouble() : -1.0;
    if (!std::isfinite(d) || d != std::floor(d))
        d = -1.0;
    // The range is tested on the double, before the cast, so a huge or negative number never
    // reaches the integer conversion.
    if (d < 0.0 || d >= static_cast<double>(vertexCount))
        throw std::runtime_error("Invalid saved SubD control index.");
    return static_cast<std::uint32_t>(d);
}

} // namespace

SubdCreases readSubdCreases(const PolygonMesh& cage, const Entity& entity)
{
    SubdCreases creases;
    const QJsonObject record = entity.meshEditing.value(kCreases).toObject();
    // Vertex indices have no meaning on another topology, so a stale record counts as no creases
    // rather than as an error.
    if (record.isEmpty() || record.value(QLatin1String("topology_id")) != QJsonValue(meshTopologyId(cage)))
        return creases;
    const std::size_t count = cage.vertices.size();
    for (const QJsonValue& entry : record.value(QLatin1String("edges")).toArray()) {
        const QJsonArray edge = entry.toArray();
        if (!entry.isArray() || edge.size() != 3)
            throw std::runtime_error("Invalid saved SubD crease edge.");
        const double s = savedSharpness(edge[2]);
        const std::uint32_t b = savedIndex(edge[1], count);
        const std::uint32_t a = savedIndex(edge[0], count);
        // If an edge is listed twice, the later entry replaces the earlier one.
        creases.edges[edgeKey(a, b)] = s;
    }
    for (const QJsonValue& entry : record.value(QLatin1String("vertices")).toArray()) {
        const QJsonArray vertex = entry.toArray();
        if (!entry.isArray() || vertex.size() != 2)
            throw std::runtime_error("Invalid saved SubD crease vertex.");
        const double s = savedSharpness(vertex[1]);
        creases.vertices[savedIndex(vertex[0], count)] = s;
    }
    return creases;
}

void storeSubdCreases(Entity& entity, const PolygonMesh& mesh, const SubdCreases& creases)
{
    // Removing the record also clears a stale one left from another topology.
    if (creases.empty()) {
        entity.meshEditing.remove(kCreases);
        return;
    }
    QJsonArray edges;
    // The entry order, two vertex indices and then the sharpness, is the one readSubdCreases
    // expects; vertex entries likewise put the index first.
    for (const auto& [key, s] : creases.edges)
        edges.append(QJsonArray{static_cast<qint64>(key >> 32), static_cast<qint64>(key & 0xffffffffu), s});
    QJsonArray vertices;
    for (const auto& [index, s] : creases.vertices)
        vertices.append(QJsonArray{static_cast<qint64>(index), s});
    QJsonObject record;
    record.insert(QLatin1String("topology_id"), meshTopologyId(mesh));
    record.insert(QLatin1String("edges"), edges);
    record.insert(QLatin1String("vertices"), vertices);
    entity.meshEditing.insert(kCreases, record);
}

} // namespace ruvo
