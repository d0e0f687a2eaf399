#pragma once

#include "furniture/generators/box_cabinet_layout.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ruvo {

// The instructions the local model gets before the user's request.
QString layoutSystemPrompt();
// The JSON schema the local model's answer must follow.
QJsonObject layoutAnswerSchema();
// Reads the whole body of a chat reply into a layout; throws
// std::runtime_error with the bilingual message when the answer is not a
// valid layout or names an unsupported request.
BoxCabinetLayout parseModelAnswer(const QByteArray& body);

} // namespace ruvo
