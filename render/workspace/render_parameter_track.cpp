/*
 * Ties a slider to a spin box in both directions. Changes of the spin box reach the slider through
 * syncFromEditor, and a changed slider value is converted, assigned to the spin box and read back.
 * During a drag a label covers the spin box, and only liveValue, the label and previewHook follow
 * the handle. bind must be called before the track can work, because it fills syncFromEditor;
 * buildRow does this once the row is assembled, and setSilently later finds the track by its
 * object name.
 */
#include "render/workspace/render_parameter_track.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace ruvo {

// A QPointer, so it empties itself if the track is destroyed during a drag.
QPointer<RenderParameterTrack> RenderParameterTrack::activeTrack;

namespace {

const char* const trackStyle
    = "QSlider::groove:horizontal {height:4px;border-radius:2px;background:palette(mid);}"
      "QSlider::sub-page:horizontal {background:palette(highlight);border-radius:2px;}"
      "QSlider::handle:horizontal {width:12px;margin:-5px 0;border-radius:6px;background:palette(highlighted-text);"
      "border:1px solid palette(highlight);}"
      "QSlider::handle:horizontal:disabled {background:palette(midlight);border-color:palette(mid);}";

// Restores a slider's earlier signal blocking, also when a step throws.
struct BlockRestore {
    QObject* object;
    bool was;
    explicit BlockRestore(QObject* o) : object(o), was(o->blockSignals(true)) {}
    ~BlockRestore() { object->blockSignals(was); }
};

} // namespace

RenderParameterTrack::RenderParameterTrack(QDoubleSpinBox* spin, double curve)
    : QSlider(Qt::Horizontal), editor(spin), exponent(curve)
{
    setUp();
}

RenderParameterTrack::RenderParameterTrack(QSpinBox* spin, double curve)
    : QSlider(Qt::Horizontal), editor(spin), exponent(curve)
{
    setUp();
}

RenderParameterTrack::~RenderParameterTrack() = default;

void RenderParameterTrack::setUp()
{
    // valueChanged then waits for the release of a dragged handle, leaving sliderMoved to preview.
    setTracking(false);
    setMinimumWidth(52);
    // setSilently looks the track up by this name, so the editor must have its own name
    // beforehand.
    setObjectName(editor->objectName() + QStringLiteral("Slider"));
    setStyleSheet(QString::fromLatin1(trackStyle));
}

// A linear range of 0 to 10 in steps of 0.5 gets 20 positions, within limits of 1 and 4000; a
// curved one gets 1000 whatever its step.
int RenderParameterTrack::positionCount(double minimum, double maximum, double step, double curve)
{
    if (curve != 1.0)
        return 1000;
    const double steps = step > 0.0 ? std::ceil((maximum - minimum) / step) : 1.0;
    return static_cast<int>(std::clamp(steps, 1.0, 4000.0));
}

// Inverts the curve of valueFor: 25 in a range of 0 to 100 with curve 2 and 1000 positions gives
// 0.25, then 0.5, then position 500.
int RenderParameterTrack::positionFor(double value, double minimum, double maximum, int positions, double curve)
{
    double t = maximum == minimum ? 0.0 : std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
    // Clamp lets NaN through, and converting it to int would be undefined.
    if (std::isnan(t))
        t = 0.0;
    return static_cast<int>(std::round(std::pow(t, 1.0 / curve) * positions));
}

double RenderParameterTrack::valueFor(int position, double minimum, double maximum, double step, int positions,
                                      double curve)
{
    // Both ends return the exact limits, even where the maximum is not a whole number of steps
    // away.
    if (position <= 0)
        return minimum;
    if (position >= positions)
        return maximum;
    const double u = std::pow(static_cast<double>(position) / positions, curve);
    const double raw = minimum + u * (maximum - minimum);
    // A linear track snaps to min + k * step, a power curve to whole steps.
    const double origin = curve == 1.0 ? minimum : 0.0;
    const double k = step > 0.0 ? std::round((raw - origin) / step) : 0.0;
    const double value = step > 0.0 ? origin + k * step : raw;
    // Snapping can leave the range: with curve 2, minimum 0.4 and step 1, a raw 0.45 rounds to 0.
    return std::clamp(value, minimum, maximum);
}

// The value and limits come as functions and are read on each use, so later changes to the spin
// box's range or step count without binding again.
void RenderParameterTrack::bindRange(QStackedWidget* stack, QLabel* valueLabel, std::function<double()> value,
                                     std::function<double()> minimum, std::function<double()> maximum,
                                     std::function<double()> step, std::function<void(double)> assign,
                                     std::function<QString()> shownText, std::function<QString(double)> liveText)
{
    syncFromEditor = [this, value, minimum, maximum, step] {
        // Without this, setRange and setValue could emit valueChanged and write the rounded slider
        // value back into the spin box.
        const BlockRestore quiet(this);
        const int n = positionCount(minimum(), maximum(), step(), exponent);
        setRange(0, n);
        setValue(positionFor(value(), minimum(), maximum(), n, exponent));
        setEnabled(editor->isEnabled());
    };
    connect(this, &QSlider::valueChanged, editor, [this, minimum, maximum, step, assign](int position) {
        const int n = positionCount(minimum(), maximum(), step(), exponent);
        assign(valueFor(position, minimum(), maximum(), step(), n, exponent));
        // The spin box may round or limit what it gets, so the slider returns to the stored value.
        syncFromEditor();
    });
    connect(this, &QSlider::sliderPressed, this, [this, stack, valueLabel, value, shownText] {
        activeTrack = this;
        liveValue = value();
        valueLabel->setText(shownText());
        stack->setCurrentWidget(valueLabel);
    });
    connect(this, &QSlider::sliderMoved, this, [this, valueLabel, minimum, maximum, step, liveText](int position) {
        const int n = positionCount(minimum(), maximum(), step(), exponent);
        liveValue = valueFor(position, minimum(), maximum(), step(), n, exponent);
        valueLabel->setText(liveText(liveValue));
        if (previewHook)
            previewHook(liveValue);
    });
    connect(this, &QSlider::sliderReleased, this, [this, stack] {
        if (activeTrack == this)
            activeTrack = nullptr;
        stack->setCurrentWidget(editor);
        if (releaseHook)
            releaseHook();
    });
    // No signal reports that the editor was enabled or disabled, so eventFilter watches for it.
    editor->installEventFilter(this);
    syncFromEditor();
}

