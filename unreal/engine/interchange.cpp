#include "unreal/engine/interchange.h"

#include "unreal/engine/engine_services.h"
#include "import/glb/glb_container.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

FVector toEngine(double x, double y, double z) { return {100.0 * x, 100.0 * z, 100.0 * y}; }
FVector toEngineDirection(double x, double y, double z) { return {x, z, y}; }

struct FImportedMesh {
    QString Name;
    FTransform Transform;
    std::shared_ptr<UStaticMesh> Mesh;
    std::vector<std::shared_ptr<UMaterialInterface>> Materials;
};
struct FImportedCamera {
    QString Name;
    FTransform Transform;
    bool bOrthographic = false;
    double FieldOfView = 60.0;
    double OrthoWidth = 512.0;
};
struct FImportedLight {
    QString Name;
    FTransform Transform;
    ELightKind Kind = ELightKind::Point;
    double Intensity = 0.0;
    FLinearColor Colour{1, 1, 1, 1};
    double Range = 1000.0;
    double Inner = 0.0, Outer = 44.0;
};
struct FImportedScene {
    std::vector<FImportedMesh> Meshes;
    std::vector<FImportedCamera> Cameras;
    std::vector<FImportedLight> Lights;
};

// Reads the float elements of one accessor, checked against the buffer.
struct FGltfArrays {
    QJsonArray Accessors, BufferViews;
};

// Where the float elements of one accessor lie in the buffer, checked
// against it, so that they are copied once, straight into the mesh.
struct FFloatView {
    const char* Data = nullptr;
    qint64 Count = 0;
    qint64 Stride = 0;
    void Read(std::size_t element, float* out, int components) const {
        std::memcpy(out, Data + qint64(element) * Stride, std::size_t(4 * components));
    }
};

FFloatView floatView(const FGltfArrays& root, const QByteArray& bin, int accessorIndex, int components) {
    const QJsonArray& accessors = root.Accessors;
    if (accessorIndex < 0 || accessorIndex >= accessors.size()) throw std::runtime_error("accessor");
    const QJsonObject a = accessors[accessorIndex].toObject();
    if (a[QStringLiteral("componentType")].toInt() != 5126) throw std::runtime_error("component type");
    const qint64 count = a[QStringLiteral("count")].toInteger(-1);
    const QJsonArray& views = root.BufferViews;
    const int viewIndex = a[QStringLiteral("bufferView")].toInt(-1);
    if (count < 0 || count > 100'000'000 || viewIndex < 0 || viewIndex >= views.size()) throw std::runtime_error("view");
    const QJsonObject v = views[viewIndex].toObject();
    const qint64 stride = v[QStringLiteral("byteStride")].toInteger(0) ? v[QStringLiteral("byteStride")].toInteger(0) : 4 * components;
    const qint64 begin = v[QStringLiteral("byteOffset")].toInteger(0) + a[QStringLiteral("byteOffset")].toInteger(0);
    const qint64 length = v[QStringLiteral("byteLength")].toInteger(-1);
    // Offsets far beyond any file and strides beyond glTF's 252 bytes would overflow the range check.
    constexpr qint64 far = qint64(1) << 40;
    if (begin < 0 || begin > far || length < 0 || length > far || stride < 4 * components || stride > 252)
        throw std::runtime_error("layout");
    const qint64 need = count == 0 ? 0 : (count - 1) * stride + 4 * components;
    if (begin + need > bin.size() || a[QStringLiteral("byteOffset")].toInteger(0) + need > length) throw std::runtime_error("range");
    return {bin.constData() + begin, count, stride};
}

