// PDF underlays: importing a page as an underlay, and the list in which the
// project's underlays are edited, shown or hidden and removed.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/shell/underlay_dialog.h"

#include "import/pdf/underlay_record.h"
#include "model/document/cad_task.h"
#include "viewport/widget/viewport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

// The record is built and edited as a local value, so cancelling the file or the underlay dialog
// leaves the project untouched; the commit is the one step that writes.
void MainWindow::importPdf()
{
    const QString path = askOpenFileName(this, QStringLiteral("匯入 PDF 底圖"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // The first page is rendered before the dialog opens, because the dialog needs both the record
    // made from it and the page count.
    const PdfPage page = cadTask(this, QStringLiteral("讀取 PDF…"), [path] { return renderPdf(path, 0, 3072); });
    PdfUnderlay underlay = underlayFromPage(page, QFileInfo(path).fileName(), 0);
    if (!underlayDialog(this, underlay, path, page.pageCount))
        return;
    // Comes after the dialog was accepted, so a cancelled import leaves the active tool as it was.
    viewport->resetToolState();
    document.commit(QStringLiteral("Import PDF underlay"), [&](ProjectData& project) {
        project.underlays.push_back(underlay);
    });
    refresh();
    viewport->selectObject(QString());
    activateTool(0);
    workspaces->setCurrentIndex(0);
    // Tracing happens on the page's own plane, at its height.
    const double offsets[] = {underlay.origin.z, underlay.origin.y, underlay.origin.x};
    // The offset is the page origin's coordinate across its plane: plane 0 takes z, 1 takes y, 2
    // takes x. With plane 1 and an origin of (100, 250, 0) the offset is 250. The clamp keeps the
    // lookup inside the three entries.
    viewport->setWorkPlane(underlay.plane, offsets[std::clamp(underlay.plane, 0, 2)]);
    if (underlay.plane == 0)
        viewport->setTopViewAngle();
    viewport->fitAll();
}

void MainWindow::manageUnderlays()
{
    if (document.data().underlays.empty()) {
        showMessage(this, QMessageBox::Information, QStringLiteral("PDF 底圖"),
            QStringLiteral("未加入底圖。請使用 檔案 → 匯入 PDF 底圖。"), QMessageBox::Ok);
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("PDF 底圖管理"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget;
    layout->addWidget(list);
    // Rebuilds the rows from the document, so it is called again after each change. It holds this
    // function's locals by reference, which works because they live until runDialog returns.
    const auto fill = [&] {
        list->clear();
        for (const PdfUnderlay& u : document.data().underlays) {
            // Page 1 of a hidden A4 sheet reads "name · 第 1 頁 · 210.0 × 297.0 mm · 隱藏". Passing
            // the strings to one arg call fills the places together, so a "%2" inside a name is
            // not filled in turn.
            auto* item = new QListWidgetItem(QStringLiteral("%1 · 第 %2 頁 · %3 × %4 mm%5")
                    .arg(u.name, QString::number(u.page), QString::number(u.width, 'f', 1),
                        QString::number(u.height, 'f', 1), u.visible ? QString() : QStringLiteral(" · 隱藏")),
                list);
            // Rows carry the id instead of an index, so a button finds its underlay even if the
            // list in the document has shifted.
            item->setData(Qt::UserRole, u.id);
        }
        if (list->count() > 0)
            list->setCurrentRow(0);
    };
    fill();
    for (const QString& label :
         {QStringLiteral("編輯 / 重新校準"), QStringLiteral("顯示 / 隱藏"), QStringLiteral("移除底圖")}) {
        auto* button = new QPushButton(label);
        layout->addWidget(button);
        // One handler serves the three buttons and tells them apart by how the caption begins, so
        // a changed caption needs the matching prefix below changed too. The label is captured by
        // value because the loop variable is gone when the click comes.
        connect(button, &QPushButton::clicked, &dialog, [this, &dialog, list, fill, label] {
            runGuarded([&] {
                const QListWidgetItem* item = list->currentItem();
                if (!item)
                    throw std::runtime_error("Select a PDF underlay");
                const QString id = item->data(Qt::UserRole).toString();
                const std::vector<PdfUnderlay>& underlays = document.data().underlays;
                const auto found = std::find_if(underlays.begin(), underlays.end(),
                    [&](const PdfUnderlay& u) { return u.id == id; });
                if (found == underlays.end())
                    throw std::runtime_error("Underlay no longer exists");
                // Edits go to a copy, so cancelling the underlay dialog changes nothing in the
                // document.
                PdfUnderlay copy = *found;
                const bool remove = label.startsWith(QStringLiteral("移除"));
                if (label.startsWith(QStringLiteral("編輯"))) {
                    if (!underlayDialog(&dialog, copy, QString(), 1))
                        return;
                } else if (label.startsWith(QStringLiteral("顯示"))) {
                    copy.visible = !copy.visible;
                }
                viewport->resetToolState();
                document.commit(QStringLiteral("Edit PDF underlay"), [&](ProjectData& project) {
                    auto& all = project.underlays;
                    // The underlay is looked up again because the first search ran on the
                    // read-only list, and this one needs an iterator into the project being
                    // changed. If the id is gone, the project is left as it is.
                    const auto at = std::find_if(all.begin(), all.end(), [&](const PdfUnderlay& u) { return u.id == copy.id; });
                    if (at == all.end())
                        return;
                    if (remove)
                        all.erase(at);
                    else
                        *at = copy;
                });
                refresh();
                // Clearing the list also drops the selection, so the first row is current again
                // after an edit.
                fill();
            });
        });
    }
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(close);
    runDialog(dialog);
}

} // namespace ruvo
