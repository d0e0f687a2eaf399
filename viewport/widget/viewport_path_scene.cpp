// The viewport's side of the ray tracers: render settings and scene measures,
// emitters, the panorama, the render state key and the triangle snapshot of
// what the view shows.
#include "model/document/document.h"
#include "model/records/hdr_image.h"
#include "model/records/render_light.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "model/records/texture_store.h"
#include "model/records/builtin_materials.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/presentation/sun_light_volume.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_display_state.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>
#include <QColorSpace>

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

float linearOf(double c)
{
    return varno::render::srgbToLinear(float(c));
}

bool shownForTracing(const DisplayObject& object)
{
    return !object.hidden && !object.guide && !object.infiniteGuide && !object.mesh.vertices.empty();
}

template <typename T>
void appendKeyValue(QByteArray& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof(T)));
}

void appendKeyString(QByteArray& key, const QString& text)
{
    appendKeyValue(key, qint64(text.size()));
    key.append(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

// The channels the snapshot reads from a colour.
void appendKeyColour(QByteArray& key, const QColor& colour)
{
    const float channels[4] = {colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()};
    appendKeyValue(key, channels);
}

void writeTransform(QDataStream& out, const QMatrix4x4& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out << double(m(r, c));
}

// The open doors in id order, each with its hinge transform.
void writeDoors(QDataStream& out, const QHash<QString, gp_Trsf>& doors)
{
    QStringList ids = doors.keys();
    ids.sort();
    for (const QString& id : ids) {
        out << id;
        writeTransform(out, trsfMatrix(doors.value(id)));
    }
}

} // namespace

void Viewport::updatePathSceneState()
{
    ViewportPathState& state = *pathState;
    if (state.measuredRevision != document->revision() || state.measuredObjects != sceneRenderer.objects.size()) {
        state.bounds = tracedSceneBounds();
        const double dx = state.bounds[3] - state.bounds[0];
        const double dy = state.bounds[4] - state.bounds[1];
        const double dz = state.bounds[5] - state.bounds[2];
        state.sceneSpan = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 100.0);
        state.measuredRevision = document->revision();
        state.measuredObjects = sceneRenderer.objects.size();
    }
}

std::array<double, 6> Viewport::tracedSceneBounds() const
{
    // Moved previews and open doors change the bounds without a new revision.
    const bool fixed = !transformState->transformPreview.active && !walkState->walkMode;
    const ViewportPathState& state = *pathState;
    if (fixed && state.boundsCacheValid && state.boundsCacheRevision == document->revision()
        && state.boundsCacheObjects == sceneRenderer.objects.size() && state.boundsCacheGeneration == sceneRenderer.stampedGeneration)
        return state.boundsCache;
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::array<double, 6> b{inf, inf, inf, -inf, -inf, -inf};
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (!shownForTracing(object))
            continue;
        const QMatrix4x4 m = objectMatrix(object.id);
        const bool identity = m.isIdentity();
        for (const MeshVertex& v : object.mesh.vertices) {
            QVector3D p(v.position[0], v.position[1], v.position[2]);
            if (!identity)
                p = m.map(p);
            for (int k = 0; k < 3; ++k) {
                b[k] = std::min(b[k], double(p[k]));
                b[k + 3] = std::max(b[k + 3], double(p[k]));
            }
        }
    }
    if (!(b[0] <= b[3]))
        b = {0, 0, 0, 0, 0, 0};
    state.boundsCache = b;
    state.boundsCacheValid = fixed;
    state.boundsCacheRevision = document->revision();
    state.boundsCacheObjects = sceneRenderer.objects.size();
    state.boundsCacheGeneration = sceneRenderer.stampedGeneration;
    return b;
}

