// The render image preview: the written images in a list, the chosen one on a
// zoomable canvas, and the AI photo finish with its three clients. A result
// is kept beside the image it was made from and saved only as a new file.
#include "app/shell/main_window.h"
#include "app/shell/render_image_canvas.h"
#include "app/shell/render_image_files.h"
#include "app/dialogs/shell_dialogs.h"

#include "ai/service_settings/ai_service_settings_dialog.h"
#include "ai/services/antigravity_image_session.h"
#include "ai/services/codex_render_polish.h"
#include "ai/services/colour_grade.h"
#include "ai/services/credentials.h"
#include "ai/services/image_requests.h"
#include "ai/services/provider_settings.h"
#include "ai/services/render_photo_client.h"
#include "platform/atomic_write.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace ruvo {

namespace {

// The chosen image and the last AI result, shared by the window's handlers.
struct ImageVersions {
    // Path of the list item loaded last. It is also the identity that results are matched against,
    // and the base for the proposed save name.
    QString imagePath;
    // Path of the image the result was made from; hasResult compares it with imagePath.
    QString resultSource;
    // Provider text from the combo box at the time the result arrived, shown in place of the path
    // while the result is on screen.
    QString resultLabel;
    // Null when the file could not be read, which keeps the photo finish button disabled.
    QImage sourceImage;
    // One result for the whole window, not one per image: a newer result replaces it, whichever
    // image it came from.
    QImage resultImage;
};

// Everything of one preview window its handlers reach.
struct PreviewWindow {
    MainWindow* main = nullptr;
    // The widgets and clients below are deleted by Qt along with this dialog; the pointers here
    // own nothing.
    QDialog* window = nullptr;
    QListWidget* list = nullptr;
    RenderImageCanvas* canvas = nullptr;
    QLabel* detail = nullptr;
    QLabel* status = nullptr;
    QComboBox* provider = nullptr;
    QPushButton* settings = nullptr;
    QPushButton* polish = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* save = nullptr;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    CodexRenderPolish* codex = nullptr;
    ai_services::AntigravityImageSession* antigravity = nullptr;
    // Serves the OpenAI, Gemini, Claude and custom entries; Codex and Antigravity have their own
    // clients above.
    render_photo::Client* api = nullptr;
    ImageVersions versions;

    QString text(const char* chinese, const char* english) const { return main->bilingual(chinese, english); }

    // True only while the image the result was made from is the chosen one. Choosing another image
    // hides the result without dropping it, and choosing the first one again brings it back.
    bool hasResult() const
    {
        return !versions.resultImage.isNull() && versions.resultSource == versions.imagePath;
    }

