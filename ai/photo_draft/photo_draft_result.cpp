/*
 * Small helpers for building a photo draft: adding groups, cleaning and checking plan text, and
 * limiting the number of entities.
 */
#include "ai/photo_draft/photo_draft_result.h"

#include <QRegularExpression>

#include <stdexcept>

namespace ruvo {

QString addDraftGroup(PhotoDraftResult& result, const QString& name, const QString& parentId)
{
    Entity group(EntityKind::Group);
    group.name = name;
    group.parentId = parentId;
    group.layer = QStringLiteral("MODEL");
    result.entities.push_back(group);
    return group.id;
}

QString planName(const QJsonValue& value)
{
    // A value that is not a string gives an empty name. White space is simplified before the cut,
    // so runs of spaces do not use up the 100 characters.
    return value.toString().simplified().left(100);
}

bool isPlanColour(const QString& text)
{
    // Anchored whole: "$" alone would let a trailing line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{6}")));
    return pattern.match(text).hasMatch();
}

void checkDraftSize(const PhotoDraftResult& result)
{
    if (result.entities.size() > photoDraftEntityLimit)
        throw std::runtime_error("The draft exceeds the scene geometry limit.");
}

} // namespace ruvo
