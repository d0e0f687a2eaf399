#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

// The number under key, finite within [minimum, maximum]; throws
// "Missing or invalid number: <key>" for an absent or non-number member
// and the out-of-range message otherwise. Whole-number checks are the caller's.
double requiredNumber(const QJsonObject& object, const QString& key, double minimum, double maximum);

} // namespace ruvo
