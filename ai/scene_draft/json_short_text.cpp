#include "ai/scene_draft/json_short_text.h"

namespace ruvo {

QString jsonShortText(const QJsonValue& value, int count)
{
    QString text = value.toString().simplified();
    if (text.size() > count) {
        text.truncate(count);
        // Half a pair would be written to project files as a broken character.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace ruvo
