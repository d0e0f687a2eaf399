// What a tool asks for next goes to the status area as a prompt, never to the
// message callback, whose text the main window also puts in the hint label of
// some tools.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_electrical_state.h"

#include "viewport/tools/tool_kind.h"

namespace {

// Drives the viewport through a table of tool steps and checks, for each step, the exact text that
// reached the status prompt and that the message callback stayed silent. The callback set up here
// records each message, while the prompt is read from the inherited lastPrompt. The cases share
// one viewport and run in table order, many of them continuing from the tool, selection or
// half-finished input left by the case before. A scene helper gives fresh objects where a group of
// cases begins, so inserting or moving a case can change what the following ones start from.
class ToolPromptRoutesTest : public wt::ToolInputTest {
protected:
    void SetUp() override
    {
        ToolInputTest::SetUp();
        // Installed after the base SetUp, so this callback is the one in place when the test runs.
        // lastMessage is still filled because the assertions print it; the list also keeps a
        // message that a later one in the same step would overwrite.
        viewport->messageCallback = [this](const QString& text) {
            lastMessage = text;
            messages.append(text);
        };
    }

    void choose(ruvo::Tool tool)
    {
        // Going through tool 0 makes the wanted tool start from a change even when the case before
        // left it active, as with the two Revolve starts.
        viewport->setTool(0);
        viewport->setTool(int(tool));
    }
    // Fresh objects with nothing selected.
    void scene(std::vector<ruvo::Entity> entities)
    {
        setObjects(std::move(entities));
        viewport->selectObject(QString());
    }
    // A loose straight edge from (0, 0, 0) to (1000, 0, 0), seen from the top.
    void lineScene()
    {
        scene({wt::looseLine(QStringLiteral("line"), {0, 0, 0}, {1000, 0, 0})});
        // The view is aimed at the side of the line where the guide cases hover and click, at y
        // -200 and -800.
        lookTop({500, -300, 0}, 3000);
    }
    // Two 100 mm boxes, "b" at the origin and "other" 400 mm along y, from the top.
    void boxScene()
    {
        scene({wt::box(QStringLiteral("b"), 0, 0, 0), wt::box(QStringLiteral("other"), 0, 400, 0)});
        lookTop({300, 200, 0}, 2000);
    }
    // The standing profile, a straight line beside it in its plane, seen from the front.
    void profileScene()
    {
        scene({wt::standingProfile(), wt::looseLine(QStringLiteral("axis"), {0, 0, -100}, {0, 0, 300})});
        lookFront({100, 0, 100}, 800);
        viewport->setWorkPlane(1, 0.0);
    }
    // For viewport calls made directly, such as copy, paste and erase, which no mouse or key event
    // carries here.
    bool run(const std::function<void()>& step) { return viewport->runToolStep(step); }
    // Ctrl pressed and let go alone.
    void ctrlTap() { key(Qt::Key_Control, Qt::ControlModifier); }

