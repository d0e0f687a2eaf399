#pragma once

#include "model/records/entity.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace ruvo {

struct ProjectData;

// A textured copy of a mesh entity with its render material and the images
// the material uses, by texture name.
struct PolygonTexture {
    Entity entity;
    RenderMaterial material;
    QMap<QString, QByteArray> textures;
};

// Puts a textured mesh into the project: its images join the texture store,
// its material is stored under the entity's material id, and the entity
// replaces the object of its id ("The project changed before applying the
// mesh result." when that object is gone).
void storePolygonTexture(ProjectData& project, const PolygonTexture& texture);

// What a background mesh task was started against: the document's revision,
// the project's identity and the viewport's edit-context group.
struct MeshTaskOrigin {
    std::size_t revision = 0;
    QString projectId;
    QString editContext;

    friend bool operator==(const MeshTaskOrigin&, const MeshTaskOrigin&) = default;
};

// The result of one mesh operation, ready to enter the project.
struct MeshTaskResult {
    Entity entity;
    QString targetId;                      // the entity the result replaces
    std::optional<PolygonTexture> texture;
    bool newEntity = false;
    bool hide = false;                     // hide `hideId` with the change
    QString hideId;
};

// The result of `operation`: operations that make a mesh add the entity,
// a cage bridge hides its second input, the others replace their target.
MeshTaskResult meshTaskResult(const QString& operation, Entity entity, const QString& targetId,
                              std::optional<PolygonTexture> texture = std::nullopt, const QString& bridgedId = {});

// The edit a document commit runs: refuses when the document, the project
// or the edit context moved since the task started (`current` reads them
// live), then adds or replaces the entity, its material and its textures.
std::function<void(ProjectData&)> meshTaskCommit(const MeshTaskOrigin& origin,
                                                 std::function<MeshTaskOrigin()> current, MeshTaskResult result);

} // namespace ruvo
