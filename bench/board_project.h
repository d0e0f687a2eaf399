#pragma once

// What the start-up and refresh benchmarks share: a project of boards and
// cylinders on a grid, and a wait for the viewport's next painted frame.
#include "model/records/project_data.h"
#include "viewport/widget/viewport.h"

#include <QEventLoop>
#include <QTimer>
#include <QUuid>

namespace bench {

// `count` objects in rows of 100, 800 mm apart; ids "part-N", or new UUIDs
// as the program gives them.
inline ruvo::ProjectData boardProject(int count, bool uuidIds)
{
    constexpr int columns = 100;
    constexpr double spacing = 800.0;
    ruvo::ProjectData project;
    project.objects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        ruvo::Entity entity;
        entity.id = uuidIds ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QStringLiteral("part-%1").arg(i);
        entity.name = QStringLiteral("Part %1").arg(i);
        entity.kind = i % 5 == 4 ? ruvo::EntityKind::Circle : ruvo::EntityKind::Rectangle;
        entity.width = 400.0 + i % 17;
        entity.depth = 300.0 + i % 13;
        entity.radius = 120.0 + i % 11;
        entity.height = 18.0 + i % 7;
        entity.position = {(i % columns) * spacing, (i / columns) * spacing, 0.0};
        project.objects.push_back(entity);
    }
    return project;
}

// Serves events until the viewport has swapped a frame, at most 60 s.
inline bool waitForFrame(ruvo::Viewport& viewport)
{
    QEventLoop loop;
    bool painted = false;
    const auto swapped = QObject::connect(&viewport, &QOpenGLWidget::frameSwapped, &loop, [&] {
        painted = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    viewport.update();
    loop.exec();
    QObject::disconnect(swapped);
    return painted;
}

} // namespace bench
