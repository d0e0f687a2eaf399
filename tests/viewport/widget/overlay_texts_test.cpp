/*
 * Pins the exact wording of the texts drawn over the viewport. Every function is called with plain
 * values and its result compared with a literal, so no window or GL context is needed, and an edit
 * to a prompt has to be made here too.
 */
#include "viewport/widget/overlay_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(OverlayTexts, HeadsUpLines)
{
    EXPECT_EQ(ruvo::statusLineText(true, "None / 未選取", std::nullopt), "Perspective · mm · None / 未選取");
    EXPECT_EQ(ruvo::statusLineText(false, "Selected: Solid / 實體 a", QString("Cabinet")),
              "Parallel · mm · Selected: Solid / 實體 a · Editing Cabinet");
    EXPECT_EQ(ruvo::sectionLabelText(1, 1234.56), "SECTION · Y = 1234.6 mm · 拖動設定滑桿移動剖切面");
    EXPECT_TRUE(ruvo::walkReadoutText(true, 1600.4, 60).startsWith("碰撞及樓梯 · 視點 Z 1600 mm · 視野 60.0° · "));
    EXPECT_TRUE(ruvo::walkReadoutText(false, 0, 15).startsWith("自由漫遊 · PgUp/PgDn 升降 · "));

    struct Cycle {
        int index, count;
        const char* text;
    };
    // The index wraps by the count and is shown counting from one: 4 of 3 gives 4 mod 3 = 1, shown
    // as 2/3. With one candidate or none there is nothing to cycle, so the suffix is empty.
    for (const Cycle& c : {Cycle{4, 3, " · Tab 2/3"}, Cycle{3, 3, " · Tab 1/3"}, Cycle{0, 1, ""}, Cycle{5, 0, ""}})
        EXPECT_EQ(ruvo::tabCycleSuffix(c.index, c.count), QString::fromUtf8(c.text)) << c.index << "/" << c.count;
    EXPECT_EQ(ruvo::valueReadoutText(45.0, "°"), "45.000 °");
    EXPECT_EQ(ruvo::valueReadoutText(0.5, "×"), "0.500 ×");
    EXPECT_EQ(ruvo::clippedToolMessage(QString(200, 'm')).size(), 130);
}

TEST(OverlayTexts, ToolPrompts)
{
    // The same state struct is filled step by step, as the tool would progress; live value 20.0
    // appears as R20.00.
    ruvo::ToolPromptState fillet;
    fillet.tool = 8;
    fillet.selectedEdgeCount = 3;
    EXPECT_EQ(ruvo::toolPromptText(fillet), "圓角 · 已選 3 條邊 · Shift＋點選增減邊 · 點已選邊預覽，或輸入 R20 按 Enter");
    fillet.hasFirstPoint = true;
    fillet.previewing = true;
    fillet.liveValue = 20.0;
    EXPECT_EQ(ruvo::toolPromptText(fillet), "圓角 · 已選 3 條邊 · R20.00 · 移動預覽 · 點擊或 Enter 確定 · Shift 增減邊");
    ruvo::ToolPromptState trim;
    trim.tool = 21;
    EXPECT_EQ(ruvo::toolPromptText(trim), "① 點選要停在的界線");
    trim.hasBoundary = true;
    EXPECT_EQ(ruvo::toolPromptText(trim), "② 點要剪走的一段 · Esc 重選界線");
    EXPECT_TRUE(ruvo::toolPromptText(ruvo::ToolPromptState{}).isEmpty());
}

} // namespace
