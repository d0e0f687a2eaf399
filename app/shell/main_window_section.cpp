// The section dock: cuts one object or group open in the 3D view. Its texts are
// Chinese in both interface languages.
#include "app/shell/main_window.h"

#include "app/shell/section_plane.h"
#include "drawings/views/view_choices.h"
#include "drawings/workspace/drawing_workspace.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_section_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

// The target's extent along an axis, never thinner than 1 mm.
std::pair<double, double> sectionRange(Viewport& viewport, int axis)
{
    // The array holds the three minima followed by the three maxima, so axis 1 reads elements 1
    // and 4. Any axis other than 0 or 1 is treated as Z.
    const std::array<double, 6> bounds = viewport.currentSectionBounds();
    const int index = axis == 0 ? 0 : axis == 1 ? 1 : 2;
    const double lo = bounds[std::size_t(index)];
    // A flat target with both bounds at 50 gives 50 to 51. The difference is a divisor in
    // sectionSliderPosition, so it must not become zero.
    const double hi = std::max(bounds[std::size_t(index + 3)], lo + 1.0);
    return {lo, hi};
}

// Gives null when name or type does not match. Callers use the result untested, so the names must
// agree with those set in showSectionControls.
template <typename T>
T* control(QWidget* dock, const char* name)
{
    return dock->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// Maps an offset to the slider's 0 to 1000 steps. In a range of 200 to 1200, offset 450 is a
// quarter of the way and gives 250. Offsets outside the range stop at the nearest end, and
// fractions of a step are cut off. hi must be greater than lo.
int sectionSliderPosition(double offset, double lo, double hi)
{
    const double t = (offset - lo) / (hi - lo);
    if (t > 1.0)
        return 1000;
    return static_cast<int>(std::max(0.0, t) * 1000.0);
}

QString sectionDrawingTitle(const QString& name, int axis, double offset)
{
    const char* axes[] = {"X", "Y", "Z"};
    // The arguments are filled in by a single call, so an object name that itself contains %2 is
    // not expanded. The shortest number form writes 12.5 and not 12.500.
    return QString::fromUtf8("%1 · 剖面 %2=%3 mm")
        .arg(name, QString::fromLatin1(axes[std::clamp(axis, 0, 2)]),
            QString::number(offset, 'g', QLocale::FloatingPointShortest));
}

// Opens the dock for exactly one selected object or group; other selections only give a status
// message. A new dock and an existing one both finish by clicking the use-selection button, so the
// target, the centred plane and the enabled state are set in one place.
void MainWindow::showSectionControls()
{
    workspaces->setCurrentWidget(viewport);
    const QList<QString> roots = selectionRoots(document.data().objects, viewport->selection.selectedIds());
    if (roots.size() != 1) {
        statusBar()->showMessage(QString::fromUtf8("SECTION：請先選一件物件或一個群組，再開啟剖切。"), 8000);
        return;
    }
    SectionSettings settings = viewport->sectionState->section;
    settings.targetId = roots.first();
    // The target changes with the cut switched off, so the old offset is not shown on the new
    // object before it has been centred.
    settings.enabled = false;
    viewport->setSection(settings);

    if (auto* existing = findChild<QDockWidget*>(QStringLiteral("sectionDock"))) {
        existing->show();
        existing->raise();
        control<QPushButton>(existing, "sectionUseSelection")->click();
        return;
    }

    auto* dock = new QDockWidget(QString::fromUtf8("SECTION · 所選物件剖切"), this);
    dock->setObjectName(QStringLiteral("sectionDock"));
    auto* content = new QWidget;
    auto* form = new QFormLayout(content);
    auto* target = new QLabel;
    target->setObjectName(QStringLiteral("sectionTarget"));
    target->setWordWrap(true);
    form->addRow(QString::fromUtf8("剖切物件"), target);
    auto* useSelection = new QPushButton(QString::fromUtf8("改用目前選取物件／群組"));
    useSelection->setObjectName(QStringLiteral("sectionUseSelection"));
    form->addRow(useSelection);
    auto* enabled = new QCheckBox(QString::fromUtf8("啟用剖切"));
    enabled->setObjectName(QStringLiteral("sectionEnabled"));
    form->addRow(enabled);
    auto* axis = new QComboBox;
    axis->setObjectName(QStringLiteral("sectionAxis"));
    // The item order is the axis number stored in the section settings: 0 for X, 1 for Y and 2 for
    // Z.
    axis->addItems({QString::fromUtf8("物件 X · 左右切"), QString::fromUtf8("物件 Y · 前後切"),
        QString::fromUtf8("物件 Z · 上下切")});
    axis->setCurrentIndex(std::clamp(viewport->sectionState->section.axis, 0, 2));
    form->addRow(QString::fromUtf8("物件方向"), axis);
    auto* position = new QDoubleSpinBox;
    position->setObjectName(QStringLiteral("sectionPosition"));
    position->setRange(-10000000.0, 10000000.0);
    position->setDecimals(3);
    position->setSuffix(QStringLiteral(" mm"));
    form->addRow(QString::fromUtf8("物件內剖切位置"), position);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("sectionSlider"));
    slider->setRange(0, 1000);
    form->addRow(QString::fromUtf8("移動剖切面"), slider);
    auto* reverse = new QCheckBox(QString::fromUtf8("反轉保留方向"));
    reverse->setObjectName(QStringLiteral("sectionReverse"));
    form->addRow(reverse);
    auto* help = new QLabel(QString::fromUtf8(
        "方向及範圍跟隨所選物件。橙框表示剖切位置；其他物件保持完整。可由同一剖切面建立該物件的 2D 剖面圖。"));
    help->setWordWrap(true);
    form->addRow(help);
    auto* drawing = new QPushButton(QString::fromUtf8("由此剖切面建立 2D 剖面圖"));
    drawing->setObjectName(QStringLiteral("createViewportSection"));
    form->addRow(drawing);
    dock->setWidget(content);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    if (auto* properties = findChild<QDockWidget*>(QStringLiteral("propertiesDock")))
        tabifyDockWidget(properties, dock);

    connect(enabled, &QCheckBox::toggled, dock, [this] { applySectionControls(); });
    connect(reverse, &QCheckBox::toggled, dock, [this] { applySectionControls(); });
    connect(position, &QDoubleSpinBox::valueChanged, dock, [this, axis, slider](double offset) {
        const auto [lo, hi] = sectionRange(*viewport, axis->currentIndex());
        {
            // Blocked because the slider is coarser than the number. Over 0 to 5000 mm, 1234
            // becomes step 246, and an unblocked slider would send back 1230 and overwrite the
            // typed value.
            const QSignalBlocker block(slider);
            slider->setValue(sectionSliderPosition(offset, lo, hi));
        }
        applySectionControls();
    });
    connect(slider, &QSlider::valueChanged, dock, [this, axis, position](int value) {
        const auto [lo, hi] = sectionRange(*viewport, axis->currentIndex());
        // The inverse of sectionSliderPosition: step 250 in a range of 200 to 1200 gives 450.
        // Setting the number is enough, since its own handler applies the section.
        position->setValue(value * (hi - lo) / 1000.0 + lo);
    });
    // Another axis has another extent, so the plane moves to its middle. The explicit apply is
    // needed because setValue emits nothing when the new middle equals the old offset, and the
    // axis change would then be lost.
    connect(axis, &QComboBox::currentIndexChanged, dock, [this, position](int index) {
        const auto [lo, hi] = sectionRange(*viewport, index);
        position->setValue((hi + lo) / 2.0);
        applySectionControls();
    });
    connect(useSelection, &QPushButton::clicked, dock, [this] { useSelectionForSection(); });
    connect(drawing, &QPushButton::clicked, dock, [this] { runGuarded([this] { createSectionDrawing(); }); });
    // Closing the dock clears the check box, whose toggled signal passes the change to the
    // viewport, so no cut remains without its controls.
    connect(dock, &QDockWidget::visibilityChanged, this, [dock, enabled](bool visible) {
        // Covered by another tab of its group is not closed.
        if (!visible && dock->isHidden())
            enabled->setChecked(false);
    });

    // Placed after the connections, because the click does its work through them.
    useSelection->click();
    dock->show();
    dock->raise();
}

