#include "model/document/objects_document.h"

#include "model/records/entity_json.h"
#include "model/document/scene_validation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace ruvo {

QJsonObject writeObjectsDocument(const std::vector<Entity>& entities)
{
    QJsonArray objects;
    for (const Entity& e : entities)
        objects.append(writeEntityJson(e));
    QJsonObject document;
    document.insert(QLatin1String("format"), QStringLiteral("Solvane"));
    document.insert(QLatin1String("version"), 1);
    document.insert(QLatin1String("units"), QStringLiteral("mm"));
    document.insert(QLatin1String("geometry"), QStringLiteral("OCCT parametric BRep"));
    document.insert(QLatin1String("objects"), objects);
    return document;
}

QByteArray objectsDocumentBytes(const std::vector<Entity>& entities)
{
    return QJsonDocument(writeObjectsDocument(entities)).toJson(QJsonDocument::Indented);
}

std::vector<Entity> readObjectsDocument(const QJsonObject& document)
{
    const QJsonValue format = document.value(QLatin1String("format"));
    const QJsonValue version = document.value(QLatin1String("version"));
    if (!format.isString() || format.toString() != QLatin1String("Solvane") || !version.isDouble()
        || version.toDouble() != 1.0)
        throw std::runtime_error("Unsupported project format/version");
    const QJsonValue units = document.value(QLatin1String("units"));
    if (!units.isString() || units.toString() != QLatin1String("mm"))
        throw std::runtime_error("Only millimetre projects are supported");
    const QJsonValue objects = document.value(QLatin1String("objects"));
    if (!objects.isArray())
        throw std::runtime_error("Missing objects");
    const QJsonArray array = objects.toArray();
    if (static_cast<std::size_t>(array.size()) > maxSceneEntities)
        throw std::runtime_error("Too many objects");

    std::vector<Entity> entities;
    entities.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            throw std::runtime_error("Invalid object");
        entities.push_back(readEntityJson(value.toObject()));
    }
    validateEntities(entities);
    return entities;
}

} // namespace ruvo
