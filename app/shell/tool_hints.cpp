// What the window tells the user about the active tool: its hint, the example
// of typed input, its option panels and the checked command; the Select
// command; the paint controls and the outliner's eye icon.
#include "app/shell/main_window.h"
#include "app/shell/tool_hints.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace ruvo {

namespace {

// One row of fixed texts for a tool whose hint does not depend on the view's state. The strings
// are UTF-8 literals, turned into QString only when a row is picked.
struct Hint {
    int tool;
    const char* chinese;
    const char* english; // null: the Chinese text serves both languages
    const char* example;
    const char* exampleEnglish;
};

// Tools 0, 4, 14, 18 and 20 have no row because toolHintText answers them from the state before it
// searches here. The search takes the first row with a matching number, so a second row for the
// same tool would never be seen.
constexpr Hint hints[] = {
    {1, "點起點 → 點終點，或輸入 ΔU,ΔV,ΔN", "Click start → end, or type ΔU,ΔV,ΔN", "600,0,0", nullptr},
    {2, "點起點 → 點終點，或輸入闊,深 → Enter", "Click origin → corner, or width,depth → Enter", "600,400", nullptr},
    {3, "點圓心 → 點半徑，或輸入半徑 → Enter", "Click centre → radius, or type radius → Enter", "100", nullptr},
    {5, "點中心 → 半徑 → 完成 / Polygon", nullptr, "100", nullptr},
    {6, "點面 → 拖動定方向 → 輸入距離，Enter；正數沿拖動方向，負數反轉",
        "Pick face → drag direction → distance + Enter; positive follows drag, minus reverses", "18", nullptr},
    {7, "點面 → 移動預覽 → 點一下完成 / Offset", nullptr, "18", nullptr},
    {8, "Shift＋點選增減多條邊 → 輸入 R20 → Enter · 平面選相鄰直邊，實體選角邊",
        "Shift-click edges, type R20 and press Enter. On a profile, pick adjacent lines.", "R20", nullptr},
    {9, "兩點自由移動 · Shift 暫停磁吸 · 可輸入世界座標位移", "Move between points · Shift bypasses snaps · world dx,dy,dz",
        "900,0,0", nullptr},
    {10, "選取物件 → 旋轉中心 → 起始方向 → 旋轉完成", "Select → centre → start direction → rotate → click", "90", nullptr},
    {11, "拖曳包圍盒控制柄縮放 / Drag scale handles", nullptr, "2", nullptr},
    {12, "點直線側拉平行對位線 · 點兩個端點量度 · Alt＋點擊指定量度起點",
        "Pull sideways from a line to offset a guide · measure between endpoints · Alt-click to start a measurement",
        "600", nullptr},
    {13, "點參照點，再點尺寸位置 / Pick references, then placement", nullptr, "", nullptr},
    {21, "先點界線 → 再點要剪走的一段", "Pick the boundary, then the part to remove", "", nullptr},
    {22, "先點要延伸到的界線 → 再點要拉長的線靠近端點的位置", "Pick the boundary first, then click near the end to extend", "",
        nullptr},
    {23, "平分：移動滑鼠調整段數，輸入段數 → Enter；Esc 取消 / Divide: segments + Enter", nullptr, "6", nullptr},
    {24, "按住滑鼠畫套索選取；Shift 增減選取 / Drag a lasso; Shift toggles selection", nullptr, "", nullptr},
    {25, "油漆桶：選色後點面 · Alt＋點擊吸色 · Space 返回選取", "Paint bucket: click to paint · Alt+click to sample · Space to select",
        "", nullptr},
    {26, "預選直線可拉出平行對位線 · 亦可點起點及方向", "Preselect a line to offset a guide · or pick an origin and direction",
        "距離或方向 dx,dy,dz", "Distance or direction dx,dy,dz"},
    {27, "電位：先點牆角，再移鼠標定方向，輸入 高度,橫向距離（例 200,1500）· 原有藍色／新造紅色 · Space 返回選取", nullptr, "",
        nullptr},
    {28, "點起點 → 點對角，或輸入 闊,深 → Enter", "Click origin → opposite corner, or width,depth → Enter",
        "600,400 或 600,400,18", nullptr},
    {29, "點球心 → 點半徑，亦可輸入直徑或 R 半徑", "Click the centre, then the radius, or type a diameter or R radius",
        "100 / D100 / R50", nullptr},
    {30, "揀截面 · 點直邊中段或點兩個軸點 · Enter 轉 360°，或輸入角度",
        "Pick profile · click straight edge or two axis points · Enter for 360° or type angle", "360° / 90°", nullptr},
    {31, "點橢圓中心，再點兩條半軸；亦可輸入兩個半軸尺寸", "Click the ellipse center, then two semi-axes, or type both semi-axes",
        "100,50", nullptr},
    {32, "點封閉輪廓、兩條開放曲線或逐點揀角", "Click a closed outline, two open curves, or corners", "X,Y,Z", nullptr},
    {33, "點輪廓 → 移動睇預覽 → 點一下或輸入長度再按 Enter", "Pick a profile, move to preview, then click or type a length",
        "120", nullptr},
    {34, "", "", "亦可直接輸入 位置,Ø[,R]", "Or enter position,Ø[,R]"},
    {35, "點選多條圓弧或圓角面 · 再點取消選取 · Enter 還原", "Toggle fillet arcs or faces, then press Enter to restore", "",
        nullptr},
};

// English is used only when it is asked for and present. Tool 5 has a null English hint, so both
// languages get its mixed text; tool 26 has an English example, so its example changes with the
// language.
QString pick(bool english, const char* chinese, const char* englishText)
{
    return QString::fromUtf8(english && englishText ? englishText : chinese);
}

} // namespace