std::array<double, 6> Viewport::tracedGroundBounds(const std::array<double, 6>& b) const
{
    // The same ground rectangle as the presentation frame's.
    const varno::render::Settings& s = renderSettings();
    const Bounds scene{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
    const Bounds g = groundBounds(scene, walkState->walkMode ? walkState->walkFloorZ : b[2],
                                  GroundSun{s.sunEnabled, s.sunAzimuth, s.sunElevation});
    return {g.min.x, g.min.y, g.min.z, g.max.x, g.max.y, g.max.z};
}

std::shared_ptr<const varno::render::DxrHdrEnvironment> Viewport::hdrEnvironment()
{
    ViewportPathState& state = *pathState;
    const int mode = renderSettings().hdrEnvironment;
    // This build ships no daylight panorama: only the project's own is used.
    const QByteArray& source = mode == 2 ? document->data().hdrImage : QByteArray();
    if (mode == state.environmentMode && source == state.environmentSource)
        return state.environment;
    state.environmentMode = mode;
    state.environmentSource = source;
    state.environment.reset();
    if (!source.isEmpty()) {
        try {
            state.environment = makeDxrHdrEnvironment(decodeRgbePanorama(source));
        } catch (const std::exception&) {
            state.environment.reset(); // the project reader refuses such panoramas; nothing to show
        }
    }
    return state.environment;
}

QByteArray Viewport::renderStateKey() const
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << document->data().projectId << quint64(document->revision()) << quint64(sceneRenderer.objects.size());
    out << QJsonDocument(renderSettingsToJson(renderSettings(), false)).toJson(QJsonDocument::Compact);
    out << displayState->backgroundColor;
    const SectionSettings& section = sectionState->section;
    out << section.enabled << section.targetId << qint32(section.axis) << section.offset << section.flipped;
    if (walkState->walkMode)
        writeDoors(out, walkState->walkDoors);
    return key;
}

namespace {

// What one snapshot packs its textures with.
struct TextureContext {
    QHash<QString, std::int32_t> offsets;
    const TextureStore* store = nullptr;
    std::int32_t side = 0;
    varno::render::DxrScene* scene = nullptr;
    std::uint64_t budget = 0;
};

std::int32_t packDxrTexture(TextureContext& context, const QString& reference, bool colour)
{
    if (reference.isEmpty())
        return 0;
    const QString key = reference + (colour ? QStringLiteral(":color") : QStringLiteral(":data"));
    const auto cached = context.offsets.constFind(key);
    if (cached != context.offsets.cend())
        return *cached;
    QImage image = loadMaterialTexture(reference, *context.store, context.side);
    std::int32_t offset = 0;
    std::vector<std::uint32_t>& texels = context.scene->texels;
    if (!image.isNull()
        && (std::uint64_t(image.width()) * std::uint64_t(image.height()) + texels.size() + 2) * 4 <= context.budget) {
        if (colour && image.colorSpace().isValid())
            image.convertToColorSpace(QColorSpace::SRgb);
        image = image.convertToFormat(QImage::Format_RGBA8888);
        offset = std::int32_t(texels.size());
        texels.push_back(std::uint32_t(image.width()));
        texels.push_back(std::uint32_t(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const uchar* p = line + x * 4;
                texels.push_back(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                 | std::uint32_t(p[3]) << 24);
            }
        }
    }
    context.offsets.insert(key, offset);
    return offset;
}

void normalise(float n[3])
{
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (std::fabs(length - 1.0f) <= 1e-5f)
        return;
    for (int k = 0; k < 3; ++k)
        n[k] = length <= 1e-5f ? 0.0f : n[k] / length;
}

} // namespace

