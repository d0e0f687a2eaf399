#pragma once

#include <QString>

namespace ruvo {

// The English or the Chinese text of a pair, by the dialog's language flag.
inline QString unrealText(bool english, const char* chinese, const char* englishText)
{
    return QString::fromUtf8(english ? englishText : chinese);
}

} // namespace ruvo
