#pragma once

// The built renderer program and the session files it shares with the test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

inline const QString kRenderer = QStringLiteral(VARNO_BINARY_DIR "/app/UnrealRenderer/VarnoUnreal/Binaries/Win64/VarnoUnreal-Win64-Shipping");

// How long a test waits on the renderer for one step: the suite runs its
// tests side by side, and a 4K still on a loaded machine takes minutes.
inline constexpr int kRendererWaitMs = 300000;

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

// The 4K stills of several scene files, each in a session folder of its own
// with `switches` beside it, rendered side by side. None when any of them did
// not render, so that a caller checking the count stops before reading pixels
// that are not there.
inline std::vector<QImage> renderStills(const std::vector<QByteArray>& scenes, const QStringList& switches) {
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QByteArray& scene : scenes) {
        dirs.push_back(std::make_unique<QTemporaryDir>());
        write(QDir(dirs.back()->path()).filePath("scene.glb"), scene);
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(kRenderer, QStringList{"-VarnoSession=" + dirs.back()->path()} + switches);
    }
    std::vector<QImage> out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(runs[i]->waitForFinished(kRendererWaitMs));
        EXPECT_EQ(runs[i]->exitCode(), 0) << status(QDir(dirs[i]->path()))["message"].toString().toStdString();
        out.emplace_back(QDir(dirs[i]->path()).filePath("still.png"));
        EXPECT_EQ(out.back().size(), QSize(3840, 2160));
    }
    for (const QImage& still : out)
        if (still.size() != QSize(3840, 2160))
            return {};
    return out;
}
