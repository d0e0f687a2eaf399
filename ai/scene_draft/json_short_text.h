#pragma once

#include <QJsonValue>
#include <QString>

namespace ruvo {

// The value as text (empty when it is not text), white space simplified and
// cut to at most `count` UTF-16 units, never inside a surrogate pair.
QString jsonShortText(const QJsonValue& value, int count);

} // namespace ruvo
