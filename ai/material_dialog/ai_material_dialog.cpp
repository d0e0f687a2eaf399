/*
 * Builds the dialog's widgets and drives one generation from prompt to accepted material. Generate
 * hands the prompt and reference to the runner, which reports back through two callbacks:
 * showRunState tracks progress and sets the busy flag, and receiveImage turns the picture and the
 * reply text into materials. Changing the prompt, the mode or the reference goes through
 * resetResults, so a result on show belongs to the current inputs. updateControls derives the
 * enabled state of the controls from the busy flag, the inputs and the results, and acceptResult
 * copies the edited numbers back before closing.
 */
#include "ai/material_dialog/ai_material_dialog.h"

#include "ai/services/codex_render_polish.h"
#include "ai/services/codex_runs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo::ai_material {

namespace {

QDoubleSpinBox* addSpinRow(QFormLayout* form, const QString& label, const char* objectName, double minimum, double maximum,
                           const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(objectName));
    // Values are rounded to two decimals when set, so a width of 333.333 shows, and is later read
    // back by acceptResult, as 333.33.
    box->setDecimals(2);
    box->setKeyboardTracking(false);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    form->addRow(label, box);
    return box;
}

QLabel* imageLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    // Minimum and maximum height are both 186, so swapping between text and pictures of other
    // sizes can't make the dialog grow or shrink vertically.
    label->setMinimumSize(215, 186);
    label->setMaximumHeight(186);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

} // namespace

