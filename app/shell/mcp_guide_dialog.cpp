/*
 * Shows a step-by-step guide for connecting Codex to this application over MCP, and does the
 * connecting from the same dialog. Pressing the connect button puts the row into a waiting state
 * and starts the link, which later calls back with a result that is turned into a message and
 * frees the button again. The MCP switch itself is the caller's action: the guide triggers it,
 * listens to it and reads its state, but keeps none of its own. The dialog is built once for a
 * parent and brought back on later calls.
 */
#include "app/shell/mcp_guide_dialog.h"

#include "ai/services/agent_discovery.h"
#include "ai/services/varno_codex_link.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// The text of the pair in the interface language; the English text comes first.
struct Texts {
    bool english = false;
    // Both texts are decoded as UTF-8, which the Chinese literals need.
    QString operator()(const char* englishText, const char* chinese) const
    {
        return QString::fromUtf8(english ? englishText : chinese);
    }
};

void addGuideHeading(QVBoxLayout* layout, const QString& text)
{
    auto* heading = new QLabel(text);
    // Starts from the label's own font, so the heading keeps its family and size and just turns
    // bold.
    QFont font = heading->font();
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    layout->addWidget(heading);
}

QLabel* addText(QVBoxLayout* layout, const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text is set because the label might otherwise take some strings for markup; the
    // connection status also shows details that come from the link. The label is returned for
    // callers that change it later.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// The enable row follows the MCP switch: the button only while it is off.
void refreshMcpRow(QAction* mcpAction, QPushButton* enable, QLabel* status, const Texts& tr)
{
    // The action is the one source of the state, so the row is correct however the switch was
    // turned.
    const bool on = mcpAction->isChecked();
    enable->setEnabled(!on);
    status->setText(on ? tr("MCP is enabled", "MCP 已啟用") : tr("MCP is off", "MCP 未啟用"));
}

// The widgets the Codex link reports to.
struct CodexLinkRow {
    // These pointers are borrowed. The struct is copied into the handlers, which is cheap and
    // leaves the widgets with the dialog and the action with the caller.
    QPushButton* connect = nullptr;
    QLabel* status = nullptr;
    QPushButton* repair = nullptr;
    QPushButton* enable = nullptr;
    // Reports the MCP switch in step 1, while `status` above reports the Codex link in step 2.
    QLabel* mcpStatus = nullptr;
    QAction* mcpAction = nullptr;
};

// Puts the row into its waiting state and starts the link. The connect button stays disabled until
// showCodexLinkResult enables it, so a second click cannot start another run meanwhile.
void beginCodexLink(VarnoCodexLink* link, const CodexLinkRow& row, const Texts& tr, const QString& program,
                    bool installFirst)
{
    row.connect->setEnabled(false);
    row.repair->hide();
    row.status->setText(installFirst ? tr("Installing the standalone CLI before reconnecting…",
                                          "正在安裝獨立 Codex CLI，完成後自動重試…")
                                     : tr("Checking Codex CLI, registration and MCP tools…",
                                          "正在檢查 Codex CLI、設定及 MCP 工具…"));
    row.status->show();
    // The CLI is searched for on each start, so one installed while the guide was open is found on
    // the next try.
    link->start(program, locateCodexCli(), installFirst);
}

// Turns the link's result into the message for the row and makes the row usable again. A verified
// connection also switches MCP on, since Codex would have nothing to talk to otherwise.
void showCodexLinkResult(const CodexLinkRow& row, const Texts& tr, VarnoCodexLink::Result result, const QString& detail)
{
    QString text;
    // Stays false where the CLI itself did run, as with a failed registration or missing tools:
    // installing another one would not address those. The remaining failures set it and so show
    // the repair button.
    bool repair = false;
    switch (result) {
    case VarnoCodexLink::Connected:
        // Triggering a checkable action flips it, so it is triggered only while off; otherwise a
        // successful connection would turn MCP off.
        if (!row.mcpAction->isChecked()) {
            row.mcpAction->trigger();
            refreshMcpRow(row.mcpAction, row.enable, row.mcpStatus, tr);
        }
        // Asked again because the switch may not have stayed on, for instance when another window
        // already serves MCP. The settings are saved in both cases, but the user is told to do
        // different things.
        text = row.mcpAction->isChecked()
                   ? tr("Settings saved and varno MCP tool list verified. Quit and reopen Codex, then start a new chat.",
                        "已接駁 Codex 並驗證 varno MCP 工具清單。請完全退出再開 Codex，開新對話試用。")
                   : tr("Codex settings were verified, but MCP could not start in this window. Another open varno "
                        "window may already be serving MCP; close it or enable MCP there.",
                        "Codex 設定已確認，但此視窗未能啟動 MCP。可能另一個 varno 視窗已在提供 MCP；請關閉該視窗或喺嗰度啟用 MCP。");
        break;
    case VarnoCodexLink::CliNotFound:
        text = tr("No Codex CLI found. The desktop app may be installed without an accessible command-line tool.",
                  "未找到 Codex CLI。桌面版可能已安裝，但仍需要可啟動嘅命令列工具。");
        repair = true;
        break;
    case VarnoCodexLink::CliNotStarted:
        text = tr("Could not start any detected Codex CLI.", "系統未能啟動可用嘅 Codex CLI。");
        repair = true;
        break;
    case VarnoCodexLink::NoVersion:
        text = tr("The program started but did not report a Codex CLI version.", "程式啟動後未能確認 Codex CLI 版本。");
        repair = true;
        break;
    case VarnoCodexLink::RegistrationFailed:
        text = tr("Codex CLI started but could not save or verify varno. Check the configuration and write permissions.",
                  "Codex CLI 已啟動，但未能儲存或核對 varno 設定。請檢查 Codex 設定檔同寫入權限。");
        break;
    case VarnoCodexLink::ToolsMissing:
        text = tr("Codex settings verified, but varno --mcp did not return its tools. Check the varno installation.",
                  "Codex 設定已確認，但 varno --mcp 未能回傳工具清單。請檢查 varno 安裝檔。");
        break;
    case VarnoCodexLink::InstallFailed:
        text = tr("WinGet setup failed. Update Windows App Installer or install the official standalone Codex CLI.",
                  "WinGet 未完成安裝。請更新 Windows 應用程式安裝程式，或用官方獨立 Codex CLI 安裝程式。");
        repair = true;
        break;
    case VarnoCodexLink::TimedOut:
        text = tr("Timed out waiting for Codex.", "等候 Codex 回覆逾時。");
        repair = true;
        break;
    }
    // What the link adds goes on a line of its own below the translated message.
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    row.repair->setVisible(repair);
    row.status->setText(text);
    row.status->show();
    // Reached for each result, so the button disabled by beginCodexLink comes back after failures
    // too and the user can retry.
    row.connect->setEnabled(true);
}

QPushButton* leftButton(QVBoxLayout* layout, const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    layout->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

// Widgets are added in the order in which they appear. The link is set up after the status label
// and repair button, because its callback keeps pointers to them.
void buildGuide(QDialog* dialog, QAction* mcpAction, const Texts& tr)
{
    // The user may paste this path into another program, so it has the platform's own separators.
    // The same string goes to the link, which keeps the automatic and the manual setup alike.
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    auto* layout = new QVBoxLayout(dialog);

    addGuideHeading(layout, tr("1. Enable MCP in varno", "1. 喺 varno 啟用 MCP"));
    addText(layout, tr("Keep varno and Codex open on the same computer. MCP works with the project currently open in varno.",
                       "喺同一部電腦開住 varno 同 Codex。MCP 會讀取 varno 目前開緊嘅工程。"));
    auto* row = new QHBoxLayout;
    auto* status = new QLabel;
    auto* enable = new QPushButton(tr("Enable varno MCP", "啟用 varno MCP"));
    enable->setObjectName(QStringLiteral("enableMcpFromGuide"));
    row->addWidget(status, 1);
    row->addWidget(enable);
    layout->addLayout(row);
    QObject::connect(enable, &QPushButton::clicked, mcpAction, &QAction::trigger);
    // The label is the context object, so this connection ends with the dialog although the action
    // may outlive it. The captures are copies because buildGuide has returned by the time the
    // switch changes.
    QObject::connect(mcpAction, &QAction::toggled, status, [=] { refreshMcpRow(mcpAction, enable, status, tr); });
    // The signal reports changes alone, so the first state has to be set by hand.
    refreshMcpRow(mcpAction, enable, status, tr);

    addGuideHeading(layout, tr("2. Connect Codex", "2. 接駁 Codex"));
    auto* connectCodex = leftButton(layout, tr("Connect Codex", "一鍵接駁 Codex"), "mcpGuideConnectCodex");
    auto* connection = addText(layout, QString());
    connection->setObjectName(QStringLiteral("mcpGuideConnectionStatus"));
    connection->hide();
    auto* repair = leftButton(layout, tr("Install Codex CLI and retry", "補裝 Codex CLI 並重試"), "mcpGuideRepairCodex");
    repair->hide();
    // No package manager here installs the agent for the user, so the repair
    // offer is shown where it applies but cannot be taken.
    repair->setEnabled(false);
    repair->setStatusTip(tr("Not available in this build", "此版本未提供"));
    // Status tips appear in a main window's status bar, which this dialog lacks, so the tooltip
    // repeats the text on the button itself.
    repair->setToolTip(repair->statusTip());

    // A child of the dialog, so it is destroyed with it.
    auto* link = new VarnoCodexLink(dialog);
    const CodexLinkRow linkRow{connectCodex, connection, repair, enable, status, mcpAction};
    // The result comes long after this function has returned, so the row and the text picker are
    // held by value.
    link->finished = [row = linkRow, tr](VarnoCodexLink::Result result, const QString& detail) {
        showCodexLinkResult(row, tr, result, detail);
    };
    QObject::connect(connectCodex, &QPushButton::clicked, link, [link, row = linkRow, tr, program] {
        beginCodexLink(link, row, tr, program, false);
    });
    auto* manual = leftButton(layout, tr("Manual setup", "手動設定"), "mcpGuideManualSetup");
    manual->setCheckable(true);

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("mcpGuideManualPanel"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    addText(panelLayout, tr("In Codex, open Settings → MCP servers → Add server. Choose STDIO, enter the values below, "
                            "save, then restart Codex.",
                            "喺 Codex 開 Settings → MCP servers → Add server，選 STDIO，填入下面資料，儲存後重新啟動 Codex。"));
    auto* form = new QFormLayout;
    // The name, like the argument below, is left untranslated because it has to be entered in
    // Codex exactly as shown.
    form->addRow(tr("Name", "名稱"), new QLabel(QStringLiteral("varno")));
    auto* commandRow = new QHBoxLayout;
    auto* command = new QLineEdit(program);
    command->setObjectName(QStringLiteral("mcpGuideCommand"));
    // Read-only instead of disabled, so the path can still be selected, and scrolled when it is
    // longer than the field.
    command->setReadOnly(true);
    command->setToolTip(program);
    auto* copyPath = new QPushButton(tr("Copy path", "複製路徑"));
    copyPath->setObjectName(QStringLiteral("mcpGuideCopyPath"));
    QObject::connect(copyPath, &QPushButton::clicked, copyPath, [program] { QApplication::clipboard()->setText(program); });
    commandRow->addWidget(command, 1);
    commandRow->addWidget(copyPath);
    form->addRow(tr("Command", "指令（Command）"), commandRow);
    form->addRow(tr("Arguments", "參數（Arguments）"), new QLabel(QStringLiteral("--mcp")));
    panelLayout->addLayout(form);
    // Hidden to match the button, which starts unchecked; from then on its toggled signal shows
    // and hides the panel.
    panel->hide();
    layout->addWidget(panel);
    QObject::connect(manual, &QPushButton::toggled, panel, &QWidget::setVisible);
    addText(layout, tr("Click Connect again after updating or moving varno to refresh its path.",
                       "更新或搬移 varno 後，可以再撳一次接駁更新路徑。"));

    addGuideHeading(layout, tr("3. Try it in a blank project", "3. 用空白工程試畫"));
    addText(layout, tr("Codex can draw NURBS and strokes on surfaces, revolve measured profiles, cut independent parts "
                       "precisely, sweep and add thickness. It can also inspect and toggle toolbars.",
                       "Codex 可以畫 NURBS 同曲面上嘅線、按直徑轉出實體、精確裁切成獨立件、掃掠同加厚。亦可以查閱及開關工具列。"));
    // Kept in one variable so that the text shown and the text copied by the button at the bottom
    // are the same.
    const QString example = tr("Use varno MCP to draw a cylinder 200 mm in diameter and 240 mm high. Close a two-arc, "
                               "two-line outline on its side, pull the new face out by 12 mm, and show me the 3D viewport.",
                               "用 varno MCP 畫一個直徑 200 mm、高 240 mm 嘅圓柱。喺側面用兩段弧線同兩段直線收口分面，再向外拉新面 "
                               "12 mm，俾我睇 3D 視窗。");
    addText(layout, example);
    addText(layout, tr("Copy the example into Codex. Drawing requires an editable project, and you can undo the test in varno.",
                       "複製例句貼入 Codex。改圖需要可編輯嘅工程，試畫後可以喺 varno 按復原。"));
    addText(layout, tr("Find object IDs with varno_scene. Use varno_edit to delete, hide, show, group, ungroup or move them "
                       "into another group. Try a dry run first. Committed edits can be undone.",
                       "用 varno_scene 查物件 ID。varno_edit 可按 ID 刪除、隱藏、顯示、分組、解組或移入其他群組。先用 dry_run "
                       "預覽，提交後可復原。"));
    addText(layout, tr("Use varno_workspace to select objects or enter and exit groups. Use varno_view to set a camera or "
                       "zoom to a cabinet, varno_measure to check CAD solid interference, and varno_project to open, save "
                       "or export projects.",
                       "用 varno_workspace 指定選取或進出群組，varno_view 設定視角或放大指定櫃體。varno_measure 可檢查 CAD "
                       "實體碰撞，varno_project 可開啟、儲存及匯出工程。"));
    addText(layout, tr("To use a reference, attach the image and dimensions in Codex and ask it to model and inspect the "
                       "result in varno through MCP.",
                       "要用參考圖，可以直接喺 Codex 附上圖片同尺寸，再請 Codex 用 MCP 喺 varno 畫圖同核對模型。"));
    addText(layout, tr("For an existing mesh, ask Codex to frame and pick the area first, then apply masks, local sculpting "
                       "or mesh repair. It can preview the geometry change.",
                       "改已有網格時，可以請 Codex 先取景同拾取局部位置，再用遮罩、局部雕塑或網格修補。試修可以先預覽幾何差異。"));
    addText(layout, tr("To try walkthrough, ask Codex to enter client walkthrough, keep collision on, walk forward two "
                       "metres and show the viewport.",
                       "要試漫遊，可以叫 Codex「開啟客戶漫遊，保持碰撞開啟，向前行兩米，俾我睇畫面」。"));

    auto* buttons = new QDialogButtonBox;
    // The reject role makes the box emit rejected, which closes the dialog; the copy button has
    // the action role and leaves it open. The caption is given here, so it follows the guide's
    // language instead of Qt's own translation.
    buttons->addButton(tr("Close", "關閉"), QDialogButtonBox::RejectRole);
    auto* copyExample = buttons->addButton(tr("Copy example", "複製例句"), QDialogButtonBox::ActionRole);
    copyExample->setObjectName(QStringLiteral("mcpGuideCopyExample"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(copyExample, &QPushButton::clicked, copyExample,
                     [example] { QApplication::clipboard()->setText(example); });
    layout->addWidget(buttons);
}

} // namespace

// `parent` must not be null, as it is searched for an earlier guide and owns the new one. The
// action must live as long as the guide, whose handlers keep using it.
void showVarnoMcpGuide(QWidget* parent, QAction* mcpAction, bool english)
{
    // Closing the guide merely hides it, so this finds a closed guide as well as an open one. It
    // comes back as it was left, with its last connection result, its manual panel and the
    // language it was built in. The search covers direct children only, so another window's guide
    // is not picked up.
    if (auto* open = parent->findChild<QDialog*>(QStringLiteral("varnoMcpGuide"), Qt::FindDirectChildrenOnly)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    const Texts tr{english};
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("varnoMcpGuide"));
    dialog->setWindowTitle(tr("varno MCP Guide", "varno MCP 教學"));
    buildGuide(dialog, mcpAction, tr);
    // The height comes from the finished layout, so this has to follow buildGuide.
    dialog->resize(620, dialog->sizeHint().height());
    // Shown without blocking, so the user can work in varno and follow the steps while the guide
    // stays open.
    dialog->show();
}

} // namespace ruvo
