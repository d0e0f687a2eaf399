/*
 * Creates entities, giving each a fresh id and a default name picked by kind.
 */
#include "model/records/entity.h"

#include <QUuid>

namespace ruvo {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Members not set here keep their declared defaults, such as width 600 and depth 400.
Entity::Entity(EntityKind k)
    : id(newId())
    , kind(k)
{
    switch (k) {
    case EntityKind::Line:
        name = QStringLiteral("Line");
        break;
    case EntityKind::Circle:
        name = QStringLiteral("Circle");
        break;
    case EntityKind::Mesh:
        name = QStringLiteral("Polygon Mesh");
        break;
    default:
        name = QStringLiteral("Rectangle");
        break;
    }
}

} // namespace ruvo
