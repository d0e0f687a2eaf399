#pragma once

#include "ai/observation/observation_scene.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace ruvo::mcp_observation {

// Everything that decided a scene's content.
struct CacheKey {
    QString projectId;
    QString revision; // the document revision in decimal
    QString editContext;
    QList<QString> objectIds; // in request order: another order is another key
    bool isolate = false;

    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

// The last observation scene, kept by the viewport for the next request.
struct Cache {
    CacheKey key;
    model_observation::SceneOptions options;
    std::shared_ptr<const model_observation::Scene> scene;
};

inline constexpr std::uint64_t maxCachedSceneBytes = 67'108'864;

// Reserved bytes of the object and edge lists plus 300 per triangle slot.
std::uint64_t sceneMemoryEstimate(const model_observation::Scene& scene);

// The cached scene when the entry matches the key and has the edges and
// normals `wanted` asks for; an entry under another key is dropped at once.
std::shared_ptr<const model_observation::Scene> reusableScene(std::shared_ptr<Cache>& holder, const CacheKey& key,
                                                              const model_observation::SceneOptions& wanted);

// Keeps the scene under the key, or empties the holder when it is larger
// than 64 MiB.
void storeScene(std::shared_ptr<Cache>& holder, const CacheKey& key, const model_observation::SceneOptions& options,
                std::shared_ptr<const model_observation::Scene> scene);

} // namespace ruvo::mcp_observation
