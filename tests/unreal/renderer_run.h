#pragma once

// The built renderer program and the session files it shares with the test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>

inline const QString kRenderer = QStringLiteral(VARNO_BINARY_DIR "/app/UnrealRenderer/VarnoUnreal/Binaries/Win64/VarnoUnreal-Win64-Shipping");

// Written and renamed into place, as the desktop writes its session files:
// the renderer polls the folder and must never see half a file.
inline void write(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.commit());
}

inline QJsonObject status(const QDir& folder) {
    QFile f(folder.filePath("status.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
