// The measurements box through Enter: a typed sphere takes the shape chosen
// in the sphere box, an empty Enter revolves a full turn or builds a turn
// profile, and a typed zero Tape length is refused by the edge it would make.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget_tools/tool_input_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

class MeasurementInputTest : public shell_test::ShownWindowTest {
protected:
    using ShownWindowTest::click;
    void click(ruvo::Viewport& view, const ruvo::Vec3& world) { click(view, view.projectToScreen(world)); }
    void enter(ruvo::MainWindow& main, const QString& text)
    {
        auto* box = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
        ASSERT_TRUE(box);
        box->setText(text);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &key);
        EXPECT_TRUE(box->text().isEmpty());
    }
    // Pixels in the red of a refusal on the view's message line, as the view shows it with its overlays.
    static int refusalRed(ruvo::Viewport& view)
    {
        const QImage frame = view.grab().toImage();
        int count = 0;
        for (int y = 56; y <= 78; ++y) {
            for (int x = 10; x < std::min(frame.width(), 700); ++x) {
                const QColor c = frame.pixelColor(x, y);
                count += std::abs(c.red() - 0xFF) <= 20 && std::abs(c.green() - 0x99) <= 20
                    && std::abs(c.blue() - 0x8E) <= 20;
            }
        }
        return count;
    }
    double lastVolume(ruvo::MainWindow& main)
    {
        const auto& objects = main.document.data().objects;
        return std::abs(ruvo::solidVolume(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, objects.back()))));
    }
};

