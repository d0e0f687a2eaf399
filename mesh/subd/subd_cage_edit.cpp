#include "mesh/subd/subd_cage_edit.h"

#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

int savedLevel(const QJsonObject& record)
{
    const QJsonValue value = record.value(QLatin1String("level"));
    const double d = value.toDouble();
    if (!value.isDouble() || !std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e6)
        return 0;
    return static_cast<int>(d);
}

// Evaluated triangles come out face by face, 2 x corners x 4^(level - 1) each;
// every one must show its cage face's colour and material.
bool paintedThroughCage(const std::vector<SubdFace>& faces, int level, const QMap<int, QColor>& surfaceColours,
                        const QMap<int, QString>& surfaceMaterials, const Entity& cage)
{
    std::size_t triangle = 0;
    const std::size_t perCorner = 2u << (2 * (level - 1));
    for (const SubdFace& face : faces) {
        const int key = face.source + 1;
        const bool cageColoured = cage.faceColors.contains(key);
        const QColor cageColour = cage.faceColors.value(key);
        const QString cageMaterial = cage.renderFaceMaterials.value(key);
        const std::size_t end = triangle + perCorner * static_cast<std::size_t>(face.count);
        for (; triangle < end; ++triangle) {
            const int surfaceKey = static_cast<int>(triangle) + 1;
            const bool coloured = surfaceColours.contains(surfaceKey);
            if (coloured != cageColoured || (coloured && surfaceColours.value(surfaceKey) != cageColour))
                return false;
            if (surfaceMaterials.value(surfaceKey) != cageMaterial)
                return false;
        }
    }
    return true;
}

} // namespace

SubdCageEdit controlCageForEditing(PolygonMesh& mesh, Entity& entity, bool edit)
{
    if (mesh.rig)
        throw std::runtime_error("Use an unrigged control cage for branching.");
    const QJsonObject record = entity.meshEditing.value(QLatin1String("subd")).toObject();
    SubdCageEdit result;
    result.level = savedLevel(record);
    const QJsonObject controlLayout = record.value(QLatin1String("control_layout")).toObject();
    const QMap<int, QColor> surfaceColours = entity.faceColors;
    const QMap<int, QString> surfaceMaterials = entity.renderFaceMaterials;

    if (result.level != 0) {
        if (edit && !currentMeshSelection(entity, mesh).isEmpty())
            throw std::runtime_error("Clear evaluated mesh masks or face sets before changing its SubD cage.");
        QJsonObject reply;
        makeSubdCage(reply, mesh, entity, 0);
    }
    if (edit && entity.meshEditing.contains(QLatin1String("multires")))
        throw std::runtime_error("Keep a copy of the sculpt levels and bake the desired cage before branching.");
    if (!controlLayout.isEmpty())
        entity.meshEditing.insert(QLatin1String("quad_layout"), controlLayout);

    QJsonObject used = controlLayout;
    result.faces = subdControlFaces(mesh, entity, !controlLayout.isEmpty(), used);
    const bool painted = !surfaceColours.isEmpty() || !surfaceMaterials.isEmpty() || !entity.faceColors.isEmpty()
                         || !entity.renderFaceMaterials.isEmpty();
    if (result.level > 0 && edit && painted
        && !paintedThroughCage(result.faces, result.level, surfaceColours, surfaceMaterials, entity))
        throw std::runtime_error(
            "The subdivided surface was painted separately from the cage. Keep a copy and bake that surface before "
            "branching.");
    entity.meshEditing.insert(QLatin1String("quad_layout"), used);
    result.quads = readQuadLayout(entity, mesh);
    return result;
}

} // namespace ruvo
