#include "unreal/engine/interchange.h"

#include "unreal/engine/engine_services.h"
#include "unreal/engine/gltf_scene_graph.h"
#include "unreal/engine/json_object_reader.h"
#include "unreal/engine/json_view.h"
#include "unreal/engine/scene_renderer.h"
#include "mesh/core/mesh_parts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Far beyond any normal map's use; a tilt that steep already lies flat.
constexpr double kMaxNormalScale = 100.0;

FVector toEngine(double x, double y, double z) { return {100.0 * x, 100.0 * z, 100.0 * y}; }

// One glTF mesh made once, shared by every node that shows it.
struct FMeshAsset {
    std::shared_ptr<UStaticMesh> Mesh;
    std::vector<int> MaterialIndices;  // per section
    std::vector<std::shared_ptr<UMaterialInterface>> Materials;
    bool bComplete = false;
    // The box of its corners, which takes in the origin; a corner that is not
    // finite makes the box not finite either.
    FVector Min, Max;
};
struct FImportedMesh {
    QString Name;
    FTransform Transform;
    std::size_t Asset = 0;
    std::shared_ptr<UStaticMesh> Baked;  // the asset placed in the world, when a transform cannot carry it
    bool bInWorld = true;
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
    std::vector<FMeshAsset> Assets;
    std::vector<FImportedMesh> Meshes;
    std::vector<FImportedCamera> Cameras;
    std::vector<FImportedLight> Lights;
};

// The chunks of a GLB file, taken as the desktop's GLB reader takes them:
// the JSON text copied out with room for simdjson's reads past its end, the
// binary chunk read where the file is mapped.
struct FGlbChunks {
    std::unique_ptr<QFile> File;
    QByteArray Json;
    const char* Bin = nullptr;
    qint64 BinSize = 0;
};

