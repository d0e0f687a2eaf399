#pragma once

#include "viewport/widget/viewport_pick.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>

namespace ruvo {

struct Entity;

struct GridSettings {
    bool visible = true;
    double spacing = 10.0;
    double opacity = 0.5;
    int majorInterval = 10;
    int plane = 0; // 0 XY, 1 XZ, 2 YZ
    double originX = 0.0;
    double originY = 0.0;
    double originZ = 0.0;
    QColor colour = QColor(QStringLiteral("#637080"));
};

// How the frame shows the scene: grid, theme colours, display mode and what the
// frame gathered of the selection and the group being edited.
struct ViewportDisplayState {
    GridSettings grid;
    QColor backgroundColor = QColor(QStringLiteral("#25282D"));
    QColor edgeColor = QColor(QStringLiteral("#E5E7EB"));
    double lineWidth = 1.5;
    bool darkTheme = true;
    // 0 "Shaded + Edges", 1 "Wireframe", 2 "Hidden Line", 3 "X-Ray".
    int displayMode = 0;
    bool presentationMode = false;
    bool materialPreview = false;
    bool hiddenPreview = false;
    QString groupEditContext;
    QSet<QString> selectedObjects;
    QHash<QString, QSet<int>> selectedFaces;
    ViewportPick effectiveHover;
    QHash<QString, QString> contextTargetMemo;
    QHash<QString, const Entity*> contextEntityIndex;
};

} // namespace ruvo
