// The geometry context menu: selects what lies under the cursor, then offers
// the editing commands that fit the selection.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/context_menu_runner.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace ruvo {

namespace {

// Builds the right-click menu and shows it through a replaceable runner, held in a function-local
// static that is created on first use and shared by all viewports. A right click first brings the
// selection in line with what lies under the cursor; flags read from that selection then enable or
// disable each entry. Entries are added through addMenuStep, which sends their action through
// runToolStep, and runContextMenu finally hands the menu to the runner, or to QMenu::exec when
// none is set.
ContextMenuRunner& menuRunner()
{
    static ContextMenuRunner runner;
    return runner;
}

} // namespace

void setContextMenuRunner(ContextMenuRunner runner)
{
    // Replaces the runner for the whole program; an empty one brings QMenu::exec back.
    menuRunner() = std::move(runner);
}

QAction* runContextMenu(QMenu& menu, const QPoint& globalPosition)
{
    if (menuRunner())
        return menuRunner()(menu, globalPosition);
    return menu.exec(globalPosition);
}

template <class Menu>
void Viewport::addMenuStep(Menu* menu, Viewport* viewport, const QString& text, std::function<void()> step,
                           bool enabled)
{
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    // The viewport is the context object of the connection, so Qt drops it when the viewport is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(action, &QAction::triggered, viewport,
                     [viewport, step = std::move(step)] { viewport->runToolStep(step); });
}

// The template body lives in this source file, so each menu type used from elsewhere needs its own
// instantiation here, or linking fails.
template void Viewport::addMenuStep<QMenu>(QMenu*, Viewport*, const QString&, std::function<void()>, bool);

void Viewport::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps it from going on to the parent widget while no menu appears.
    if (walkState->walkMode) {
        event->accept();
        return;
    }
    const ViewportPick target = selectionTarget(pickCycled(event->pos()));
    const SelectionItem clicked{target.id, target.kind, target.index};
    // A click on something already selected keeps the whole selection, so the commands act on all
    // of it; anything else replaces it. A click on empty space leaves the selection alone.
    if (!target.id.isEmpty()
        && std::find(selection.items.begin(), selection.items.end(), clicked) == selection.items.end()) {
        selection.select(clicked, false);
        selectionChanged();
    }
    inputState->cursorPosition = event->pos();

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("geometryContextMenu"));

    const std::vector<Entity>& objects = document->data().objects;
    const bool nonEmpty = !selection.items.empty();
    // Only this one entity decides the group and component entries, whatever else is selected; if
    // it is not found, both stay disabled.
    const Entity* first = findEntity(objects, selectedId());
    const bool group = first && first->kind == EntityKind::Group;
    const bool instance = first && !first->componentId.isEmpty();
    const bool singleRoot = selectionRoots(objects, selection.selectedIds()).size() == 1;
    // Starts from nonEmpty, since an empty selection would otherwise pass as consisting of edges
    // only.
    bool edgesOnly = nonEmpty;
    for (const SelectionItem& item : selection.items)
        edgesOnly = edgesOnly && item.kind == 2;

    addMenuStep(&menu, this, QStringLiteral("建立群組 / Make Group"), [this] { groupSelection(); }, nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("解散一層 / Explode"), [this] { explodeSelection(); }, group);
    addMenuStep(&menu, this, QStringLiteral("建立元件 / Make Component"), [this] { makeComponentOfSelection(); },
                nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("獨立元件 / Make Unique"), [this] { uniqueComponent(); }, instance);
    menu.addSeparator();
    addMenuStep(&menu, this, QStringLiteral("設為門板／門鉸設定…"),
                [this] {
                    if (doorSettingsCallback)
                        doorSettingsCallback();
                },
                singleRoot && doorSettingsCallback);
    // Must directly follow the door entry, because it reaches that entry as the last action in the
    // menu.
    if (!doorSettingsCallback)
        menu.actions().constLast()->setStatusTip(QStringLiteral("Not available in this build"));
    addMenuStep(&menu, this, QStringLiteral("放大至所選 / Zoom to Selection"), [this] { fitSelected(); }, nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("移動 / Move"), [this] { setTool(9); }, nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("複製 / Copy"), [this] { duplicateSelection(); }, nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("旋轉 / Rotate"), [this] { setTool(10); }, nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("縮放 / Scale"), [this] { setTool(11); }, nonEmpty);
    const QString mirrors[] = {QStringLiteral("鏡像 · 左右對調 (X)"), QStringLiteral("鏡像 · 前後對調 (Y)"),
                               QStringLiteral("鏡像 · 上下對調 (Z)")};
    // The axis is captured by value, since the entry fires after the loop variable is gone.
    for (int axis = 0; axis < 3; ++axis)
        addMenuStep(&menu, this, mirrors[axis], [this, axis] { mirrorSelection(axis); }, nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("Divide / 平分"), [this] { startDivide(); }, edgesOnly);
    addMenuStep(&menu, this, QStringLiteral("Weld / 焊接連續線"), [this] { weldSelectedEdges(); }, edgesOnly);
    addMenuStep(&menu, this, QStringLiteral("圓角還原直角 / Restore Sharp Corners"), [this] { sharpenSelectedCorners(); },
                nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("設定中心 / Set Pivot"), [this] { setTool(16); }, nonEmpty);
    addMenuStep(
        &menu, this, QStringLiteral("重設中心 / Reset Pivot"),
        [this] {
            // The pivot is view state and not part of the document, so no transaction is opened
            // and the repaint is requested by hand.
            transformState->customPivot.reset();
            update();
        },
        nonEmpty);
    menu.addSeparator();
    addMenuStep(&menu, this, QStringLiteral("刪除所選點／線／面 / Delete selection"), [this] { erase(false); },
                nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("合併共面分割邊 / Dissolve edges"), [this] { erase(true); }, edgesOnly);
    menu.addSeparator();
    addMenuStep(&menu, this, QStringLiteral("隱藏 / Hide"), [this] { visibilityCommand(QStringLiteral("hideSelected")); },
                nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("鎖定 / Lock"),
                [this] {
                    // The ids are collected before the edit starts; one that no longer matches an
                    // entity is skipped.
                    const QList<QString> ids = selection.selectedIds();
                    document->transact(QStringLiteral("Lock"), [&](std::vector<Entity>& entities) {
                        for (const QString& id : ids)
                            if (Entity* entity = findEntity(entities, id))
                                entity->locked = true;
                    });
                    if (modelEditedCallback)
                        modelEditedCallback();
                },
                nonEmpty);
    addMenuStep(&menu, this, QStringLiteral("物件資訊 / Entity Information"),
                [this] {
                    selectionChanged();
                    if (messageCallback)
                        messageCallback(QStringLiteral("Object properties are shown in the inspector"));
                },
                nonEmpty);
    // The menu lives on this stack frame, so a runner must be finished with it when it returns.
    runContextMenu(menu, event->globalPos());
}

} // namespace ruvo
