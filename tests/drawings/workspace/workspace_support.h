/*
 * Puts a drawing workspace on a small furniture model and lets tests drive it and read back what
 * it did. A test calls open(), which resets the fixture's document to the given objects and then
 * builds the workspace on it; child() and status() read through that workspace, so they need
 * open() first. Refreshes and projections are counted in the shared PerformanceLog, which SetUp
 * clears and enables, so a test can check that work was skipped as well as done.
 */
#pragma once

#include "drawings/workspace/drawing_workspace.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/project_data.h"
#include "tests/support/modal_steps.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace workspace_test {

inline ruvo::Entity box(const QString& name, double w, double d, double h, ruvo::Vec3 at = {},
                        const QString& parent = {})
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.name = name;
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    e.parentId = parent;
    return e;
}

inline ruvo::Entity group(const QString& name, bool furniture = false, const QString& parent = {})
{
    ruvo::Entity g(ruvo::EntityKind::Group);
    g.name = name;
    g.furniture = furniture;
    g.parentId = parent;
    return g;
}

// A small kitchen: a base cabinet (a furniture assembly of a carcass and a
// door), a tall cabinet beside it and a worktop over the base.
struct Kitchen {
    // Declared before the carcass and the door because members are initialised in this order and
    // both take base.id as their parent.
    ruvo::Entity base = group("Base cabinet", true);
    ruvo::Entity carcass = box("Carcass", 600, 560, 720, {0, 0, 0}, base.id);
    ruvo::Entity door = box("Door", 600, 18, 720, {0, -18, 0}, base.id);
    ruvo::Entity tall = box("Tall cabinet", 600, 560, 2100, {600, 0, 0});
    ruvo::Entity worktop = box("Worktop", 600, 600, 40, {0, -40, 720});

    std::vector<ruvo::Entity> objects() const { return {base, carcass, door, tall, worktop}; }
};

// The workspace on a document, shown in a window of its own.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and the log outlive a single test, so both are cleared here to keep one test's
        // values from reaching the next.
        QSettings().clear();
        ruvo::PerformanceLog::instance().clear();
        ruvo::PerformanceLog::instance().setEnabled(true);
    }

    void TearDown() override
    {
        // Destroyed while the log is still enabled and before the settings are cleared, so
        // anything it stores on closing is wiped too.
        workspace.reset();
        ruvo::PerformanceLog::instance().setEnabled(false);
        QSettings().clear();
    }

    ruvo::DrawingWorkspace& open(std::vector<ruvo::Entity> objects = Kitchen().objects(), bool show = true)
    {
        ruvo::ProjectData project;
        project.objects = std::move(objects);
        document.reset(project);
        workspace = std::make_unique<ruvo::DrawingWorkspace>(document);
        workspace->resize(1200, 800);
        if (show) {
            workspace->show();
            // Waits for the window system, since positions and visibility can be relied on only
            // once the window is exposed.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        }
        return *workspace;
    }

    template <class T>
    T* child(const char* name) const
    {
        T* found = workspace->findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test but does not stop it: null is returned, and a caller that
        // uses it at once will crash.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString status() const { return workspace->statusLabel->text(); }

    // Runs the action; the warning box it brings up is read and closed. Empty
    // when none came. Other modal windows (a progress dialog) are left alone.
    QString boxFrom(const std::function<void()>& action)
    {
        QString seen;
        QTimer poll;
        // action() blocks while a message box is open, so the box is handled from this timer,
        // which fires in the box's own event loop. Clicking Ok ends that loop and lets action()
        // return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                seen = box->windowTitle() + QStringLiteral(": ") + box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
        action();
        return seen;
    }

    QString lastUndoLabel() const
    {
        // undoIndex() counts the steps in effect, so the last one is at undoIndex() - 1; at zero
        // there is none to read.
        return document.undoIndex() == 0 ? QString() : document.steps()[document.undoIndex() - 1].label;
    }

    double counter(const char* name) const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name));
    }

    std::uint64_t timings(const char* name) const
    {
        return ruvo::PerformanceLog::instance().timingsSnapshot().value(QString::fromLatin1(name)).count;
    }

    // Declared before the workspace built on it, so it is destroyed after it.
    ruvo::Document document;
    std::unique_ptr<ruvo::DrawingWorkspace> workspace;
};

} // namespace workspace_test