void RenderParameterTrack::bind(QDoubleSpinBox* spin, QStackedWidget* stack, QLabel* valueLabel)
{
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { syncFromEditor(); });
    // The live text is built from the spin box's locale, decimals and suffix, because its text()
    // still shows the old value during a drag.
    bindRange(
        stack, valueLabel, [spin] { return spin->value(); }, [spin] { return spin->minimum(); },
        [spin] { return spin->maximum(); }, [spin] { return spin->singleStep(); },
        [spin](double v) { spin->setValue(v); }, [spin] { return spin->text(); },
        [spin](double v) { return spin->locale().toString(v, 'f', spin->decimals()) + spin->suffix(); });
}

// Whole numbers pass through doubles here; lround turns 2.6 into 3, where a plain cast would give
// 2.
void RenderParameterTrack::bind(QSpinBox* spin, QStackedWidget* stack, QLabel* valueLabel)
{
    connect(spin, &QSpinBox::valueChanged, this, [this] { syncFromEditor(); });
    bindRange(
        stack, valueLabel, [spin] { return static_cast<double>(spin->value()); },
        [spin] { return static_cast<double>(spin->minimum()); }, [spin] { return static_cast<double>(spin->maximum()); },
        [spin] { return static_cast<double>(spin->singleStep()); },
        [spin](double v) { spin->setValue(static_cast<int>(std::lround(v))); }, [spin] { return spin->text(); },
        [spin](double v) { return spin->locale().toString(v, 'f', 0) + spin->suffix(); });
}

bool RenderParameterTrack::eventFilter(QObject* object, QEvent* event)
{
    if (object == editor && event->type() == QEvent::EnabledChange && syncFromEditor)
        syncFromEditor();
    return QSlider::eventFilter(object, event);
}

namespace {

// The form takes over the row, and the row's layout and the stack take over the widgets. The
// editor ends up inside the stack inside the row, the nesting that setSilently climbs.
template <typename Editor> void buildRow(QFormLayout* form, const QString& caption, Editor* editor, double exponent)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* label = new QLabel(caption);
    label->setToolTip(caption);
    label->setWordWrap(true);
    label->setFixedWidth(91);
    auto* track = new RenderParameterTrack(editor, exponent);
    track->setAccessibleName(caption);
    editor->setAccessibleName(caption);
    editor->setAlignment(Qt::AlignCenter);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto* stack = new QStackedWidget;
    const int hint = editor->minimumSizeHint().width();
    stack->setFixedWidth(hint >= 73 ? hint : 72);
    auto* value = new QLabel;
    value->setAlignment(Qt::AlignCenter);
    value->setFrameShape(QFrame::StyledPanel);
    stack->addWidget(editor);
    stack->addWidget(value);
    stack->setCurrentWidget(editor);
    layout->addWidget(label, 0);
    layout->addWidget(track, 1);
    layout->addWidget(stack, 0);
    track->bind(editor, stack, value);
    form->addRow(row);
}

// The text the box shows for its own value; anything else was typed and not yet committed.
QString shownFor(const QDoubleSpinBox* editor)
{
    return editor->textFromValue(editor->value());
}

QString shownFor(const QSpinBox* editor)
{
    // QSpinBox keeps textFromValue protected, so its display is rebuilt here; the locale's group
    // separator goes unless the box shows one.
    QString text = editor->displayIntegerBase() == 10 ? editor->locale().toString(editor->value())
                                                        : QString::number(editor->value(), editor->displayIntegerBase());
    if (!editor->isGroupSeparatorShown())
        text.remove(editor->locale().groupSeparator());
    return text;
}

template <typename Editor, typename Value> void setSilently(Editor* editor, Value value)
{
    // A refresh that lands while the user types in the box would throw the
    // typed text away, and Enter would then commit the old value.
    if (editor->hasFocus() && editor->cleanText() != shownFor(editor))
        return;
    // This also mutes the connection made in bind, so the track is synced by hand below.
    const bool was = editor->blockSignals(true);
    editor->setValue(value);
    QStackedWidget* stack = qobject_cast<QStackedWidget*>(editor->parentWidget());
    if (stack && stack->parentWidget()) {
        QWidget* row = stack->parentWidget();
        auto* track = row->findChild<RenderParameterTrack*>(editor->objectName() + QStringLiteral("Slider"));
        if (track && track->syncFromEditor)
            track->syncFromEditor();
    }
    // Puts back the earlier state, so blocking set by the caller lasts.
    editor->blockSignals(was);
}

} // namespace

void makeParameterRow(QFormLayout* form, const QString& caption, QDoubleSpinBox* editor, double exponent)
{
    buildRow(form, caption, editor, exponent);
}

void makeIntegerParameterRow(QFormLayout* form, const QString& caption, QSpinBox* editor, double exponent)
{
    buildRow(form, caption, editor, exponent);
}

void setSpinValueSilently(QDoubleSpinBox* editor, double value)
{
    setSilently(editor, value);
}

void setSpinValueSilently(QSpinBox* editor, int value)
{
    setSilently(editor, value);
}

} // namespace ruvo
