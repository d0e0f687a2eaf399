// The render menu's presentation display switch and the export of a
// presentation image of the current view.
#include "app/shell/main_window.h"
#include "app/shell/shell_dialogs.h"

#include "viewport/presentation/presentation_image.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QPushButton>

namespace ruvo {

void MainWindow::addLiveRenderEntries()
{
    auto* live = action(renderMenu, bilingual("即時渲染", "Live render"), {}, {});
    live->setObjectName(QStringLiteral("liveRender"));
    live->setCheckable(true);
    connect(live, &QAction::toggled, this, [this, live](bool on) {
        if (on == viewport->presentationMode())
            return;
        if (!viewport->setPresentationMode(on)) {
            // Unchecked with its signal, so the lights dock's mirror follows.
            live->setChecked(false);
            showMessage(this, QMessageBox::Warning, english ? QStringLiteral("Render unavailable") : QStringLiteral("渲染未啟動"),
                viewport->lastRenderError());
        }
    });
    auto* exportImage = action(renderMenu, bilingual("輸出渲染圖片…", "Export render images…"), {},
        [this] { exportRenderImage(); });
    exportImage->setObjectName(QStringLiteral("exportRenderImage"));
}

void MainWindow::exportRenderImage()
{
    bringViewportForward();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("renderExportDialog"));
    dialog.setWindowTitle(bilingual("輸出渲染圖片", "Export render images"));
    auto* form = new QFormLayout(&dialog);
    auto* sizes = new QComboBox(&dialog);
    sizes->setObjectName(QStringLiteral("renderImageSize"));
    const std::pair<QString, QSize> choices[] = {{QStringLiteral("4K · 3840 × 2160"), {3840, 2160}},
        {QStringLiteral("QHD · 2560 × 1440"), {2560, 1440}}, {QStringLiteral("Full HD · 1920 × 1080"), {1920, 1080}},
        {bilingual("目前視窗比例", "Current viewport aspect"), viewport->size()},
        {QStringLiteral("HD · 1280 × 720"), {1280, 720}}, {bilingual("測試 · 640 × 360", "Test · 640 × 360"), {640, 360}}};
    for (const auto& [text, size] : choices)
        sizes->addItem(text, size);
    form->addRow(bilingual("圖片尺寸", "Image size"), sizes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(bilingual("出圖", "Render"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    QString path = askSaveFileName(this, bilingual("儲存渲染圖片", "Save render image"), QStringLiteral("PNG (*.png)"),
        QStringLiteral("png"), QStringLiteral("varno-render.png"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    const QImage image = viewport->exportPresentationImage(sizes->currentData().toSize(), 0);
    QString error = viewport->lastRenderError();
    if (!image.isNull() && writePresentationPng(image, path, error))
        return;
    showMessage(this, QMessageBox::Warning, english ? QStringLiteral("Render failed") : QStringLiteral("渲染失敗"), error);
}

} // namespace ruvo
