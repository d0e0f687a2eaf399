#pragma once

#include "model/records/vec3.h"

#include <QImage>
#include <QJsonArray>
#include <QString>

#include <vector>

namespace ruvo::ai_scene {

// One listed face of a captured part.
struct CaptureFace {
    int face = 0;   // 1-based face number
    Vec3 outward;   // unit, area-weighted; zero when the mean vanishes
    Vec3 centre;    // area-weighted centroid, mm
    double area = 0.0;
};

// One numbered part of a capture; its number is its place in the list plus one.
struct CapturePart {
    QString id;
    QString name;
    QString group;
    Bounds bounds;
    std::vector<CaptureFace> faces; // largest first
    bool wholeAllowed = false;
    double horizontalLength = 0.0; // fixture captures only
    double crossLength = 0.0;
    double heading = 0.0; // degrees
};

// One labelled white-model capture: its parts, their table and the image.
struct WhiteModelCapture {
    std::vector<CapturePart> parts;
    QJsonArray partData;
    QImage image;
};

} // namespace ruvo::ai_scene
