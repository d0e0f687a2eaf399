#pragma once

#include "unreal/engine/engine_world.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class UInterchangeSourceData {
public:
    QString Filename;
};

struct FImportAssetParameters {
    bool bIsAutomated = false;
    bool bReplaceExisting = false;
    int ReimportSourceIndex = -1;
    UWorld* ImportLevel = nullptr;
};

// The result of one asynchronous scene import; "done" is called once.
class FImportResult {
public:
    void OnDone(std::function<void()> callback);
    void SetDone();
    bool IsDone() const;
    int SpawnedActors = 0;
    // Why the importer read nothing of the file, when it says.
    QString Error;

private:
    mutable std::mutex Mutex;
    std::vector<std::function<void()>> Callbacks;
    bool bDone = false;
};

// The glTF scene importer: the file is read on a worker thread, its nodes
// become actors of the level on the game thread, then "done" is called.
class UInterchangeManager {
public:
    static UInterchangeManager& GetInterchangeManager();
    ~UInterchangeManager();
    // None when the file does not exist.
    std::shared_ptr<UInterchangeSourceData> CreateSourceData(const QString& path) const;
    std::shared_ptr<FImportResult> ImportSceneAsync(const QString& contentPath,
                                                    const std::shared_ptr<UInterchangeSourceData>& source,
                                                    const FImportAssetParameters& parameters);
    void WaitForWorkers();

private:
    std::vector<std::jthread> Workers;
};

// The importer's work without threads: read the GLB and spawn its nodes into
// `world`; the number of actors spawned (0 for a file it cannot read).
int ImportGltfScene(const QString& path, const QString& contentPath, UWorld& world);