// Works from its arguments alone and touches no widget. State-dependent tools are answered in the
// switch, the others from the table, and a number found in neither, such as 15, gets the general
// fallback hint with no example.
ToolHintText toolHintText(int tool, bool english, const ToolHintState& state)
{
    const QString fallback = english ? QStringLiteral("Select an object · Edit on right · R rectangle · P push/pull")
                                     : QStringLiteral("選取物件 · 右側修改尺寸 · R 矩形 · P 推拉");
    ToolHintText text{fallback, {}};
    switch (tool) {
    case 0:
        // Without a tool to repeat, the fallback hint already set stays, since Space would have
        // nothing to restart.
        if (state.repeatable)
            text.hint = pick(english, "選取物件 · 空白鍵重開之前嘅工具", "Select objects · Space starts a new operation with the previous tool");
        return text;
    case 4:
        // The example follows the arc mode: 90 is an angle, as mode 2 ends with one, while the
        // other modes suggest 50.
        return {QStringLiteral("點選圓弧參考點 → 移動預覽 → 完成 / Arc"), state.arcMode == 2 ? QStringLiteral("90") : QStringLiteral("50")};
    case 14:
        // Repeats what the status bar shows, so refreshing the hint does not replace that message
        // with a general text.
        return {state.statusMessage, {}};
    case 18:
        // A held tool is tested first because Space then resumes it, unfinished work included.
        // Restarting the previous tool is offered only when none is held, and returning to Select
        // when there is neither.
        if (state.held)
            text.hint = pick(english, "拖曳平移畫面 · 空白鍵繼續之前工具 · Esc 取消未完成操作", "Drag to pan · Space resumes your tool · Esc cancels pending work");
        else if (state.repeatable)
            text.hint = pick(english, "拖曳平移畫面 · 空白鍵重開之前嘅工具", "Drag to pan · Space starts a new operation with the previous tool");
        else
            text.hint = pick(english, "拖曳平移畫面 · 空白鍵返回選取", "Drag to pan · Space returns to Select");
        return text;
    case 20:
        text.hint = state.curveMode == 2 ? pick(english, "落點建立 NURBS 曲線 · Enter 或雙擊完成", "Place NURBS control points · Enter or double-click to finish")
                                         : pick(english, "逐點畫曲線 · Enter 或雙擊完成", "Pick points for a curve · Enter or double-click to finish");
        return text;
    default:
        break;
    }
    for (const Hint& hint : hints)
        if (hint.tool == tool)
            return {pick(english, hint.chinese, hint.english), pick(english, hint.example, hint.exampleEnglish)};
    return text;
}

