#pragma once

#include <QString>
#include <QtGlobal>

namespace ruvo {

// Where logMessageHandler writes; set once by the start-up before the handler
// is installed.
void setLogPath(const QString& path);
QString logPath();

// The process's Qt message handler: one line per message, "<UTC time> [<type>] <text>",
// appended to the log file, which is moved aside to ".previous" once it grows past
// 1 MiB. File errors are swallowed; any thread may log.
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The line written for one message (without the clock, for tests of the format).
QByteArray logLine(const QString& utcTime, QtMsgType type, const QString& message);

} // namespace ruvo
