/*
 * Supplies the salvage tests with entities and file helpers. Entities are built in memory,
 * modelBytes turns them into a document and writeFile can put it on disk; the other helpers read
 * back contents, a hash or the names of leftover files.
 */
#include "rescue_fixtures.h"

#include "geometry/exact/brep_payload.h"
#include "model/document/objects_document.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace salvage_test {

ruvo::Entity box(const QString& id, ruvo::Vec3 position, ruvo::Vec3 size, const QString& parent)
{
    ruvo::Entity entity(ruvo::EntityKind::Rectangle);
    entity.id = id;
    entity.parentId = parent;
    entity.position = position;
    entity.width = size.x;
    entity.depth = size.y;
    entity.height = size.z;
    return entity;
}

ruvo::Entity group(const QString& id, ruvo::Vec3 position, ruvo::Vec3 rotation, const QString& parent)
{
    ruvo::Entity entity(ruvo::EntityKind::Group);
    entity.id = id;
    entity.name = QStringLiteral("Group");
    entity.parentId = parent;
    entity.position = position;
    entity.rotation = rotation;
    return entity;
}

QByteArray modelBytes(const std::vector<ruvo::Entity>& entities)
{
    return ruvo::objectsDocumentBytes(entities);
}

std::vector<ruvo::Entity> sampleModel()
{
    ruvo::Entity hidden = box("hidden", {-1000, -1000, -5}, {10, 10, 1});
    hidden.visible = false;
    ruvo::Entity block(ruvo::EntityKind::Brep);
    block.id = "block";
    block.geometryData = ruvo::writeBrep(BRepPrimAPI_MakeBox(gp_Pnt(-20, 0, 0), gp_Pnt(-10, 10, 30)).Shape());
    // nested fills x 10 to 110 and y 0 to 50 in its group. The quarter turn maps (x, y) to (-y, x)
    // and outer adds 500 to y, giving x -50 to 0 and y 510 to 610.
    return {
        group("outer", {0, 500, 0}, {0, 0, 0}),
        group("turned", {0, 0, 0}, {0, 0, 90}, "outer"),
        box("nested", {10, 0, 0}, {100, 50, 10}, "turned"),
        hidden,
        block,
    };
}

QStringList leftovers(const QString& target)
{
    const QFileInfo info(target);
    // Hidden is needed to list names that begin with a dot.
    return QDir(info.absolutePath()).entryList({info.fileName() + ".rescue-*"}, QDir::Files | QDir::Hidden);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only, so the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString sha256sumOf(const QString& path)
{
    QProcess process;
    process.start("sha256sum", {path});
    process.waitForFinished();
    // The hash ends at the first space; if the tool does not start, the result is empty.
    return QString::fromLatin1(process.readAllStandardOutput()).section(' ', 0, 0);
}

} // namespace salvage_test
