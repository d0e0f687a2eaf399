// The render image export: the current view or a batch of saved views, at a
// chosen size and engine, one PNG per view under a progress dialog, then the
// preview of what was written. The camera the user had always comes back.
#include "app/shell/main_window.h"
#include "model/document/held_keys.h"
#include "app/shell/render_image_files.h"
#include "app/shell/saved_view_gallery.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/dialogs/writable_saves.h"

#include "render/path_tracer/ngx_reconstruction.h"
#include "render/workspace/render_parameter_track.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>
#include <atomic>

namespace ruvo {

namespace {

// Puts the remembered pose back when the export ends, also by an error.
struct CameraRestoreGuard {
    // Both pointers are borrowed. The export declares the remembered pose before this guard, so
    // the guard is destroyed first and the pose is still alive when the destructor reads it.
    Viewport* viewport;
    const CameraPose* pose;
    // The export creates the guard armed and clears this flag just before it sets the pose itself;
    // otherwise a normal end would set the camera twice.
    bool armed = false;
    ~CameraRestoreGuard()
    {
        if (!armed)
            return;
        // The destructor may run while another exception unwinds, and an exception leaving a
        // destructor ends the program, so a failed restore is swallowed here.
        try {
            viewport->setCameraPose(*pose);
        } catch (...) {
        }
    }
};

} // namespace

// Works in three stages: the dialog collects views, size and engine; the answers become a job list
// and a target; then the jobs render one after another. Leaving at either question returns before
// the camera has been moved or the progress dialog exists.
void MainWindow::exportRenderImage()
{
    bringViewportForward();
    // Taken as a copy because gallery rows are matched to this list by index after the dialog
    // closes; it must stay as it was when the gallery was filled.
    const std::vector<SavedView> savedViews = document.data().savedViews;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("renderExportDialog"));
    dialog.setWindowTitle(bilingual("輸出渲染圖片", "Export render images"));
    auto* form = new QFormLayout(&dialog);
    auto* source = new QComboBox(&dialog);
    source->setObjectName(QStringLiteral("renderViewSource"));
    source->addItem(bilingual("目前視角", "Current view"));
    // Batch mode is recognised below by index 1 of this list, so this entry has to stay second.
    // Without saved views it is absent and the index can only be 0.
    if (!savedViews.empty())
        source->addItem(bilingual("已儲存視角（批次）", "Saved views (batch)"));
    form->addRow(bilingual("出圖視角", "Views"), source);
    auto* gallery = new SavedViewGallery(viewport, &dialog);
    gallery->setObjectName(QStringLiteral("renderViewSelection"));
    gallery->setAccessibleName(bilingual("點選縮圖以加入或移除出圖視角", "Click thumbnails to include or remove views"));
    gallery->setSelectionMode(QAbstractItemView::MultiSelection);
    gallery->setMinimumSize(540, 132);
    gallery->setMaximumHeight(246);
    fillSavedViewGallery(*gallery, savedViews);
    gallery->selectAll();
    form->addRow(gallery);
    // The list starts on the current view, and sourceStep is not run before the dialog opens, so
    // the gallery row has to be hidden by hand.
    form->setRowVisible(gallery, false);

    auto* sizes = new QComboBox(&dialog);
    sizes->setObjectName(QStringLiteral("renderImageSize"));
    // The QSize travels as item data and is read back after the dialog. The viewport entry is
    // measured once, here: a viewport of 1200 × 800 gives an image of that size.
    const std::pair<QString, QSize> choices[] = {{QStringLiteral("4K · 3840 × 2160"), {3840, 2160}},
        {QStringLiteral("QHD · 2560 × 1440"), {2560, 1440}}, {QStringLiteral("Full HD · 1920 × 1080"), {1920, 1080}},
        {bilingual("目前視窗比例", "Current viewport aspect"), viewport->size()},
        {QStringLiteral("HD · 1280 × 720"), {1280, 720}}, {bilingual("測試 · 640 × 360", "Test · 640 × 360"), {640, 360}}};
    for (const auto& [text, size] : choices)
        sizes->addItem(text, size);
    form->addRow(bilingual("圖片尺寸", "Image size"), sizes);

