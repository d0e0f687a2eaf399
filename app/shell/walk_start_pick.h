#pragma once

#include "app/shell/main_window.h"
#include "model/records/camera_pose.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace ruvo {

// A picked walk start: a floor point in mm and a heading in degrees.
struct MainWindow::WalkStartPick {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double heading = 0.0;
};

// What the window notes when a walk-start pick begins.
struct MainWindow::WalkStartPickContext {
    QString projectId;
    std::uint64_t revision = 0;
    bool walking = false;
    CameraPose pose;
    std::function<void(bool stored)> done;
};

} // namespace ruvo
