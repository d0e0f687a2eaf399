// Saved camera views: "Set View…", the "Saved views" browser with its
// thumbnail gallery, and "Manage views" with rename, update and delete. Every
// change to the list is one undo step of the document; views are found by id.
#include "app/shell/main_window.h"
#include "app/shell/saved_view_gallery.h"
#include "app/dialogs/shell_dialogs.h"

#include "app/icons/tool_icons.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvo {

namespace {

// Stores camera poses in the project under names chosen by the user, and lets the user recall,
// rename, update or delete them. Changes go through document.commit, which hands the edit the
// project data to change, and the window is refreshed afterwards. The manage dialog keeps each
// view's id in its list items and looks the view up again inside the commit. The gallery dialog
// instead takes the clicked row as an index into the stored list, so it relies on both having the
// same order.
SavedView* viewWithId(ProjectData& project, const QString& id)
{
    // The pointer leads into the vector's own storage, so it must not be kept past a change to the
    // list such as an insertion or erasure.
    const auto found = std::find_if(project.savedViews.begin(), project.savedViews.end(),
        [&id](const SavedView& view) { return view.id == id; });
    return found == project.savedViews.end() ? nullptr : &*found;
}

// Views are found again by id, never by row or name.
void fillSavedViewList(QListWidget& list, const MainWindow& window, int row)
{
    list.clear();
    for (const SavedView& view : window.document.data().savedViews) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(view.name, &list);
        item->setData(Qt::UserRole, view.id);
    }
    // The row is clamped to the new length: after deleting the last of three views, row 2 becomes
    // row 1. An empty list gets no current row.
    if (list.count() > 0)
        list.setCurrentRow(std::max(0, std::min(row, list.count() - 1)));
}

} // namespace

void MainWindow::createSavedViewTools(QMenu* menu, QToolBar* toolbar)
{
    auto* save = action(menu, bilingual("儲存目前視角…", "Set View…"), {}, [this] { saveCurrentView(); });
    save->setObjectName(QStringLiteral("saveCameraView"));
    auto* browse = action(menu, bilingual("已儲存視角", "Saved views"), {}, [this] { showSavedViews(); });
    browse->setObjectName(QStringLiteral("savedCameraViews"));
    toolbar->addSeparator();
    // The object names must be set before this loop, because toolIcon is given them along with the
    // text.
    for (QAction* each : {save, browse}) {
        each->setIcon(toolIcon(each->text(), each->objectName()));
        toolbar->addAction(each);
    }
}

void MainWindow::saveCurrentView()
{
    bringViewportForward();
    // Taken before the name is asked for, so the stored pose is the one in effect when the command
    // was chosen.
    const CameraPose pose = viewport->cameraPose();
    // The number is the count plus one, so after deletions the proposal can repeat an existing
    // name. Names need not be unique, since the id tells views apart.
    const QString proposed = (english ? QStringLiteral("View %1") : QStringLiteral("視角 %1"))
                                 .arg(document.data().savedViews.size() + 1);
    const auto answer = askText(this, bilingual("儲存視角", "Set View"), bilingual("視角名稱", "View name"), proposed);
    // A cancelled dialog and a name of blanks both end up as an empty string, and nothing is
    // saved.
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty())
        return;
    SavedView view{QUuid::createUuid().toString(QUuid::WithoutBraces), name, pose};
    document.commit(QStringLiteral("Save camera view"),
        [&view](ProjectData& project) { project.savedViews.push_back(view); });
    refresh();
    viewport->setFocus();
}