std::vector<std::uint32_t> readIndices(const FGltfArrays& root, const QByteArray& bin, int accessorIndex) {
    const QJsonArray& accessors = root.Accessors;
    if (accessorIndex < 0 || accessorIndex >= accessors.size()) throw std::runtime_error("accessor");
    const QJsonObject a = accessors[accessorIndex].toObject();
    const int type = a[QStringLiteral("componentType")].toInt();
    const int size = type == 5125 ? 4 : type == 5123 ? 2 : type == 5121 ? 1 : 0;
    const qint64 count = a[QStringLiteral("count")].toInteger(-1);
    const QJsonArray& views = root.BufferViews;
    const int viewIndex = a[QStringLiteral("bufferView")].toInt(-1);
    if (!size || count < 0 || count > 300'000'000 || viewIndex < 0 || viewIndex >= views.size())
        throw std::runtime_error("indices");
    const QJsonObject v = views[viewIndex].toObject();
    const qint64 begin = v[QStringLiteral("byteOffset")].toInteger(0) + a[QStringLiteral("byteOffset")].toInteger(0);
    if (begin < 0 || begin > (qint64(1) << 40) || begin + count * size > bin.size()) throw std::runtime_error("range");
    std::vector<std::uint32_t> out(std::size_t(count), 0);
    for (qint64 i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, bin.constData() + begin + i * size, std::size_t(size));
        out[std::size_t(i)] = value;
    }
    return out;
}

