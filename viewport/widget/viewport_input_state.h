#pragma once

#include "viewport/widget/viewport_pick.h"

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>

namespace ruvo {

// The last kind of interaction; only typed input is consulted.
enum InteractionMarker { interactionNone = 0, interactionHover, interactionDrag, interactionPointPicked,
                         interactionTypedInput };

// Mouse and key input: positions, clicks, rubber bands, the hovered pick and
// the tool this state belongs to.
struct ViewportInputState {
    ViewportPick hoverPick;
    QPoint cursorPosition;
    QPoint pressPosition;
    bool temporaryPan = false;
    bool swallowRelease = false;
    int pickCycleIndex = 0;
    int pickCandidateCount = 0;
    bool boxSelecting = false;
    QPointF boxSelectionCorner;
    bool lassoActive = false;
    QList<QPointF> lassoPolygon;
    bool dragToDrawArmed = false;
    int controlPointDragIndex = -1;
    int interactionMarker = interactionNone;
    QElapsedTimer clickTimer;
    QPoint clickPosition;
    QString clickContext;
    bool ctrlTapPending = false;
    bool ctrlTapSpoiled = false;
    Qt::MouseButtons heldButtons;
    Qt::KeyboardModifiers heldModifiers;
    bool selectionPress = false;
    int inputStateTool = 0; // the tool the state here belongs to
};

} // namespace ruvo