std::shared_ptr<const varno::render::DxrScene> Viewport::snapshotDxrScene(bool full, std::uint64_t budget,
                                                                            std::int32_t textureSide, bool meshNormals)
{
    using varno::render::DxrTriangle;
    using varno::render::DxrVertex;
    ViewportPathState& state = *pathState;
    const varno::render::Settings& settings = renderSettings();
    const ProjectData& project = document->data();
    const TransformPreview& preview = transformState->transformPreview;
    const SectionSettings& section = sectionState->section;
    const std::vector<DisplayObject>& objects = sceneRenderer.objects;
    const std::array<double, 6> ground = settings.ground ? tracedGroundBounds(tracedSceneBounds()) : std::array<double, 6>{};

    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << qint64(document->revision()) << project.projectId << settings.ground;
        if (settings.ground)
            out << ground[0] << ground[1] << ground[3] << ground[4] << ground[2];
        else
            out << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        out << qint32(textureSide) << quint64(budget) << full << meshNormals << settings.roughness << settings.metallic
            << settings.physicalLighting;
        out << section.enabled << section.targetId << qint32(section.axis) << section.offset << section.flipped;
        out << preview.copy;
    }
    // One pass over the display objects: they are large, so each pass costs a
    // cache miss per object. It appends what the snapshot depends on to the
    // key as raw bytes and gathers what the build needs.
    std::vector<const DisplayObject*> shown;
    shown.reserve(objects.size());
    bool polygonMeshes = false;
    std::uint64_t total = settings.ground ? 2 : 0;
    for (const DisplayObject& object : objects) {
        polygonMeshes = polygonMeshes || (!object.hidden && object.entity.kind == EntityKind::Mesh);
        if (object.hidden || object.guide || object.infiniteGuide)
            continue;
        const std::uint64_t triangles = object.mesh.vertices.size() / 3;
        total += preview.active && preview.copy && preview.ids.contains(object.id) ? 2 * triangles : triangles;
        if (object.mesh.vertices.empty())
            continue;
        shown.push_back(&object);
        appendKeyString(key, object.id);
        appendKeyColour(key, object.color);
        appendKeyString(key, object.renderMaterial);
        appendKeyValue(key, qint64(object.faceColors.size()));
        for (auto it = object.faceColors.cbegin(); it != object.faceColors.cend(); ++it) {
            appendKeyValue(key, qint32(it.key()));
            appendKeyColour(key, it.value());
        }
        appendKeyValue(key, qint64(object.renderFaceMaterials.size()));
        for (auto it = object.renderFaceMaterials.cbegin(); it != object.renderFaceMaterials.cend(); ++it) {
            appendKeyValue(key, qint32(it.key()));
            appendKeyString(key, it.value());
        }
    }
    {
        QDataStream out(&key, QIODevice::Append);
        if (walkState->walkMode)
            writeDoors(out, walkState->walkDoors);
        if (preview.active) {
            QStringList ids = preview.ids.values();
            ids.sort();
            for (const QString& id : ids)
                out << id;
            writeTransform(out, gtrsfMatrix(preview.transform));
        }
    }
    DxrSceneSlot& slot = state.sceneSlots[full ? 1 : 0];
    if (slot.scene && slot.key == key)
        return slot.scene;

    ScopedTimer timer("dxr_scene_snapshot");
    const std::uint64_t texelBudget = std::min<std::uint64_t>(full ? 100'663'296 : 33'554'432, budget / 6);
    const bool withNormals = meshNormals && polygonMeshes;
    const std::uint64_t bytesPerTriangle = withNormals ? 168 : 132;
    const std::uint64_t triangleBudget =
        std::min<std::uint64_t>((budget - std::min(budget, texelBudget)) / bytesPerTriangle, varno::render::kMaxSceneTriangles);

    const auto fail = [&](const char* message) {
        state.rayTracingError = QString::fromUtf8(message);
        return std::shared_ptr<const varno::render::DxrScene>();
    };
    if (total > triangleBudget)
        return fail("DXR model exceeds the current buffer budget");

    auto scene = std::make_shared<varno::render::DxrScene>();
    scene->positions.reserve(9 * total);
    scene->triangles.reserve(total);
    if (withNormals)
        scene->normals.reserve(9 * total);
    TextureContext textures{{}, &project.renderTextures, textureSide, scene.get(), texelBudget};

    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (section.enabled) {
        rebuildSectionFrame();
        const float s = (section.flipped ? -1.0f : 1.0f) * (section.axis != 1 ? -1.0f : 1.0f);
        QVector4D local(0.0f, 0.0f, 0.0f, -s * float(section.offset));
        local[std::clamp(section.axis, 0, 2)] = s;
        const QVector4D world = trsfMatrix(sectionState->sectionInverse).transposed() * local;
        for (int k = 0; k < 4; ++k)
            plane[k] = world[k];
    }

    const float defaultDielectric = 1.0f - settings.metallic;
    QHash<QString, float> surfaceClasses; // the keyword search is slow beside the rest of a face
    QHash<quint64, std::array<float, 3>> linearColours;
    const auto linearTint = [&linearColours](const QColor& colour, float out[3]) {
        const quint64 key = colour.rgba64();
        auto found = linearColours.constFind(key);
        if (found == linearColours.cend())
            found = linearColours.insert(
                key, {linearOf(colour.redF()), linearOf(colour.greenF()), linearOf(colour.blueF())});
        std::copy(found->begin(), found->end(), out);
    };
    const bool unnamedMaterial = project.renderMaterials.contains(QString());
    for (const DisplayObject* shownObject : shown) {
        const DisplayObject& object = *shownObject;
        const bool sectioned = section.enabled && isSectioned(object.id);
        const QMatrix4x4 model = objectMatrix(object.id);
        const bool mesh = object.entity.kind == EntityKind::Mesh;
        const bool objectNormals = withNormals && mesh;
        const QMatrix4x4 normalMatrix = objectNormals ? model.inverted().transposed() : QMatrix4x4();
        // Needed only to project texture coordinates of objects without UVs.
        std::optional<QMatrix4x4> localInverse;
        const bool identity = model.isIdentity();
        const bool copy = preview.active && preview.copy && preview.ids.contains(object.id);
        const std::vector<MeshVertex>& vertices = object.mesh.vertices;
        // Texture coordinates matter only under a render material; looking
        // at the topology costs a cache miss per object.
        const bool mayHaveMaterial =
            !object.renderMaterial.isEmpty() || !object.renderFaceMaterials.isEmpty() || unnamedMaterial;
        const std::vector<std::pair<float, float>>* uvs = mayHaveMaterial && object.topology
                && !object.topology->uvs.empty() && object.topology->uvs.size() == vertices.size()
            ? &object.topology->uvs
            : nullptr;

        struct FaceLook {
            const RenderMaterial* material = nullptr;
            DxrTriangle record;
            float cosA = 1.0f, sinA = 0.0f;
        };
        const auto describe = [&](int face) {
            DxrTriangle record;
            float cosA = 1.0f, sinA = 0.0f;
            const QString materialId = object.renderFaceMaterials.value(face, object.renderMaterial);
            const auto found = project.renderMaterials.constFind(materialId);
            const RenderMaterial* material = found != project.renderMaterials.cend() ? &*found : nullptr;
            if (material) {
                linearTint(material->tint, record.tint);
                record.dielectric = material->mirror ? 0.0f : float(1.0 - material->metallic);
                record.roughness = float(material->roughness);
                const double f = (material->ior - 1.0) / (material->ior + 1.0);
                record.f0 = settings.physicalLighting ? float(f * f) : 0.04f;
                record.albedoTexture = packDxrTexture(textures, material->albedo, true);
                record.roughnessTexture = packDxrTexture(textures, material->roughnessMap, false);
                record.normalTexture = packDxrTexture(textures, material->normal, false);
                record.heightTexture = packDxrTexture(textures, material->heightMap, false);
                record.normalStrength = float(material->normalStrength);
                record.bump = float(material->bump);
                auto surfaceClass = surfaceClasses.constFind(materialId);
                if (surfaceClass == surfaceClasses.cend())
                    surfaceClass = surfaceClasses.insert(materialId, float(materialSurfaceClass(*material)));
                record.surfaceClass = *surfaceClass;
                int flags = (material->mirrored ? 1 : 0) + (material->roughnessIsGloss ? 2 : 0)
                    + material->roughnessChannel * 4;
                if (material->normalFlipY != (uvs != nullptr))
                    flags += 16;
                record.flags = float(flags);
                record.transmission = float(material->transmission);
                record.ior = float(material->ior);
                record.mirror = material->mirror ? 1.0f : 0.0f;
                record.coat = float(material->coat);
                const double a = material->angle * M_PI / 180.0;
                cosA = float(std::cos(a));
                sinA = float(std::sin(a));
            } else {
                const QColor colour = object.faceColors.value(face, object.color);
                linearTint(colour, record.tint);
                record.dielectric = defaultDielectric;
                record.roughness = settings.roughness;
                record.f0 = 0.04f;
                record.ior = 1.52f;
            }
            return FaceLook{material, record, cosA, sinA};
        };
        // Objects without per-face colours or materials look the same on every face.
        const bool uniform = object.renderFaceMaterials.isEmpty() && object.faceColors.isEmpty();
        std::optional<FaceLook> shared;
        const auto faceRange = [&](int face, std::uint64_t first, std::uint64_t count) {
            if (uniform && !shared)
                shared = describe(face);
            const FaceLook look = uniform ? *shared : describe(face);
            const RenderMaterial* material = look.material;
            if (!full && material && material->transmission > 0.0)
                return;
            const DxrTriangle& record = look.record;
            const float cosA = look.cosA, sinA = look.sinA;
            for (std::uint64_t k = 0; first + k + 2 < first + count && first + k + 2 < vertices.size(); k += 3) {
                if (scene->triangleCount() >= triangleBudget)
                    return;
                DxrVertex corners[3];
                for (int c = 0; c < 3; ++c) {
                    const std::uint64_t index = first + k + std::uint64_t(c);
                    const MeshVertex& v = vertices[index];
                    DxrVertex& out = corners[c];
                    // Element by element: std::copy from an array iterator is a library call here.
                    for (int i = 0; i < 3; ++i)
                        out.position[i] = v.position[i];
                    if (objectNormals)
                        for (int i = 0; i < 3; ++i)
                            out.normal[i] = v.normal[i];
                    if (!material)
                        continue;
                    float u = 0.0f, w = 0.0f;
                    if (uvs) {
                        u = (*uvs)[index].first;
                        w = (*uvs)[index].second;
                    } else {
                        if (!localInverse)
                            localInverse = trsfMatrix(localTransform(object.entity).Inverted());
                        // The inverse is affine: QMatrix4x4::map's sums without its
                        // flag tests and its division by a w of exactly 1.
                        const float* m = localInverse->constData();
                        float p[3], n[3];
                        for (int r = 0; r < 3; ++r) {
                            p[r] = v.position[0] * m[r] + v.position[1] * m[4 + r] + v.position[2] * m[8 + r] + m[12 + r];
                            n[r] = v.normal[0] * m[r] + v.normal[1] * m[4 + r] + v.normal[2] * m[8 + r];
                        }
                        const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
                        if (ax > ay && ax > az) {
                            u = p[1];
                            w = p[2];
                        } else if (az >= ax && az >= ay) {
                            u = p[0];
                            w = p[1];
                        } else {
                            u = p[0];
                            w = p[2];
                        }
                        u /= float(material->width);
                        w /= float(material->height);
                    }
                    out.uv[0] = u * cosA + w * sinA + float(material->offsetU);
                    out.uv[1] = -u * sinA + w * cosA + float(material->offsetV);
                    if (uvs)
                        out.uv[1] = 1.0f - out.uv[1];
                }
                const float* clip = sectioned ? plane : nullptr;
                if (copy)
                    scene->addTriangle(corners[0], corners[1], corners[2], record, clip, withNormals);
                for (DxrVertex& c : corners) {
                    if (identity && !objectNormals)
                        break;
                    const QVector3D p = model.map(QVector3D(c.position[0], c.position[1], c.position[2]));
                    for (int i = 0; i < 3; ++i)
                        c.position[i] = p[i];
                    if (objectNormals) {
                        const QVector3D n = normalMatrix.mapVector(QVector3D(c.normal[0], c.normal[1], c.normal[2]));
                        for (int i = 0; i < 3; ++i)
                            c.normal[i] = n[i];
                        normalise(c.normal);
                    }
                }
                scene->addTriangle(corners[0], corners[1], corners[2], record, clip, withNormals);
            }
        };
        if (object.mesh.faceRanges.empty())
            faceRange(0, 0, vertices.size());
        for (const MeshRange& range : object.mesh.faceRanges)
            faceRange(range.index, range.first, range.count);
        if (scene->triangleCount() >= triangleBudget)
            return fail("DXR section or preview exceeds the current buffer budget");
    }

    if (settings.ground) {
        DxrTriangle record;
        record.tint[0] = linearOf(0.70);
        record.tint[1] = linearOf(0.71);
        record.tint[2] = linearOf(0.72);
        record.dielectric = 1.0f;
        record.roughness = 0.5f;
        record.f0 = 0.04f;
        record.ior = 1.52f;
        const auto at = [&](double x, double y) {
            DxrVertex v;
            v.position[0] = float(x);
            v.position[1] = float(y);
            v.position[2] = float(ground[2]);
            return v;
        };
        const double x0 = ground[0], y0 = ground[1], x1 = ground[3], y1 = ground[4];
        scene->addTriangle(at(x0, y0), at(x1, y0), at(x1, y1), record, nullptr, withNormals);
        scene->addTriangle(at(x0, y0), at(x1, y1), at(x0, y1), record, nullptr, withNormals);
    }
    if (scene->positions.size() < 9)
        return fail("No visible model triangles for ray tracing");
    slot.scene = scene;
    slot.key = key;
    return slot.scene;
}

const QString& Viewport::rayTracingError() const
{
    return pathState->rayTracingError;
}

} // namespace ruvo
