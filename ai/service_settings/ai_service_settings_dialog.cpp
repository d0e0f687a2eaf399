/*
 * Shows a modal dialog for choosing default AI services and configuring their connections, and
 * persists the choices on Save. build() creates the widgets and fills `pages`, one record per tab
 * that has settings; validation, key storage and saving then walk that same list. Save runs in a
 * fixed order: check the pages, write keys to the credential store, write the remaining values to
 * QSettings, close. A refusal at either of the first two steps keeps the dialog open with a
 * message in the info label and leaves QSettings unwritten.
 */
#include "ai/service_settings/ai_service_settings_dialog.h"

#include "ai/services/agent_discovery.h"
#include "ai/services/credentials.h"
#include "ai/services/provider_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace ruvo {

namespace {

using Provider = render_photo::Client::Provider;

// Picks one of two UTF-8 literals by the language flag, so both wordings stand side by side at the
// call.
struct Texts {
    bool english = false;
    QString operator()(const char* englishText, const char* chinese) const
    {
        return QString::fromUtf8(english ? englishText : chinese);
    }
};

// One provider tab with settings, in tab order.
struct ConnectionPage {
    int provider = 0;
    int tabIndex = 0;
    // A null pointer means the tab has no such control, and code walking the pages tests for it.
    // The exception is renderBox, which every page sets and save() uses without a test. The
    // widgets belong to their Qt parents, so copies of this struct share them.
    QComboBox* modellingBox = nullptr;
    QComboBox* renderBox = nullptr;
    QComboBox* sceneBox = nullptr;
    QComboBox* platformBox = nullptr;
    QLineEdit* endpointField = nullptr;
    QLineEdit* keyField = nullptr;
    QCheckBox* removeBox = nullptr;
};

// The role in which QComboBox::addItem stores its user data; findData and currentData must ask for
// the same one.
constexpr int providerData = Qt::UserRole;
constexpr int tabData = Qt::UserRole + 1;

QLabel* explanation(QFormLayout* form, const QString& text)
{
    // Plain text keeps Qt from reading markup into the message. A row without a label spans both
    // columns of the form.
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    form->addRow(label);
    return label;
}

// Holds the dialog and raw pointers to widgets that Qt parents own. Some handlers capture `this`,
// so the object has to stay in place while the dialog runs.
class SettingsDialog {
public:
    SettingsDialog(QWidget* parent, bool english) : dialog(parent), tr{english} {}

    QDialog dialog;
    Texts tr;
    QTabWidget* tabs = nullptr;
    QLabel* info = nullptr;
    QComboBox* modelDefault = nullptr;
    QComboBox* renderDefault = nullptr;
    std::vector<ConnectionPage> pages;

    // Both a label and a marker: effectiveModelText() compares the box's text with this same
    // translation to recognise the automatic choice.
    QString automatic() const { return tr("Automatic", "自動"); }