void showScaledImage(QLabel* label, const QImage& image)
{
    // The contents rectangle excludes the frame. With these labels wider than they are high, a
    // square picture is limited by the height and leaves room at the sides.
    const QSize size = label->contentsRect().size();
    label->setPixmap(QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Picks between two literals by the dialog's own language flag instead of Qt's translation
// catalogues, and hides QObject::tr inside this class. Both texts are decoded as UTF-8, which the
// Chinese ones need.
QString Dialog::tr(const char* englishText, const char* chinese) const
{
    return QString::fromUtf8(english ? englishText : chinese);
}

Dialog::Dialog(QWidget* parent, bool englishText, int count, bool wholeScene, bool roomDefault)
    : QDialog(parent), english(englishText), runner_(new CodexRenderPolish(this))
{
    setWindowTitle(tr("AI Material", "AI 上物料"));
    setObjectName(QStringLiteral("aiMaterialDialog"));
    resize(610, 590);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        (wholeScene ? tr("Apply to the entire visible scene of %1 objects", "套用到全個可見空間，共 %1 個物件")
                    : tr("Apply to %1 selected objects or surfaces", "會套用到 %1 個所選物件／表面"))
            .arg(count)));
    // The item order is the meaning of mode(): index 0 is one material, index 1 is the room atlas.
    // Code throughout the dialog compares against these numbers, so the items can't be reordered
    // alone.
    modeBox = new QComboBox;
    modeBox->setObjectName(QStringLiteral("aiMaterialMode"));
    modeBox->addItems({tr("One material", "同一款材質"), tr("Materials by room surface", "按空間分配材質")});
    modeBox->setCurrentIndex(roomDefault ? 1 : 0);
    layout->addWidget(modeBox);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    referenceLabel = imageLabel(tr("Reference image (optional)", "參考圖（可選）"));
    left->addWidget(referenceLabel);
    auto* referenceButtons = new QHBoxLayout;
    chooseButton = new QPushButton(tr("Choose reference…", "揀參考圖…"));
    removeButton = new QPushButton(tr("Remove", "移除"));
    referenceButtons->addWidget(chooseButton);
    referenceButtons->addWidget(removeButton);
    left->addLayout(referenceButtons);
    auto* right = new QVBoxLayout;
    previewLabel = imageLabel(tr("Material preview", "材質預覽"));
    previewLabel->setObjectName(QStringLiteral("aiMaterialPreview"));
    right->addWidget(previewLabel);
    captionLabel = new QLabel;
    captionLabel->setTextFormat(Qt::PlainText);
    captionLabel->setWordWrap(true);
    right->addWidget(captionLabel);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    auto* promptLabel = new QLabel(tr("Prompt", "提示詞"));
    layout->addWidget(promptLabel);
    promptEdit = new QPlainTextEdit;
    promptEdit->setObjectName(QStringLiteral("aiMaterialPrompt"));
    promptEdit->setMinimumHeight(95);
    promptEdit->setTabChangesFocus(true);
    promptEdit->setPlaceholderText(tr("Example: Light oak, straight grain, matte, with warm natural tones. Leave blank when "
                                      "using a reference.",
                                      "例如淺橡木、直紋、啞面，偏暖自然色。加咗參考圖亦可以留空。"));
    promptLabel->setBuddy(promptEdit);
    layout->addWidget(promptEdit, 1);
    auto* form = new QFormLayout;
    tileWidth = addSpinRow(form, tr("Tile width", "貼圖闊度"), "aiMaterialTileWidth", 1, 100000, QStringLiteral(" mm"));
    tileHeight = addSpinRow(form, tr("Tile height", "貼圖高度"), "aiMaterialTileHeight", 1, 100000, QStringLiteral(" mm"));
    roughness = addSpinRow(form, tr("Roughness", "粗糙度"), "aiMaterialRoughness", 0.04, 1, QString());
    roughness->setSingleStep(0.05);
    layout->addLayout(form);
    auto* note = new QLabel(tr("Uses local signed-in Codex. Sends only your chosen reference image and prompt.",
                               "用本機已登入嘅 Codex 生成貼圖。只會傳送你揀嘅參考圖同輸入嘅提示詞。"));
    note->setWordWrap(true);
    layout->addWidget(note);
    statusLabel = new QLabel;
    statusLabel->setObjectName(QStringLiteral("aiMaterialStatus"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    generateButton = buttons->addButton(tr("Generate material", "生成材質"), QDialogButtonBox::ActionRole);
    generateButton->setObjectName(QStringLiteral("aiMaterialGenerate"));
    stopButton = buttons->addButton(tr("Stop", "停止生成"), QDialogButtonBox::ActionRole);
    applyButton = buttons->addButton(tr("Apply to selection", "套用至所選"), QDialogButtonBox::AcceptRole);
    applyButton->setObjectName(QStringLiteral("aiMaterialApply"));
    layout->addWidget(buttons);

    // The signals are connected after the widgets have their initial values, so setting the
    // starting mode above doesn't trigger resetResults while later widgets are still null.
    connect(chooseButton, &QPushButton::clicked, this, [this] { chooseReference(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeReference(); });
    connect(promptEdit, &QPlainTextEdit::textChanged, this, [this] { resetResults(); });
    connect(modeBox, &QComboBox::currentIndexChanged, this, [this] { resetResults(); });
    connect(generateButton, &QPushButton::clicked, this, [this] { generate(); });
    connect(stopButton, &QPushButton::clicked, runner_, [this] { runner_->cancel(); });
    // Close carries the reject role and arrives here. Apply has the accept role, but the box's
    // accepted signal is left unconnected, so the dialog is accepted through acceptResult and its
    // checks.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Closing or pressing Escape during a run cancels it too, not just the Stop button.
    connect(this, &QDialog::rejected, runner_, [this] { runner_->cancel(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { acceptResult(); });
    // Both callbacks capture this raw pointer, which is why the destructor empties them before it
    // deletes the runner.
    runner_->stateChanged = [this](CodexRenderPolish::State state) { showRunState(state); };
    runner_->imageReady = [this](const QImage& image) { receiveImage(image); };
    updateControls();
}

// The callbacks are cleared first so that nothing the runner does while being destroyed can call
// back into a dialog that is being torn down. Deleting the runner here, rather than leaving it to
// the base class, ends it while the dialog's members still exist.
Dialog::~Dialog()
{
    roomMaterials = {};
    oneMaterial = {};
    reference = QImage();
    runner_->stateChanged = nullptr;
    runner_->imageReady = nullptr;
    delete runner_;
}

int Dialog::mode() const
{
    return modeBox->currentIndex();
}

// Must run after a change to busy, the reference, the prompt or the results, since no control
// updates itself. It reads nearly all the widgets, so the constructor calls it last.
void Dialog::updateControls()
{
    // The floor stands for all four room materials: receiveImage assigns the array as a whole and
    // resetResults clears it as a whole, so one entry tells whether a result exists.
    const GeneratedMaterial& current = mode() == 1 ? roomMaterials[Floor] : oneMaterial;
    const bool result = !current.textures.isEmpty();
    // Locking the mode during a run matters beyond looks: receiveImage reads mode() again to
    // decide how to cut up the picture, and it has to match the mode the prompt was written for.
    modeBox->setEnabled(!busy);
    chooseButton->setEnabled(!busy);
    promptEdit->setEnabled(!busy);
    removeButton->setEnabled(!busy && !reference.isNull());
    generateButton->setEnabled(!busy && (!reference.isNull() || !promptEdit->toPlainText().trimmed().isEmpty()));
    applyButton->setEnabled(result && !busy);
    stopButton->setVisible(busy);
    // The numbers can be edited for a finished single material. Room materials keep the sizes and
    // roughness they were built with.
    for (QDoubleSpinBox* box : {tileWidth, tileHeight, roughness})
        box->setEnabled(result && !busy && mode() == 0);
}

void Dialog::chooseReference()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose material reference", "揀材質參考圖"), QString(),
                                                      tr("Images (*.png *.jpg *.jpeg *.webp *.bmp)",
                                                         "圖片 (*.png *.jpg *.jpeg *.webp *.bmp)"));
    if (!path.isEmpty())
        loadReference(path);
}

bool Dialog::loadReference(const QString& path)
{
    if (busy)
        return false;
    const QImage image = readReferenceImage(path, 2048);
    // A failed read changes the status text alone; the earlier reference and any finished result
    // stay usable.
    if (image.isNull()) {
        statusLabel->setText(tr("Could not read the reference image.", "未能讀取參考圖。"));
        return false;
    }
    // The reference is stored before resetResults, because that call ends in updateControls, which
    // enables Remove and Generate according to it.
    reference = image;
    showScaledImage(referenceLabel, reference);
    resetResults();
    return true;
}

void Dialog::removeReference()
{
    reference = QImage();
    referenceLabel->setText(tr("Reference image (optional)", "參考圖（可選）"));
    resetResults();
}

void Dialog::resetResults()
{
    oneMaterial = {};
    roomMaterials = {};
    // Setting text also drops the label's pixmap, so the old preview disappears together with the
    // results.
    previewLabel->setText(tr("Material preview", "材質預覽"));
    captionLabel->clear();
    statusLabel->clear();
    updateControls();
}

void Dialog::generate()
{
    const QString prompt = promptEdit->toPlainText().trimmed();
    // Either input is enough on its own. A prompt of nothing but spaces counts as empty after
    // trimming, the same test updateControls uses for the button.
    if (reference.isNull() && prompt.isEmpty())
        return;
    // Old results go before the run starts, so a run that fails or is stopped leaves nothing from
    // an earlier prompt to apply.
    resetResults();
    runner_->start(reference, materialPrompt(prompt, !reference.isNull(), mode() == 1));
}

void Dialog::showRunState(int state)
{
    busy = state == CodexRenderPolish::CheckingSignIn || state == CodexRenderPolish::Running;
    // The state's number selects the row, so the rows must stay in the order of the runner's State
    // values: state 4, for instance, shows the usage limit text. With seven rows the valid indexes
    // are 0 to 6; another state leaves the current text standing, including one written by
    // receiveImage.
    const char* texts[][2] = {
        {"Checking Codex sign-in…", "正在確認 Codex 登入…"},
        {"Generating the material texture…", "正在生成材質貼圖…"},
        {"Local Codex was not found. Install it and sign in first.", "搵唔到本機 Codex。請先安裝並登入。"},
        {"Sign in to local Codex with your ChatGPT account first.", "請先用 ChatGPT 帳戶登入本機 Codex。"},
        {"Codex reached its current usage limit.", "Codex 已達使用量上限。"},
        {"Could not generate a texture. Check Codex and your connection.", "未能生成貼圖。請檢查 Codex 或網絡，再試一次。"},
        {"Generation stopped.", "已停止生成。"},
    };
    if (state >= 0 && state <= 6)
        statusLabel->setText(tr(texts[state][0], texts[state][1]));
    updateControls();
}

void Dialog::receiveImage(const QImage& image)
{
    try {
        if (mode() == 1) {
            roomMaterials = roomMaterialsFromAtlas(image, runner_->replyText(), english);
            captionLabel->setText(tr("Top: floor, wall\nBottom: ceiling, furniture", "左上地板，右上牆身\n左下天花，右下傢俬"));
        } else {
            oneMaterial = materialFromImage(image, runner_->replyText(), tr("AI material", "AI 材質"));
            captionLabel->setText(oneMaterial.material.name);
            // The boxes take over the built values here and acceptResult writes them back, so they
            // must be filled before the user can apply.
            tileWidth->setValue(oneMaterial.material.width);
            tileHeight->setValue(oneMaterial.material.height);
            roughness->setValue(oneMaterial.material.roughness);
        }
        showScaledImage(previewLabel, image);
        statusLabel->setText(tr("Review the preview, then apply it to the original selection.",
                                "睇完預覽，可以套用到原先選取嘅物件。"));
    } catch (const std::runtime_error& error) {
        oneMaterial = {};
        roomMaterials = {};
        statusLabel->setText(tr("Could not build the material.", "未能建立材質。") + QLatin1Char(' ')
                             + QString::fromUtf8(error.what()));
    }
}

void Dialog::acceptResult()
{
    const GeneratedMaterial& current = mode() == 1 ? roomMaterials[Floor] : oneMaterial;
    // Repeats the button's condition, so the dialog can't be accepted without a texture even if
    // this is reached another way.
    if (busy || current.textures.isEmpty())
        return;
    if (mode() == 0) {
        oneMaterial.material.width = tileWidth->value();
        oneMaterial.material.height = tileHeight->value();
        oneMaterial.material.roughness = roughness->value();
    }
    accept();
}

} // namespace ruvo::ai_material
