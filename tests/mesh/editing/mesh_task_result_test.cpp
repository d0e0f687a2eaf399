// A background mesh result enters the project only when nothing moved meanwhile.
#include "mesh/editing/mesh_task_result.h"

#include "model/document/document.h"
#include "tests/support/error_text.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

#include <gtest/gtest.h>

using ruvo::Document;
using ruvo::Entity;
using ruvo::MeshTaskOrigin;
using varno_test::errorOf;

namespace {

Entity entity(const char* id, double width)
{
    Entity e;
    e.id = QLatin1String(id);
    e.name = QLatin1String(id);
    e.width = width;
    return e;
}

// A document holding a, b and c, and the live values a commit compares.
struct Session {
    Document document;
    QString editContext;

    Session()
    {
        for (const char* id : {"a", "b", "c"})
            document.add(entity(id, 100));
    }
    MeshTaskOrigin now() const { return {document.revision(), document.data().projectId, editContext}; }
    std::function<MeshTaskOrigin()> live() const
    {
        return [this] { return now(); };
    }
    std::vector<QString> ids() const
    {
        std::vector<QString> list;
        for (const Entity& e : document.data().objects)
            list.push_back(e.id);
        return list;
    }
};

} // namespace

TEST(MeshTaskResult, ReplacesInPlaceAddsNewMeshesAndHidesABridgedInput)
{
    Session s;
    // "sculpt" replaces b where it stands.
    const MeshTaskOrigin started = s.now();
    s.document.commit("MCP · sculpt", ruvo::meshTaskCommit(started, s.live(), ruvo::meshTaskResult("sculpt", entity("b", 250), "b")));
    EXPECT_EQ(s.ids(), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_EQ(s.document.find("b")->width, 250.0);

    // "human_base" adds its entity, with its material and textures.
    ruvo::PolygonTexture texture;
    texture.entity = entity("d", 10);
    texture.entity.renderMaterial = "skin";
    texture.material.name = "Skin";
    // Textures are images stored under the hex SHA-256 of their bytes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    const QString key = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    texture.textures.insert(key, png);
    Entity body = texture.entity;
    s.document.commit("MCP · human_base",
                      ruvo::meshTaskCommit(s.now(), s.live(), ruvo::meshTaskResult("human_base", body, {}, texture)));
    EXPECT_EQ(s.ids(), (std::vector<QString>{"a", "b", "c", "d"}));
    EXPECT_EQ(s.document.data().renderMaterials.value("skin").name, QStringLiteral("Skin"));
    EXPECT_EQ(s.document.data().renderTextures.value(key), png);

    // A texture result on an existing entity replaces the texture's entity.
    ruvo::PolygonTexture painted;
    painted.entity = entity("a", 77);
    painted.entity.renderMaterial = "wood";
    s.document.commit("MCP · texture",
                      ruvo::meshTaskCommit(s.now(), s.live(), ruvo::meshTaskResult("texture", entity("a", 1), "a", painted)));
    EXPECT_EQ(s.document.find("a")->width, 77.0);
    EXPECT_TRUE(s.document.data().renderMaterials.contains("wood"));

    // "bridge_cages" replaces its target and hides the second cage in one undo step.
    const std::size_t steps = s.document.undoIndex();
    s.document.commit("MCP · bridge_cages", ruvo::meshTaskCommit(s.now(), s.live(),
                                                                  ruvo::meshTaskResult("bridge_cages", entity("b", 300), "b", {}, "c")));
    EXPECT_EQ(s.document.undoIndex(), steps + 1);
    EXPECT_EQ(s.document.find("b")->width, 300.0);
    ASSERT_FALSE(s.document.data().visibility.hiddenBatches.empty());
    EXPECT_EQ(s.document.data().visibility.hiddenBatches.back(), QStringList{"c"});
    s.document.undo();
    EXPECT_EQ(s.document.find("b")->width, 250.0);
    EXPECT_TRUE(s.document.data().visibility.hiddenBatches.empty());
}

TEST(MeshTaskResult, AMovedDocumentOrEditContextRefusesTheStaleResult)
{
    const char* message = "The project changed before applying the mesh result.";
    // Another edit during the task.
    Session edited;
    const MeshTaskOrigin started = edited.now();
    edited.document.edit("a", [](Entity& e) { e.width = 5; }, "Resize");
    const ruvo::ProjectData before = edited.document.data();
    EXPECT_EQ(errorOf([&] {
                  edited.document.commit("MCP · sculpt", ruvo::meshTaskCommit(started, edited.live(),
                                                                               ruvo::meshTaskResult("sculpt", entity("b", 9), "b")));
              }),
              message);
    EXPECT_EQ(edited.document.data().objects, before.objects);

    // Entering a group during the task, with the revision unchanged.
    Session entered;
    const MeshTaskOrigin origin = entered.now();
    entered.editContext = "group-1";
    EXPECT_EQ(errorOf([&] {
                  entered.document.commit("MCP · sculpt", ruvo::meshTaskCommit(origin, entered.live(),
                                                                                ruvo::meshTaskResult("sculpt", entity("b", 9), "b")));
              }),
              message);
    EXPECT_EQ(entered.document.find("b")->width, 100.0);

    // The target gone: nothing to replace is no success either.
    Session gone;
    EXPECT_EQ(errorOf([&] {
                  gone.document.commit("MCP · sculpt", ruvo::meshTaskCommit(gone.now(), gone.live(),
                                                                             ruvo::meshTaskResult("sculpt", entity("z", 9), "z")));
              }),
              message);
}
