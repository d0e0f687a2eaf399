#pragma once

#include "model/document/document.h"
#include "model/records/entity.h"
#include "model/records/performance_log.h"
#include "viewport/widget/viewport.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace wt {

// Box of w × d × h with its minimum corner at (x, y, z).
inline ruvo::Entity box(const QString& id, double x, double y, double z, double w = 100.0, double d = 100.0,
                        double h = 100.0, QColor colour = QColor(200, 60, 40))
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.name = id;
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = {x, y, z};
    e.color = colour;
    return e;
}

// A line object from `from` to `to`, its id also its name.
inline ruvo::Entity line(const QString& id, const ruvo::Vec3& from, const ruvo::Vec3& to)
{
    ruvo::Entity e(ruvo::EntityKind::Line);
    e.id = id;
    e.name = id;
    e.position = from;
    e.end = to - from;
    return e;
}

// Colours differ by at most `tolerance` in each channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline ::testing::AssertionResult colourNear(const QColor& actual, const QColor& expected, int tolerance = 12)
{
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

// Shows the view at 640 × 480 and draws its first frame, which creates the
// context and the programs.
inline void showAt640By480(ruvo::Viewport& viewport)
{
    viewport.resize(640, 480);
    viewport.show();
    QElapsedTimer wait;
    wait.start();
    while (!(viewport.windowHandle() && viewport.windowHandle()->isExposed()) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(viewport.windowHandle() && viewport.windowHandle()->isExposed());
    viewport.grabFramebuffer();
    ASSERT_TRUE(viewport.isValid());
}

// A shown viewport of a fixed size on its own document.
class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        document = std::make_unique<ruvo::Document>();
        viewport = std::make_unique<ruvo::Viewport>(*document);
        showAt640By480(*viewport);
    }

    void TearDown() override
    {
        viewport.reset();
        document.reset();
    }

    void setObjects(std::vector<ruvo::Entity> entities)
    {
        document->reset(std::move(entities));
        viewport->syncDocument();
    }

    QImage frame() { return viewport->grabFramebuffer(); }

    QColor pixel(const QImage& image, QPointF at) const
    {
        return image.pixelColor(static_cast<int>(at.x()), static_cast<int>(at.y()));
    }

    // Front view, parallel, centred on `target` with `distance` as visible height.
    void lookFront(const ruvo::Vec3& target, double distance)
    {
        viewport->setStandardView(1);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = target;
        pose.distance = distance;
        viewport->setCameraPose(pose);
    }

    std::unique_ptr<ruvo::Document> document;
    std::unique_ptr<ruvo::Viewport> viewport;
};

// A viewport test whose performance log counts, so uploads and passes can be checked.
class CountedViewportTest : public ViewportTest {
protected:
    void SetUp() override
    {
        ViewportTest::SetUp();
        ruvo::PerformanceLog::instance().setEnabled(true);
        ruvo::PerformanceLog::instance().clear();
    }
    void TearDown() override
    {
        ruvo::PerformanceLog::instance().setEnabled(false);
        ViewportTest::TearDown();
    }
};

} // namespace wt
