#pragma once

#include <QString>

#include <functional>

class QDoubleSpinBox;
class QWidget;

namespace ruvo {

class Viewport;

// What the Turn Profile panel asks of the tool; an empty function does nothing.
struct TurnProfileActions {
    std::function<void()> optionsChanged;
    std::function<void()> faceOutline;
    std::function<void()> previous;
    std::function<void()> advance;
    std::function<void(double position, double diameter)> addDimension;
};

// The options panel of Draw Half and Revolve ("turnProfileOptions"), hidden. It
// mirrors its choices into the viewport's properties "turnProfileAxis",
// "turnProfileSegment", "turnProfileRadius", "turnProfileMirror" and
// "turnProfileResult".
QWidget* createTurnProfileControls(Viewport& viewport, bool english, QWidget* parent,
                                   TurnProfileActions actions = {});

// Writes the five properties from the panel's widgets and shows the radius only for arcs.
void pushTurnProfileOptions(QWidget* panel);

// The tool reports a picked point: the boxes the user is not typing in follow it.
void showTurnProfileValues(QWidget* panel, double position, double diameter);

// The tool reports its stage (0 axis start, 1 axis direction, 2 outline, 3 building,
// 4 inspect); returns the step text for the prompt, empty for an unknown stage.
QString showTurnProfileStage(QWidget* panel, int stage, bool canPreview);

} // namespace ruvo
