#include "mesh/subd/subd_control_edit.h"
#include "mesh/core/mesh_entity_store.h"

#include "mesh/subd/authored_normals.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/argument_readers.h"
#include "mesh/subd/subd_evaluation.h"

#include <cmath>
#include <deque>
#include <stdexcept>

namespace ruvo {
namespace {

void checkEvaluatedFaces(const SubdControlEdit& edit, std::size_t points, const std::vector<SubdFace>& faces)
{
    const PolygonMesh& mesh = edit.evaluated;
    if (points != mesh.vertices.size() || 2 * faces.size() != mesh.triangles.size())
        throw std::runtime_error("The saved SubD cage and evaluated geometry have different topology.");
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const auto& c = faces[k].corner;
        const auto& first = mesh.triangles[2 * k];
        const auto& second = mesh.triangles[2 * k + 1];
        if (first != std::array<std::uint32_t, 3>{c[0], c[1], c[2]}
            || second != std::array<std::uint32_t, 3>{c[0], c[2], c[3]})
            throw std::runtime_error("The saved SubD face order no longer matches its control cage.");
    }
}

bool finitePosition(const Vec3& p)
{
    for (double v : {p.x, p.y, p.z})
        if (!std::isfinite(v) || std::abs(v) > 10'000'000.0)
            return false;
    return true;
}

} // namespace

int SubdControlEdit::level() const
{
    const QJsonValue value = record.value(QLatin1String("level"));
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    return d == std::floor(d) && std::abs(d) < 1e6 ? static_cast<int>(d) : 0;
}

// Runs the step over every level on copies of the cage faces and creases,
// then checks the result against the saved evaluated mesh.
template <class Value, class Step>
std::vector<Value> replayLevels(const SubdControlEdit& edit, std::vector<Value> values, Step step)
{
    std::vector<SubdFace> steppedFaces = edit.faces;
    SubdCreases steppedCreases = edit.creases;
    const int levels = edit.level();
    for (int level = 0; level < levels; ++level)
        step(values, steppedFaces, &steppedCreases);
    checkEvaluatedFaces(edit, values.size(), steppedFaces);
    return values;
}

std::vector<Vec3> SubdControlEdit::evaluate(std::vector<Vec3> cagePositions) const
{
    return replayLevels(*this, std::move(cagePositions), catmullClarkStep);
}

std::vector<std::uint64_t> SubdControlEdit::controlSupport(std::vector<std::uint64_t> masks) const
{
    return replayLevels(*this, std::move(masks), catmullClarkSupportStep);
}

std::vector<SubdControlMove> SubdControlEdit::softMovedControls(const std::vector<SoftControlWeight>& weights,
                                                                const Vec3& delta) const
{
    std::vector<SubdControlMove> moves;
    moves.reserve(weights.size());
    for (const SoftControlWeight& w : weights)
        moves.push_back({w.index, cage.vertices.at(w.index) + w.weight * delta});
    return moves;
}

SubdControlEdit beginSubdControlEdit(const Entity& entity)
{
    SubdControlEdit edit;
    edit.evaluated = decodePolygonMeshData(entity.geometryData);
    edit.record = entity.meshEditing.value(QLatin1String("subd")).toObject();
    const int level = edit.level();
    if (level < 1 || level > 3)
        throw std::runtime_error("Apply SubD before editing its control points.");
    if (edit.record.value(QLatin1String("evaluated_hash")).toString() != meshContentHash(edit.evaluated))
        throw std::runtime_error("The evaluated SubD mesh was edited. Undo that edit to restore its control cage.");
    const QJsonObject cage = edit.record.value(QLatin1String("cage")).toObject();
    edit.cage = decodePolygonMeshData(base64FromJson(cage.value(QLatin1String("mesh"))));

    // The face builder pairs only triangles of equal colour and material, so
    // it must see the cage's own appearance and editing state.
    Entity copy = entity;
    copy.meshEditing = edit.record.value(QLatin1String("cage_editing")).toObject();
    restoreMeshFaceAppearance(copy, cage);
    edit.creases = readSubdCreases(edit.cage, copy);
    edit.controlLayout = edit.record.value(QLatin1String("control_layout")).toObject();
    const bool layoutGiven = !edit.controlLayout.isEmpty();
    if (layoutGiven)
        copy.meshEditing.insert(QLatin1String("quad_layout"), edit.controlLayout);
    edit.faces = subdControlFaces(edit.cage, copy, layoutGiven, edit.controlLayout);
    return edit;
}

std::vector<std::uint32_t> readCageControlIndices(const QJsonArray& array, std::size_t count, std::set<int>& seen)
{
    const QString key = QStringLiteral("index");
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& value : array) {
        const double number = requiredNumber(QJsonObject{{key, value}}, key, 0.0, static_cast<double>(count) - 1.0);
        if (number != std::floor(number))
            throw std::runtime_error("Use a whole number for topology indices, degrees of curves and regions.");
        if (!seen.insert(static_cast<int>(number)).second)
            throw std::runtime_error("Use distinct cage control indices across both lists.");
        indices.push_back(static_cast<std::uint32_t>(number));
    }
    return indices;
}