// Rename, update and delete differ only in the edit they hand to the shared step function, which
// handles the commit, the list and the refresh.
void MainWindow::manageSavedViews()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("manageSavedViewsDialog"));
    dialog.setWindowTitle(bilingual("管理視角", "Manage views"));
    dialog.resize(460, 340);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("savedViewList"));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    auto* rename = buttons->addButton(bilingual("改名", "Rename"), QDialogButtonBox::ActionRole);
    auto* update = buttons->addButton(bilingual("以目前視角更新", "Update from current view"), QDialogButtonBox::ActionRole);
    auto* remove = buttons->addButton(bilingual("刪除", "Delete"), QDialogButtonBox::ActionRole);
    rename->setObjectName(QStringLiteral("savedViewRename"));
    update->setObjectName(QStringLiteral("savedViewUpdate"));
    remove->setObjectName(QStringLiteral("savedViewDelete"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Ties the three buttons to the selection, so that they are enabled only while there is a view
    // to act on.
    connect(list, &QListWidget::currentItemChanged, &dialog, [=](QListWidgetItem* current) {
        for (QPushButton* each : {rename, update, remove})
            each->setEnabled(current != nullptr);
    });

    // One labelled commit on the view with the current item's id, then the
    // list again at the same row.
    const auto step = [this, list](const QString& label, const std::function<void(SavedView*, ProjectData&)>& edit) {
        QListWidgetItem* current = list->currentItem();
        if (!current)
            return;
        // Id and row are copied out first, because refilling the list deletes the current item.
        const QString id = current->data(Qt::UserRole).toString();
        const int row = list->currentRow();
        runGuarded([&] {
            // The view is looked up in the project that the commit passes in, since a pointer
            // obtained earlier might not refer to that data. If the id is no longer there, the
            // edit is skipped.
            document.commit(label, [&](ProjectData& project) {
                if (SavedView* view = viewWithId(project, id))
                    edit(view, project);
            });
            fillSavedViewList(*list, *this, row);
            refresh();
        });
    };
    connect(rename, &QPushButton::clicked, &dialog, [this, list, step, &dialog] {
        QListWidgetItem* current = list->currentItem();
        if (!current)
            return;
        const auto answer = askText(&dialog, bilingual("改名", "Rename view"), bilingual("視角名稱", "View name"),
            current->text());
        const QString name = answer ? answer->trimmed() : QString();
        if (name.isEmpty())
            return;
        step(QStringLiteral("Rename camera view"), [&name](SavedView* view, ProjectData&) { view->name = name; });
    });
    connect(update, &QPushButton::clicked, &dialog, [this, step] {
        const CameraPose pose = viewport->cameraPose();
        step(QStringLiteral("Update camera view"), [&pose](SavedView* view, ProjectData&) { view->pose = pose; });
    });
    connect(remove, &QPushButton::clicked, &dialog, [step] {
        // The pointer's distance from the start of the vector is the view's index: for the third
        // view it is 2, so begin() + 2 is erased. This works because a vector stores its elements
        // contiguously. The pointer must not be used afterwards.
        step(QStringLiteral("Delete camera view"), [](SavedView* view, ProjectData& project) {
            project.savedViews.erase(project.savedViews.begin() + (view - project.savedViews.data()));
        });
    });
    // Disabled first, then the fill selects row 0 and the handler above enables them. With no
    // saved views there is no selection, and they stay disabled.
    for (QPushButton* each : {rename, update, remove})
        each->setEnabled(false);
    fillSavedViewList(*list, *this, 0);
    runDialog(dialog);
}

void MainWindow::showSavedViews()
{
    bringViewportForward();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("savedViewsDialog"));
    dialog.setWindowTitle(bilingual("已儲存視角", "Saved views"));
    dialog.resize(730, 442);
    auto* layout = new QVBoxLayout(&dialog);
    auto* empty = new QLabel(bilingual("尚未儲存視角", "No saved views"), &dialog);
    empty->setObjectName(QStringLiteral("savedViewsEmpty"));
    layout->addWidget(empty);
    auto* gallery = new SavedViewGallery(viewport, &dialog);
    gallery->setObjectName(QStringLiteral("savedViewGallery"));
    layout->addWidget(gallery, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    auto* manage = buttons->addButton(bilingual("管理視角…", "Manage views…"), QDialogButtonBox::ActionRole);
    manage->setObjectName(QStringLiteral("savedViewsManage"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // Switches between the gallery and the notice for an empty list; it runs at the start and
    // again after managing, when views may have been renamed or removed.
    const auto fill = [this, gallery, empty, manage] {
        const std::vector<SavedView>& views = document.data().savedViews;
        fillSavedViewGallery(*gallery, views);
        gallery->setVisible(!views.empty());
        manage->setEnabled(!views.empty());
        empty->setVisible(views.empty());
    };
    // Stays -1 when the dialog is closed without a choice.
    int chosen = -1;
    const auto choose = [&dialog, &chosen, gallery](QListWidgetItem* item) {
        chosen = gallery->row(item);
        dialog.accept();
    };
    // itemClicked covers the mouse and itemActivated the keyboard; either one accepts the dialog
    // at once.
    connect(gallery, &QListWidget::itemClicked, &dialog, choose);
    connect(gallery, &QListWidget::itemActivated, &dialog, choose);
    connect(manage, &QPushButton::clicked, &dialog, [this, fill] {
        runGuarded([this] { manageSavedViews(); });
        fill();
    });
    fill();
    if (runDialog(dialog) != QDialog::Accepted || chosen < 0)
        return;
    // The list is read anew and the row checked against its present length, because the manage
    // dialog may have changed it while the gallery was open.
    const std::vector<SavedView>& views = document.data().savedViews;
    if (chosen >= int(views.size()))
        return;
    const CameraPose pose = views[std::size_t(chosen)].pose;
    // A view without perspective cannot be combined with walking, so walk mode is switched off
    // before the pose is set.
    if (viewport->walkState->walkMode && !pose.perspective)
        viewport->setWalkMode(false);
    viewport->setCameraPose(pose);
    viewport->setFocus();
}

} // namespace ruvo