    QStringList messages;
};

TEST_F(ToolPromptRoutesTest, ToolPromptsGoToTheStatusAreaOnly)
{
    struct Case {
        const char* name;
        std::function<void()> act; // runs on from the case before it
        QString prompt;
    };
    // The lambdas capture by reference and run only in the loop below, so building the table
    // touches nothing in the viewport.
    const Case cases[] = {
        {"guide offset from the selected edge",
         [&] {
             lineScene();
             viewport->selectObject(QStringLiteral("line"));
             choose(ruvo::Tool::InfiniteGuide);
         },
         QStringLiteral("向所需方向拉，點一下或輸入距離 · ↑ 鎖垂直，↓ 解除 · Drag to offset · ↑ locks vertical, ↓ "
                        "unlocks")},
        {"guide offset locked along its own edge",
         [&] {
             // The line runs along x and the lock holds the offset to that same direction, so
             // going from y 0 to y -200 gives no offset and the prompt asks for another axis.
             lineScene();
             choose(ruvo::Tool::TapeMeasure);
             click(screen({500, 0, 0}));
             hover(screen({500, -200, 0}));
             key(Qt::Key_Right);
             click(screen({500, -200, 0}));
         },
         QStringLiteral("請向直線另一側拉，或選另一條偏移軸 · Drag away from the source line or choose another axis")},
        {"guide through two points",
         [&] {
             lineScene();
             choose(ruvo::Tool::InfiniteGuide);
             click(screen({0, -800, 0}));
             click(screen({1000, -800, 0}));
         },
         QStringLiteral("已建立無限對位線，可用嚟磁吸 / Infinite guide created and ready to snap")},
        {"Polygon chosen", [&] { choose(ruvo::Tool::Polygon); },
         QStringLiteral("Polygon · 6 sides · point at centre, then first vertex · type 8s to change sides")},
        {"Polygon sides typed", [&] { type(QStringLiteral("8s")); }, QStringLiteral("Polygon · 8 sides")},
        {"Push/Pull chosen", [&] { choose(ruvo::Tool::PushPull); },
         QStringLiteral("推拉 · 預設無新增分件線；點按 Ctrl 保留分件線，再按一次取消 / Ctrl toggles starting seam")},
        {"Ctrl tapped in Push/Pull", [&] { ctrlTap(); },
         QStringLiteral("推拉：保留分件線 · 再按 Ctrl 取消 / Keep starting seam")},
        {"Ctrl tapped again in Push/Pull", [&] { ctrlTap(); },
         QStringLiteral("推拉：無新增分件線 · Ctrl 保留分件線 / Merge starting seam")},
        {"free 3D switched on", [&] { viewport->setFree3dDrawing(true); },
         QStringLiteral("自由 3D：磁吸保留真實高度；方向鍵可鎖軸，下鍵解鎖。")},
        {"Ctrl tapped in Move",
         [&] {
             // Free 3D was switched on in the case before, and no later case calls
             // setFree3dDrawing(false).
             boxScene();
             choose(ruvo::Tool::Move);
             ctrlTap();
         },
         QStringLiteral("Copy mode · Ctrl toggles Move · pick start / destination")},
        {"Ctrl tapped again in Move", [&] { ctrlTap(); }, QStringLiteral("Move mode · Ctrl toggles Copy")},
        {"Esc ending copy mode",
         [&] {
             // The case before ended in Move mode, so copy mode is switched on again first;
             // otherwise Esc would have no copy mode to end.
             ctrlTap();
             key(Qt::Key_Escape);
         },
         QStringLiteral("Move mode · Ctrl toggles Copy")},
        {"move in copy mode committed",
         [&] {
             boxScene();
             viewport->selectObjects({QStringLiteral("b")});
             choose(ruvo::Tool::Move);
             click(screen({50, 50, 100}), Qt::AltModifier);
             // This 400 mm along x is the spacing that the next case's prompt reports after *3.
             type(QStringLiteral("400,0,0"));
         },
         QStringLiteral("複製完成 · 輸入 *4 等距複製，或 /4 將距離分成 4 份 · Esc 結束陣列輸入")},
        {"copy array typed", [&] { type(QStringLiteral("*3")); },
         QStringLiteral("等距複製：3 個副本 + 原件 · 間距 400 mm · 可再輸入 *數量 或 /等份；Esc 結束")},
        {"selection copied",
         [&] {
             viewport->selectObjects({QStringLiteral("b")});
             // A failed ASSERT leaves only this lambda; the loop still compares the prompt and
             // goes on to the later cases.
             ASSERT_TRUE(run([&] { viewport->copySelection(); })) << lastMessage.toStdString();
         },
         QStringLiteral("Copied 1 selected elements · Ctrl+V to place")},
        {"paste placed by the cursor",
         [&] { ASSERT_TRUE(run([&] { viewport->pasteFromClipboard(); })) << lastMessage.toStdString(); },
         QStringLiteral("Paste preview · click a snapped point to place · Enter accepts · Esc cancels")},
        {"sphere centre picked",
         [&] {
             // The paste preview from the case before has not been placed when this tool change
             // comes.
             choose(ruvo::Tool::Sphere);
             click(screen({600, 100, 0}));
         },
         QStringLiteral("點一下定半徑，或輸入直徑／R 半徑 / Click to set the radius, or type a diameter or R radius")},
        {"selection deleted",
         [&] {
             choose(ruvo::Tool::Select);
             // This box still comes from the boxScene() call of the copy-mode move; the scene has
             // not been rebuilt since.
             viewport->selectObjects({QStringLiteral("other")});
             ASSERT_TRUE(run([&] { viewport->erase(false); })) << lastMessage.toStdString();
         },
         QStringLiteral("已刪除所選幾何。")},
        {"electrical corner clicked",
         [&] {
             wallScene();
             viewport->selectObject(QString());
             choose(ruvo::Tool::ElectricalPoint);
             viewport->startElectricalPlacement({ruvo::ElectricalKind::SingleSocket, false, 90.0, 0.0});
             // The corner at x 1000 is the reference for the next case: hovering at x 2000 gives
             // 2000 - 1000 = 1000.0 mm across, while the height in that prompt reads 200.0, not
             // the cursor's z of 300.
             click(screen({1000, 0, 300}));
         },
         QStringLiteral("參考角已定。沿牆向左／右移鼠標，輸入 高度,橫向距離，例如 200,1500，再按 Enter。")},
        {"electrical side chosen along the wall", [&] { hover(screen({2000, 0, 300})); },
         QStringLiteral("電位定位 · 高度 200.0 mm · 橫向 1000.0 mm · 輸入距離（使用預設高度）或 高度,距離；亦可再點一下；Esc "
                        "重新選角")},
        {"electrical point typed", [&] { type(QStringLiteral("1500")); },
         QStringLiteral("牆出13A單蘇 · 新造／紅色 · 已放置。再點牆角定位下一個電位；Space 返回選取。")},
        {"Revolve chosen on a selected profile",
         [&] {
             profileScene();
             viewport->selectObjects({QStringLiteral("profile")});
             choose(ruvo::Tool::Revolve);
         },
         QStringLiteral("點直邊中段做軸，或逐點揀兩點 / Click a straight edge or pick two axis points")},
        {"Revolve axis edge clicked", [&] { click(screen({0, 0, 100})); },
         QStringLiteral("已揀直邊做軸 · 輸入角度，或按 Enter 轉 360° / Axis edge selected · Type an angle or press Enter "
                        "for 360°")},
        {"Revolve first axis point",
         [&] {
             // Selecting the profile and choosing Revolve again starts a new axis, in place of the
             // edge picked in the case before.
             viewport->selectObjects({QStringLiteral("profile")});
             choose(ruvo::Tool::Revolve);
             click(screen({400, 0, 0}), Qt::ShiftModifier);
         },
         QStringLiteral("點旋轉軸第二點 / Pick the second axis point")},
        {"Revolve second axis point", [&] { click(screen({400, 0, 300}), Qt::ShiftModifier); },
         QStringLiteral("輸入角度再按 Enter，或直接按 Enter 旋轉 360° / Enter an angle or press Enter for 360°")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a step that gives no prompt could pass on old text: the Esc case expects
        // the same words as the case before it.
        lastPrompt.clear();
        messages.clear();
        c.act();
        // Only the last prompt of a step is compared, so those given on the way, such as on
        // choosing a tool before a click, are not checked.
        EXPECT_EQ(lastPrompt, c.prompt);
        // Covers the whole step, scene building and tool changes included, and prints the stray
        // messages on failure.
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
}

} // namespace