std::vector<bool> inspectSubdControls(const SubdControlEdit& edit, const std::vector<std::uint32_t>& controls,
                                      const std::vector<bool>& selection, const std::function<bool()>& cancel)
{
    if (selection.size() != edit.evaluated.vertices.size())
        throw std::runtime_error("Invalid evaluated SubD vertex selection.");
    std::vector<bool> influence(controls.size(), false);
    for (std::size_t start = 0; start < controls.size(); start += 64) {
        if (cancel && cancel())
            throw std::runtime_error("The SubD control inspection was cancelled.");
        const std::size_t end = std::min(controls.size(), start + 64);
        std::vector<std::uint64_t> masks(edit.cage.vertices.size(), 0);
        for (std::size_t j = start; j < end; ++j)
            masks.at(controls[j]) |= std::uint64_t{1} << (j - start);
        const std::vector<std::uint64_t> support = edit.controlSupport(std::move(masks));
        std::uint64_t joined = 0;
        for (std::size_t i = 0; i < support.size(); ++i)
            if (selection[i])
                joined |= support[i];
        for (std::size_t j = start; j < end; ++j)
            influence[j] = (joined >> (j - start)) & 1u;
    }
    return influence;
}

std::vector<SoftControlWeight> softControlWeights(const SubdControlEdit& edit, std::uint32_t centre, const Vec3& radii)
{
    const double smallest = std::min({radii.x, radii.y, radii.z});
    const double largest = std::max({radii.x, radii.y, radii.z});
    if (!std::isfinite(radii.x) || !std::isfinite(radii.y) || !std::isfinite(radii.z) || largest > 10'000'000.0
        || !(smallest > 0.0))
        throw std::runtime_error("Use three positive soft-control radii in millimetres.");
    const std::vector<Vec3>& points = edit.cage.vertices;
    if (centre >= points.size())
        throw std::runtime_error("The control vertex index is outside the cage.");

    std::vector<std::vector<std::uint32_t>> neighbours(points.size());
    for (const SubdFace& face : edit.faces) {
        for (int k = 0; k < face.count; ++k) {
            const std::uint32_t a = face.corner[static_cast<std::size_t>(k)];
            const std::uint32_t b = face.corner[static_cast<std::size_t>((k + 1) % face.count)];
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }
    }
    const Vec3 origin = points[centre];
    std::vector<bool> seen(points.size(), false);
    seen[centre] = true;
    std::vector<SoftControlWeight> weights{{centre, 1.0}};
    std::deque<std::uint32_t> queue{centre};
    while (!queue.empty()) {
        const std::uint32_t from = queue.front();
        queue.pop_front();
        for (std::uint32_t next : neighbours[from]) {
            if (seen[next])
                continue;
            seen[next] = true;
            const Vec3 offset = points[next] - origin;
            const double d = length(Vec3{offset.x / radii.x, offset.y / radii.y, offset.z / radii.z});
            if (!(d < 1.0))
                continue;
            weights.push_back({next, (1.0 + 2.0 * d) * (1.0 - d) * (1.0 - d)});
            queue.push_back(next);
        }
    }
    return weights;
}

Entity moveSubdControls(const SubdControlEdit& edit, Entity entity, const std::vector<SubdControlMove>& moves,
                        const std::vector<Vec3>* response, std::optional<Vec3> delta)
{
    if (moves.empty())
        throw std::runtime_error("Invalid SubD control-point position.");
    PolygonMesh cage = edit.cage;
    for (const SubdControlMove& move : moves) {
        if (!finitePosition(move.position))
            throw std::runtime_error("Invalid SubD control-point position.");
        if (move.index >= cage.vertices.size())
            throw std::runtime_error("The control vertex index is outside the cage.");
        cage.vertices[move.index] = move.position;
    }

    PolygonMesh evaluated = edit.evaluated;
    if (response && !response->empty()) {
        if (response->size() != evaluated.vertices.size())
            throw std::runtime_error("The saved SubD cage and evaluated geometry have different topology.");
        const Vec3 t = delta ? *delta : moves.front().position - edit.cage.vertices[moves.front().index];
        for (std::size_t i = 0; i < evaluated.vertices.size(); ++i)
            evaluated.vertices[i] += (*response)[i].x * t;
    } else {
        std::vector<Vec3> displacement(cage.vertices.size());
        for (std::size_t i = 0; i < displacement.size(); ++i)
            displacement[i] = cage.vertices[i] - edit.cage.vertices[i];
        const std::vector<Vec3> moved = edit.evaluate(std::move(displacement));
        for (std::size_t i = 0; i < evaluated.vertices.size(); ++i)
            evaluated.vertices[i] += moved[i];
    }
    carryAuthoredNormals(cage, edit.cage.vertices);

    QJsonObject record = edit.record;
    QJsonObject snapshot = record.value(QLatin1String("cage")).toObject();
    snapshot.insert(QLatin1String("mesh"), base64Json(encodePolygonMeshData(cage)));
    record.insert(QLatin1String("cage"), snapshot);
    record.insert(QLatin1String("control_layout"), edit.controlLayout);

    storeMeshInEntity(entity, evaluated);
    record.insert(QLatin1String("evaluated_hash"), blobContentHash(entity.geometryData));
    entity.meshEditing.insert(QLatin1String("subd"), record);
    return entity;
}

} // namespace ruvo