// TEXCOORD_0 of a primitive's corners, in the order the section takes them;
// empty when the primitive has none that can be read.
std::vector<float> readCornerUvs(const FGltfArrays& root, const QByteArray& bin, const QJsonObject& attributes,
                                 const std::vector<std::uint32_t>& corners) {
    if (!attributes.contains(QStringLiteral("TEXCOORD_0"))) return {};
    try {
        const FFloatView uvs = floatView(root, bin, attributes[QStringLiteral("TEXCOORD_0")].toInt(-1), 2);
        std::vector<float> out;
        out.reserve(corners.size() * 2);
        for (const std::uint32_t corner : corners) {
            if (corner >= std::uint64_t(uvs.Count)) return {};
            float uv[2];
            uvs.Read(corner, uv, 2);
            out.insert(out.end(), {uv[0], uv[1]});
        }
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

FTransform nodeTransform(const QJsonObject& node) {
    const QJsonArray t = node[QStringLiteral("translation")].toArray();
    const QJsonArray r = node[QStringLiteral("rotation")].toArray();
    const QJsonArray s = node[QStringLiteral("scale")].toArray();
    FTransform out;
    if (t.size() == 3) out.Translation = toEngine(t[0].toDouble(), t[1].toDouble(), t[2].toDouble());
    if (s.size() == 3) out.Scale3D = {s[0].toDouble(1), s[2].toDouble(1), s[1].toDouble(1)};
    if (r.size() == 4) {
        // A glTF rotation keeps its axes through the swap of Y and Z, with the
        // handedness change flipping its sense.
        const FQuat q{r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble(1)};
        const FVector x = q.RotateVector({1, 0, 0}), z = q.RotateVector({0, 0, 1}), y = q.RotateVector({0, 1, 0});
        out.Rotation = FQuat::MakeFromXZ(toEngineDirection(x.X, x.Y, x.Z), toEngineDirection(y.X, y.Y, y.Z));
        (void)z;
    }
    return out;
}

FTransform gltfLookTransform(const QJsonObject& node) {
    // glTF cameras and lights look along their local -Z with +Y up.
    FTransform t = nodeTransform(node);
    const QJsonArray r = node[QStringLiteral("rotation")].toArray();
    FQuat q;
    if (r.size() == 4) q = {r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble(1)};
    const FVector f = q.RotateVector({0, 0, -1}), u = q.RotateVector({0, 1, 0});
    t.Rotation = FQuat::MakeFromXZ(toEngineDirection(f.X, f.Y, f.Z), toEngineDirection(u.X, u.Y, u.Z));
    t.Scale3D = {1, 1, 1};
    return t;
}

std::shared_ptr<UMaterialInterface> importedMaterial(const QJsonArray& materials, int index,
                                                     std::vector<std::shared_ptr<UMaterialInterface>>& cache) {
    if (index < 0 || index >= materials.size()) return nullptr;
    if (cache[std::size_t(index)]) return cache[std::size_t(index)];
    const QJsonObject m = materials[index].toObject();
    auto material = std::make_shared<UMaterial>();
    material->Name = m[QStringLiteral("name")].toString(QString("Material_%1").arg(index));
    const QJsonObject pbr = m[QStringLiteral("pbrMetallicRoughness")].toObject();
    const QJsonArray base = pbr[QStringLiteral("baseColorFactor")].toArray();
    if (base.size() == 4)
        material->Defaults.Vectors[QStringLiteral("Tint")] = {base[0].toDouble(), base[1].toDouble(), base[2].toDouble(), base[3].toDouble()};
    // glTF's own defaults: a factor left out is 1.
    material->Defaults.Scalars[QStringLiteral("Roughness")] = std::clamp(pbr[QStringLiteral("roughnessFactor")].toDouble(1.0), 0.0, 1.0);
    material->Defaults.Scalars[QStringLiteral("Metallic")] = std::clamp(pbr[QStringLiteral("metallicFactor")].toDouble(1.0), 0.0, 1.0);
    cache[std::size_t(index)] = material;
    return material;
}

FImportedScene readScene(const QString& path) {
    const ruvo::GlbContainer glb = ruvo::readGlbContainer(path);
    const QJsonObject& root = glb.json;
    RememberParsedJson(glb.jsonText, root);
    const FGltfArrays arrays{root[QStringLiteral("accessors")].toArray(), root[QStringLiteral("bufferViews")].toArray()};
    FImportedScene scene;
    const QJsonArray nodes = root[QStringLiteral("nodes")].toArray();
    const QJsonArray meshes = root[QStringLiteral("meshes")].toArray();
    const QJsonArray cameras = root[QStringLiteral("cameras")].toArray();
    const QJsonArray materials = root[QStringLiteral("materials")].toArray();
    const QJsonArray lights = root[QStringLiteral("extensions")].toObject()[QStringLiteral("KHR_lights_punctual")].toObject()[QStringLiteral("lights")].toArray();
    std::vector<std::shared_ptr<UMaterialInterface>> materialCache(std::size_t(materials.size()));
    for (int n = 0; n < nodes.size(); ++n) {
        const QJsonObject node = nodes[n].toObject();
        const QJsonValue nodeName = node[QStringLiteral("name")];
        const QString name = nodeName.isString() ? nodeName.toString() : QString("Node_%1").arg(n);
        const int meshIndex = node[QStringLiteral("mesh")].toInt(-1);
        if (meshIndex >= 0 && meshIndex < meshes.size()) {
            FImportedMesh imported;
            imported.Name = name;
            imported.Transform = nodeTransform(node);
            imported.Mesh = std::make_shared<UStaticMesh>();
            imported.Mesh->Name = meshes[meshIndex].toObject()[QStringLiteral("name")].toString(name);
            bool complete = true;
            for (const QJsonValue& pv : meshes[meshIndex].toObject()[QStringLiteral("primitives")].toArray()) {
                const QJsonObject p = pv.toObject();
                if (p.contains(QStringLiteral("mode")) && p[QStringLiteral("mode")].toInt(-1) != 4) continue;
                try {
                    const QJsonObject attributes = p[QStringLiteral("attributes")].toObject();
                    const FFloatView positions = floatView(arrays, glb.bin, attributes[QStringLiteral("POSITION")].toInt(-1), 3);
                    FFloatView normals;
                    if (attributes.contains(QStringLiteral("NORMAL"))) normals = floatView(arrays, glb.bin, attributes[QStringLiteral("NORMAL")].toInt(-1), 3);
                    const bool withNormals = normals.Count != 0 && normals.Count == positions.Count;
                    const bool indexed = p.contains(QStringLiteral("indices"));
                    std::vector<std::uint32_t> order;
                    if (indexed) order = readIndices(arrays, glb.bin, p[QStringLiteral("indices")].toInt(-1));
                    const std::size_t corners = indexed ? order.size() : std::size_t(positions.Count);
                    const auto corner = [&](std::size_t i) { return indexed ? order[i] : std::uint32_t(i); };
                    UStaticMesh::FSection section;
                    const auto vertices = std::size_t(positions.Count);
                    std::vector<std::uint32_t> kept;  // the corners the section takes, in its order
                    section.Positions.reserve(corners / 3 * 9);
                    if (withNormals) section.Normals.reserve(corners / 3 * 9);
                    for (std::size_t i = 0; i + 2 < corners; i += 3) {
                        const std::uint32_t triangle[3] = {corner(i), corner(i + 1), corner(i + 2)};
                        if (triangle[0] >= vertices || triangle[1] >= vertices || triangle[2] >= vertices) continue;
                        // The swap of Y and Z mirrors the scene, so corners go in reverse
                        // to keep front faces in front.
                        for (int k : {0, 2, 1}) {
                            kept.push_back(triangle[k]);
                            float v[3];
                            positions.Read(triangle[k], v, 3);
                            const FVector e = toEngine(v[0], v[1], v[2]);
                            section.Positions.insert(section.Positions.end(), {float(e.X), float(e.Y), float(e.Z)});
                            if (withNormals) {
                                float nn[3];
                                normals.Read(triangle[k], nn, 3);
                                section.Normals.insert(section.Normals.end(), {nn[0], nn[2], nn[1]});
                            }
                        }
                    }
                    section.UVs = readCornerUvs(arrays, glb.bin, attributes, kept);
                    const int materialIndex = p[QStringLiteral("material")].toInt(-1);
                    auto material = importedMaterial(materials, materialIndex, materialCache);
                    section.MaterialSlotName = material ? material->GetName() : QString("Material_%1").arg(imported.Materials.size());
                    imported.Mesh->Sections.push_back(std::move(section));
                    imported.Materials.push_back(material);
                } catch (const std::exception&) {
                    complete = false;
                }
            }
            if (complete) scene.Meshes.push_back(std::move(imported));
        }
        const int cameraIndex = node[QStringLiteral("camera")].toInt(-1);
        if (cameraIndex >= 0 && cameraIndex < cameras.size()) {
            const QJsonObject c = cameras[cameraIndex].toObject();
            FImportedCamera camera;
            camera.Name = name;
            camera.Transform = gltfLookTransform(node);
            camera.bOrthographic = c[QStringLiteral("type")].toString() == "orthographic";
            camera.FieldOfView = c[QStringLiteral("perspective")].toObject()[QStringLiteral("yfov")].toDouble(1.0) * kRadToDeg;
            camera.OrthoWidth = c[QStringLiteral("orthographic")].toObject()[QStringLiteral("xmag")].toDouble(5.12) * 100.0;
            scene.Cameras.push_back(camera);
        }
        const int lightIndex = node[QStringLiteral("extensions")].toObject()[QStringLiteral("KHR_lights_punctual")].toObject()[QStringLiteral("light")].toInt(-1);
        if (lightIndex >= 0 && lightIndex < lights.size()) {
            const QJsonObject l = lights[lightIndex].toObject();
            FImportedLight light;
            light.Name = name;
            light.Transform = gltfLookTransform(node);
            const QString type = l[QStringLiteral("type")].toString().toLower();
            light.Kind = type == "directional" ? ELightKind::Directional : type == "spot" ? ELightKind::Spot : ELightKind::Point;
            light.Intensity = l[QStringLiteral("intensity")].toDouble(1.0);
            const QJsonArray colour = l[QStringLiteral("color")].toArray();
            if (colour.size() == 3) light.Colour = {colour[0].toDouble(1), colour[1].toDouble(1), colour[2].toDouble(1), 1};
            if (l.contains(QStringLiteral("range"))) light.Range = l[QStringLiteral("range")].toDouble(10.0) * 100.0;
            const QJsonObject spot = l[QStringLiteral("spot")].toObject();
            light.Inner = spot[QStringLiteral("innerConeAngle")].toDouble(0.0) * kRadToDeg;
            light.Outer = spot[QStringLiteral("outerConeAngle")].toDouble(0.7853981633974483) * kRadToDeg;
            scene.Lights.push_back(light);
        }
    }
    return scene;
}

int spawnScene(const FImportedScene& scene, UWorld& world) {
    int spawned = 0;
    for (const FImportedMesh& m : scene.Meshes) {
        auto actor = world.SpawnActor<AStaticMeshActor>(m.Transform, m.Name, true);
        auto component = actor->GetStaticMeshComponent();
        component->SetStaticMesh(m.Mesh);
        for (std::size_t i = 0; i < m.Materials.size(); ++i) component->SetMaterial(int(i), m.Materials[i]);
        world.FinishSpawning(actor, m.Transform);
        ++spawned;
    }
    for (const FImportedCamera& c : scene.Cameras) {
        auto actor = world.SpawnActor<ACameraActor>(c.Transform, c.Name);
        auto component = actor->GetCameraComponent();
        component->ProjectionMode = c.bOrthographic ? ECameraProjectionMode::Orthographic : ECameraProjectionMode::Perspective;
        component->FieldOfView = c.FieldOfView;
        component->OrthoWidth = c.OrthoWidth;
        ++spawned;
    }
    for (const FImportedLight& l : scene.Lights) {
        std::shared_ptr<ALight> actor;
        if (l.Kind == ELightKind::Directional) actor = world.SpawnActor<ADirectionalLight>(l.Transform, l.Name);
        else if (l.Kind == ELightKind::Spot) actor = world.SpawnActor<ASpotLight>(l.Transform, l.Name);
        else actor = world.SpawnActor<APointLight>(l.Transform, l.Name);
        auto component = actor->GetLightComponent();
        component->Intensity = l.Intensity;
        component->LightColor = l.Colour;
        component->AttenuationRadius = l.Range;
        component->InnerConeAngle = l.Inner;
        component->OuterConeAngle = l.Outer;
        ++spawned;
    }
    return spawned;
}

}  // namespace

void FImportResult::OnDone(std::function<void()> callback) {
    std::unique_lock lock(Mutex);
    if (bDone) {
        lock.unlock();
        callback();
        return;
    }
    Callbacks.push_back(std::move(callback));
}

void FImportResult::SetDone() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(Mutex);
        bDone = true;
        callbacks.swap(Callbacks);
    }
    for (auto& c : callbacks) c();
}

