/*
 * Builds small entities and meshes for viewport tests and reads single values out of the shared
 * performance log. PipelineTest starts each test with an empty, enabled log and without stored
 * performance settings, and leaves the log empty and disabled. counter and timingCount read that
 * same log, so what they return covers the time since its last clear.
 */
#pragma once

#include "model/records/entity.h"
#include "model/records/performance_log.h"
#include "model/records/polygon_mesh.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vt {

// Box of w × d × h with its minimum corner at (x, y, z).
inline ruvo::Entity box(const QString& id, double x, double y, double z, double w = 100.0, double d = 100.0,
                        double h = 100.0)
{
    // A Rectangle with a height stands for the box; with h = 0 it is a flat profile.
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = {x, y, z};
    return e;
}

// Upright cylinder standing on (x, y, z).
inline ruvo::Entity cylinder(const QString& id, double x, double y, double z, double r, double h)
{
    ruvo::Entity e(ruvo::EntityKind::Circle);
    e.id = id;
    e.radius = r;
    e.height = h;
    e.position = {x, y, z};
    return e;
}

inline ruvo::Entity polygonMesh(const QString& id, const ruvo::PolygonMesh& mesh, const ruvo::Vec3& position = {})
{
    ruvo::Entity e(ruvo::EntityKind::Mesh);
    e.id = id;
    // The vertices are encoded as given; position is kept beside them and not added to them.
    e.geometryData = ruvo::encodePolygonMeshData(mesh);
    e.position = position;
    return e;
}

// A grid of n × n unit squares in z = 0, two triangles each.
inline ruvo::PolygonMesh squareGrid(int n, double cell)
{
    // squareGrid(2, 10) gives 3 × 3 = 9 vertices from (0, 0, 0) to (20, 20, 0) and 8 triangles.
    ruvo::PolygonMesh mesh;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({i * cell, j * cell, 0.0});
    // Rows hold n + 1 vertices, in the order pushed above: for n = 2, at(1, 2) is 2 * 3 + 1 = 7.
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Both triangles share the diagonal and, for a positive cell, run counter-clockwise
            // seen from +Z.
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return mesh;
}

inline double counter(const char* name)
{
    // A name not yet counted reads as 0.
    return ruvo::PerformanceLog::instance().countersSnapshot().value(QString::fromLatin1(name), 0.0);
}

inline std::uint64_t timingCount(const char* name)
{
    return ruvo::PerformanceLog::instance().timingsSnapshot().value(QString::fromLatin1(name)).count;
}

// Enables the performance log and clears the performance settings around a test.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearSettings();
        ruvo::PerformanceLog::instance().setEnabled(true);
        ruvo::PerformanceLog::instance().clear();
    }
    void TearDown() override
    {
        clearSettings();
        ruvo::PerformanceLog::instance().clear();
        ruvo::PerformanceLog::instance().setEnabled(false);
    }
    // The value goes to the application's stored settings and outlives the test unless its key
    // lies under "performance", the group clearSettings removes.
    static void set(const char* key, const QVariant& value) { QSettings().setValue(QString::fromLatin1(key), value); }
    static void clearSettings() { QSettings().remove(QStringLiteral("performance")); }
};

} // namespace vt