    QComboBox* makeModelBox(QFormLayout* form, const QString& objectName, const QString& label, const QString& current,
                            int provider, bool forRender)
    {
        auto* box = new QComboBox;
        box->setObjectName(objectName);
        // Comes first, because lineEdit() is null and a completer cannot be set until the box is
        // editable. NoInsert keeps typed text out of the list, and without a completer a typed ID
        // is not completed to a similar entry.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        // The automatic entry takes index 0, ahead of the cached models, so an empty saved model
        // selects it. `forRender` plays no part in this branch.
        if (provider == Provider::Codex) {
            box->addItem(automatic());
            box->lineEdit()->setPlaceholderText(automatic());
            box->addItems(cachedCodexModels());
        } else {
            box->addItems(providerModelChoices(provider, forRender));
        }
        // A saved model missing from the choices is appended, so opening and saving the dialog
        // does not replace it. With choices A and B and saved model C, C becomes index 2 and is
        // then selected. Case matters in both searches.
        if (!current.isEmpty() && box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box->addItem(current);
        const int index = current.isEmpty() ? 0 : box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
        box->setCurrentIndex(index);
        form->addRow(label, box);
        return box;
    }

    // Gives the value that is checked and saved: trimmed, with the automatic label mapped to an
    // empty string. On the next opening that empty string selects index 0 again.
    QString effectiveModelText(const QComboBox* box) const
    {
        const QString text = box->currentText().trimmed();
        return text == automatic() ? QString() : text;
    }

    void addKeyRows(QFormLayout* form, ConnectionPage& page)
    {
        // The field starts empty and is not filled from the store; left blank, it means no change
        // in storeKeys().
        page.keyField = new QLineEdit;
        page.keyField->setObjectName(QStringLiteral("aiApiKey%1").arg(page.provider));
        page.keyField->setEchoMode(QLineEdit::Password);
        page.keyField->setPlaceholderText(
            tr("Paste API key or leave blank to keep the existing key", "貼上 API Key，留空保留原有密鑰"));
        form->addRow(QStringLiteral("API Key"), page.keyField);
        page.removeBox = new QCheckBox(tr("Remove the saved key for this connection", "移除此連線已儲存的 Key"));
        page.removeBox->setObjectName(QStringLiteral("aiRemoveKey%1").arg(page.provider));
        form->addRow(page.removeBox);
        // The lambda takes its own copy of the pointer, since `page` refers to a local of
        // buildPage() that is gone by the time the box is toggled. Text in the disabled field
        // remains, but validate() and storeKeys() ignore it while the box is ticked.
        QLineEdit* key = page.keyField;
        QObject::connect(page.removeBox, &QCheckBox::toggled, key, [key](bool on) { key->setEnabled(!on); });
    }

    void addServiceLine(QFormLayout* form)
    {
        explanation(form, tr("Service URL configured. Keep the defaults or select or enter a model ID supported by your account.",
                             "網址已設定。可沿用預設模型，或選擇／輸入帳戶支援的模型 ID。"));
    }

    // A new key field's content belongs to one credential target only.
    static void clearKey(const ConnectionPage& page)
    {
        // storeKeys() works out the target from the endpoint and platform at save time, so text
        // typed for the previous target would otherwise be stored under the new one. Unticking a
        // ticked box also enables the field again through its toggled signal.
        page.keyField->clear();
        page.removeBox->setChecked(false);
    }

    QFormLayout* addTab(const QString& title, int& tabIndex)
    {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Handed back by reference because refuse() later needs the index to bring the tab
        // forward.
        tabIndex = tabs->addTab(page, title);
        return form;
    }

    void buildPage(int provider)
    {
        ConnectionPage page;
        page.provider = provider;
        // The first flag picks the use: false for modelling, true for photo finish, each with its
        // own model. Endpoint and platform are taken from the second set.
        const auto modelling = loadProviderCredentials(provider, false, false);
        const auto render = loadProviderCredentials(provider, true, false);
        QFormLayout* form = addTab(providerDisplayName(provider), page.tabIndex);
        const QString modelName = QStringLiteral("aiModelId%1").arg(provider);
        const QString renderName = QStringLiteral("aiRenderId%1").arg(provider);
        switch (provider) {
        case Provider::Codex:
            explanation(form, tr("Uses local Codex sign-in. No API key needed. Leave blank for automatic selection. Photo "
                                 "finish selects the model that calls the image tool.",
                                 "使用本機 Codex 登入，毋須 API Key。留空會自動選擇。修圖選項指定負責調用生圖工具的模型。"));
            // These are hints only. The model boxes are built in any case, so an ID can be entered
            // before Codex or a model list is found.
            if (codexCliProgram().program.isEmpty())
                explanation(form, tr("Codex was not found.", "未搵到 Codex。"));
            else if (cachedCodexModels().isEmpty())
                explanation(form, tr("No local list yet. Keep automatic or enter a model ID.",
                                     "未有本機模型清單，可保留自動或輸入模型 ID。"));
            page.modellingBox = makeModelBox(form, modelName, tr("Modelling model", "起模模型"), modelling.model, provider, false);
            page.renderBox = makeModelBox(form, renderName, tr("Photo finish / textures", "修圖／生成材質"), render.model,
                                          provider, true);
            // save() writes this same key, so the two spellings must stay equal.
            page.sceneBox = makeModelBox(form, QStringLiteral("aiCodexSceneModel"), tr("Materials / lighting", "白模配材質／佈燈"),
                                         QSettings().value(QStringLiteral("ai/providers/0/sceneModel")).toString(),
                                         provider, true);
            break;
        case Provider::GeminiApi: {
            page.platformBox = new QComboBox;
            page.platformBox->setObjectName(QStringLiteral("aiGeminiPlatform"));
            page.platformBox->addItems({QStringLiteral("Google AI Studio"), QStringLiteral("Google Cloud Vertex AI Express")});
            // Index 1 stands for Vertex AI Express here, in pageCredentials() and in save(), so
            // the order of the two items matters. It is set before the signal is connected below,
            // so opening the dialog does not trigger a clear.
            page.platformBox->setCurrentIndex(render.vertexExpress ? 1 : 0);
            form->addRow(tr("Key source", "Key 來源"), page.platformBox);
            addKeyRows(form, page);
            addServiceLine(form);
            page.modellingBox = makeModelBox(form, modelName, tr("Modelling model", "起模模型"), modelling.model, provider, false);
            page.renderBox = makeModelBox(form, renderName, tr("Photo finish model", "修圖模型"), render.model, provider, true);
            // Captures the page by value, as the local one ends with this method. Its key widgets
            // must be set by then, so addKeyRows() has to come earlier.
            QObject::connect(page.platformBox, &QComboBox::currentIndexChanged, page.keyField, [page] { clearKey(page); });
            break;
        }
        case Provider::CustomApi:
            page.endpointField = new QLineEdit(render.endpoint.toString());
            page.endpointField->setObjectName(QStringLiteral("aiCustomEndpoint"));
            form->addRow(tr("Image edit URL", "修圖網址"), page.endpointField);
            explanation(form, tr("Image editing only. Enter a trusted HTTPS /images/edits endpoint before entering its key. "
                                 "Requires b64_json.",
                                 "只供修圖。先輸入可信服務的完整 HTTPS /images/edits 網址，再填該服務的 Key。回覆須有 b64_json。"));
            addKeyRows(form, page);
            // There is no modelling box, in step with build(), which leaves this provider out of
            // the modelling default.
            page.renderBox = makeModelBox(form, renderName, tr("Photo finish model", "修圖模型"), render.model, provider, true);
            // textEdited fires on the user's edits and not on setText, so each change typed into
            // the URL clears the key entered so far.
            QObject::connect(page.endpointField, &QLineEdit::textEdited, page.keyField, [page] { clearKey(page); });
            break;
        default: // OpenAI API and Claude API
            addKeyRows(form, page);
            addServiceLine(form);
            page.modellingBox = makeModelBox(form, modelName, tr("Modelling model", "起模模型"), modelling.model, provider, false);
            page.renderBox = makeModelBox(form, renderName, tr("Photo finish model", "修圖模型"), render.model, provider, true);
            if (provider == Provider::ClaudeApi)
                explanation(form, tr("Claude photo finish adjusts the original colours only.", "Claude 修圖只調整原圖色調。"));
            break;
        }
        // Added once the controls are set, because the list holds a copy.
        pages.push_back(page);
    }

    // Makes no ConnectionPage, so validation and saving pass this tab by, though the provider can
    // still be picked as a default. The index from addTab() is not used further; build() works it
    // out itself.
    void buildAntigravityTab()
    {
        int index = 0;
        QFormLayout* form = addTab(providerDisplayName(Provider::Antigravity), index);
        explanation(form, tr("Uses the Antigravity CLI (agy) login and default model. No API key needed. Photo finish adjusts "
                             "the original colours.",
                             "沿用本機 Antigravity CLI（agy）登入及預設模型，毋須 API Key。修圖只調整原圖色調。"));
        explanation(form, locateAntigravityCli().isEmpty() ? tr("Antigravity CLI was not found.", "未搵到 Antigravity CLI。")
                                                           : tr("Antigravity CLI found.", "已搵到 Antigravity CLI。"));
    }

    void build(int initialProvider)
    {
        dialog.setObjectName(QStringLiteral("aiServiceSettings"));
        dialog.setWindowTitle(tr("AI Service Settings", "AI 服務設定"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* consent = new QLabel(tr("AI may send images, prompts and model data to the chosen provider and incur charges. "
                                      "Share only authorised data.",
                                      "使用 AI 時，所選服務可能收到圖片、提示詞及模型資料，並按帳戶收費。請先確認有權分享，勿上載客戶私隱資料。"));
        consent->setWordWrap(true);
        layout->addWidget(consent);
        auto* defaults = new QFormLayout;
        modelDefault = new QComboBox;
        modelDefault->setObjectName(QStringLiteral("aiModelDefault"));
        renderDefault = new QComboBox;
        renderDefault->setObjectName(QStringLiteral("aiRenderDefault"));
        defaults->addRow(tr("Model from photo", "按圖起模"), modelDefault);
        defaults->addRow(tr("Render photo finish", "渲染圖真實化"), renderDefault);
        layout->addLayout(defaults);
        // Must exist before the tab builders run, since addTab() appends to it.
        tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("aiConnectionTabs"));
        layout->addWidget(tabs);

        std::vector<std::pair<int, int>> tabOrder; // provider, tab index
        for (int provider : {Provider::Codex, Provider::OpenAiApi, Provider::Antigravity, Provider::GeminiApi,
                             Provider::ClaudeApi, Provider::CustomApi}) {
            if (provider == Provider::Antigravity)
                buildAntigravityTab();
            else
                buildPage(provider);
            // The builder has just appended one tab, so the last position is its own.
            tabOrder.push_back({provider, tabs->count() - 1});
        }
        for (const auto& [provider, index] : tabOrder) {
            if (provider != Provider::CustomApi)
                addDefault(modelDefault, provider, index);
            addDefault(renderDefault, provider, index);
        }
        modelDefault->setCurrentIndex(modelDefault->findData(int(aiProvider(false)), providerData));
        renderDefault->setCurrentIndex(renderDefault->findData(int(aiProvider(true)), providerData));
        // `activated` is emitted for user choices only, so picking a default jumps to its tab
        // while setting the initial values above does not.
        for (QComboBox* box : {modelDefault, renderDefault})
            QObject::connect(box, &QComboBox::activated, tabs,
                             [this, box](int index) { tabs->setCurrentIndex(box->itemData(index, tabData).toInt()); });

        info = new QLabel(tr("Choose defaults above and configure connections below. Keys use the system credential store. "
                             "Generation sends images and prompts and may incur usage.",
                             "上方選擇預設服務，下方設定連線。Key 存於系統憑證庫。開始生成才會送出圖片及提示詞，可能產生用量。"));
        info->setObjectName(QStringLiteral("aiSettingsInfo"));
        info->setWordWrap(true);
        layout->addWidget(info);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        // Goes to save() instead of accept(), so a refused entry leaves the dialog open.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [this] { save(); });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

        // An initialProvider without a tab leaves the first one, Codex, in front.
        int initialTab = 0;
        for (const auto& [provider, index] : tabOrder) {
            if (provider == initialProvider)
                initialTab = index;
        }
        tabs->setCurrentIndex(initialTab);
        // The height hint is asked for after the content is in, so that it covers all of it.
        dialog.resize(710, dialog.sizeHint().height());
    }

    static void addDefault(QComboBox* box, int provider, int tabIndex)
    {
        // addItem puts the provider in the providerData role. The tab index goes on the same item,
        // so jumping to a tab does not depend on the row number.
        box->addItem(providerDisplayName(provider), provider);
        box->setItemData(box->count() - 1, tabIndex, tabData);
    }

    void refuse(const ConnectionPage& page, QWidget* field, const QString& message)
    {
        // The tab comes forward before the focus is set, as a field on a hidden tab could not show
        // it.
        tabs->setCurrentIndex(page.tabIndex);
        field->setFocus();
        info->setText(message);
    }

    render_photo::Client::Credentials pageCredentials(const ConnectionPage& page) const
    {
        // Takes endpoint and platform as the dialog shows them now, not as last saved, so a key
        // goes to the target the user has in view.
        render_photo::Client::Credentials credentials;
        if (page.endpointField)
            credentials.endpoint = QUrl(page.endpointField->text().trimmed(), QUrl::StrictMode);
        if (page.platformBox)
            credentials.vertexExpress = page.platformBox->currentIndex() == 1;
        return credentials;
    }

    bool validate()
    {
        const QString modelMessage = tr("Choose a model or enter a valid model ID. Never paste a key in a model field.",
                                        "請揀模型或輸入正確的模型 ID。請勿將 Key 填入模型欄。");
        // Walks all pages, not only the one in view, and stops at the first fault.
        for (const ConnectionPage& page : pages) {
            for (QComboBox* box : {page.modellingBox, page.renderBox, page.sceneBox}) {
                if (!box)
                    continue;
                const QString text = effectiveModelText(box);
                // An empty model is let through without a check for Codex alone, where it means
                // automatic.
                if (!(page.provider == Provider::Codex && text.isEmpty()) && !isValidModelId(text)) {
                    refuse(page, box, modelMessage);
                    return false;
                }
            }
            if (page.endpointField && !isValidImageEditEndpoint(QUrl(page.endpointField->text().trimmed(), QUrl::StrictMode))) {
                refuse(page, page.endpointField,
                       tr("Use an HTTPS URL ending in /images/edits without credentials or query parameters.",
                          "請填完整 HTTPS 網址，以 /images/edits 結尾，不可包含密鑰或查詢參數。"));
                return false;
            }
            // With the remove box ticked the typed key will not be used, so it is not checked.
            if (page.keyField && !page.removeBox->isChecked() && !isValidPastedKey(page.keyField->text())) {
                refuse(page, page.keyField,
                       tr("Paste just the API key, without Bearer or spaces.", "只需貼上 API Key，毋須 Bearer 或空格。"));
                return false;
            }
        }
        return true;
    }

    bool storeKeys()
    {
        for (const ConnectionPage& page : pages) {
            if (!page.keyField)
                continue;
            const QByteArray target = credentialTarget(page.provider, pageCredentials(page));
            const QString key = page.keyField->text().trimmed();
            bool ok = true;
            // Removal wins over typed text and is written as an empty value. With neither, `ok`
            // stays true and the stored key is left alone.
            if (page.removeBox->isChecked())
                ok = writeCredential(target, QByteArray());
            else if (!key.isEmpty())
                ok = writeCredential(target, key.toUtf8());
            if (!ok) {
                tabs->setCurrentIndex(page.tabIndex);
                info->setText(tr("The system credential store could not save a change.", "系統憑證庫未能儲存變更。"));
                return false;
            }
        }
        return true;
    }

    void save()
    {
        // The short circuit keeps the credential store untouched until every page is valid, and
        // QSettings is written only after the keys went in.
        if (!validate() || !storeKeys())
            return;
        QSettings settings;
        for (const ConnectionPage& page : pages) {
            const QString group = providerSettingsPrefix(page.provider);
            if (page.modellingBox)
                settings.setValue(group + QStringLiteral("model"), effectiveModelText(page.modellingBox));
            settings.setValue(group + QStringLiteral("renderModel"), effectiveModelText(page.renderBox));
            if (page.sceneBox)
                settings.setValue(QStringLiteral("ai/providers/0/sceneModel"), effectiveModelText(page.sceneBox));
            if (page.platformBox)
                settings.setValue(group + QStringLiteral("vertexExpress"), page.platformBox->currentIndex() == 1);
            if (page.endpointField)
                settings.setValue(group + QStringLiteral("endpoint"), page.endpointField->text().trimmed());
        }
        // Saves the provider number, not the row or the displayed name, which is what build()
        // looks up when it selects the defaults.
        settings.setValue(QStringLiteral("ai/modelProvider"), modelDefault->currentData(providerData).toInt());
        settings.setValue(QStringLiteral("ai/renderProvider"), renderDefault->currentData(providerData).toInt());
        dialog.accept();
    }
};

} // namespace

// Blocks in exec() until the dialog closes. Returns true only when save() ran to its end; Cancel
// or closing the window gives false.
bool showAiServiceSettings(QWidget* parent, bool english, int initialProvider)
{
    SettingsDialog settings(parent, english);
    settings.build(initialProvider);
    return settings.dialog.exec() == QDialog::Accepted;
}

} // namespace ruvo