    // Redraws the canvas, the detail line and the result buttons from versions. A request for the
    // AI result falls back to the original when hasResult is false. keepView asks for the present
    // zoom and position to survive, which is possible only between images of equal size.
    void refreshPreviewImage(bool showAiResult, bool keepView)
    {
        const bool result = hasResult();
        const bool showResult = showAiResult && result;
        // An exclusive group ignores unchecking its checked button, so on a switch to the result
        // it is the second call that releases the first button. setChecked does not emit clicked,
        // so the click handlers that call this method are not triggered again.
        before->setChecked(!showResult);
        after->setChecked(showResult);
        for (QPushButton* each : {before, after, save})
            each->setVisible(result);
        const QImage& image = showResult ? versions.resultImage : versions.sourceImage;
        // The scene holds at most one item, the pixmap, so the first item is the picture; it is
        // empty before the first load and after an unreadable file.
        auto* item = canvas->scene.items().isEmpty()
            ? nullptr
            : qgraphicsitem_cast<QGraphicsPixmapItem*>(canvas->scene.items().constFirst());
        // The canvas rectangle was set from the picture drawn last, so it stands for that
        // picture's size in the comparison below.
        const QSizeF sceneSize = canvas->sceneRect().size();
        // A 1920 × 1080 original and a 1920 × 1080 result swap in place, so the same detail can be
        // compared before and after. A 1536 × 1024 result fails the width test and is fitted
        // afresh, since the old view would frame a different part.
        if (keepView && !image.isNull() && item && qFuzzyCompare(sceneSize.width(), double(image.width()))
            && qFuzzyCompare(sceneSize.height(), double(image.height()))) {
            // Replacing the pixmap inside the existing item leaves the view's transform and scroll
            // position alone.
            item->setPixmap(QPixmap::fromImage(image));
        } else {
            // This deletes the old pixmap item, so the item pointer must not be used from here on.
            canvas->scene.clear();
            if (!image.isNull())
                canvas->scene.addPixmap(QPixmap::fromImage(image))->setTransformationMode(Qt::SmoothTransformation);
            // Set explicitly because a scene's own rectangle grows but does not shrink: a small
            // image after a large one would otherwise keep the large area. For an unreadable image
            // the rectangle becomes empty.
            canvas->setSceneRect(canvas->scene.itemsBoundingRect());
            canvas->fitToWindow();
        }
        // In the size line the path or label is the last arg filled in. Put in earlier, a file
        // name containing something like %3 would be taken for a placeholder by the next arg call.
        if (image.isNull())
            detail->setText(text("未能讀取預覽", "Preview unavailable") + QStringLiteral(" · ") + versions.imagePath);
        else
            detail->setText(QStringLiteral("%1 × %2  ·  %3")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(showResult ? versions.resultLabel : versions.imagePath));
    }

    // Runs when the list's current item changes; a null item, meaning nothing is current, leaves
    // the shown image as it was. A newly chosen image starts with its original, fitted to the
    // window, even when a result for it is still held.
    void load(QListWidgetItem* item)
    {
        if (!item)
            return;
        // Must be set before refreshPreviewImage, whose hasResult check depends on it.
        versions.imagePath = item->data(Qt::UserRole).toString();
        QImageReader reader(versions.imagePath);
        reader.setAutoDetectImageFormat(true);
        // read returns a null image on failure; the polish button and the detail line both react
        // to that, so no separate error path is needed.
        versions.sourceImage = reader.read();
        polish->setEnabled(!versions.sourceImage.isNull());
        // The message shown so far belonged to the previously chosen image.
        status->hide();
        refreshPreviewImage(false, false);
    }

    // Tells the user, before anything is sent, whose account or allowance the chosen provider
    // draws on. It also clears a message left by the provider chosen before.
    void updateProviderHint()
    {
        status->hide();
        const int chosen = provider->currentData().toInt();
        polish->setToolTip(chosen == render_photo::Client::Codex
                ? text("使用已登入嘅 Codex 帳戶用量。", "Uses your signed-in Codex account allowance.")
                : chosen == render_photo::Client::Antigravity
                ? text("使用 Antigravity 已登入帳戶。", "Uses the signed-in Antigravity account.")
                : text("會將所選圖片送到你揀嘅服務，並使用該服務嘅 API 用量。",
                      "Sends the selected image to this service using its API allowance."));
    }

    void showStatus(const QString& message)
    {
        status->setText(message);
        status->show();
    }

    // Locks the window for the length of a run. The list and provider must stay fixed because
    // storeAiResult reads the current path and provider text when the result arrives, not when the
    // run starts.
    void setBusy(bool busy)
    {
        stop->setVisible(busy);
        list->setEnabled(!busy);
        provider->setEnabled(!busy);
        settings->setEnabled(!busy);
        // The end of a run must not enable the button for an image that could not be read.
        polish->setEnabled(!busy && !versions.sourceImage.isNull());
    }

    // Takes a finished picture from whichever client made it and files it under the current image.
    // A null picture is ignored, so an earlier result stays.
    void storeAiResult(const QImage& image)
    {
        if (image.isNull())
            return;
        versions.resultImage = image;
        versions.resultSource = versions.imagePath;
        versions.resultLabel = provider->currentText();
        // Shows the result at once and keeps the view where the sizes match.
        refreshPreviewImage(true, true);
    }