// Brings the parts of the window that depend on the active tool into line with it: the checked
// command, the option panels, the unit label, the paint controls, the hint and the typing box.
// With keepTyped the text already in the box survives the refresh; otherwise it is cleared.
void MainWindow::showToolHint(bool keepTyped)
{
    const int tool = viewport->toolState->tool;
    const int curveMode = viewport->drawState->curveMode;
    // Tool 20 serves two commands, told apart by the curve mode: mode 2 checks the NURBS command,
    // other modes the tool's ordinary action. The count test comes first because at() throws for a
    // tool that has no action.
    QAction* checked = tool == 20 && curveMode == 2 ? command(QStringLiteral("nurbsCurve"))
                                                   : (toolActions.count(tool) ? toolActions.at(tool) : nullptr);
    if (checked)
        checked->setChecked(true);
    // Without the hint label the rest is skipped, but the checked command has been updated by
    // then.
    if (!hintLabel)
        return;

    ToolHintState state;
    const QVariant arcMode = viewport->property("arcMode");
    // The dynamic property wins when it has been set; the draw state's own mode is the fallback.
    state.arcMode = arcMode.isValid() ? arcMode.toInt() : viewport->drawState->arcMode;
    state.curveMode = curveMode;
    state.statusMessage = statusBar()->currentMessage();
    const auto& interrupted = viewport->toolState->interruptedTool;
    state.held = interrupted.has_value();
    state.repeatable = viewport->repeatableTool().has_value();
    const bool held = state.held;
    // Under a temporary Pan the held tool's panels stay in view.
    const int panels = held ? interrupted->tool : tool;
    // The hint is that of the active tool, not of the held one: during a temporary Pan the text
    // explains panning while the panels below still belong to the held tool.
    ToolHintText text = toolHintText(tool, english, state);

    // Visibility and enabling are separate so that a held tool's panel can be seen but not used.
    // With tool 28 held under Pan (18), panels is 28 and tool is 18, so the board controls stay
    // visible and greyed out. A panel that is not found is passed over.
    const auto showPanel = [this](const char* name, bool visible, bool enabled) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(name))) {
            widget->setVisible(visible);
            widget->setEnabled(enabled);
        }
    };
    showPanel("boardDrawingControls", panels == 28, tool == 28);
    if (auto* thickness = findChild<QDoubleSpinBox*>(QStringLiteral("boardDrawingThickness"))) {
        // The value comes from the view, so the box must not announce it as if the user had typed
        // it.
        const QSignalBlocker block(thickness);
        thickness->setValue(viewport->drawState->boardThickness);
    }
    showPanel("sphereForm", panels == 29, tool == 29);
    showPanel("turnProfileOptions", panels == 34, tool == 34);
    // Follows panels, so the degree unit of tool 30 stays while the user pans.
    if (auto* unit = findChild<QLabel*>(QStringLiteral("measurementUnit")))
        unit->setText(panels == 30 ? bilingual("角度 / °", "Angle / °") : bilingual("尺寸 / mm", "Measurements / mm"));
    // Tests the active tool, not panels: panning with tool 25 held does not raise the dock again.
    if (tool == 25) {
        if (auto* dock = findChild<QDockWidget*>(QStringLiteral("propertiesDock"))) {
            dock->show();
            dock->raise();
        }
        updatePaintControls();
    }

    // Only the hint is replaced; the typing example stays that of the active tool.
    if (viewport->surfaceDrawingActive())
        text.hint = bilingual("曲面上畫圖 · 第一點要點喺目標曲面", "Draw on Surface · Pick the first point on the target face");
    hintLabel->setText(text.hint);
    if (measurementInput) {
        // Typing is shut off while a tool is held under Pan and comes back when the hint is
        // refreshed with no tool held.
        measurementInput->setEnabled(!held);
        measurementInput->setPlaceholderText(text.example);
        if (!keepTyped)
            measurementInput->clear();
    }
    // Turn Profile's panel and step text start from the tool's stage, not from
    // the first mouse move over the view.
    viewport->updateTurnProfileStatus();
}

// Decides what one press of the select command does, in a fixed order. With a tool held, it leaves
// the temporary tool. Otherwise it restarts a repeatable tool, or else lets the view suspend the
// current one, or else goes to Select. Each successful step returns at once, so one press never
// does two of them.
void MainWindow::selectOrReturn()
{
    bringViewportForward();
    const int tool = viewport->toolState->tool;
    // While a tool is held, repeating and suspending are not tried: either would start something
    // new on top of the interrupted work.
    if (viewport->toolState->interruptedTool) {
        if (tool != 0) {
            activateTool(0);
            return;
        }
    } else {
        // The number is copied into a local before activateTool runs, so a change of the view's
        // state during activation cannot alter it.
        if (const std::optional<int> previous = viewport->repeatableTool()) {
            activateTool(*previous);
            return;
        }
        // When the view reports that it suspended the tool, activateTool is not called on this
        // path, so the hint is refreshed here.
        if (viewport->suspendTool()) {
            showToolHint(false);
            return;
        }
        if (tool != 0) {
            activateTool(0);
            return;
        }
    }
    // A visible surface workbench keeps its picks.
    for (QDialog* dialog : findChildren<QDialog*>(QStringLiteral("surfaceWorkbench")))
        if (dialog->isVisible())
            return;
    // Reached only with tool 0 already active; activating it again is the plain Select command,
    // which the visible workbench above holds back.
    activateTool(0);
}

