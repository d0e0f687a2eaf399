// The renderer's reader of a scene file's JSON chunk and of the textures and
// buffer views it names, fed from a file on disk as the renderer reads it.
#include "tests/fuzz/fuzz_support.h"

#include "unreal/VarnoUnreal/glb_json_reader.h"
#include "unreal/VarnoUnreal/gltf_scene_view.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/interchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QString scenePath;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    scenePath = folder.filePath(QStringLiteral("scene.glb"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(scenePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    // The importer spawns what it can read; the game mode then reads the same
    // file for its collision triangles, environment cube and materials.
    UWorld world;
    GEngine().World = &world;
    (void)ImportGltfScene(scenePath, "/Game/VarnoLiveScene", world);
    const std::shared_ptr<QJsonObject> root = ReadGlbJson(scenePath);
    if (!root) {
        GEngine().World = nullptr;
        return 0;
    }
    {
        auto mode = std::make_shared<AVarnoRenderGameMode>();
        (void)mode->BuildGround(root, scenePath);
        (void)mode->LoadHdrCubemap(root, scenePath);
        mode->ApplySceneMaterials(root, scenePath, false);
    }
    GEngine().World = nullptr;
    FGltfSceneView view(*root, scenePath);
    for (int i = 0; i < view.BufferViews.size() && i < 16; ++i)
        (void)view.ReadBufferView(i, 1 << 20);
    for (int t = 0; t < view.Textures.size() && t < 8; ++t)
        for (ETextureSlot slot : {ETextureSlot::Albedo, ETextureSlot::NormalMap})
            if (auto texture = view.CreateTexture(t, slot); texture && texture->Mips.empty())
                std::abort();
    return 0;
}
