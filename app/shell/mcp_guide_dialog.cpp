#include "app/shell/mcp_guide_dialog.h"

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
    QString operator()(const char* englishText, const char* chinese) const
    {
        return QString::fromUtf8(english ? englishText : chinese);
    }
};

void addGuideHeading(QVBoxLayout* layout, const QString& text)
{
    auto* heading = new QLabel(text);
    QFont font = heading->font();
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    layout->addWidget(heading);
}

QLabel* addText(QVBoxLayout* layout, const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// The enable row follows the MCP switch: the button only while it is off.
void refreshMcpRow(QAction* mcpAction, QPushButton* enable, QLabel* status, const Texts& tr)
{
    const bool on = mcpAction->isChecked();
    enable->setEnabled(!on);
    status->setText(on ? tr("MCP is enabled", "MCP 已啟用") : tr("MCP is off", "MCP 未啟用"));
}

QPushButton* leftButton(QVBoxLayout* layout, const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    layout->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

void buildGuide(QDialog* dialog, QAction* mcpAction, const Texts& tr)
{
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
    QObject::connect(mcpAction, &QAction::toggled, status, [=] { refreshMcpRow(mcpAction, enable, status, tr); });
    refreshMcpRow(mcpAction, enable, status, tr);

    addGuideHeading(layout, tr("2. Connect Codex", "2. 接駁 Codex"));
    auto* connectCodex = leftButton(layout, tr("Connect Codex", "一鍵接駁 Codex"), "mcpGuideConnectCodex");
    auto* connection = addText(layout, QString());
    connection->setObjectName(QStringLiteral("mcpGuideConnectionStatus"));
    connection->hide();
    // Connecting an agent by itself is not part of this build; manual setup is.
    QObject::connect(connectCodex, &QPushButton::clicked, connection, [connection, tr] {
        connection->setText(tr("Not available in this build", "此版本未提供"));
        connection->show();
    });
    auto* repair = leftButton(layout, tr("Install Codex CLI and retry", "補裝 Codex CLI 並重試"), "mcpGuideRepairCodex");
    repair->hide();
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
    form->addRow(tr("Name", "名稱"), new QLabel(QStringLiteral("varno")));
    auto* commandRow = new QHBoxLayout;
    auto* command = new QLineEdit(program);
    command->setObjectName(QStringLiteral("mcpGuideCommand"));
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
    panel->hide();
    layout->addWidget(panel);
    QObject::connect(manual, &QPushButton::toggled, panel, &QWidget::setVisible);
    addText(layout, tr("Click Connect again after updating or moving varno to refresh its path.",
                       "更新或搬移 varno 後，可以再撳一次接駁更新路徑。"));

    addGuideHeading(layout, tr("3. Try it in a blank project", "3. 用空白工程試畫"));
    addText(layout, tr("Codex can draw NURBS and strokes on surfaces, revolve measured profiles, cut independent parts "
                       "precisely, sweep and add thickness. It can also inspect and toggle toolbars.",
                       "Codex 可以畫 NURBS 同曲面上嘅線、按直徑轉出實體、精確裁切成獨立件、掃掠同加厚。亦可以查閱及開關工具列。"));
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
    buttons->addButton(tr("Close", "關閉"), QDialogButtonBox::RejectRole);
    auto* copyExample = buttons->addButton(tr("Copy example", "複製例句"), QDialogButtonBox::ActionRole);
    copyExample->setObjectName(QStringLiteral("mcpGuideCopyExample"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(copyExample, &QPushButton::clicked, copyExample,
                     [example] { QApplication::clipboard()->setText(example); });
    layout->addWidget(buttons);
}

} // namespace

void showVarnoMcpGuide(QWidget* parent, QAction* mcpAction, bool english)
{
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
    dialog->resize(620, dialog->sizeHint().height());
    dialog->show();
}

} // namespace ruvo