// Shows the current paint and the look of the selected faces in the paint controls. The combo box,
// the labels and most buttons are used without a test of their own, so they must exist whenever
// paintColorButton does; only the selected-material button may be absent.
void MainWindow::updatePaintControls()
{
    QPushButton* colourButton = paintColorButton;
    if (!colourButton)
        return;
    // Material mode counts only with a material chosen, which is what allows its name to be read
    // below. With the mode on and no material, the controls show colour painting.
    const bool materialMode = viewport->paintState->materialPaintMode && viewport->paintState->currentRenderMaterial;
    {
        // Setting the index from here must not look like the user switching the paint mode.
        const QSignalBlocker block(paintModeCombo);
        paintModeCombo->setCurrentIndex(materialMode ? 1 : 0);
    }
    paintLibraryButton->setText(materialMode ? (english ? QStringLiteral("Material · ") : QStringLiteral("材質 · "))
                                        + viewport->paintState->currentRenderMaterial->name
                                        + (english ? QStringLiteral(" · Change…") : QStringLiteral(" · 更改…"))
                                             : bilingual("選材質／修改參數…", "Choose material / edit parameters…"));
    // The swatch is drawn again only for another colour.
    if (paintSwatchColour != viewport->paintState->paintColor || !paintSwatchColour.isValid()) {
        // The colour is remembered for the test above. Before the first drawing it is invalid,
        // which forces one even if the paint colour has not changed.
        paintSwatchColour = viewport->paintState->paintColor;
        QPixmap swatch(28, 20);
        swatch.fill(paintSwatchColour);
        {
            // The inner block ends the painter before the pixmap goes into the icon. A one-pixel
            // outline is drawn one wider and one taller than its rectangle, so 27 x 19 reaches the
            // last column and row of the 28 x 20 swatch.
            QPainter painter(&swatch);
            painter.setPen(QColor(QStringLiteral("#7f8790")));
            painter.drawRect(0, 0, 27, 19);
        }
        colourButton->setIcon(QIcon(swatch));
        colourButton->setIconSize(QSize(28, 20));
    }
    colourButton->setText((english ? QStringLiteral("Colour (click to use)") : QStringLiteral("顏色（點此切換）"))
                          + QStringLiteral(" · ") + viewport->paintState->paintColor.name().toUpper()
                          + QStringLiteral(" · ") + (english ? QStringLiteral("Change…") : QStringLiteral("更改…")));

    // One summary feeds the text and the buttons, so they agree with each other. The text tests no
    // faces first, then mixed, then a shared material, and names a plain colour only when the
    // others do not apply.
    const SelectionMaterial summary = viewport->selectionMaterial();
    const int faces = summary.faceCount;
    QString text;
    if (faces == 0)
        text = bilingual("選中面後，可在這裡查看和修改現有材質。", "Select a face to inspect and edit its appearance here.");
    else if (summary.mixed)
        text = bilingual("所選表面目前：", "Selected surface: ") + bilingual("多種顏色／材質", "Mixed colours / materials");
    else if (summary.material)
        text = bilingual("所選表面目前：", "Selected surface: ") + summary.material->name + QStringLiteral(" · ")
            + summary.colour.name().toUpper();
    else
        text = bilingual("所選表面目前：", "Selected surface: ") + summary.colour.name().toUpper();
    paintAppearanceLabel->setText(text);
    paintSelectedColourButton->setEnabled(faces > 0);
    // Without one material shared by the selected faces there is nothing to edit.
    if (paintSelectedMaterialButton)
        paintSelectedMaterialButton->setEnabled(!summary.mixed && summary.material.has_value());
    paintFacesButton->setText((english ? QStringLiteral("Fill %1 selected surfaces") : QStringLiteral("填滿所選 %1 個面")).arg(faces));
    paintFacesButton->setEnabled(faces > 0);
}

QIcon visibilityIcon(bool visible)
{
    // A new pixmap has undefined contents, so it is filled with transparency before anything is
    // drawn.
    QPixmap pixmap(24, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(visible ? QStringLiteral("#9BD4FF") : QStringLiteral("#89929E")), 1.6, Qt::SolidLine,
        Qt::SquareCap, Qt::BevelJoin));
    // Two mirrored curves run from corner to corner and back. Their control points lie at heights
    // 2 and 18, but the curve reaches only three quarters of the way there from 10, so the lids
    // peak at 4 and 16 and stay clear of the icon's edges.
    QPainterPath eye(QPointF(2, 10));
    eye.cubicTo(QPointF(7, 2), QPointF(17, 2), QPointF(22, 10));
    eye.cubicTo(QPointF(17, 18), QPointF(7, 18), QPointF(2, 10));
    painter.drawPath(eye);
    painter.drawEllipse(QPointF(12, 10), 3, 3);
    if (!visible)
        painter.drawLine(QPointF(3, 18), QPointF(21, 2));
    return QIcon(pixmap);
}

} // namespace ruvo