    // Sends the chosen image down one of three routes. Codex and the API client hand back a
    // picture through imageReady; Antigravity hands back colour settings as text, which
    // onAntigravityAnswer applies to the original.
    void startPhotoFinish()
    {
        const int chosen = provider->currentData().toInt();
        if (chosen == render_photo::Client::Antigravity) {
            // Built for its prompt and answer schema alone, not to be sent: Antigravity gets the
            // same grading instructions as the Claude entry, so the two stay in step.
            const QJsonObject request =
                render_photo::buildRetouchRequest(render_photo::Client::ClaudeApi, QString(), QByteArray(), false, false);
            const QJsonArray content =
                request.value(QStringLiteral("messages")).toArray().first().toObject().value(QStringLiteral("content")).toArray();
            // The prompt is read from the last content entry, so the request builder has to keep
            // its text there. Qt's JSON getters return empty values for a missing key, so a
            // changed layout would show up as an empty prompt or schema, not as an error.
            const QString prompt = content.last().toObject().value(QStringLiteral("text")).toString();
            const QJsonObject schema = request.value(QStringLiteral("output_config"))
                                           .toObject()
                                           .value(QStringLiteral("format"))
                                           .toObject()
                                           .value(QStringLiteral("schema"))
                                           .toObject();
            antigravity->start(encodeAiImageJpeg(versions.sourceImage, 1450), promptWithSchema(prompt, schema));
            return;
        }
        if (chosen == render_photo::Client::Codex) {
            if (!versions.sourceImage.isNull())
                codex->start(versions.sourceImage, QByteArray(codexImageGenPrompt));
            return;
        }
        // The remaining four providers need a stored key, the custom API included; without one
        // nothing is started and the status line says where to add it.
        const render_photo::Client::Credentials credentials = loadProviderCredentials(chosen, true, true);
        if (credentials.key.isEmpty()) {
            showStatus(text("請喺 AI 服務設定加入 API Key。", "Add an API key in AI Service Settings."));
            return;
        }
        // The combo box stores the enum value as an int, so it is cast back here.
        api->start(render_photo::Client::Provider(chosen), credentials, versions.sourceImage);
    }

    // The last step of the Antigravity route. The answer holds settings, not pixels, so the
    // picture is made here from sourceImage.
    void onAntigravityAnswer(const QByteArray& answer)
    {
        // Puts the bare answer text into the shape of a Claude reply, so that parseColourSettings
        // can read both providers' answers.
        const QJsonObject wrapped{{QStringLiteral("stop_reason"), QStringLiteral("end_turn")},
            {QStringLiteral("content"),
                QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                    {QStringLiteral("text"), QString::fromUtf8(answer)}}}}};
        const auto settingsFound = render_photo::parseColourSettings(wrapped);
        if (settingsFound) {
            storeAiResult(render_photo::applyColourGrade(versions.sourceImage, *settingsFound));
            // Reported here because the session's own finished state shows no message: success is
            // known only once the settings have been parsed.
            showStatus(text("完成，可以比對原圖同另存結果。", "Finished. Compare the original and save the result separately."));
        } else {
            showStatus(text("調色資料超出可用範圍。", "The returned colour settings are out of range."));
        }
    }

    // Writes the result as a new PNG and refuses any name already taken, so neither the render nor
    // an earlier save is replaced.
    void saveAiImage()
    {
        if (!hasResult())
            return;
        const QFileInfo chosenFile(versions.imagePath);
        // Only the last suffix is dropped: kitchen.final.jpg proposes kitchen.final-AI.png in the
        // same folder.
        const QString proposed = chosenFile.dir().filePath(chosenFile.completeBaseName() + QStringLiteral("-AI.png"));
        const QString title = text("另存 AI 圖片", "Save AI image as");
        const QString filter = text("PNG 圖片 (*.png)", "PNG image (*.png)");
        // Existing names are refused below, so nothing is asked; "png" is the
        // dialog's default suffix, for a name typed without one.
        const QString path = askSaveFilePath(window, title, filter, QStringLiteral("png"), proposed,
                                             ExistingFile::Refused, SuffixRule::WhenNone);
        if (path.isEmpty())
            return;
        const QFileInfo target(path);
        // exists follows links and is false for a link whose target is gone, so links are tested
        // separately.
        if (target.exists() || target.isSymLink()) {
            showMessage(window, QMessageBox::Information, text("請揀新檔名", "Choose a new filename"),
                text("呢個檔名已存在。請用另一個檔名另存。", "This filename already exists. Save with a different name."));
            return;
        }
        // The picture is encoded in memory first. The conditions below stop at the first failure,
        // so the file is not opened unless the PNG was encoded, and not committed unless all bytes
        // were written.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        AtomicFile file(path);
        if (!QImageWriter(&buffer, "png").write(versions.resultImage) || !file.open() || !file.write(bytes)
            || !file.commit(false)) {
            showMessage(window, QMessageBox::Warning, text("儲存失敗", "Save failed"),
                text("未能儲存 AI 圖片。", "Could not save the AI image."));
            return;
        }
        showStatus(text("已另存 AI 圖片", "AI image saved") + QStringLiteral(" · ") + path);
    }
};

} // namespace

