#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

// The JSON chunk of a GLB file with strict header checks; empty on any fault.
std::shared_ptr<QJsonObject> ReadGlbJson(const QString& Path);
// The same over bytes already in memory (the fuzz target's entry).
std::shared_ptr<QJsonObject> ReadGlbJsonBytes(const QByteArray& Header, const std::function<bool(qint64, QByteArray&)>& ReadChunk,
                                              qint64 FileSize);
