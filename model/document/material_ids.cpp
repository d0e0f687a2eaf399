/*
 * Names render materials by their content, and gathers or rewrites the ids that entities hold for
 * the whole object and for single faces.
 */
#include "model/document/material_ids.h"

#include "model/records/render_material_json.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace ruvo {

QString renderMaterialHash(const RenderMaterial& material)
{
    // QJsonObject keeps its keys sorted and the compact form has no layout, so equal JSON gives
    // equal bytes. A change to what renderMaterialToJson writes changes the ids too.
    const QByteArray json = QJsonDocument(renderMaterialToJson(material)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

void collectMaterialIds(QSet<QString>& ids, const std::vector<Entity>& entities)
{
    for (const Entity& e : entities) {
        if (!e.renderMaterial.isEmpty())
            ids.insert(e.renderMaterial);
        for (const QString& id : e.renderFaceMaterials)
            if (!id.isEmpty())
                ids.insert(id);
    }
}

void remapMaterialIds(const QMap<QString, QString>& map, std::vector<Entity>& entities)
{
    for (Entity& e : entities) {
        if (!e.renderMaterial.isEmpty())
            e.renderMaterial = map.value(e.renderMaterial);
        // Only the values are rewritten, in place; the keys stay.
        for (auto it = e.renderFaceMaterials.begin(); it != e.renderFaceMaterials.end(); ++it)
            if (!it.value().isEmpty())
                it.value() = map.value(it.value());
    }
}

} // namespace ruvo