// A file the importer will not read, with the reason in the user's words.
struct FImportRefused : std::runtime_error {
    explicit FImportRefused(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

FGlbChunks readGlbChunks(const QString& path) {
    constexpr qint64 maxFileBytes = 536'870'912, maxJsonBytes = 16'777'216;
    FGlbChunks glb;
    glb.File = std::make_unique<QFile>(path);
    QFile& file = *glb.File;
    if (!file.open(QIODevice::ReadOnly) || file.size() < 28) throw std::runtime_error("file");
    // Weighed before a byte is read.
    if (file.size() > maxFileBytes) {
        const QLocale english(QLocale::English);
        throw FImportRefused(QString("The scene file has %1 bytes; the importer reads at most %2 (512 MiB).")
                                 .arg(english.toString(file.size()), english.toString(maxFileBytes)));
    }
    const qint64 size = file.size();
    const char* bytes = reinterpret_cast<const char*>(file.map(0, size));
    if (!bytes) throw std::runtime_error("map");
    const auto word = [&](qint64 at) { return qFromLittleEndian<quint32>(bytes + at); };
    if (std::memcmp(bytes, "glTF", 4) != 0 || word(4) != 2 || qint64(word(8)) != size) throw std::runtime_error("header");
    bool jsonSeen = false, binSeen = false;
    for (qint64 at = 12; at < size;) {
        if (size - at < 8) throw std::runtime_error("chunk header");
        const qint64 length = word(at);
        const quint32 type = word(at + 4);
        at += 8;
        if (length % 4 != 0 || length > size - at) throw std::runtime_error("chunk length");
        if (type == 0x4E4F534A) {
            if (at != 20 || jsonSeen || length > maxJsonBytes) throw std::runtime_error("json chunk");
            jsonSeen = true;
            glb.Json.reserve(length + qsizetype(simdjson::SIMDJSON_PADDING));
            glb.Json.append(bytes + at, length);
        } else if (type == 0x004E4942) {
            // After the scene data. (The desktop's reader also refuses an empty
            // scene object, which has nothing to import here anyway.)
            if (!jsonSeen || binSeen) throw std::runtime_error("bin chunk order");
            glb.Bin = bytes + at;
            glb.BinSize = length;
            binSeen = length > 0;
        }
        at += length;
    }
    if (!jsonSeen || glb.BinSize == 0) throw std::runtime_error("no scene or geometry data");
    return glb;
}

// The binary chunk and the arrays that describe it.
struct FGltfArrays {
    std::vector<FJsonValue> Accessors, BufferViews;
    const char* Bin = nullptr;
    qint64 BinSize = 0;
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

FFloatView floatView(const FGltfArrays& root, int accessorIndex, int components) {
    const std::vector<FJsonValue>& accessors = root.Accessors;
    if (accessorIndex < 0 || std::size_t(accessorIndex) >= accessors.size()) throw std::runtime_error("accessor");
    const FJsonValue& a = accessors[std::size_t(accessorIndex)];
    if (a["componentType"].ToInt() != 5126) throw std::runtime_error("component type");
    const qint64 count = a["count"].ToInteger(-1);
    const std::vector<FJsonValue>& views = root.BufferViews;
    const int viewIndex = a["bufferView"].ToInt(-1);
    if (count < 0 || count > 100'000'000 || viewIndex < 0 || std::size_t(viewIndex) >= views.size()) throw std::runtime_error("view");
    const FJsonValue& v = views[std::size_t(viewIndex)];
    const qint64 stride = v["byteStride"].ToInteger(0) ? v["byteStride"].ToInteger(0) : 4 * components;
    const qint64 accessorOffset = a["byteOffset"].ToInteger(0);
    const qint64 begin = v["byteOffset"].ToInteger(0) + accessorOffset;
    const qint64 length = v["byteLength"].ToInteger(-1);
    // Offsets far beyond any file and strides beyond glTF's 252 bytes would overflow the range check.
    constexpr qint64 far = qint64(1) << 40;
    if (begin < 0 || begin > far || length < 0 || length > far || stride < 4 * components || stride > 252)
        throw std::runtime_error("layout");
    const qint64 need = count == 0 ? 0 : (count - 1) * stride + 4 * components;
    if (begin + need > root.BinSize || accessorOffset + need > length) throw std::runtime_error("range");
    return {root.Bin + begin, count, stride};
}

std::vector<std::uint32_t> readIndices(const FGltfArrays& root, int accessorIndex) {
    const std::vector<FJsonValue>& accessors = root.Accessors;
    if (accessorIndex < 0 || std::size_t(accessorIndex) >= accessors.size()) throw std::runtime_error("accessor");
    const FJsonValue& a = accessors[std::size_t(accessorIndex)];
    const int type = a["componentType"].ToInt();
    const int size = type == 5125 ? 4 : type == 5123 ? 2 : type == 5121 ? 1 : 0;
    const qint64 count = a["count"].ToInteger(-1);
    const std::vector<FJsonValue>& views = root.BufferViews;
    const int viewIndex = a["bufferView"].ToInt(-1);
    if (!size || count < 0 || count > 300'000'000 || viewIndex < 0 || std::size_t(viewIndex) >= views.size())
        throw std::runtime_error("indices");
    const FJsonValue& v = views[std::size_t(viewIndex)];
    const qint64 begin = v["byteOffset"].ToInteger(0) + a["byteOffset"].ToInteger(0);
    if (begin < 0 || begin > (qint64(1) << 40) || begin + count * size > root.BinSize) throw std::runtime_error("range");
    std::vector<std::uint32_t> out(std::size_t(count), 0);
    for (qint64 i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, root.Bin + begin + i * size, std::size_t(size));
        out[std::size_t(i)] = value;
    }
    return out;
}

// TEXCOORD_0 of a primitive's corners, in the order the section takes them;
// empty when the primitive has none that can be read.
std::vector<float> readCornerUvs(const FGltfArrays& root, const FJsonValue& attributes, const std::vector<std::uint32_t>& corners) {
    if (!attributes.Contains("TEXCOORD_0")) return {};
    try {
        const FFloatView uvs = floatView(root, attributes["TEXCOORD_0"].ToInt(-1), 2);
        std::vector<float> out(corners.size() * 2);
        float* uv = out.data();
        for (const std::uint32_t corner : corners) {
            if (corner >= std::uint64_t(uvs.Count)) return {};
            uvs.Read(corner, uv, 2);
            uv += 2;
        }
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

// Widens a box to a point; a coordinate that is not a number spoils the box.
void grow(FVector& min, FVector& max, const FVector& p) {
    const auto widen = [](double c, double& lo, double& hi) {
        if (std::isnan(c)) lo = hi = c;
        else lo = std::min(lo, c), hi = std::max(hi, c);
    };
    widen(p.X, min.X, max.X);
    widen(p.Y, min.Y, max.Y);
    widen(p.Z, min.Z, max.Z);
}

// The triangles of one glTF mesh in the engine's axes; incomplete when a
// primitive cannot be read.
FMeshAsset readMesh(const FGltfArrays& arrays, const FJsonValue& mesh, const QString& fallbackName) {
    FMeshAsset asset;
    asset.Mesh = std::make_shared<UStaticMesh>();
    asset.Mesh->Name = mesh["name"].ToString(fallbackName);
    for (const FJsonValue& p : mesh["primitives"].ToArray()) {
        if (p.Contains("mode") && p["mode"].ToInt(-1) != 4) continue;
        try {
            const FJsonValue attributes = p["attributes"];
            const FFloatView positions = floatView(arrays, attributes["POSITION"].ToInt(-1), 3);
            FFloatView normals;
            if (attributes.Contains("NORMAL")) normals = floatView(arrays, attributes["NORMAL"].ToInt(-1), 3);
            const bool withNormals = normals.Count != 0 && normals.Count == positions.Count;
            const bool indexed = p.Contains("indices");
            std::vector<std::uint32_t> order;
            if (indexed) order = readIndices(arrays, p["indices"].ToInt(-1));
            const std::size_t corners = indexed ? order.size() : std::size_t(positions.Count);
            const auto corner = [&](std::size_t i) { return indexed ? order[i] : std::uint32_t(i); };
            UStaticMesh::FSection section;
            const auto vertices = std::size_t(positions.Count);
            std::vector<std::uint32_t> kept;  // the corners the section takes, in its order
            kept.reserve(corners / 3 * 3);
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
                    for (const double c : {e.X, e.Y, e.Z}) section.Positions.push_back(float(c));
                    grow(asset.Min, asset.Max, e);
                    if (withNormals) {
                        float nn[3];
                        normals.Read(triangle[k], nn, 3);
                        for (const float c : {nn[0], nn[2], nn[1]}) section.Normals.push_back(c);
                    }
                }
            }
            section.UVs = readCornerUvs(arrays, attributes, kept);
            asset.MaterialIndices.push_back(p["material"].ToInt(-1));
            asset.Mesh->Sections.push_back(std::move(section));
        } catch (const std::exception&) {
            return asset;
        }
    }
    asset.bComplete = true;
    return asset;
}

// The mesh with the placement's linear part applied to it, for placements
// that shear or mirror it.
std::shared_ptr<UStaticMesh> bakedMesh(const UStaticMesh& mesh, const FEnginePlacement& placement) {
    auto out = std::make_shared<UStaticMesh>();
    out->Name = mesh.Name;
    const double det = placement.Determinant();
    const auto& a = placement.Linear;
    // Normals follow the inverse transpose, here its cofactor form.
    const double sign = det < 0 ? -1.0 : 1.0;
    const double cof[9] = {a[4] * a[8] - a[5] * a[7], a[5] * a[6] - a[3] * a[8], a[3] * a[7] - a[4] * a[6],
                           a[2] * a[7] - a[1] * a[8], a[0] * a[8] - a[2] * a[6], a[1] * a[6] - a[0] * a[7],
                           a[1] * a[5] - a[2] * a[4], a[2] * a[3] - a[0] * a[5], a[0] * a[4] - a[1] * a[3]};
    // A mirroring placement turns the faces round once more.
    const int order[3] = {0, det < 0 ? 2 : 1, det < 0 ? 1 : 2};
    for (const UStaticMesh::FSection& s : mesh.Sections) {
        UStaticMesh::FSection baked;
        baked.MaterialSlotName = s.MaterialSlotName;
        baked.Positions.resize(s.Positions.size());
        const bool normals = s.Normals.size() == s.Positions.size();
        if (normals) baked.Normals.resize(s.Normals.size());
        const bool uvs = s.UVs.size() == s.Positions.size() / 9 * 6;
        if (uvs) baked.UVs.resize(s.UVs.size());
        for (std::size_t t = 0; t + 8 < s.Positions.size(); t += 9)
            for (int k = 0; k < 3; ++k) {
                const std::size_t from = t + std::size_t(3 * order[k]), to = t + std::size_t(3 * k);
                if (uvs) {
                    const std::size_t uvFrom = t / 9 * 6 + std::size_t(2 * order[k]), uvTo = t / 9 * 6 + std::size_t(2 * k);
                    baked.UVs[uvTo] = s.UVs[uvFrom], baked.UVs[uvTo + 1] = s.UVs[uvFrom + 1];
                }
                const FVector p = placement.Apply({s.Positions[from], s.Positions[from + 1], s.Positions[from + 2]});
                baked.Positions[to] = float(p.X), baked.Positions[to + 1] = float(p.Y), baked.Positions[to + 2] = float(p.Z);
                if (!normals) continue;
                const double n[3] = {s.Normals[from], s.Normals[from + 1], s.Normals[from + 2]};
                FVector m{sign * (cof[0] * n[0] + cof[3] * n[1] + cof[6] * n[2]), sign * (cof[1] * n[0] + cof[4] * n[1] + cof[7] * n[2]),
                          sign * (cof[2] * n[0] + cof[5] * n[1] + cof[8] * n[2])};
                if (m.Size() > 0) m = m * (1.0 / m.Size());
                baked.Normals[to] = float(m.X), baked.Normals[to + 1] = float(m.Y), baked.Normals[to + 2] = float(m.Z);
            }
        out->Sections.push_back(std::move(baked));
    }
    return out;
}

// The images a scene's textures show, as the file embeds them.
struct FGltfImages {
    std::vector<FJsonValue> Textures, Images;
    const FGltfArrays& Arrays;
};

// One of the textures a material names, kept compressed until it is drawn:
// an embedded PNG or JPEG of at most 4096 texels a side and 64 MiB, read
// through the first texture coordinates, its texels as the file holds them
// (colour for the base colour, data for the others). Null when there is none
// that can be read; images outside the file are not read.
enum class EImportedTexture { BaseColour, MetalRoughness, Normal };

std::shared_ptr<UTexture2D> importedTexture(const FGltfImages& images, const FJsonValue& info, EImportedTexture kind,
                                            std::map<int, std::shared_ptr<UTexture2D>>& cache) {
    const int index = info["index"].ToInt(-1);
    if (index < 0 || std::size_t(index) >= images.Textures.size() || info["texCoord"].ToInt(0) != 0) return nullptr;
    const int key = index * 3 + int(kind);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<UTexture2D>& texture = cache[key];
    const int source = images.Textures[std::size_t(index)]["source"].ToInt(-1);
    if (source < 0 || std::size_t(source) >= images.Images.size()) return nullptr;
    const int view = images.Images[std::size_t(source)]["bufferView"].ToInt(-1);
    const std::vector<FJsonValue>& views = images.Arrays.BufferViews;
    if (view < 0 || std::size_t(view) >= views.size() || views[std::size_t(view)]["buffer"].ToInt(0) != 0) return nullptr;
    const qint64 offset = views[std::size_t(view)]["byteOffset"].ToInteger(0), length = views[std::size_t(view)]["byteLength"].ToInteger(-1);
    if (offset < 0 || length < 8 || length > 67'108'864 || offset > images.Arrays.BinSize - length) return nullptr;
    QByteArray bytes(images.Arrays.Bin + offset, qsizetype(length));
    const char* format = bytes.startsWith("\x89PNG\r\n\x1a\n") ? "PNG" : bytes.startsWith("\xFF\xD8\xFF") ? "JPEG" : nullptr;
    if (!format) return nullptr;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > 4096 || size.height() > 4096) return nullptr;
    texture = std::make_shared<UTexture2D>();
    texture->Name = QString("Texture_%1").arg(index);
    texture->SRGB = kind == EImportedTexture::BaseColour;
    texture->PendingDecode = [bytes = std::move(bytes), format, size](UTexture2D& t) {
        QImage image;
        if (!image.loadFromData(bytes, format) || image.size() != size) return;
        t.Mips.push_back(UTexture2D::FMip::OfImage(image.convertToFormat(QImage::Format_ARGB32)));
        t.UpdateResource();
    };
    return texture;
}

struct FMaterialCache {
    std::vector<std::shared_ptr<UMaterialInterface>> Materials;
    std::map<int, std::shared_ptr<UTexture2D>> Textures;
};

std::shared_ptr<UMaterialInterface> importedMaterial(const std::vector<FJsonValue>& materials, const FGltfImages& images,
                                                     int index, FMaterialCache& cache) {
    if (index < 0 || std::size_t(index) >= materials.size()) return nullptr;
    if (cache.Materials[std::size_t(index)]) return cache.Materials[std::size_t(index)];
    const FJsonValue& m = materials[std::size_t(index)];
    auto material = std::make_shared<UMaterial>();
    material->Name = m["name"].ToString(QString("Material_%1").arg(index));
    const FJsonValue pbr = m["pbrMetallicRoughness"];
    // Factors are held to glTF's ranges, so that no finite number in the file
    // grows past what the engine's single precision holds.
    const auto factor = [](const FJsonValue& v, double fallback) { return std::clamp(v.ToDouble(fallback), 0.0, 1.0); };
    const std::vector<FJsonValue> base = pbr["baseColorFactor"].ToArray();
    if (base.size() == 4)
        material->Defaults.Vectors[QStringLiteral("Tint")] = {factor(base[0], 0), factor(base[1], 0), factor(base[2], 0), factor(base[3], 0)};
    if (pbr.Contains("baseColorTexture"))
        if (auto texture = importedTexture(images, pbr["baseColorTexture"], EImportedTexture::BaseColour, cache.Textures)) {
            // The texture is multiplied by the factor, whose glTF default is white.
            material->Defaults.Vectors.try_emplace(QStringLiteral("Tint"), FLinearColor{1, 1, 1, 1});
            material->Defaults.Textures[QStringLiteral("Albedo")] = std::move(texture);
        }
    // Roughness in green, metal in blue, each scaling its factor.
    if (pbr.Contains("metallicRoughnessTexture"))
        if (auto texture = importedTexture(images, pbr["metallicRoughnessTexture"], EImportedTexture::MetalRoughness, cache.Textures))
            material->Defaults.Textures[QStringLiteral("RoughMetal")] = std::move(texture);
    if (m.Contains("normalTexture"))
        if (auto texture = importedTexture(images, m["normalTexture"], EImportedTexture::Normal, cache.Textures)) {
            material->Defaults.Textures[QStringLiteral("NormalMap")] = std::move(texture);
            // An unbounded scale, held where single precision holds it.
            material->Defaults.Scalars[QStringLiteral("NormalStrength")] =
                std::clamp(m["normalTexture"]["scale"].ToDouble(1.0), -kMaxNormalScale, kMaxNormalScale);
        }
    // glTF's own defaults: a factor left out is 1.
    material->Defaults.Scalars[QStringLiteral("Roughness")] = factor(pbr["roughnessFactor"], 1.0);
    material->Defaults.Scalars[QStringLiteral("Metallic")] = factor(pbr["metallicFactor"], 1.0);
    cache.Materials[std::size_t(index)] = material;
    return material;
}

// The engine holds camera and light values in single precision.
double engineFloat(double v) {
    if (!std::isfinite(float(v))) throw std::runtime_error("camera or light value is not finite");
    return v;
}

FImportedCamera readCamera(const FJsonValue& c, const QString& name, const FEnginePlacement& placement) {
    FImportedCamera camera;
    camera.Name = name;
    camera.Transform = placement.LookTransform();
    camera.bOrthographic = c["type"].ToString() == "orthographic";
    // As the engine's importer takes them: the vertical angle and the half
    // width; the render configuration turns them into the camera's own.
    camera.FieldOfView = engineFloat(c["perspective"]["yfov"].ToDouble(1.0) * kRadToDeg);
    camera.OrthoWidth = engineFloat(c["orthographic"]["xmag"].ToDouble(5.12) * 100.0);
    return camera;
}

FImportedLight readLight(const FJsonValue& l, const QString& name, const FEnginePlacement& placement) {
    FImportedLight light;
    light.Name = name;
    light.Transform = placement.LookTransform();
    const QString type = l["type"].ToString().toLower();
    light.Kind = type == "directional" ? ELightKind::Directional : type == "spot" ? ELightKind::Spot : ELightKind::Point;
    light.Intensity = engineFloat(l["intensity"].ToDouble(1.0));
    const std::vector<FJsonValue> colour = l["color"].ToArray();
    if (colour.size() == 3) light.Colour = {colour[0].ToDouble(1), colour[1].ToDouble(1), colour[2].ToDouble(1), 1};
    for (double c : {light.Colour.R, light.Colour.G, light.Colour.B}) engineFloat(c);
    // The sun's lux is held by the daylight model; a lamp's candela is lit as it stands.
    if (light.Kind != ELightKind::Directional &&
        !(light.Intensity * std::max({1.0, light.Colour.R, light.Colour.G, light.Colour.B}) <= kMaxLampCandela))
        throw std::runtime_error("lamp too bright to light");
    if (l.Contains("range")) light.Range = engineFloat(l["range"].ToDouble(10.0) * 100.0);
    const FJsonValue spot = l["spot"];
    light.Inner = engineFloat(spot["innerConeAngle"].ToDouble(0.0) * kRadToDeg);
    light.Outer = engineFloat(spot["outerConeAngle"].ToDouble(0.7853981633974483) * kRadToDeg);
    return light;
}

// The scene's JSON read by simdjson for the importer, while Qt's reading of
// the same bytes, which the renderer's own reader of the chunk asks for
// next, runs beside it on other threads.
FJsonDocument readSceneJson(const QByteArray& text) {
    const std::shared_future<std::optional<QJsonObject>> qtReading =
        std::async(ruvo::meshWorkerLaunch(), [text] { return ReadJsonObjectInParts(text); }).share();
    RememberParsedJson(text, qtReading);
    std::optional<FJsonDocument> json = FJsonDocument::Read(text, [&] { return qtReading.get(); });
    if (!json) throw std::runtime_error("scene data");
    return std::move(*json);
}

// The scene's nodes placed in the world. A node whose placement, camera or
// light is not finite, or a mesh with a corner that is not a number or that
// lands outside the world, refuses the whole file, which then imports nothing.
FImportedScene readScene(const QString& path) {
    const FGlbChunks glb = readGlbChunks(path);
    const FJsonDocument json = readSceneJson(glb.Json);
    const FJsonValue& root = json.Root();
    const FGltfArrays arrays{root["accessors"].ToArray(), root["bufferViews"].ToArray(), glb.Bin, glb.BinSize};
    FImportedScene scene;
    const std::vector<FJsonValue> nodes = root["nodes"].ToArray();
    const std::vector<FJsonValue> meshes = root["meshes"].ToArray();
    const std::vector<FJsonValue> cameras = root["cameras"].ToArray();
    const std::vector<FJsonValue> materials = root["materials"].ToArray();
    const std::vector<FJsonValue> lights = root["extensions"]["KHR_lights_punctual"]["lights"].ToArray();
    const std::vector<FGltfSceneNode> placed = GltfSceneNodes(root);

    struct FNodeRecord {
        QString Name;
        int Mesh = -1, Camera = -1, Light = -1;
    };
    std::vector<FNodeRecord> records(placed.size());
    ruvo::forEachMeshPart(placed.size(), 1024, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const FJsonValue& node = nodes[std::size_t(placed[i].Index)];
            const FJsonValue name = node["name"];
            FNodeRecord& r = records[i];
            r.Name = name.IsString() ? name.ToString() : QString("Node_%1").arg(placed[i].Index);
            r.Mesh = node["mesh"].ToInt(-1);
            if (r.Mesh >= int(meshes.size())) r.Mesh = -1;
            r.Camera = node["camera"].ToInt(-1);
            if (r.Camera >= int(cameras.size())) r.Camera = -1;
            r.Light = node["extensions"]["KHR_lights_punctual"]["light"].ToInt(-1);
            if (r.Light >= int(lights.size())) r.Light = -1;
        }
    });

    // Each mesh the scene shows, read once, on several threads.
    std::vector<int> assetOf(std::size_t(meshes.size()), -1);
    std::vector<std::size_t> firstUser;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (const int m = records[i].Mesh; m >= 0 && assetOf[std::size_t(m)] < 0) {
            assetOf[std::size_t(m)] = int(firstUser.size());
            firstUser.push_back(i);
        }
    scene.Assets.resize(firstUser.size());
    ruvo::forEachMeshPart(firstUser.size(), 16, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t a = begin; a < end; ++a) {
            const FNodeRecord& user = records[firstUser[a]];
            scene.Assets[a] = readMesh(arrays, meshes[std::size_t(user.Mesh)], user.Name);
        }
    });
    const FGltfImages images{root["textures"].ToArray(), root["images"].ToArray(), arrays};
    FMaterialCache materialCache;
    materialCache.Materials.resize(std::size_t(materials.size()));
    for (FMeshAsset& made : scene.Assets)
        for (std::size_t i = 0; i < made.Mesh->Sections.size(); ++i) {
            auto material = importedMaterial(materials, images, made.MaterialIndices[i], materialCache);
            made.Mesh->Sections[i].MaterialSlotName = material ? material->GetName() : QString("Material_%1").arg(i);
            made.Materials.push_back(material);
        }

    // A mesh shown again exactly where it already stands adds no surface;
    // the tracer could not tell such copies apart in any time.
    // Only a mesh that more than one node shows can stand twice in one place.
    std::vector<int> users(scene.Assets.size(), 0);
    for (const FNodeRecord& r : records)
        if (r.Mesh >= 0) ++users[std::size_t(assetOf[std::size_t(r.Mesh)])];
    std::set<std::pair<int, std::array<double, 16>>> shown;
    std::vector<std::size_t> meshNodes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].Mesh < 0) continue;
        const int asset = assetOf[std::size_t(records[i].Mesh)];
        if (scene.Assets[std::size_t(asset)].bComplete &&
            (users[std::size_t(asset)] == 1 || shown.emplace(asset, placed[i].World.M).second))
            meshNodes.push_back(i);
    }
    scene.Meshes.resize(meshNodes.size());
    ruvo::forEachMeshPart(meshNodes.size(), 1024, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t i = meshNodes[k];
            FImportedMesh& imported = scene.Meshes[k];
            imported.Name = records[i].Name;
            imported.Asset = std::size_t(assetOf[std::size_t(records[i].Mesh)]);
            const FEnginePlacement placement = FEnginePlacement::Of(placed[i].World);
            const FMeshAsset& asset = scene.Assets[imported.Asset];
            imported.bInWorld = placement.KeepsInWorld(asset.Min, asset.Max);
            if (!placement.ToTransform(imported.Transform)) {
                imported.Baked = bakedMesh(*scene.Assets[imported.Asset].Mesh, placement);
                imported.Transform = FTransform(FQuat{}, placement.Translation);
            }
        }
    });
    // Corners that are not numbers, or that a placement throws beyond the
    // world, would end as holes or vanished meshes in the picture.
    for (const FImportedMesh& m : scene.Meshes)
        if (!m.bInWorld) throw std::runtime_error("mesh is not finite or lies outside the world");
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FEnginePlacement placement = FEnginePlacement::Of(placed[i].World);
        if (records[i].Camera >= 0) scene.Cameras.push_back(readCamera(cameras[std::size_t(records[i].Camera)], records[i].Name, placement));
        if (records[i].Light >= 0) scene.Lights.push_back(readLight(lights[std::size_t(records[i].Light)], records[i].Name, placement));
    }
    return scene;
}

int spawnScene(const FImportedScene& scene, UWorld& world) {
    int spawned = 0;
    for (const FImportedMesh& m : scene.Meshes) {
        const FMeshAsset& asset = scene.Assets[m.Asset];
        auto actor = world.SpawnActor<AStaticMeshActor>(m.Transform, m.Name, true);
        auto component = actor->GetStaticMeshComponent();
        component->SetStaticMesh(m.Baked ? m.Baked : asset.Mesh);
        for (std::size_t i = 0; i < asset.Materials.size(); ++i) component->SetMaterial(int(i), asset.Materials[i]);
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
        QString error;
        try {
            *scene = readScene(path);
        } catch (const FImportRefused& refused) {
            error = QString::fromStdString(refused.what());
        } catch (const std::exception&) {
            // A file the importer cannot read imports nothing.
        }
        FGameThreadTasks::Post([result, world, scene, error] {
            if (world) result->SpawnedActors = spawnScene(*scene, *world);
            result->Error = error;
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
