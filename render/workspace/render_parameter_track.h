#pragma once

#include "model/records/render_settings.h"
#include "model/records/render_light.h"

#include <QPointer>
#include <QSlider>

#include <functional>
#include <vector>

class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSpinBox;
class QStackedWidget;

namespace ruvo {

// A slider that shadows a spin box: the spin box holds the value, the slider
// maps its range (linearly or on a power curve), previews a dragged value
// through its hooks without touching the spin box, and sets the spin box on
// release. Named after the spin box with the suffix "Slider".
class RenderParameterTrack : public QSlider {
public:
    RenderParameterTrack(QDoubleSpinBox* editor, double exponent);
    RenderParameterTrack(QSpinBox* editor, double exponent);
    ~RenderParameterTrack() override;

    void bind(QDoubleSpinBox* editor, QStackedWidget* stack, QLabel* valueLabel);
    void bind(QSpinBox* editor, QStackedWidget* stack, QLabel* valueLabel);

    bool eventFilter(QObject* object, QEvent* event) override;

    // Slider positions and values for a range; N positions, see positionCount.
    static int positionCount(double minimum, double maximum, double step, double exponent);
    static int positionFor(double value, double minimum, double maximum, int positions, double exponent);
    static double valueFor(int position, double minimum, double maximum, double step, int positions,
                           double exponent);

    std::function<void(double)> previewHook;
    std::function<void(std::vector<RenderLight>&)> lightsEditHook;
    double liveValue = 0.0;
    std::function<void(varno::render::Settings&)> settingsEditHook;
    std::function<void()> releaseHook;
    QWidget* editor = nullptr;
    double exponent = 1.0;
    std::function<void()> syncFromEditor;

    // The track whose handle is held down; empty otherwise.
    static QPointer<RenderParameterTrack> activeTrack;

private:
    void setUp();
    void bindRange(QStackedWidget* stack, QLabel* valueLabel, std::function<double()> value,
                   std::function<double()> minimum, std::function<double()> maximum, std::function<double()> step,
                   std::function<void(double)> assign, std::function<QString()> shownText,
                   std::function<QString(double)> liveText);
};

// A caption, a track and the editor (with a value label shown while dragging)
// as one full-width row of the form; the integer row is the same for a
// whole-number editor.
void makeParameterRow(QFormLayout* form, const QString& caption, QDoubleSpinBox* editor, double exponent);
void makeIntegerParameterRow(QFormLayout* form, const QString& caption, QSpinBox* editor, double exponent);

// Shows a value computed elsewhere without running the row owner's handlers;
// the row's track follows. A box the user is typing in keeps the typed text.
void setSpinValueSilently(QDoubleSpinBox* editor, double value);
void setSpinValueSilently(QSpinBox* editor, int value);

} // namespace ruvo
