/*
 * Packs a mesh's face colours, face materials and selection into a JSON snapshot, puts them back,
 * and condenses the editing state into a summary. Saved selection and multires entries carry the
 * topology id they were made on, and the readers here compare it with the current mesh, so data of
 * another topology counts as absent. Saving applies that check to the selection; restoring writes
 * the selection back unchecked and leaves it to a later read to decide whether it fits the mesh.
 */
#include "mesh/subd/mesh_editing_state.h"

#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QColor>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// A snapshot colour is # with 3, 6 or 8 hex digits or a colour name; QColor
// alone would also take 9 and 12 digits.
QColor snapshotColour(const QString& name)
{
    // The sizes include the # itself, so 4, 7 and 9 stand for 3, 6 and 8 digits. The invalid
    // colour returned for other lengths makes the restore skip that face.
    if (name.startsWith(QLatin1Char('#')) && name.size() != 4 && name.size() != 7 && name.size() != 9)
        return {};
    return QColor(name);
}

} // namespace

QJsonObject currentMeshSelection(const Entity& entity, const PolygonMesh& mesh)
{
    const QJsonObject selection = entity.meshEditing.value(QLatin1String("selection")).toObject();
    if (selection.isEmpty())
        return selection;
    // Comparing JSON values rather than strings makes a missing or non-string id a mismatch too.
    if (selection.value(QLatin1String("topology_id")) != QJsonValue(meshTopologyId(mesh)))
        return {};
    return selection;
}

QJsonObject saveMeshFaceAppearance(const PolygonMesh& mesh, const Entity& entity)
{
    QJsonObject colours;
    // JSON keys must be text, so face keys become decimal strings. HexArgb keeps the alpha and
    // gives # plus 8 digits, a form snapshotColour accepts.
    for (auto it = entity.faceColors.cbegin(); it != entity.faceColors.cend(); ++it)
        colours.insert(QString::number(it.key()), it.value().name(QColor::HexArgb).toLower());
    QJsonObject materials;
    for (auto it = entity.renderFaceMaterials.cbegin(); it != entity.renderFaceMaterials.cend(); ++it)
        materials.insert(QString::number(it.key()), it.value());
    QJsonObject snapshot;
    snapshot.insert(QLatin1String("mesh"), base64Json(encodePolygonMeshData(mesh)));
    snapshot.insert(QLatin1String("face_colours"), colours);
    snapshot.insert(QLatin1String("face_materials"), materials);
    snapshot.insert(QLatin1String("selection"), currentMeshSelection(entity, mesh));
    return snapshot;
}

QJsonObject meshEditingSummary(const PolygonMesh& mesh, const Entity& entity)
{
    const QString topology = meshTopologyId(mesh);
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    const QByteArray mask = base64FromJson(selection.value(QLatin1String("mask")));
    // Without a current selection the mask decodes to nothing and the count is 0.
    const auto masked = std::count_if(mask.cbegin(), mask.cend(), [](char byte) { return byte != 0; });
    QJsonArray faceSets;
    for (const QString& name : selection.value(QLatin1String("face_sets")).toObject().keys())
        faceSets.append(name);

    qint64 active = 0;
    qint64 saved = 0;
    const QJsonObject multires = entity.meshEditing.value(QLatin1String("multires")).toObject();
    if (multires.value(QLatin1String("topology_id")) == QJsonValue(topology)) {
        const QJsonValue level = multires.value(QLatin1String("level"));
        const double d = level.toDouble();
        // Only whole numbers count: 2.0 gives 2, while 2.5 or a string leaves the level at 0. The
        // 1e15 bound keeps the cast within qint64.
        if (level.isDouble() && std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
            active = static_cast<qint64>(d);
        // Two stored levels report 3, and a matching entry with none still reports 1; 0 means no
        // entry for this topology.
        saved = multires.value(QLatin1String("levels")).toObject().size() + 1;
    }
    QJsonObject summary;
    summary.insert(QLatin1String("topology_id"), topology);
    summary.insert(QLatin1String("face_sets"), faceSets);
    summary.insert(QLatin1String("sculpt_masked_vertices"), static_cast<qint64>(masked));
    summary.insert(QLatin1String("active_subdivision_level"), active);
    summary.insert(QLatin1String("saved_subdivision_levels"), saved);
    return summary;
}

void restoreMeshFaceAppearance(Entity& entity, const QJsonObject& snapshot)
{
    // Clearing first means a snapshot without these keys leaves the entity with no face colours or
    // materials, not with the old ones.
    entity.faceColors.clear();
    entity.renderFaceMaterials.clear();
    const QJsonObject colours = snapshot.value(QLatin1String("face_colours")).toObject();
    for (auto it = colours.constBegin(); it != colours.constEnd(); ++it) {
        bool whole = false;
        const int key = it.key().toInt(&whole);
        const QColor colour = snapshotColour(it.value().toString());
        // A bad key or colour drops that face alone; the others are still restored.
        if (whole && colour.isValid())
            entity.faceColors.insert(key, colour);
    }
    const QJsonObject materials = snapshot.value(QLatin1String("face_materials")).toObject();
    for (auto it = materials.constBegin(); it != materials.constEnd(); ++it) {
        bool whole = false;
        const int key = it.key().toInt(&whole);
        if (whole)
            entity.renderFaceMaterials.insert(key, it.value().toString());
    }
    const QJsonObject selection = snapshot.value(QLatin1String("selection")).toObject();
    // An empty selection removes the key rather than storing an empty object; the other editing
    // entries stay.
    if (selection.isEmpty())
        entity.meshEditing.remove(QLatin1String("selection"));
    else
        entity.meshEditing.insert(QLatin1String("selection"), selection);
}

} // namespace ruvo