void MainWindow::applySectionControls()
{
    auto* dock = findChild<QDockWidget*>(QStringLiteral("sectionDock"));
    if (!dock)
        return;
    // Starts from the viewport's current section, so that the target, which no control here can
    // edit, is kept.
    SectionSettings settings = viewport->sectionState->section;
    settings.enabled = control<QCheckBox>(dock, "sectionEnabled")->isChecked();
    settings.axis = control<QComboBox>(dock, "sectionAxis")->currentIndex();
    settings.offset = control<QDoubleSpinBox>(dock, "sectionPosition")->value();
    settings.flipped = control<QCheckBox>(dock, "sectionReverse")->isChecked();
    viewport->setSection(settings);
}

void MainWindow::useSelectionForSection()
{
    auto* dock = findChild<QDockWidget*>(QStringLiteral("sectionDock"));
    const QList<QString> roots = selectionRoots(document.data().objects, viewport->selection.selectedIds());
    if (!dock || roots.size() != 1) {
        statusBar()->showMessage(QString::fromUtf8("請選一件物件或一個群組作為剖切範圍。"), 8000);
        return;
    }
    // The target has to reach the viewport before sectionRange is called, because the bounds are
    // asked of the viewport's current section.
    SectionSettings settings = viewport->sectionState->section;
    settings.targetId = roots.first();
    viewport->setSection(settings);
    const Entity* target = document.find(roots.first());
    control<QLabel>(dock, "sectionTarget")->setText(target ? target->name : QString());
    auto* position = control<QDoubleSpinBox>(dock, "sectionPosition");
    const auto [lo, hi] = sectionRange(*viewport, control<QComboBox>(dock, "sectionAxis")->currentIndex());
    position->setValue((hi + lo) / 2.0);
    // Applied explicitly in case the middle equals the offset already shown, when setValue would
    // emit nothing.
    applySectionControls();
    // Enabling comes last, with target and offset already in place, so the first visible cut runs
    // through the middle of the object.
    control<QCheckBox>(dock, "sectionEnabled")->setChecked(true);
}

