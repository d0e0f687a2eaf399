// The end of picking a walk start: stored for the project only when the project
// is still the one the pick began on.
#include "unreal_bridge/dialog/walk_page_keys.h"
#include "app/shell/walk_start_pick.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/walk_start_picker.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

#include <cmath>

namespace ruvo {

// Builds the dock on the first call and finds it by object name afterwards, so its controls are
// connected once. Each call then shows the dock, brings its tab to the front and starts walking.
void MainWindow::showWalkControls()
{
    workspaces->setCurrentWidget(viewport);
    auto* dock = findChild<QDockWidget*>(QStringLiteral("walkDock"));
    if (!dock) {
        dock = new QDockWidget(QString::fromUtf8("客戶漫遊"), this);
        dock->setObjectName(QStringLiteral("walkDock"));
        auto* content = new QWidget;
        auto* form = new QFormLayout(content);

        auto* startRow = new QWidget;
        auto* startLayout = new QHBoxLayout(startRow);
        startLayout->setContentsMargins(0, 0, 0, 0);
        auto* pickStart = new QPushButton(bilingual("揀起點…", "Pick start…"));
        pickStart->setObjectName(QStringLiteral("walkPickStartButton"));
        auto* clearStart = new QPushButton(bilingual("清除起點", "Clear start"));
        clearStart->setObjectName(QStringLiteral("walkClearStartButton"));
        startLayout->addWidget(pickStart);
        startLayout->addWidget(clearStart);
        form->addRow(startRow);

        // The range must be set before the value, because a spin box clamps to its current range.
        // The default maximum is 99.99, so an eye height of 1600 set first would end up as 99.99.
        const auto spin = [](const char* name, double low, double high, const QString& suffix, double value) {
            auto* box = new QDoubleSpinBox;
            box->setObjectName(QString::fromLatin1(name));
            box->setRange(low, high);
            box->setSuffix(suffix);
            box->setValue(value);
            return box;
        };
        auto* height = spin("walkHeight", 100, 10000, QStringLiteral(" mm"), viewport->walkState->walkHeight);
        form->addRow(QString::fromUtf8("眼睛離地高度"), height);
        auto* floor = spin("walkFloor", -10000000, 10000000, QStringLiteral(" mm"), viewport->walkState->walkFloorZ);
        floor->setToolTip(bilingual("設定起步同網格嘅地面高度。有梯級時，視點會跟住實際級面升降。",
            "Starting floor and grid datum. The eye follows the actual stair treads while walking."));
        form->addRow(bilingual("起步地面 Z", "Starting floor Z"), floor);
        auto* speed = spin("walkSpeed", 50, 10000, QStringLiteral(" mm/s"), viewport->walkState->walkSpeed);
        form->addRow(QString::fromUtf8("行走速度"), speed);
        auto* collision = new QCheckBox(bilingual("碰撞及自動上落樓梯", "Collision and automatic stairs"));
        collision->setObjectName(QStringLiteral("walkCollision"));
        collision->setChecked(viewport->walkState->walkCollision);
        form->addRow(collision);
        auto* step = new QDoubleSpinBox;
        step->setObjectName(QStringLiteral("walkStepHeight"));
        step->setRange(50, 450);
        step->setDecimals(0);
        step->setSingleStep(10);
        step->setSuffix(QStringLiteral(" mm"));
        step->setValue(viewport->walkState->walkStepHeight);
        // The step height applies while collision is on, so the box follows the check box, here at
        // the start and later in the toggle handler and the state callback.
        step->setEnabled(collision->isChecked());
        step->setToolTip(bilingual("每一步可上落嘅最大高差。", "Maximum rise or drop for one step."));
        form->addRow(bilingual("最大級高", "Maximum step height"), step);
        const QString fovTip = QString::fromUtf8("垂直視野角度；角度愈大，視野愈闊。調整時眼睛位置不變。");
        auto* fov = new QDoubleSpinBox;
        fov->setObjectName(QStringLiteral("walkFieldOfView"));
        fov->setRange(15, 120);
        fov->setDecimals(1);
        fov->setSingleStep(1);
        fov->setSuffix(QString::fromUtf8("°"));
        fov->setValue(viewport->walkState->walkFieldOfView);
        fov->setToolTip(fovTip);
        form->addRow(QString::fromUtf8("視野角度 (FOV)"), fov);
        auto* fovSlider = new QSlider(Qt::Horizontal);
        fovSlider->setObjectName(QStringLiteral("walkFieldOfViewSlider"));
        fovSlider->setRange(15, 120);
        // The slider holds whole degrees while the box keeps one decimal: 62.5 shows as 63 on the
        // slider and stays 62.5 in the box.
        fovSlider->setValue(static_cast<int>(std::round(viewport->walkState->walkFieldOfView)));
        fovSlider->setToolTip(fovTip);
        form->addRow(QString::fromUtf8("窄視野 ↔ 廣角"), fovSlider);
        auto* toggle = new QPushButton(QString::fromUtf8("進入／離開漫遊"));
        toggle->setObjectName(QStringLiteral("walkToggle"));
        toggle->setCheckable(true);
        toggle->setChecked(viewport->walkState->walkMode);
        form->addRow(toggle);
        auto* closeDoors = new QPushButton(QString::fromUtf8("關閉所有櫃門"));
        closeDoors->setObjectName(QStringLiteral("walkCloseDoors"));
        form->addRow(closeDoors);
        auto* help = new QLabel(bilingual(
            "W/A/S/D 或方向鍵行走。按住 Shift 加速。拖動滑鼠轉頭，滾輪改視野，Esc 返回。\n\n"
            "開啟碰撞時，行近樓梯會自動跟住級面升降。關閉碰撞後可用 Page Up/Down 自由升降。\n\n"
            "點門板開關。修改設定後按一下模型畫面繼續行走。",
            "Walk with W/A/S/D or the arrow keys. Hold Shift to move faster. Drag to look, scroll to change the "
            "field of view, and press Esc to return.\n\nWith collision enabled, walk towards stairs to follow "
            "the treads. In free walkthrough, Page Up and Page Down change elevation.\n\nClick a door to open or "
            "close it. Click the viewport after changing settings to resume."));
        help->setWordWrap(true);
        form->addRow(help);
        dock->setWidget(content);
        addDockWidget(Qt::RightDockWidgetArea, dock);
        if (auto* properties = findChild<QDockWidget*>(QStringLiteral("propertiesDock")))
            tabifyDockWidget(properties, dock);

        // Page Up and Page Down raise and lower the walking eye even from a control.
        auto* pageKeys = new WalkPageKeys(
            content, [this] { return viewport->walkState->walkMode && viewport->isVisible(); },
            [this](QKeyEvent* key) {
                // A key press moves the focus to the viewport, activating its window first if the
                // dock floats in another one. The matching release is just passed on.
                if (key->type() == QEvent::KeyPress) {
                    if (!viewport->window()->isActiveWindow())
                        viewport->window()->activateWindow();
                    viewport->setFocus(Qt::ShortcutFocusReason);
                }
                // The viewport gets a fresh event with the same key and modifiers but no text.
                // sendEvent delivers it before returning, so it can live on the stack.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), QString());
                QCoreApplication::sendEvent(viewport, &copy);
            });
        // Runs after the form is complete, since findChildren returns the widgets that exist now,
        // including the line edits inside the spin boxes. A control added to the form later would
        // need the filter installed separately.
        for (QWidget* child : content->findChildren<QWidget*>())
            child->installEventFilter(pageKeys);

        // A walk that was under way is resumed by finishWalkStartPick before this answer arrives,
        // so walk mode is switched on here only if it is still off.
        connect(pickStart, &QPushButton::clicked, dock, [this] {
            pickWalkStart([this](bool stored) {
                if (stored && !viewport->walkState->walkMode)
                    viewport->setWalkMode(true);
            });
        });
        // Clearing goes through the existing menu command, so both ways do the same thing. It is
        // looked up once, while the dock is built, and the button does nothing if it was not
        // found.
        QAction* clearCommand = findChild<QAction*>(QStringLiteral("walkClearStart"));
        connect(clearStart, &QPushButton::clicked, dock, [clearCommand] {
            if (clearCommand)
                clearCommand->trigger();
        });
        // The viewport takes these three values in one call, so a change to one box sends the
        // current values of the others with it.
        const auto parameters = [this, height, speed, floor] {
            viewport->setWalkParameters(height->value(), speed->value(), floor->value());
        };
        for (QDoubleSpinBox* box : {height, speed, floor})
            connect(box, &QDoubleSpinBox::valueChanged, dock, parameters);
        connect(collision, &QCheckBox::toggled, dock, [this, step](bool on) {
            step->setEnabled(on);
            viewport->setWalkCollision(on);
            // The focus goes back to the viewport so that the walking keys work straight after the
            // click.
            viewport->setFocus();
        });
        connect(step, &QDoubleSpinBox::valueChanged, dock, [this](double value) { viewport->setWalkStepHeight(value); });
        connect(fov, &QDoubleSpinBox::valueChanged, dock, [this](double value) { viewport->setWalkFieldOfView(value); });
        connect(fovSlider, &QSlider::valueChanged, dock, [this](int value) { viewport->setWalkFieldOfView(value); });
        // clicked is sent for user action and not for setChecked, so updating the button from the
        // viewport does not switch walk mode again.
        connect(toggle, &QPushButton::clicked, dock, [this](bool checked) { viewport->setWalkMode(checked); });
        connect(closeDoors, &QPushButton::clicked, dock, [this] {
            viewport->closeWalkDoors();
            viewport->setFocus();
        });
        // The viewport reports its field of view here, and both controls are updated with signals
        // blocked. Unblocked, 62.5 would put the slider at 63, whose handler would send 63 back
        // and overwrite the 62.5. The captured controls belong to the dock, so it must exist as
        // long as this callback can run.
        viewport->walkFieldOfViewCallback = [fov, fovSlider](double degrees) {
            const QSignalBlocker blockBox(fov);
            const QSignalBlocker blockSlider(fovSlider);
            fov->setValue(degrees);
            fovSlider->setValue(static_cast<int>(std::round(degrees)));
        };
        // Brings the controls in line when the viewport changes its walking state by itself.
        // Because the check box's signal is blocked, its handler does not run, and the step box
        // has to be enabled or disabled here.
        viewport->walkStateCallback = [this, toggle, collision, step] {
            const QSignalBlocker blockToggle(toggle);
            const QSignalBlocker blockCollision(collision);
            const QSignalBlocker blockStep(step);
            toggle->setChecked(viewport->walkState->walkMode);
            collision->setChecked(viewport->walkState->walkCollision);
            step->setEnabled(collision->isChecked());
            step->setValue(viewport->walkState->walkStepHeight);
        };
        // Closing the dock (not just covering it with another tab) ends the walk.
        connect(dock, &QDockWidget::visibilityChanged, this, [this, dock](bool visible) {
            // The visibility signal also reports false for a tab that is merely covered; isHidden
            // is what tells a closed dock from that case.
            if (!visible && dock->isHidden() && viewport->walkState->walkMode)
                viewport->setWalkMode(false);
        });
    }
    dock->show();
    dock->raise();
    viewport->setWalkMode(true);
}

// Starts the pick and returns at once; the result arrives in finishWalkStartPick. `done` may be
// empty. It is told true only when a start was stored, and a refused pick answers false before
// this function returns.
void MainWindow::pickWalkStart(std::function<void(bool)> done)
{
    workspaces->setCurrentWidget(viewport);
    // A pick is refused while another picker is open, a transaction has a valid preview, a first
    // point is set or drawing jobs are waiting, so that it does not cut into unfinished work.
    const bool busy = viewport->findChild<QWidget*>(QStringLiteral("walkStartPicker"))
        || (viewport->transaction.active && viewport->transaction.previewValid) || viewport->previewState->firstPoint
        || !viewport->drawingJobState->drawingJobs.empty();
    if (busy) {
        statusBar()->showMessage(
            bilingual("請先完成目前操作，再揀漫遊起點。", "Finish the current operation before picking a start."), 6000);
        if (done)
            done(false);
        return;
    }
    // The project, revision, walk mode and camera are recorded before anything is switched,
    // because leaving walk mode below may change the last two.
    WalkStartPickContext context;
    context.projectId = document.data().projectId;
    context.revision = document.revision();
    context.walking = viewport->walkState->walkMode;
    context.pose = viewport->cameraPose();
    context.done = std::move(done);
    // The start is picked in the orbit view.
    if (context.walking)
        viewport->setWalkMode(false);
    // The request can come from the photoreal session dialog, so this window is brought to the
    // front for the pick.
    raise();
    activateWindow();
    // The picker works on after this function has returned, so the handler holds its own copy of
    // the context. It reports no start when the pick was given up.
    new WalkStartPicker(viewport, english, [this, context](const std::optional<Viewport::WalkStart>& start) {
        if (!start) {
            finishWalkStartPick(nullptr, context);
            return;
        }
        // Lives on the stack, so the pointer is good only during the call; finishWalkStartPick
        // copies the values out.
        const WalkStartPick picked{start->x, start->y, start->z, start->heading};
        finishWalkStartPick(&picked, context);
    });
}

// Ends a pick in one of three ways: refused because the project moved on, stored, or cancelled
// when `picked` is null. The caller's `done` is answered in each case.
void MainWindow::finishWalkStartPick(const WalkStartPick* picked, const WalkStartPickContext& context)
{
    bool stored = false;
    // The revision has to match as well as the project: a pick begun at revision 12 is refused at
    // 13, even if the edit was nowhere near the start. This is tested first, so it also covers a
    // cancelled pick, and walk mode then stays off.
    if (document.data().projectId != context.projectId || document.revision() != context.revision) {
        statusBar()->showMessage(bilingual("工程已改動，請重新揀起點。", "Project changed. Pick the start again."), 5000);
    } else if (picked) {
        viewport->storeWalkStart(Viewport::WalkStart{picked->x, picked->y, picked->z, picked->heading});
        stored = true;
        statusBar()->showMessage(
            bilingual("已記住呢個工程嘅漫遊起點同方向。", "Walk start and heading saved locally for this project."), 5000);
        // The start is stored before walking resumes, and the old camera is left out, since the
        // user has just chosen a new place.
        if (context.walking)
            viewport->setWalkMode(true);
    } else if (context.walking) {
        viewport->setWalkMode(true);
        // The old camera comes back after walk mode is on, so that entering the mode cannot
        // replace it, and only if the mode really was entered.
        if (viewport->walkState->walkMode)
            viewport->setCameraPose(context.pose);
    }
    // Answered last, when the start and the walk mode are settled, because the callers read both:
    // one decides whether to begin walking, the other loads the stored start.
    if (context.done)
        context.done(stored);
}

} // namespace ruvo
