// Opening a project of as many objects as a project holds, typed on a shown
// window: the read's progress dialog comes up while the display objects build,
// the window goes on painting behind it, the view then shows every object, and
// Esc or closing the dialog cancels the open with the earlier project kept.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"

#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/widget/viewport_gl_state.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr int showroomObjects = 10000;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the poll saw while the open's progress dialog was up.
struct SeenWhileOpening {
    QStringList labels;
    bool paintedBehind = false;
};

class LargeOpenTest : public shell_test::ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        path = folder.filePath(QStringLiteral("showroom.ruvo"));
        ruvo::ProjectData project;
        for (int i = 0; i < showroomObjects; ++i) {
            ruvo::Entity entity(i % 5 == 4 ? ruvo::EntityKind::Circle : ruvo::EntityKind::Rectangle);
            entity.width = 400.0 + i % 17;
            entity.depth = 300.0 + i % 13;
            entity.radius = 120.0 + i % 11;
            entity.height = 18.0 + i % 7;
            entity.position = {(i % 100) * 800.0, (i / 100) * 800.0, 0.0};
            project.objects.push_back(entity);
        }
        ruvo::saveProjectFile(path, project, false);
    }

    ruvo::MainWindow& shownWithOneBoard()
    {
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.width = 900.0;
        ruvo::MainWindow& main = shown({board});
        QApplication::setActiveWindow(&main);
        return main;
    }

    // Types Ctrl+O on the view and picks the showroom in the file dialog;
    // `atDialog` runs at every poll that finds the progress dialog up.
    SeenWhileOpening openTyped(ruvo::MainWindow& main, const std::function<void(QProgressDialog&)>& atDialog = {})
    {
        ruvo::shellDialogs().openFileName = [this](QWidget*, const QString&, const QString&) { return path; };
        SeenWhileOpening seen;
        PaintCounter counter;
        main.menuBar()->installEventFilter(&counter);
        bool repaintAsked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (seen.labels.isEmpty() || seen.labels.last() != dialog->labelText())
                seen.labels.append(dialog->labelText());
            if (!repaintAsked) {
                counter.paints = 0;
                main.menuBar()->update();
                repaintAsked = true;
            } else if (counter.paints > 0) {
                seen.paintedBehind = true;
            }
            if (atDialog)
                atDialog(*dialog);
        });
        poll.start(20);
        QTest::keyClick(main.viewport, Qt::Key_O, Qt::ControlModifier);
        poll.stop();
        main.menuBar()->removeEventFilter(&counter);
        return seen;
    }

    QTemporaryDir folder;
    QString path;
};

} // namespace

TEST_F(LargeOpenTest, ShowsProgressKeepsPaintingAndThenEveryObject)
{
    ruvo::MainWindow& main = shownWithOneBoard();
    const std::uint64_t poolJobs = ruvo::geometryPoolStatistics().parallelJobs.load();
    // The board shown before holds no display object or buffer while the
    // other project is read, so the two never take memory together.
    std::size_t heldWhileReading = 1;
    const SeenWhileOpening seen = openTyped(main, [&](QProgressDialog&) {
        heldWhileReading = main.viewport->sceneRenderer.objects.size() + main.viewport->glState->meshBuffers.size()
            + main.viewport->glState->sceneBatches.batches.size();
    });
    EXPECT_EQ(heldWhileReading, 0u);
    // Built behind the dialog, not by a scene rebuild that holds the window.
    EXPECT_EQ(ruvo::geometryPoolStatistics().parallelJobs.load(), poolJobs);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(seen.labels, QStringList{QStringLiteral("讀取專案…")});
    EXPECT_TRUE(seen.paintedBehind);

    EXPECT_EQ(main.currentPath, path);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("showroom.ruvo — varno 1.0.0"));
    const auto& objects = main.document.data().objects;
    const auto& shownObjects = main.viewport->sceneRenderer.objects;
    ASSERT_EQ(shownObjects.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        ASSERT_EQ(shownObjects[i].id, objects[i].id);
        ASSERT_FALSE(shownObjects[i].mesh.vertices.empty()) << i;
    }
    EXPECT_TRUE(main.viewport->sceneRenderer.preparedObjects.empty());
    EXPECT_FALSE(main.viewport->grabFramebuffer().isNull());
}

TEST_F(LargeOpenTest, EscOrClosingTheProgressDialogCancelsTheOpen)
{
    const std::pair<const char*, std::function<void(QProgressDialog&)>> cancels[] = {
        {"Esc",
            [](QProgressDialog& dialog) {
                QApplication::setActiveWindow(&dialog);
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }},
        {"close",
            [](QProgressDialog& dialog) {
                QCloseEvent close;
                QCoreApplication::sendEvent(&dialog, &close);
            }},
    };
    for (const auto& [how, cancel] : cancels) {
        SCOPED_TRACE(how);
        ruvo::MainWindow& main = shownWithOneBoard();
        messages.clear();
        bool cancelled = false;
        QString waiting;
        const SeenWhileOpening seen = openTyped(main, [&](QProgressDialog& dialog) {
            if (!cancelled) {
                cancelled = true;
                cancel(dialog);
                // The dialog lives until this returns, so the waiting text is
                // seen however soon the stopped build ends.
                varno_test::waitUntil(
                    [&] { return dialog.labelText() != QStringLiteral("讀取專案…"); }, 30000);
                waiting = dialog.labelText();
            }
        });
        EXPECT_EQ(seen.labels.value(0), QStringLiteral("讀取專案…"));
        EXPECT_EQ(waiting, QStringLiteral("取消中…等候目前精確運算完成後捨棄結果"));
        EXPECT_EQ(messages, QStringList{QStringLiteral(
                                "Operation not completed: Operation cancelled; exact result was not committed")});
        ASSERT_EQ(main.document.data().objects.size(), 1u);
        EXPECT_EQ(main.document.data().objects.front().width, 900.0);
        EXPECT_TRUE(main.currentPath.isEmpty());
        EXPECT_EQ(main.viewport->sceneRenderer.objects.size(), 1u);
        EXPECT_TRUE(main.viewport->sceneRenderer.preparedObjects.empty());
    }
}