void MainWindow::refreshSectionControls()
{
    auto* dock = findChild<QDockWidget*>(QStringLiteral("sectionDock"));
    if (!dock)
        return;
    // The viewport ends a cut whose object is gone; the dock shows what it holds.
    const SectionSettings& settings = viewport->sectionState->section;
    const Entity* target = settings.targetId.isEmpty() ? nullptr : document.find(settings.targetId);
    control<QLabel>(dock, "sectionTarget")->setText(target ? target->name : QString());
    auto* enabled = control<QCheckBox>(dock, "sectionEnabled");
    // Here the viewport leads and the dock follows. Unblocked, a change of the box would make
    // applySectionControls write the dock's values back to the viewport.
    const QSignalBlocker block(enabled);
    enabled->setChecked(settings.enabled);
}

// Creates a drawing view from the cut now held by the viewport, with the same target, axis, offset
// and direction. The button calls it through runGuarded, as a removed target is reported by an
// exception.
void MainWindow::createSectionDrawing()
{
    const SectionSettings settings = viewport->sectionState->section;
    const Entity* target = document.find(settings.targetId);
    if (!target)
        throw std::runtime_error("剖切物件已移除，請重新選取。");
    // The plane lies in the target's own frame, as the cut in the 3D view does.
    DrawingView view = newDrawingView(document.data(), DrawingSection, {target->id});
    view.frameGroupId = target->id;
    // The drawing gets an axis limited to 0 to 2, and sectionDrawingTitle applies the same limit,
    // so the title names the axis actually used.
    view.sectionAxis = std::clamp(settings.axis, 0, 2);
    view.sectionDepth = settings.offset;
    view.sectionReverse = settings.flipped;
    view.name = sectionDrawingTitle(target->name, settings.axis, settings.offset);
    workspaces->setCurrentWidget(drawingWorkspace);
    drawingWorkspace->createConfiguredView(view);
    refresh();
}

} // namespace ruvo
