/*
 * Carries per-face data over to a mesh whose faces have been renumbered. `sources` gives, for each
 * new face index, the old face it came from, and the face-set bitmaps, colours and materials are
 * rebuilt through it. carryFaceSets changes only the selection object, so its result reaches the
 * entity through storeMeshSelection, which stamps it with the mesh's topology id.
 */
#include "mesh/core/mesh_face_carry.h"

#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"

#include <QColor>

namespace ruvo {

void storeMeshSelection(Entity& entity, const PolygonMesh& mesh, QJsonObject selection)
{
    // The old id goes first, so a selection holding nothing else counts as empty and is removed.
    selection.remove(QLatin1String("topology_id"));
    if (selection.isEmpty()) {
        entity.meshEditing.remove(QLatin1String("selection"));
        return;
    }
    selection.insert(QLatin1String("topology_id"), meshTopologyId(mesh));
    entity.meshEditing.insert(QLatin1String("selection"), selection);
}

void carryFaceSets(QJsonObject& selection, const std::vector<std::uint64_t>& sources)
{
    QJsonObject sets = selection.value(QLatin1String("face_sets")).toObject();
    if (sets.isEmpty())
        return;
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        const QByteArray old = base64FromJson(it.value());
        QByteArray bits(static_cast<qsizetype>((sources.size() + 7) / 8), '\0');
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::uint64_t s = sources[i];
            // Old face 10 is bit 2 of byte 1; a source beyond the old bitmap reads as unset.
            if (s / 8 < static_cast<std::uint64_t>(old.size())
                && (static_cast<unsigned char>(old[static_cast<qsizetype>(s / 8)]) >> (s % 8)) & 1u)
                bits[static_cast<qsizetype>(i / 8)] = static_cast<char>(bits[static_cast<qsizetype>(i / 8)] | (1 << (i % 8)));
        }
        it.value() = base64Json(bits);
    }
    selection.insert(QLatin1String("face_sets"), sets);
}

void remapMeshFaceAttributes(Entity& entity, std::size_t count, const std::vector<std::uint64_t>& sources)
{
    if (entity.faceColors.isEmpty() && entity.renderFaceMaterials.isEmpty())
        return;
    QMap<int, QColor> colours;
    QMap<int, QString> materials;
    for (std::size_t i = 0; i < count && i < sources.size(); ++i) {
        // Keys are one-based ints, so 0x7ffffffe is the last source whose key fits; faces above it
        // get no entry.
        if (sources[i] >= 0x7fffffffu)
            continue;
        const int old = static_cast<int>(sources[i]) + 1;
        const int key = static_cast<int>(i) + 1;
        if (const auto c = entity.faceColors.constFind(old); c != entity.faceColors.cend())
            colours.insert(key, c.value());
        if (const auto m = entity.renderFaceMaterials.constFind(old); m != entity.renderFaceMaterials.cend())
            materials.insert(key, m.value());
    }
    // Built apart because old and new keys overlap; entries no new face refers to are dropped.
    entity.faceColors = std::move(colours);
    entity.renderFaceMaterials = std::move(materials);
}

} // namespace ruvo