bool FImportResult::IsDone() const {
    std::lock_guard lock(Mutex);
    return bDone;
}

UInterchangeManager& UInterchangeManager::GetInterchangeManager() {
    static UInterchangeManager manager;
    return manager;
}

UInterchangeManager::~UInterchangeManager() { WaitForWorkers(); }

void UInterchangeManager::WaitForWorkers() { Workers.clear(); }

std::shared_ptr<UInterchangeSourceData> UInterchangeManager::CreateSourceData(const QString& path) const {
    if (!QFileInfo(path).isFile()) return nullptr;
    auto source = std::make_shared<UInterchangeSourceData>();
    source->Filename = path;
    return source;
}

std::shared_ptr<FImportResult> UInterchangeManager::ImportSceneAsync(
    const QString&, const std::shared_ptr<UInterchangeSourceData>& source, const FImportAssetParameters& parameters) {
    auto result = std::make_shared<FImportResult>();
    UWorld* world = parameters.ImportLevel;
    const QString path = source ? source->Filename : QString();
    Workers.emplace_back([result, world, path] {
        auto scene = std::make_shared<FImportedScene>();
        try {
            *scene = readScene(path);
        } catch (const std::exception&) {
            // A file the importer cannot read imports nothing.
        }
        FGameThreadTasks::Post([result, world, scene] {
            if (world) result->SpawnedActors = spawnScene(*scene, *world);
            result->SetDone();
        });
    });
    return result;
}

int ImportGltfScene(const QString& path, const QString&, UWorld& world) {
    try {
        return spawnScene(readScene(path), world);
    } catch (const std::exception&) {
        return 0;
    }
}
