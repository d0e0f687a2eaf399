#pragma once

#include "render/walk/walk_bounds_index.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <gp_Trsf.hxx>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ruvo {

// What the walker collides with, built once per display revision.
struct WalkCollisionScene {
    std::int64_t revision = 0;
    WalkBoundsIndex objectIndex;
    std::vector<int> objects; // display index of each objectIndex item
    std::map<int, WalkBoundsIndex> triangleIndexes; // per display index, made on first contact
};

// Walk mode: the walker, its controls, the doors opened on the way and the
// orbit camera to go back to.
struct ViewportWalkState {
    bool walkMode = false;
    bool walkRun = false;
    QTimer walkStepTimer;
    QElapsedTimer walkClock;
    QSet<int> walkKeys;
    double walkHeight = 1600.0;
    double walkSpeed = 1200.0;
    double walkFloorZ = 0.0;
    double walkFieldOfView = 60.0;
    bool walkCollision = true;
    bool walkNeedsSettle = false;
    double walkStepHeight = 220.0;
    QHash<QString, gp_Trsf> walkDoors;
    std::uint64_t walkDoorsGeneration = 0;
    struct SavedOrbitCamera {
        std::array<float, 3> target{0.0f, 0.0f, 0.0f};
        float distance = 0.0f;
        float yaw = 0.0f;
        float pitch = 0.0f;
        bool perspective = false;
    } savedOrbitCamera;
    bool walkLookDrag = false;
    std::unique_ptr<WalkCollisionScene> walkScene;
    QHash<QString, gp_Trsf> walkDoorPlacements; // door part -> opening placement of its door
    QHash<QString, int> walkDoorIndex;          // door part -> display index
    QHash<QString, QString> walkDoorOf;         // door part -> door entity id
};

} // namespace ruvo
