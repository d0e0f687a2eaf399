// The Edit menu's clipboard, array, delete and dissolve commands reach the viewport.
#include "shell_test_support.h"
#include "tests/app/shell/shown_window_support.h"

#include "app/dialogs/shell_dialogs.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <functional>

using shell_test::ShownWindowTest;
using shell_test::WindowTest;

namespace {

// Looks at the commandId property instead of the label. An action without the property yields an
// empty string, so it cannot match the ids used here.
QAction* byCommandId(const ruvo::MainWindow& window, const QString& id)
{
    for (QAction* each : window.findChildren<QAction*>())
        if (each->property("commandId").toString() == id)
            return each;
    return nullptr;
}

// A Rectangle with a height is a solid, here a cube of volume 1e6. Its position stays at the
// default, which puts it at x 0 to 100; the paste test's bounds depend on that.
ruvo::Entity box(const QString& id)
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.width = 100;
    e.depth = 100;
    e.height = 100;
    return e;
}

TEST_F(WindowTest, LinearArrayDialogMakesTheCopiesOrDoesNothingOnCancel)
{
    auto& main = withProject({box(QStringLiteral("b"))});
    main.viewport->selectObjects({QStringLiteral("b")});
    int shown = 0;
    bool accept = false;
    // One hook answers both openings. It reads `accept` by reference, so flipping the flag between
    // the triggers turns the cancel into an accept. The fields are edited either way, and the
    // default of 3 copies is expected again on the second opening, so cancelled edits must not
    // carry over.
    ruvo::shellDialogs().dialog = [&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Linear Array · equal spacing"));
        auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
        EXPECT_EQ(copies->value(), 3);
        EXPECT_EQ(copies->maximum(), 1000);
        EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>(QStringLiteral("spacingX"))->value(), 600.0);
        copies->setValue(2);
        dialog.findChild<QDoubleSpinBox*>(QStringLiteral("spacingZ"))->setValue(250.5);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    QAction* entry = byCommandId(main, QStringLiteral("Linear copy array…"));
    ASSERT_TRUE(entry && entry->isEnabled());
    entry->trigger();
    EXPECT_EQ(main.document.data().objects.size(), 1u);
    accept = true;
    entry->trigger();
    EXPECT_EQ(shown, 2);
    // The count of copies excludes the source: 1 + 2 = 3 objects.
    ASSERT_EQ(main.document.data().objects.size(), 3u);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Linear copy array"));
    // The spacing is per step, so the second copy sits at 2 × 250.5 = 501 above the source at z 0.
    EXPECT_NEAR(main.document.data().objects.back().position.z, 501.0, 1e-9);
}

TEST_F(WindowTest, PasteOfForeignClipboardDataShowsTheRefusal)
{
    auto& main = withProject({box(QStringLiteral("b"))});
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("just words"));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    QAction* paste = byCommandId(main, QStringLiteral("Paste"));
    // Paste stays enabled whatever the clipboard holds here; the contents are judged when it is
    // triggered.
    ASSERT_TRUE(paste && paste->isEnabled());
    paste->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().endsWith(QStringLiteral("Clipboard has no varno geometry")))
        << messages.back().toStdString();
    EXPECT_EQ(main.document.data().objects.size(), 1u);
    EXPECT_TRUE(byCommandId(main, QStringLiteral("Dissolve selected edges"))->isEnabled());
}

// Ctrl+C and Ctrl+V on the view, then 100 typed towards +X: the copy lands
// against the source's face x = 100 and the two become one solid.
TEST_F(ShownWindowTest, APasteAgainstItsSourceIsJoinedWithIt)
{
    auto& main = shown({box(QStringLiteral("b"))});
    look(*main.viewport, 0, {100, 50, 0}, 1000);
    main.viewport->selectObjects({QStringLiteral("b")});
    // Qt matches window shortcuts against the active window, so activation and focus come before
    // the first key.
    QApplication::setActiveWindow(&main);
    main.viewport->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(main.viewport, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(main.viewport, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Pasting only opens a transaction. The copy is not settled until a direction and a distance
    // have been given.
    ASSERT_TRUE(main.viewport->transaction.active) << "no paste under way";
    // The move supplies just the direction, +X. The distance comes from the typed 100, so the 800
    // does not show up in the result.
    mouse(*main.viewport, QEvent::MouseMove, main.viewport->projectToScreen({800, 0, 0}), Qt::NoButton, Qt::NoButton);
    enter(main, QStringLiteral("100"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    const std::vector<ruvo::Entity>& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Paste geometry"));
    const TopoDS_Shape shape = ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, objects.front()));
    // One object could still hold two separate solids, so the solids are counted as well.
    EXPECT_EQ(ruvo::subShapeCount(shape, TopAbs_SOLID), 1);
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    // Mass at unit density is the volume: 2 × 100³ = 2e6. A copy overlapping its source would give
    // less, for example 1.5e6 at a shift of 50.
    EXPECT_NEAR(props.Mass(), 2e6, 1e-3);
    const ruvo::Bounds bounds = ruvo::shapeBounds(shape);
    EXPECT_NEAR(bounds.min.x, 0, 1e-6);
    EXPECT_NEAR(bounds.max.x, 200, 1e-6);
}

TEST_F(ShownWindowTest, DeleteAndDissolveWithNothingSelectedChangeNothingAndSayWhatTheyDid)
{
    auto& main = shown({box(QStringLiteral("b"))});
    QApplication::setActiveWindow(&main);
    main.viewport->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(main.viewport->selection.items.empty());
    // A full copy, not a reference, so the later comparison is against the state before the
    // commands ran.
    const ruvo::ProjectData before = main.document.data();
    const std::size_t steps = main.document.undoIndex();
    struct Case {
        const char* name;
        std::function<void()> run;
        QString said;
    };
    const Case cases[] = {
        {"Delete key", [&] { QTest::keyClick(main.viewport, Qt::Key_Delete); }, QStringLiteral("已刪除所選幾何。")},
        {"Dissolve command", [&] { byCommandId(main, QStringLiteral("Dissolve selected edges"))->trigger(); },
         QStringLiteral("已合併／移除所選共面分割邊。")},
    };
    for (const Case& c : cases) {
        // Clearing first keeps the previous case's text, or one from opening the window, from
        // passing as this case's message.
        main.statusBar()->clearMessage();
        c.run();
        EXPECT_EQ(main.statusBar()->currentMessage(), c.said) << c.name;
        EXPECT_TRUE(messages.isEmpty()) << c.name << ": " << messages.join('\n').toStdString();
        // Equal data alone would not reveal an empty undo step, so the undo position is checked
        // too.
        EXPECT_EQ(main.document.undoIndex(), steps) << c.name;
        EXPECT_TRUE(main.document.data() == before) << c.name;
        // Messages from a failing case would otherwise make the next one fail as well.
        messages.clear();
    }
}

} // namespace