    auto* engine = new QComboBox(&dialog);
    engine->setObjectName(QStringLiteral("renderExportEngine"));
    // The item data tells the engines apart, not the row: 0 exports the live presentation, 1 and 2
    // path trace with dxr on or off. Rows shift when the GPU entry is missing.
    engine->addItem(bilingual("與即時預覽相同", "Match live rendering"), 0);
    if (dxrHardwareAvailable())
        engine->addItem(bilingual("路徑追蹤 · GPU", "Path tracing · GPU"), 1);
    engine->addItem(bilingual("路徑追蹤 · CPU", "Path tracing · CPU"), 2);
    // Prefers the GPU entry. Without it findData gives -1, which max turns into row 0, the live
    // engine.
    engine->setCurrentIndex(std::max(0, engine->findData(1)));
    form->addRow(bilingual("出圖方式", "Render engine"), engine);

    auto* advanced = new QCheckBox(bilingual("進階出圖設定", "Advanced image settings"), &dialog);
    advanced->setObjectName(QStringLiteral("renderExportAdvanced"));
    form->addRow(advanced);
    // Each a row of its own: caption, slider and editor; the form shows or hides the row.
    const auto rowOf = [](QSpinBox* editor) { return editor->parentWidget()->parentWidget(); };
    auto* samples = new QSpinBox;
    samples->setObjectName(QStringLiteral("pathSamples"));
    samples->setMinimum(4);
    samples->setSingleStep(8);
    makeIntegerParameterRow(form, bilingual("每像素取樣", "Samples per pixel"), samples, 1.0);
    // Asked only after the row is made: the spin box has no parent until makeIntegerParameterRow
    // places it, and rowOf climbs two parents.
    QWidget* samplesRow = rowOf(samples);
    auto* depth = new QSpinBox;
    depth->setObjectName(QStringLiteral("pathDepth"));
    depth->setMinimum(2);
    makeIntegerParameterRow(form, bilingual("光線反彈上限", "Maximum path depth"), depth, 1.0);
    QWidget* depthRow = rowOf(depth);
    auto* denoise = new QCheckBox(bilingual("降噪（保留材質及反射細節）", "Denoise (preserve material and reflection detail)"),
        &dialog);
    denoise->setObjectName(QStringLiteral("pathDenoise"));
    // Hidden rows still count. The options below read samples, depth and this box whether or not
    // the advanced rows are shown, so these defaults apply to a user who never opens them.
    denoise->setChecked(true);
    form->addRow(denoise);
    auto* note = new QLabel(bilingual("每個視角各輸出一張 PNG，沿用目前場景的材質、燈光、開門及剖切狀態。圖片比例會調整左右視野。",
                                "Exports a PNG per view with the scene's current materials, lights, doors and section. "
                                "The image aspect ratio adjusts horizontal framing."),
        &dialog);
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* render = buttons->button(QDialogButtonBox::Ok);
    render->setText(bilingual("出圖", "Render"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    // A window does not grow by itself for wrapped text: once rows come or go,
    // the shown dialog takes the height its help text needs at its width.
    QDialog* const shown = &dialog;
    const auto fitHeight = [shown, form] {
        // The first engineStep() and advancedStep() calls run before the dialog is shown, when
        // there is no window height to correct yet.
        if (!shown->isVisible())
            return;
        // Brings the layout up to date first, so that the heights read next include the rows just
        // shown or hidden.
        form->activate();
        const int wanted = std::max(form->totalHeightForWidth(shown->width()), form->totalMinimumSize().height());
        if (wanted > 0 && wanted != shown->height())
            shown->resize(shown->width(), wanted);
    };
    const auto advancedStep = [=] {
        // The three rows serve the path tracer alone, so engine 0 hides them even while the
        // advanced box is still ticked.
        const bool path = engine->currentData().toInt() != 0 && advanced->isChecked();
        form->setRowVisible(samplesRow, path);
        form->setRowVisible(depthRow, path);
        form->setRowVisible(denoise, path);
        fitHeight();
    };
    const auto engineStep = [=] {
        const int value = engine->currentData().toInt();
        // Changing the engine replaces both values, also ones typed by the user: the CPU starts at
        // 8 samples and depth 4, the others at half the sample limit and the full depth. With a
        // limit of 64 samples that is 32. The maximum is raised or lowered first because a spin
        // box clamps its value to its range.
        const varno::render::PathTracingLimits limits = dxrDeviceLimits(value == 1, 0, 3);
        samples->setMaximum(limits.maxPathSamples);
        setSpinValueSilently(samples, value == 2 ? 8 : limits.maxPathSamples / 2);
        depth->setMaximum(limits.maxPathDepth);
        setSpinValueSilently(depth, value == 2 ? 4 : limits.maxPathDepth);
        form->setRowVisible(advanced, value != 0 || varno::render::ngxReconstructionAvailable());
        advancedStep();
    };
    const auto sourceStep = [=] {
        const bool batch = source->currentIndex() == 1;
        form->setRowVisible(gallery, batch);
        // Rendering needs at least one selected thumbnail in batch mode. This step also runs on
        // each selection change, so the button follows the clicks.
        render->setEnabled(!batch || !gallery->selectedItems().isEmpty());
        fitHeight();
    };
    connect(engine, &QComboBox::currentIndexChanged, &dialog, engineStep);
    connect(advanced, &QCheckBox::toggled, &dialog, advancedStep);
    connect(source, &QComboBox::currentIndexChanged, &dialog, sourceStep);
    connect(gallery, &QListWidget::itemSelectionChanged, &dialog, sourceStep);
    // The engine was chosen before its signal was connected, so the limits, values and visible
    // rows are set up by this direct call.
    engineStep();
    advancedStep();
    if (runDialog(dialog) != QDialog::Accepted)
        return;

    // The jobs and where their files go.
    const bool batch = source->currentIndex() == 1;
    std::vector<SavedView> jobs;
    QString target;
    if (batch) {
        // Relies on the gallery having one row per saved view in the same order. Jobs follow row
        // order, not click order: rows 0 and 2 become jobs 0 and 1, and it is the job number that
        // goes into the batch file path.
        for (int row = 0; row < gallery->count() && row < int(savedViews.size()); ++row)
            if (gallery->item(row)->isSelected())
                jobs.push_back(savedViews[std::size_t(row)]);
        if (jobs.empty())
            return;
        // A place that cannot take the files is found out before the renders, not after them.
        target = askWritableDirectory(this, bilingual("選擇批次出圖資料夾", "Choose render output folder"));
    } else {
        jobs.push_back({QString(), bilingual("目前視角", "Current view"), viewport->cameraPose()});
        target = askWritableSaveFilePath(this, bilingual("儲存渲染圖片", "Save render image"), QStringLiteral("PNG (*.png)"),
            QStringLiteral("png"), QStringLiteral("varno-render.png"));
    }
    if (target.isEmpty())
        return;

    const int engineValue = engine->currentData().toInt();
    const QSize size = sizes->currentData().toSize();
    varno::render::PathOptions options;
    options.width = size.width();
    options.height = size.height();
    options.samples = std::uint32_t(samples->value());
    options.maxDepth = std::uint32_t(depth->value());
    options.dxr = engineValue == 1;
    options.denoise = denoise->isChecked();
    // Set by the progress dialog's signal and read by the loop and the path tracer. It is declared
    // before the dialog so that it outlives the handler that refers to it.
    std::atomic<bool> cancel{false};
    const CameraPose remembered = viewport->cameraPose();
    CameraRestoreGuard restore{viewport, &remembered, true};

    const int count = int(jobs.size());
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("renderBatchProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButtonText(bilingual("取消", "Cancel"));
    // Each image takes 100 steps: with three jobs the bar runs to 300, and the second image at 40
    // percent stands at 140.
    progress.setRange(0, 100 * count);
    progress.setMinimumDuration(0);
    // By default the dialog resets and hides at its maximum, which the last image can reach while
    // its file is still to be written.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
    ignoreKeysHeldBeforeShowing(progress);
    progress.show();

    RenderImageList written;
    QStringList failures;
    // Rendering runs inside this function, so pending events are handled here for up to 10 ms at a
    // time; this keeps the Cancel button alive. The path tracer gets the same function to call.
    const auto pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
    for (int i = 0; i < count && !cancel; ++i) {
        const SavedView& job = jobs[std::size_t(i)];
        progress.setLabelText(
            (english ? QStringLiteral("Rendering %1 of %2 · %3") : QStringLiteral("出圖中 %1／%2 · %3")).arg(i + 1).arg(count).arg(job.name));
        // Also corrects the bar after a failed image, whose early continue skips the step at the
        // end of the loop.
        progress.setValue(100 * i);
        pump();
        if (cancel)
            break;
        if (batch)
            viewport->setCameraPose(job.pose);
        QImage image;
        // This call gets neither the cancel flag nor a progress callback, so for this engine a
        // cancel takes effect once the image is done at the earliest.
        if (engineValue == 0)
            image = viewport->exportPresentationImage(size, 0);
        else
            image = viewport->renderPathImage(options, cancel, [&progress, i](int p) { progress.setValue(100 * i + p); }, pump);
        // Comes before the null check, so an image given up by a cancel is dropped without being
        // listed as a failure.
        if (cancel)
            break;
        if (image.isNull()) {
            failures.append(job.name + QStringLiteral(" — ") + viewport->lastRenderError());
            continue;
        }
        // A finished image that cannot be written is offered another name
        // before it is dropped; a batch never replaces a file it was not asked about.
        QString path = batch ? renderBatchFilePath(target, i, job.name) : target;
        // A single file was named by the user, so it may be replaced at once. A batch path is made
        // up here, so its first try may not replace; after a failed try the flag turns true, as
        // the next name comes from the user.
        bool replace = !batch;
        QString reason;
        const bool saved = saveOfferingOtherNames(this, bilingual("儲存渲染圖片", "Save render image"),
            QStringLiteral("PNG (*.png)"), QStringLiteral("png"), path, [&](const QString& to, QString& error) {
                QString fileError;
                QString writerError;
                if (writeRenderImagePng(image, job.name, to, replace, fileError, writerError))
                    return true;
                QStringList parts;
                for (const QString& part : {fileError, writerError})
                    if (!part.isEmpty())
                        parts << part;
                error = parts.join(QStringLiteral(" / "));
                // Kept outside the callback for the failure list. Each failed try overwrites it,
                // so the list shows the reason of the last one.
                reason = error;
                replace = true;
                return false;
            });
        if (saved)
            written.append({job.name, path});
        else
            failures.append(job.name + QStringLiteral(" — ") + reason);
        progress.setValue(100 * (i + 1));
    }
    // Closing the progress dialog reports a cancel of its own.
    const bool cancelled = cancel;
    progress.close();
    // Restored here instead of by the guard, which would act only when the function ends, after
    // the messages and the preview below.
    restore.armed = false;
    viewport->setCameraPose(remembered);

    if (!failures.isEmpty())
        showMessage(this, QMessageBox::Warning, bilingual("部分圖片未能輸出", "Some images could not be exported"),
            failures.join(QLatin1Char('\n')));
    if (cancelled)
        statusBar()->showMessage(
            (english ? QStringLiteral("Cancelled. %1 images saved.") : QStringLiteral("已取消。已儲存 %1 張圖片。")).arg(written.size()),
            10000);
    else if (!written.isEmpty())
        statusBar()->showMessage(
            (english ? QStringLiteral("%1 rendered images saved") : QStringLiteral("已儲存 %1 張渲染圖片")).arg(written.size()), 10000);
    // Images finished before a cancel stay on disk and are previewed as well.
    if (!written.isEmpty())
        showRenderImagePreview(written);
}

} // namespace ruvo
