// Tool prompts and tool messages reach the status bar; the tool hint label of
// Push/Pull and Follow Me keeps the hint of the tool, also while a face is pulled.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

namespace {

class ToolPromptRoutesTest : public shell_test::ShownWindowTest {
protected:
    ruvo::MainWindow& scene()
    {
        std::vector<ruvo::Entity> objects = groupedBox(QStringLiteral("g"), QStringLiteral("in"), 300);
        objects.push_back(wt::box(QStringLiteral("loose"), 0, 0, 0));
        ruvo::MainWindow& main = shown(objects);
        look(*main.viewport, 0, {200, 50, 0}, 1000);
        return main;
    }
    static QPointF topOf(ruvo::Viewport& view, double x) { return view.projectToScreen({x + 50, 50, 100}); }
};

TEST_F(ToolPromptRoutesTest, PromptsGoToTheStatusBarAndLeaveTheToolHint)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    struct Case {
        const char* name;
        const char* tool;
        std::function<void()> act;
        std::function<QString()> status; // read after the act
    };
    const auto text = [](const QString& status) { return [status] { return status; }; };
    // The top face of the loose box pressed with Push/Pull and pulled 60 mm up.
    const auto pullTopFace = [&] {
        look(view, 5, {50, 50, 100}, 1000);
        const QPointF face = view.projectToScreen({50, 50, 100});
        mouse(view, QEvent::MouseMove, face, Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseButtonPress, face, Qt::LeftButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, face, Qt::LeftButton, Qt::NoButton);
        mouse(view, QEvent::MouseMove, view.projectToScreen({50, 50, 160}), Qt::NoButton, Qt::NoButton);
        EXPECT_NEAR(view.previewState->dragDistance, 60.0, 2.0); // within a pixel or so
    };
    const Case cases[] = {
        {"free 3D switched off under Push/Pull", "tool_6",
         [&] { QTest::mouseClick(main.findChild<QCheckBox*>("freeDrawingToggle"), Qt::LeftButton); },
         text(QStringLiteral("工作平面鎖定：平面工具會投影到目前工作平面。"))},
        {"Follow Me takes a path edge and asks for more", "tool_14",
         [&] { click(view, view.projectToScreen({50, 0, 100})); },
         text(QStringLiteral("已揀 1 段路線 · 可繼續點線，或點平面截面。 / 1 path picks · Add an edge or pick a "
                             "planar section."))},
        {"Follow Me refuses a face inside a closed group", "tool_14", [&] { click(view, topOf(view, 300)); },
         text(QStringLiteral("雙擊進入群組後再揀路線同截面。 / Enter the group to pick the path and section."))},
        {"Push/Pull drags the top face up", "tool_6", pullTopFace,
         [&] {
             return QStringLiteral("Push/Pull · 結果 / Result: 向外 / Outward %1 mm · 正數基準 / Positive basis: 向外 / "
                                   "Outward；- 向內，+ 向外 / - inward, + outward · 無新增分件線 / Merge seam · Ctrl 切換")
                 .arg(view.previewState->dragDistance, 0, 'f', 3);
         }},
        {"Ctrl keeps the starting seam of the pulled face", "tool_6",
         [&] {
             pullTopFace();
             QTest::keyPress(&view, Qt::Key_Control);
             QTest::keyRelease(&view, Qt::Key_Control);
         },
         text(QStringLiteral("推拉：保留分件線 · 再按 Ctrl 取消 / Keep starting seam"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.selection.items.clear();
        view.selectionChanged();
        command(main, "tool_0");
        command(main, c.tool);
        const QString hint = main.hintLabel->text();
        ASSERT_FALSE(hint.isEmpty());
        main.statusBar()->clearMessage();
        c.act();
        EXPECT_EQ(main.statusBar()->currentMessage(), c.status());
        EXPECT_EQ(main.hintLabel->text(), hint);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
