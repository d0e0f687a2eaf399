/*
 * Keeps at most one scene in a holder owned by the caller, hands it out again while the key
 * matches and it has the requested edges and normals, and refuses scenes above the memory limit.
 */
#include "mcp/observation/observation_cache.h"

namespace ruvo::mcp_observation {

std::uint64_t sceneMemoryEstimate(const model_observation::Scene& scene)
{
    // Counts capacity, not size, since reserved slots take memory too. At 300 bytes each, about
    // 223,696 triangle slots alone reach the limit.
    return scene.objects.capacity() * sizeof(model_observation::SceneObject) + 300ull * scene.triangles.capacity() +
           scene.edges.capacity() * sizeof(model_observation::SceneEdge);
}

std::shared_ptr<const model_observation::Scene> reusableScene(std::shared_ptr<Cache>& holder, const CacheKey& key,
                                                              const model_observation::SceneOptions& wanted)
{
    if (!holder)
        return nullptr;
    if (!(holder->key == key)) {
        holder.reset();
        return nullptr;
    }
    // An entry under the same key but without what this request draws stays until it is replaced.
    if (!holder->scene || (wanted.edges && !holder->options.edges) || (wanted.normals && !holder->options.normals))
        return nullptr;
    return holder->scene;
}

void storeScene(std::shared_ptr<Cache>& holder, const CacheKey& key, const model_observation::SceneOptions& options,
                std::shared_ptr<const model_observation::Scene> scene)
{
    // A null or oversized scene also evicts the previous entry.
    if (!scene || sceneMemoryEstimate(*scene) > maxCachedSceneBytes) {
        holder.reset();
        return;
    }
    holder = std::make_shared<Cache>(Cache{key, options, std::move(scene)});
}

} // namespace ruvo::mcp_observation
