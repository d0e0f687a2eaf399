#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace ruvo {

// An optional number of an AI or agent reply: the default when `key` is absent
// (unchecked), otherwise the value, which must be a finite JSON number within
// [minimum, maximum]; anything else throws "AI 回覆的設定超出範圍。 / An AI setting is out of range.".
double boundedNumber(const QJsonObject& object, const QString& key, double defaultValue, double minimum,
                     double maximum);

// The check handed to the output publisher of an agent's CAD export: throws
// "The project changed before the CAD file was published." once `snapshotMatches`
// says the project is no longer the one the file was made from.
std::function<void()> cadPublishGuard(std::function<bool()> snapshotMatches);

} // namespace ruvo