// Builds the window, wires it up and returns while it is still open, so the handlers rely on a
// record that outlives this call. The order matters: widgets and clients first, then the handlers,
// then the first selection that sets them going.
void MainWindow::showRenderImagePreview(const RenderImageList& images)
{
    // At most one preview: the old one gives up its name at once, as it is
    // deleted only later.
    if (auto* old = findChild<QDialog*>(QStringLiteral("renderImagePreview"), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        // Closing emits finished, which cancels a photo finish still running in the old window.
        old->close();
    }

    auto preview = std::make_shared<PreviewWindow>();
    PreviewWindow& p = *preview;
    p.main = this;
    auto* window = new QDialog(this);
    p.window = window;
    window->setObjectName(QStringLiteral("renderImagePreview"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(bilingual("渲染圖片預覽", "Render image preview"));
    window->resize(1024, 660);
    auto* layout = new QVBoxLayout(window);

    auto* row = new QHBoxLayout;
    p.list = new QListWidget(window);
    p.list->setObjectName(QStringLiteral("renderPreviewImages"));
    p.list->setMaximumWidth(200);
    for (const auto& [name, path] : images) {
        auto* item = new QListWidgetItem(name, p.list);
        // The list shows the name; the path travels with the item and is what load and the open
        // button use.
        item->setData(Qt::UserRole, path);
    }
    p.canvas = new RenderImageCanvas(window);
    p.canvas->setObjectName(QStringLiteral("renderPreviewCanvas"));
    p.canvas->setRenderHint(QPainter::SmoothPixmapTransform);
    // With the bars hidden the picture is moved by dragging, which still works through their
    // values.
    p.canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.canvas->setDragMode(QGraphicsView::ScrollHandDrag);
    // Zooming with the buttons keeps the middle of the view in place.
    p.canvas->setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    row->addWidget(p.list);
    row->addWidget(p.canvas, 1);
    layout->addLayout(row, 1);

    p.detail = new QLabel(window);
    p.detail->setObjectName(QStringLiteral("renderPreviewDetail"));
    // Plain text, so that a path with markup characters is shown as it is.
    p.detail->setTextFormat(Qt::PlainText);
    p.detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    p.detail->setWordWrap(true);
    layout->addWidget(p.detail);

    auto* zoomRow = new QHBoxLayout;
    // Makes a button and appends it to the zoom row at once, so the order of the calls is the
    // order on screen.
    const auto button = [window, zoomRow](const QString& text, const char* name, const QString& tip = {}) {
        auto* made = new QPushButton(text, window);
        made->setObjectName(QString::fromLatin1(name));
        if (!tip.isEmpty())
            made->setToolTip(tip);
        zoomRow->addWidget(made);
        return made;
    };
    auto* fit = button(bilingual("適合視窗", "Fit to window"), "renderPreviewFit");
    auto* native = button(QStringLiteral("100%"), "renderPreviewNative", bilingual("原圖像素", "Actual pixels"));
    auto* zoomOut = button(QStringLiteral("−"), "renderPreviewZoomOut", bilingual("縮小", "Zoom out"));
    auto* zoomIn = button(QStringLiteral("+"), "renderPreviewZoomIn", bilingual("放大", "Zoom in"));
    auto* percent = new QLabel(window);
    percent->setObjectName(QStringLiteral("renderPreviewZoomPercent"));
    // Reserves room for a four-digit percentage, so the buttons beside it do not shift as the
    // number changes length.
    percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("1600%")) + 4);
    zoomRow->addWidget(percent);
    zoomRow->addStretch();
    p.before = button(bilingual("原圖", "Original"), "renderPhotoPolishBefore");
    p.after = button(bilingual("AI 真實化圖", "AI result"), "renderPhotoPolishAfter");
    // Makes the original and the AI result mutually exclusive; both stay hidden until there is a
    // result to compare.
    auto* switches = new QButtonGroup(window);
    for (QPushButton* each : {p.before, p.after}) {
        each->setCheckable(true);
        each->hide();
        switches->addButton(each);
    }
    switches->setExclusive(true);
    layout->addLayout(zoomRow);

    auto* providerRow = new QHBoxLayout;
    auto* providerLabel = new QLabel(bilingual("AI 服務", "AI provider"), window);
    p.provider = new QComboBox(window);
    p.provider->setObjectName(QStringLiteral("renderPhotoProvider"));
    providerLabel->setBuddy(p.provider);
    // The first entry is also the fallback when the saved provider is not in the list.
    const std::pair<int, QString> providers[] = {
        {render_photo::Client::Codex, bilingual("Codex · 帳戶登入", "Codex · signed in")},
        {render_photo::Client::OpenAiApi, bilingual("OpenAI API · 生成新圖", "OpenAI API · regenerate image")},
        {render_photo::Client::GeminiApi, bilingual("Gemini · 生成新圖", "Gemini · regenerate image")},
        {render_photo::Client::ClaudeApi, bilingual("Claude · 原圖調色", "Claude · colour grade")},
        {render_photo::Client::CustomApi, bilingual("自訂 API · 生成新圖", "Custom API · regenerate image")},
        {render_photo::Client::Antigravity, bilingual("Antigravity · 原圖調色", "Antigravity · colour grade")}};
    for (const auto& [value, text] : providers)
        p.provider->addItem(text, value);
    // findData returns -1 for an unknown value, and max turns that into entry 0, Codex.
    p.provider->setCurrentIndex(std::max(0, p.provider->findData(int(aiProvider(true)))));
    p.settings = new QPushButton(bilingual("AI 服務設定…", "AI Service Settings…"), window);
    p.settings->setObjectName(QStringLiteral("renderPhotoSettings"));
    providerRow->addWidget(providerLabel);
    providerRow->addWidget(p.provider);
    providerRow->addWidget(p.settings);
    providerRow->addStretch();
    layout->addLayout(providerRow);

    p.status = new QLabel(window);
    p.status->setObjectName(QStringLiteral("renderPhotoPolishStatus"));
    p.status->setTextFormat(Qt::PlainText);
    p.status->setWordWrap(true);
    p.status->hide();
    layout->addWidget(p.status);

    // Buttons added with ActionRole leave the dialog open; Close emits rejected, which is
    // connected to close below.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, window);
    auto* openFull = box->addButton(bilingual("開啟原圖", "Open full image"), QDialogButtonBox::ActionRole);
    openFull->setObjectName(QStringLiteral("renderPreviewOpenFull"));
    p.polish = box->addButton(bilingual("AI 真實化…", "AI photo finish…"), QDialogButtonBox::ActionRole);
    p.polish->setObjectName(QStringLiteral("renderPhotoPolish"));
    p.stop = box->addButton(bilingual("停止 AI", "Stop AI"), QDialogButtonBox::ActionRole);
    p.stop->setObjectName(QStringLiteral("renderPhotoPolishStop"));
    p.stop->hide();
    p.save = box->addButton(bilingual("另存 AI 圖片…", "Save AI image as…"), QDialogButtonBox::ActionRole);
    p.save->setObjectName(QStringLiteral("renderPhotoPolishSave"));
    p.save->hide();
    layout->addWidget(box);

    p.codex = new CodexRenderPolish(window);
    p.antigravity = new ai_services::AntigravityImageSession(window);
    p.api = new render_photo::Client(window);
    // The record lives until the window's connections go, after its children.
    connect(window, &QObject::destroyed, window, [preview] {});
    // The handlers share this plain pointer; ownership stays with the connection above once this
    // function returns.
    PreviewWindow* ctx = preview.get();

    // Both the sign-in check and the run count as busy; any other state unlocks the window.
    p.codex->stateChanged = [ctx](CodexRenderPolish::State state) {
        ctx->setBusy(state == CodexRenderPolish::CheckingSignIn || state == CodexRenderPolish::Running);
        // The state's numeric value picks the row, so the rows must keep the enum's order, and the
        // bound below must follow the number of rows. The same holds for the two tables further
        // down.
        static const char* const texts[][2] = {{"正在確認 Codex 登入…", "Checking Codex sign-in…"},
            {"Codex 正在處理所選圖片，使用已登入帳戶嘅用量。", "Codex is processing the selected image using your account allowance."},
            {"搵唔到 Codex。請先安裝 Codex 並登入 ChatGPT。", "Codex was not found. Install Codex and sign in with ChatGPT."},
            {"請先喺呢部機嘅 Codex 用 ChatGPT 帳戶登入，再試。", "Sign in with ChatGPT in Codex on this computer, then retry."},
            {"Codex 用量已達上限，請稍後再試。", "Codex reached its usage limit. Try again later."},
            {"Codex 未能回傳圖片。請檢查網絡同 Codex 是否已更新，再試。",
                "Codex could not return an image. Check the connection and update Codex before retrying."},
            {"已停止 AI 處理。", "AI processing stopped."},
            {"已完成。請比對構圖同細節，再另存想要嘅結果。", "Finished. Compare the framing and details before saving the result."}};
        if (state >= 0 && state < 8)
            ctx->showStatus(ctx->text(texts[state][0], texts[state][1]));
    };
    p.antigravity->stateChanged = [ctx](ai_services::AntigravityImageSession::State state) {
        ctx->setBusy(state == ai_services::AntigravityImageSession::Started);
        static const char* const texts[][2] = {{"Antigravity 正在分析圖片色調…", "Antigravity is analyzing the image colours…"},
            {"未搵到 Antigravity CLI。", "Antigravity CLI was not found."},
            {"請先喺 Antigravity CLI 登入 Google。", "Sign in to Google in Antigravity CLI first."},
            {"未能取得 Antigravity 調色資料。", "Could not get colour settings from Antigravity."},
            {"已停止 AI 處理。", "AI processing stopped."}};
        // Finished says nothing: the answer handler follows at once.
        if (state >= 0 && state < 5)
            ctx->showStatus(ctx->text(texts[state][0], texts[state][1]));
    };
    p.api->stateChanged = [ctx](render_photo::Client::State state) {
        ctx->setBusy(state == render_photo::Client::Running);
        static const char* const texts[][2] = {{"正在處理所選圖片…", "Processing the selected image…"},
            {"API 拒絕存取。請檢查 Key 同模型權限。", "The API denied access. Check the key and model permissions."},
            {"服務暫時達到用量限制。", "The service has reached its current usage limit."},
            {"未能取得結果。請檢查服務、模型名稱同網絡。", "Could not get a result. Check the service, model name and network."},
            {"已停止 AI 處理。", "AI processing stopped."},
            {"完成，可以比對原圖同另存結果。", "Finished. Compare the original and save the result separately."}};
        if (state >= 0 && state < 6)
            ctx->showStatus(ctx->text(texts[state][0], texts[state][1]));
    };
    p.codex->imageReady = [ctx](const QImage& image) { ctx->storeAiResult(image); };
    p.api->imageReady = [ctx](const QImage& image) { ctx->storeAiResult(image); };
    p.antigravity->answerReady = [ctx](const QByteArray& answer) { ctx->onAntigravityAnswer(answer); };

    // Rounds to whole percent: a scale of 0.333 reads 33%.
    p.canvas->zoomChanged = [ctx, percent] {
        percent->setText(QString::number(std::lround(ctx->canvas->deviceScale() * 100.0)) + QStringLiteral("%"));
    };
    connect(fit, &QPushButton::clicked, window, [ctx] { ctx->canvas->fitToWindow(); });
    connect(native, &QPushButton::clicked, window, [ctx] { ctx->canvas->showActualPixels(); });
    // The two factors are reciprocals, 0.8 × 1.25 = 1, so a step out and a step in cancel.
    connect(zoomOut, &QPushButton::clicked, window, [ctx] { zoomImageView(*ctx->canvas, 0.8); });
    connect(zoomIn, &QPushButton::clicked, window, [ctx] { zoomImageView(*ctx->canvas, 1.25); });
    // If the settings dialog reports true, the saved provider is read again and selected; the hint
    // follows through currentIndexChanged when the entry differs.
    connect(p.settings, &QPushButton::clicked, window, [this, ctx] {
        if (showAiServiceSettings(ctx->window, english, ctx->provider->currentData().toInt()))
            ctx->provider->setCurrentIndex(std::max(0, ctx->provider->findData(int(aiProvider(true)))));
    });
    connect(box, &QDialogButtonBox::rejected, window, &QDialog::close);
    // Opens the file of the current list item in the system's viewer, also while the AI result is
    // on the canvas.
    connect(openFull, &QPushButton::clicked, window, [ctx] {
        if (QListWidgetItem* item = ctx->list->currentItem())
            QDesktopServices::openUrl(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()));
    });
    connect(p.list, &QListWidget::currentItemChanged, window, [ctx](QListWidgetItem* item) { ctx->load(item); });
    connect(p.before, &QPushButton::clicked, window, [ctx] { ctx->refreshPreviewImage(false, true); });
    connect(p.after, &QPushButton::clicked, window, [ctx] { ctx->refreshPreviewImage(true, true); });
    connect(p.provider, &QComboBox::currentIndexChanged, window, [ctx] { ctx->updateProviderHint(); });
    connect(p.polish, &QPushButton::clicked, window, [ctx] { ctx->startPhotoFinish(); });
    connect(p.save, &QPushButton::clicked, window, [ctx] { ctx->saveAiImage(); });
    // Which client is running is not tracked, so all three are told to stop; cancel therefore has
    // to be harmless on an idle client.
    const auto stopAll = [ctx] {
        ctx->codex->cancel();
        ctx->api->cancel();
        ctx->antigravity->cancel();
    };
    connect(p.stop, &QPushButton::clicked, window, stopAll);
    // Covers every way the dialog ends, while the clients and the record still exist.
    connect(window, &QDialog::finished, window, stopAll);

    // Called by hand because the provider was selected before its signal was connected.
    p.updateProviderHint();
    // Triggers the first load through currentItemChanged, so it must come after the connections.
    // With no images there is no row 0, and the window opens with an empty canvas.
    p.list->setCurrentRow(0);
    window->show();
    // The button box shows its buttons with the window.
    p.stop->hide();
    // Puts back the state the result calls for, which is hidden until a photo finish has delivered
    // one.
    p.save->setVisible(p.hasResult());
}

} // namespace ruvo