TEST_F(MeasurementInputTest, TypedSphereTakesTheChosenShape)
{
    ruvo::MainWindow& main = shown({});
    look(*main.viewport, 0, {0, 0, 0}, 2000);
    auto* form = main.findChild<QComboBox*>(QStringLiteral("sphereForm"));
    ASSERT_TRUE(form);
    const double ball = 4.0 / 3.0 * std::numbers::pi * 100.0 * 100.0 * 100.0;
    const struct {
        int form;
        double volume;
    } cases[] = {{0, ball}, {1, ball / 2}};
    for (const auto& c : cases) {
        form->setCurrentIndex(c.form);
        main.viewport->setTool(int(ruvo::Tool::Sphere));
        click(*main.viewport, {300.0 * c.form, 0, 0});
        const std::size_t count = main.document.data().objects.size();
        enter(main, QStringLiteral("R100"));
        ASSERT_EQ(main.document.data().objects.size(), count + 1) << c.form << messages.join(' ').toStdString();
        EXPECT_NEAR(lastVolume(main), c.volume, 1.0) << c.form;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST_F(MeasurementInputTest, EmptyEnterRevolvesAFullTurn)
{
    // The standing 100 × 50 profile, x 100..200, turned about the Z axis.
    ruvo::MainWindow& main = shown({wt::standingProfile()});
    look(*main.viewport, 1, {0, 0, 50}, 600);
    main.viewport->setWorkPlane(1, 0.0);
    main.viewport->selectObjects({QStringLiteral("profile")});
    main.viewport->setTool(int(ruvo::Tool::Revolve));
    click(*main.viewport, {0, 0, 0});
    click(*main.viewport, {0, 0, 100});
    ASSERT_TRUE(main.viewport->previewState->secondPoint.has_value());
    enter(main, QString());
    EXPECT_EQ(main.document.data().objects.back().name, QStringLiteral("Revolved solid"))
        << messages.join(' ').toStdString();
    // A full ring; the clicked axis may sit a pixel off the Z axis.
    const double ring = 2.0 * std::numbers::pi * 150.0 * 100.0 * 50.0;
    EXPECT_NEAR(lastVolume(main), ring, 0.01 * ring);
}

TEST_F(MeasurementInputTest, EmptyEnterPreviewsThenFinishesATurnProfile)
{
    ruvo::MainWindow& main = shown({});
    look(*main.viewport, 0, {50, 0, 0}, 600);
    main.command(QStringLiteral("tool_34"))->trigger();
    ASSERT_EQ(main.viewport->toolState->tool, 34);
    // The axis on the work plane's x axis, then radius 20 from 0 to 100 along it.
    for (const char* typed : {"0,0,0", "0,40", "100,40"})
        enter(main, QString::fromLatin1(typed));
    enter(main, QString()); // preview
    ASSERT_TRUE(varno_test::waitUntil([&] { return main.viewport->surfaceState->directSurface.readyResult.has_value(); }))
        << messages.join(' ').toStdString();
    EXPECT_TRUE(main.document.data().objects.empty());
    enter(main, QString()); // finish the inspected shape
    ASSERT_EQ(main.document.data().objects.size(), 1u) << messages.join(' ').toStdString();
    EXPECT_EQ(main.document.data().objects.front().name, QStringLiteral("旋轉實體 / Revolved solid"));
    EXPECT_NEAR(lastVolume(main), std::numbers::pi * 20.0 * 20.0 * 100.0, 1e-2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST_F(MeasurementInputTest, ATurnProfileBuiltAfterARefusedOneClearsTheRefusal)
{
    ruvo::MainWindow& main = shown({});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {600, 0, 0}, 2000);
    main.command(QStringLiteral("tool_34"))->trigger();
    ASSERT_EQ(view.toolState->tool, 34);
    ASSERT_LT(refusalRed(view), 3);
    // An outward half circle over radius 200, then an inward arc of R 310 that dips below the axis.
    for (const char* typed : {"0,0,0", "0,400", "600,400,300", "1200,100,-310"})
        enter(main, QString::fromLatin1(typed));
    enter(main, QString());
    ASSERT_TRUE(varno_test::waitUntil([&] { return !view.surfaceState->directSurface.pendingJob; }));
    ASSERT_FALSE(view.surfaceState->directSurface.readyResult);
    EXPECT_GT(refusalRed(view), 30) << "the refusal shows in red over the view";

    // Back takes the dipping arc away; the rest builds.
    auto* back = main.findChild<QPushButton*>(QStringLiteral("turnProfileBack"));
    ASSERT_TRUE(back && back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_EQ(view.surfaceState->turnProfile.stations.size(), 2u);
    enter(main, QString());
    ASSERT_TRUE(varno_test::waitUntil([&] { return view.surfaceState->directSurface.readyResult.has_value(); }))
        << messages.join(' ').toStdString();
    EXPECT_LT(refusalRed(view), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST_F(MeasurementInputTest, AZeroTapeLengthIsRefusedByTheEdgeItWouldMakeAndKeepsTheStart)
{
    ruvo::MainWindow& main = shown({});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {0, 0, 0}, 4000);
    main.command(QStringLiteral("tool_12"))->trigger();
    ASSERT_EQ(view.toolState->tool, int(ruvo::Tool::TapeMeasure));
    click(view, ruvo::Vec3{-500, 300, 0});
    ASSERT_TRUE(view.previewState->firstPoint);
    auto* box = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
    box->setText(QStringLiteral("0"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("OCCT: BRep_API: command not done")}));
    EXPECT_TRUE(main.document.data().objects.empty());
    EXPECT_EQ(main.document.undoIndex(), 0u);
    // The tape still holds its start: a usable length then makes the guide from it.
    ASSERT_TRUE(view.previewState->firstPoint);
    messages.clear();
    enter(main, QStringLiteral("1200"));
    ASSERT_EQ(main.document.data().objects.size(), 1u) << messages.join(' ').toStdString();
    EXPECT_EQ(main.document.data().objects.front().name, QStringLiteral("Guide"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST_F(MeasurementInputTest, AnEmptyOrBlankEntryIsRefusedAsNoNumberAndKeepsTheStart)
{
    ruvo::MainWindow& main = shown({});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {0, 0, 0}, 4000);
    main.command(QStringLiteral("tool_2"))->trigger();
    ASSERT_EQ(view.toolState->tool, int(ruvo::Tool::Rectangle));
    click(view, ruvo::Vec3{-500, 300, 0});
    ASSERT_TRUE(view.previewState->firstPoint);
    auto* box = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
    ASSERT_TRUE(box);
    // Blanks come pasted: a typed Space in the box goes back to Select.
    for (const char* pasted : {"", "   ", " \t "}) {
        SCOPED_TRACE(std::string("pasted \"") + pasted + "\"");
        messages.clear();
        box->setFocus();
        box->setText(QString::fromLatin1(pasted));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(messages,
                  (QStringList{QStringLiteral("Operation not completed: Use numbers with mm, cm, m, in, degrees or scale factors")}));
        EXPECT_TRUE(main.document.data().objects.empty());
        EXPECT_EQ(main.document.undoIndex(), 0u);
        ASSERT_TRUE(view.previewState->firstPoint);
    }
    // The rectangle still holds its first corner: typed sizes then make it.
    messages.clear();
    enter(main, QStringLiteral("600,400"));
    ASSERT_EQ(main.document.data().objects.size(), 1u) << messages.join(' ').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

} // namespace
