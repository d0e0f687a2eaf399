// The viewport's side of the ray tracers: render settings and scene measures,
// emitters, the panorama, the render state key and the triangle snapshot of
// what the view shows.
#include "model/document/document.h"
#include "model/records/hdr_environment_bytes.h"
#include "model/records/hdr_image.h"
#include "model/records/render_light.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "model/records/texture_store.h"
#include "model/records/builtin_materials.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/pool_share.h"
#include "viewport/presentation/sun_light_volume.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_display_state.h"

#include <QDataStream>
#include <QIODevice>
#include <QColorSpace>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ruvo {

namespace {

float linearOf(double c)
{
    return varno::render::srgbToLinear(float(c));
}

// The same conditions that snapshotDxrScene applies while it builds its key. Both must change
// together, or the bounds would cover other objects than the traced scene.
bool shownForTracing(const DisplayObject& object)
{
    return !object.hidden && !object.guide && !object.infiniteGuide && !object.mesh.vertices.empty();
}

template <typename T>
void appendKeyValue(QByteArray& key, const T& value)
{
    // Copies the object's memory as it is, which suits the plain integers and float arrays passed
    // here. A type with padding or pointers would make equal values give different keys.
    key.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof(T)));
}

void appendKeyString(QByteArray& key, const QString& text)
{
    // The length goes first, so that neighbouring strings cannot run together: "ab" and "c" give
    // other bytes than "a" and "bc".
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
    // The fourth row of an affine matrix is 0, 0, 0, 1, so three rows identify the transform.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out << double(m(r, c));
}

// The open doors in id order, each with its hinge transform.
void writeDoors(QDataStream& out, const QHash<QString, gp_Trsf>& doors)
{
    // Hash order may differ between two equal sets of doors, and sorting gives them the same
    // bytes.
    QStringList ids = doors.keys();
    ids.sort();
    for (const QString& id : ids) {
        out << id;
        writeTransform(out, trsfMatrix(doors.value(id)));
    }
}

} // namespace

// Refreshes the bounds and the span when the document's revision or the number of display objects
// has changed. The span is the diagonal of the bounds, 5000 for a flat 3000 by 4000 scene, and at
// least 100 so that distances derived from it do not vanish for tiny or empty scenes.
void updatePathSceneState(Viewport& viewport)
{
    ViewportPathState& state = *viewport.pathState;
    if (state.measuredRevision != viewport.document->revision()
        || state.measuredObjects != viewport.sceneRenderer.objects.size()) {
        state.bounds = tracedSceneBounds(viewport);
        const double dx = state.bounds[3] - state.bounds[0];
        const double dy = state.bounds[4] - state.bounds[1];
        const double dz = state.bounds[5] - state.bounds[2];
        state.sceneSpan = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 100.0);
        state.measuredRevision = viewport.document->revision();
        state.measuredObjects = viewport.sceneRenderer.objects.size();
    }
}

// Gives the box around the traced objects as minimum x, y, z and maximum x, y, z. It visits every
// vertex, so the result is cached under the revision, the object count and the renderer's
// generation.
std::array<double, 6> tracedSceneBounds(const Viewport& viewport)
{
    // Moved previews and open doors change the bounds without a new revision.
    const bool fixed = !viewport.transformState->transformPreview.active && !viewport.walkState->walkMode;
    const ViewportPathState& state = *viewport.pathState;
    if (fixed && state.boundsCacheValid && state.boundsCacheRevision == viewport.document->revision()
        && state.boundsCacheObjects == viewport.sceneRenderer.objects.size()
        && state.boundsCacheGeneration == viewport.sceneRenderer.stampedGeneration)
        return state.boundsCache;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The box starts inside out, so the first vertex sets both its minimum and its maximum.
    std::array<double, 6> b{inf, inf, inf, -inf, -inf, -inf};
    for (const DisplayObject& object : viewport.sceneRenderer.objects) {
        if (!shownForTracing(object))
            continue;
        const QMatrix4x4 m = viewport.objectMatrix(object.id);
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
    // Without a vertex the minimum is still above the maximum, and the box becomes zeros so that
    // no infinity reaches the callers' arithmetic.
    if (!(b[0] <= b[3]))
        b = {0, 0, 0, 0, 0, 0};
    state.boundsCache = b;
    // A box measured during a preview or a walk is stored as invalid, so the next call outside
    // them measures again.
    state.boundsCacheValid = fixed;
    state.boundsCacheRevision = viewport.document->revision();
    state.boundsCacheObjects = viewport.sceneRenderer.objects.size();
    state.boundsCacheGeneration = viewport.sceneRenderer.stampedGeneration;
    return b;
}

// Expects and returns boxes as minimum x, y, z and maximum x, y, z. The ground lies at the walking
// floor in walk mode and at the bottom of the given box otherwise.
std::array<double, 6> tracedGroundBounds(const Viewport& viewport, const std::array<double, 6>& b)
{
    // The same ground rectangle as the presentation frame's.
    const varno::render::Settings& s = viewport.renderSettings();
    const Bounds scene{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
    const Bounds g = groundBounds(scene, viewport.walkState->walkMode ? viewport.walkState->walkFloorZ : b[2],
                                  GroundSun{s.sunEnabled, s.sunAzimuth, s.sunElevation});
    return {g.min.x, g.min.y, g.min.z, g.max.x, g.max.y, g.max.z};
}

// Returns the decoded panorama, or null when none is chosen. Callers receive shared ownership, so
// a frame keeps its panorama after this cache has moved on to another.
std::shared_ptr<const varno::render::DxrHdrEnvironment> Viewport::hdrEnvironment()
{
    ViewportPathState& state = *pathState;
    const int source = renderSettings().hdrEnvironment;
    if (source == 0)
        return nullptr;
    const QByteArray bytes = hdrEnvironmentBytes(source, document->data().hdrImage);
    // The bytes are compared besides the source number, as a project can replace its image while
    // the number stays the same.
    if (state.dxrHdrEnvironment && source == state.dxrHdrSource && bytes == state.dxrHdrBytes)
        return state.dxrHdrEnvironment;
    // A panorama that cannot be read fails the tracer's frame with its reason.
    state.dxrHdrEnvironment = makeDxrHdrEnvironment(decodeRgbePanorama(bytes));
    // The source and bytes are recorded after decoding has succeeded. If it throws, the old
    // panorama keeps its matching key and the next call tries the new one again.
    state.dxrHdrSource = source;
    state.dxrHdrBytes = bytes;
    return state.dxrHdrEnvironment;
}

// Describes the scene and lighting that the probes depend on; setupDxrFrame compares it with the
// key stored for them. The camera pose is not written, so moving the view does not by itself
// change the key. A new setting that alters indirect light has to be added here.
QByteArray Viewport::renderStateKey() const
{
    const auto byte = [](bool on) { return static_cast<qint8>(on); };
    const varno::render::Settings& s = renderSettings();
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << document->data().projectId << static_cast<qint64>(document->revision())
        << static_cast<qint64>(sceneRenderer.version);
    out << byte(s.ground) << s.ambient << byte(s.sunEnabled) << s.sunlight << s.sunAzimuth << s.sunElevation
        << s.sunTemperature << s.cloudCover << s.skyTurbidity << byte(s.localShadows) << byte(s.shadows)
        << s.shadowStrength << s.sunAngularRadius << s.shadowSoftness << s.roughness << s.metallic << s.bounce
        << byte(s.contactShadows) << s.contactStrength << byte(s.screenReflections);
    out << static_cast<qint32>(displayState->backgroundColor.rgba());
    out << byte(s.physicalLighting) << static_cast<qint32>(s.hdrEnvironment) << s.hdrIntensity << s.hdrRotation;
    const SectionSettings& section = sectionState->section;
    out << byte(section.enabled) << section.targetId << static_cast<qint32>(section.axis) << section.offset
        << byte(section.flipped);
    // Floor height and open doors can change without a new revision, so they are written while
    // walking.
    if (walkState->walkMode) {
        out << walkState->walkFloorZ;
        writeDoors(out, walkState->walkDoors);
    }
    return key;
}

namespace {

// What one snapshot packs its textures with.
struct TextureContext {
    // Maps a texture reference plus its use to its place in the scene's texel array, so that
    // materials sharing an image share its texels.
    QHash<QString, std::int32_t> offsets;
    const TextureStore* store = nullptr;
    std::int32_t side = 0;
    varno::render::DxrScene* scene = nullptr;
    // The limit in bytes for the whole texel array, not for a single image.
    std::uint64_t budget = 0;
};

// Appends an image to the texel array as width, height and then its rows, and returns the index of
// the width. An empty reference, an unreadable image or one that no longer fits gives 0. It
// changes the scene and the cache without a lock, so it belongs on the planning thread.
std::int32_t packDxrTexture(TextureContext& context, const QString& reference, bool colour)
{
    if (reference.isEmpty())
        return 0;
    // One image may serve both as colour and as data. The colour use is converted to sRGB and the
    // data use is not, so each gets its own entry.
    const QString key = reference + (colour ? QStringLiteral(":color") : QStringLiteral(":data"));
    const auto cached = context.offsets.constFind(key);
    if (cached != context.offsets.cend())
        return *cached;
    QImage image = loadMaterialTexture(reference, *context.store, context.side);
    std::int32_t offset = 0;
    std::vector<std::uint32_t>& texels = context.scene->texels;
    // The two extra texels hold the size. A 512 by 512 image needs (262,144 + 2) times 4, or
    // 1,048,584 bytes, on top of what is already packed.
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
                // Red goes into the lowest byte and alpha into the highest: the bytes 255, 128, 0,
                // 255 become 0xFF0080FF.
                texels.push_back(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                 | std::uint32_t(p[3]) << 24);
            }
        }
    }
    // A result of 0 is remembered too, so a missing or oversized image is loaded once per snapshot
    // and not for each face.
    context.offsets.insert(key, offset);
    return offset;
}

// Leaves vectors that already have unit length untouched and turns one of almost no length into
// zero, which avoids a division by zero.
void normalise(float n[3])
{
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (std::fabs(length - 1.0f) <= 1e-5f)
        return;
    for (int k = 0; k < 3; ++k)
        n[k] = length <= 1e-5f ? 0.0f : n[k] / length;
}

} // namespace

// Returns the visible triangles with materials and textures, from the cache when the key is
// unchanged. A build first plans the looks and packs the textures on this thread, then writes the
// triangles, in parallel if the budget cannot be reached and in sequence otherwise, and adds the
// ground last. Exceeding a budget or finding nothing to trace gives null with a text in
// rayTracingError; errors from planning or writing are rethrown.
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
    const std::array<double, 6> ground
        = settings.ground ? tracedGroundBounds(*this, tracedSceneBounds(*this)) : std::array<double, 6>{};

    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << qint64(document->revision()) << project.projectId << settings.ground;
        // The ground follows the scene's bounds, which a preview or an open door can shift without
        // a new revision, so its coordinates are part of the key.
        if (settings.ground)
            out << ground[0] << ground[1] << ground[3] << ground[4] << ground[2];
        else
            out << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // The limits are in the key because they decide which textures fit and whether the model
        // fits at all.
        out << qint32(textureSide) << quint64(budget) << full << meshNormals << settings.roughness << settings.metallic
            << settings.physicalLighting;
        out << section.enabled << section.targetId << qint32(section.axis) << section.offset << section.flipped;
        out << preview.copy;
    }
    // One pass over the display objects: they are large, so each pass costs a
    // cache miss per object. It appends what the snapshot depends on to the
    // key as raw bytes and gathers what the build needs. Runs of objects go to
    // free threads, and their parts of the key are joined in object order.
    struct KeyPart {
        QByteArray key;
        std::vector<const DisplayObject*> shown;
        std::uint64_t triangles = 0;
        bool polygonMeshes = false;
    };
    constexpr std::size_t keyRun = 512;
    // Rounds up, so 1300 objects make three runs, the last one covering 1024 to 1299.
    std::vector<KeyPart> keyParts((objects.size() + keyRun - 1) / keyRun);
    shareWithFreePoolThreads(keyParts.size(), [&](std::size_t run) {
        KeyPart& part = keyParts[run];
        const std::size_t end = std::min(objects.size(), (run + 1) * keyRun);
        part.key.reserve(qsizetype(end - run * keyRun) * 64);
        part.shown.reserve(end - run * keyRun);
        QByteArray& key = part.key;
        for (std::size_t i = run * keyRun; i < end; ++i) {
            const DisplayObject& object = objects[i];
            // Tested before guides are skipped, so a visible guide of this kind counts as well.
            // The flag decides whether room for normals is set aside.
            part.polygonMeshes = part.polygonMeshes || (!object.hidden && object.entity.kind == EntityKind::Mesh);
            if (object.hidden || object.guide || object.infiniteGuide)
                continue;
            const std::uint64_t triangles = object.mesh.vertices.size() / 3;
            // A copy preview draws the object at its old and its new place, so its triangles count
            // twice.
            part.triangles += preview.active && preview.copy && preview.ids.contains(object.id) ? 2 * triangles : triangles;
            if (object.mesh.vertices.empty())
                continue;
            part.shown.push_back(&object);
            // Vertices are not part of the key. Changed geometry must come with a new document
            // revision, otherwise the stored scene would be returned for it.
            appendKeyString(key, object.id);
            appendKeyColour(key, object.color);
            appendKeyString(key, object.renderMaterial);
            // The number of entries goes first, so that the end of this map cannot be mistaken for
            // the start of the next.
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
    });
    std::vector<const DisplayObject*> shown;
    shown.reserve(objects.size());
    bool polygonMeshes = false;
    std::uint64_t total = settings.ground ? 2 : 0;
    {
        qsizetype keySize = key.size();
        for (const KeyPart& part : keyParts)
            keySize += part.key.size();
        key.reserve(keySize + 4096);
    }
    // Joined in the order of the runs, whichever finished first, so the same scene gives the same
    // key and the same order of objects.
    for (const KeyPart& part : keyParts) {
        key.append(part.key);
        shown.insert(shown.end(), part.shown.begin(), part.shown.end());
        total += part.triangles;
        polygonMeshes = polygonMeshes || part.polygonMeshes;
    }
    {
        QDataStream out(&key, QIODevice::Append);
        if (walkState->walkMode)
            writeDoors(out, walkState->walkDoors);
        if (preview.active) {
            // The ids come from a set without a fixed order, so they are sorted before they enter
            // the key.
            QStringList ids = preview.ids.values();
            ids.sort();
            for (const QString& id : ids)
                out << id;
            writeTransform(out, gtrsfMatrix(preview.transform));
        }
    }
    // Full and live snapshots have separate slots, so a path image does not push out the scene of
    // the live view.
    DxrSceneSlot& slot = state.sceneSlots[full ? 1 : 0];
    if (slot.scene && slot.key == key)
        return slot.scene;

    ScopedTimer timer("dxr_scene_snapshot");
    // Textures may take a sixth of the budget, up to 96 MiB for full and 32 MiB for live
    // snapshots. With a budget of 96 MiB that is 16 MiB, and the other 80 MiB hold 635,500
    // triangles at 132 bytes.
    const std::uint64_t texelBudget = std::min<std::uint64_t>(full ? 100'663'296 : 33'554'432, budget / 6);
    const bool withNormals = meshNormals && polygonMeshes;
    // Normals add three vectors of three floats, 36 bytes, to each triangle.
    const std::uint64_t bytesPerTriangle = withNormals ? 168 : 132;
    const std::uint64_t triangleBudget =
        std::min<std::uint64_t>((budget - std::min(budget, texelBudget)) / bytesPerTriangle, varno::render::kMaxSceneTriangles);

    const auto fail = [&](const char* message) {
        state.rayTracingError = QString::fromUtf8(message);
        return std::shared_ptr<const varno::render::DxrScene>();
    };
    // The total counts triangles before the section cuts them. A cut can leave two from one, so
    // the count is tested again when writing in sequence.
    if (total > triangleBudget)
        return fail("DXR model exceeds the current buffer budget");

    auto scene = std::make_shared<varno::render::DxrScene>();
    TextureContext textures{{}, &project.renderTextures, textureSide, scene.get(), texelBudget};

    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (section.enabled) {
        // sectionInverse is read below, so the section's frame is brought up to date first.
        rebuildSectionFrame();
        const float s = (section.flipped ? -1.0f : 1.0f) * (section.axis != 1 ? -1.0f : 1.0f);
        // The plane is written as factors for x, y, z and a constant. For axis 2, offset 500 and
        // no flip it is (0, 0, -1, 500), which gives 300 at height 200 and -200 at height 700 in
        // the section's own frame.
        QVector4D local(0.0f, 0.0f, 0.0f, -s * float(section.offset));
        local[std::clamp(section.axis, 0, 2)] = s;
        // Points go from world to section space by the inverse, so the plane goes the other way by
        // that matrix transposed.
        const QVector4D world = trsfMatrix(sectionState->sectionInverse).transposed() * local;
        for (int k = 0; k < 4; ++k)
            plane[k] = world[k];
    }

    const float defaultDielectric = 1.0f - settings.metallic;
    QHash<QString, float> surfaceClasses; // the keyword search is slow beside the rest of a face
    QHash<quint64, std::array<float, 3>> linearColours;
    // Many faces repeat the same few colours, so each conversion to linear values is kept under
    // the colour's 64-bit value.
    const auto linearTint = [&linearColours](const QColor& colour, float out[3]) {
        const quint64 key = colour.rgba64();
        auto found = linearColours.constFind(key);
        if (found == linearColours.cend())
            found = linearColours.insert(
                key, {linearOf(colour.redF()), linearOf(colour.greenF()), linearOf(colour.blueF())});
        std::copy(found->begin(), found->end(), out);
    };
    // A material can be stored under the empty id, and then objects without a material name use
    // it. writeShare must not skip the texture coordinates of such objects.
    const bool unnamedMaterial = project.renderMaterials.contains(QString());

    // How the faces of a range look. The flip bit of the flags waits for the
    // object's texture coordinates, which only the workers read.
    struct FaceLook {
        const RenderMaterial* material = nullptr;
        DxrTriangle record;
        float cosA = 1.0f, sinA = 0.0f;
        int flags = 0;
    };
    // The face's own material wins, then the object's material, and a colour is used if neither id
    // is in the project. Since this packs textures, it must stay on the planning thread.
    const auto describe = [&](const DisplayObject& object, int face) {
        FaceLook look;
        DxrTriangle& record = look.record;
        const QString materialId = object.renderFaceMaterials.value(face, object.renderMaterial);
        const auto found = project.renderMaterials.constFind(materialId);
        const RenderMaterial* material = found != project.renderMaterials.cend() ? &*found : nullptr;
        look.material = material;
        if (material) {
            linearTint(material->tint, record.tint);
            record.dielectric = material->mirror ? 0.0f : float(1.0 - material->metallic);
            record.roughness = float(material->roughness);
            // The reflectance at normal incidence follows from the index of refraction: 1.5 gives
            // 0.2 squared, or 0.04, the value that also serves when physical lighting is off.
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
            // Bit 0 is mirrored, bit 1 is gloss, and the channel starts at bit 2: a mirrored
            // material with channel 2 gives 1 + 8 = 9. writeShare may add 16, which stays separate
            // while the channel is at most 3.
            look.flags = (material->mirrored ? 1 : 0) + (material->roughnessIsGloss ? 2 : 0)
                + material->roughnessChannel * 4;
            record.transmission = float(material->transmission);
            record.ior = float(material->ior);
            record.mirror = material->mirror ? 1.0f : 0.0f;
            record.coat = float(material->coat);
            const double a = material->angle * M_PI / 180.0;
            look.cosA = float(std::cos(a));
            look.sinA = float(std::sin(a));
        } else {
            const QColor colour = object.faceColors.value(face, object.color);
            linearTint(colour, record.tint);
            record.dielectric = defaultDielectric;
            record.roughness = settings.roughness;
            record.f0 = 0.04f;
            record.ior = 1.52f;
        }
        return look;
    };

    // What one shown object adds: planned here in object order, then laid
    // out and written by workers into a range of its own.
    struct ObjectShare {
        const DisplayObject* object = nullptr;
        // Index into looks. A uniform object uses this entry for all its faces; otherwise the look
        // of range r is at firstLook + r.
        std::size_t firstLook = 0;
        bool uniform = true; // one look for every face, else one per face range
        bool sectioned = false;
        bool copy = false;
        std::size_t ranges = 0; // face ranges to write: fewer than all after a failed texture
        // Where the object's triangles start in the shared arrays, counted in triangles. Positions
        // and normals start at nine times this number.
        std::uint64_t offset = 0;
        std::uint64_t bound = 0; // the most triangles it can write
        std::uint64_t written = 0;
        bool overran = false; // its face ranges hold more triangles than its vertices
        // An exception caught on a pool thread waits here until this function rethrows it on its
        // own thread.
        std::exception_ptr error;
    };
    // Textures are packed here, in the order of the faces, which fixes their
    // offsets; objects of one material or one colour share its look.
    std::vector<FaceLook> looks;
    QHash<QString, std::size_t> materialLooks;
    QHash<quint64, std::size_t> colourLooks;
    // Face ranges normally split the vertices, so an object writes at most
    // its vertex count / 3 triangles, twice that when cut (a cut triangle
    // leaves at most two) and twice again when copied. The writers check it.
    std::vector<ObjectShare> shares(shown.size());
    std::uint64_t bound = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ObjectShare& share = shares[i];
        share.object = shown[i];
        share.sectioned = section.enabled && isSectioned(shown[i]->id);
        share.copy = preview.active && preview.copy && preview.ids.contains(shown[i]->id);
        share.offset = bound;
        // For 300 vertices this is 100 triangles, and 400 when the object is both cut and copied.
        share.bound = shown[i]->mesh.vertices.size() / 3 * (share.copy ? 2 : 1) * (share.sectioned ? 2 : 1);
        bound += share.bound;
    }
    // Below the budget no object can reach it and every object writes at
    // once into its own range; otherwise they go one after another, each
    // stopping where the budget is reached.
    bool atOnce = bound < triangleBudget;
    const std::uint64_t groundTriangles = settings.ground ? 2 : 0;
    // Reserved here: memory taken on a pool thread would come from that
    // thread's own heap, which the allocator hands back to the system early.
    const auto reserve = [&](std::uint64_t room) {
        const std::uint64_t capacity = std::max(total, room + groundTriangles);
        scene->triangles.reserve(capacity);
        scene->positions.reserve(9 * capacity);
        if (withNormals)
            scene->normals.reserve(9 * capacity);
    };
    const auto allocate = [&](std::uint64_t room, bool vertices, bool records) {
        if (records)
            scene->triangles.resize(room);
        if (vertices) {
            scene->positions.resize(9 * room);
            if (withNormals)
                scene->normals.resize(9 * room);
        }
    };
    // The arrays are filled on free threads while this one packs the textures.
    QThreadPool& pool = *QThreadPool::globalInstance();
    QSemaphore allocated;
    int allocating = 0;
    // The tasks refer to locals of this function. This destructor runs before those locals go,
    // also when an exception leaves the function, and waits for every task that was started.
    struct Join {
        QSemaphore& done;
        int& count;
        ~Join() { done.acquire(count); }
    } join{allocated, allocating};
    if (atOnce) {
        reserve(bound);
        // One task fills the triangle records and the other the positions and normals. They touch
        // different vectors and so need no lock. If the pool has no free thread, the work is done
        // right here.
        for (const bool records : {true, false}) {
            if (pool.tryStart([&, records] {
                    allocate(bound, !records, records);
                    allocated.release();
                }))
                ++allocating;
            else
                allocate(bound, !records, records);
        }
    }

    std::exception_ptr planFailure;
    std::size_t planned = 0;
    for (; planned < shares.size(); ++planned) {
        ObjectShare& share = shares[planned];
        const DisplayObject* object = share.object;
        // Without materials or colours on single faces one look serves the whole object.
        share.uniform = object->renderFaceMaterials.isEmpty() && object->faceColors.isEmpty();
        share.firstLook = looks.size();
        try {
            if (share.uniform) {
                const bool material = project.renderMaterials.contains(object->renderMaterial);
                const auto lookOf = [&](auto& known, const auto& key) {
                    auto found = known.constFind(key);
                    if (found == known.cend()) {
                        // The index is entered before describe runs. If describe throws, planning
                        // ends and the object keeps zero ranges, so the entry without a look is
                        // not used.
                        found = known.insert(key, looks.size());
                        looks.push_back(describe(*object, 0));
                    }
                    return *found;
                };
                share.firstLook = material ? lookOf(materialLooks, object->renderMaterial)
                                           : lookOf(colourLooks, object->color.rgba64());
                // Stands for all ranges, as forEachRange takes the smaller of this and the real
                // number.
                share.ranges = std::numeric_limits<std::size_t>::max();
            } else if (object->mesh.faceRanges.empty()) {
                looks.push_back(describe(*object, 0));
                share.ranges = 1;
            } else {
                for (const MeshRange& range : object->mesh.faceRanges) {
                    looks.push_back(describe(*object, range.index));
                    // Counted after the look was added, so an object whose texture fails halfway
                    // still writes the ranges that have one.
                    ++share.ranges;
                }
            }
        } catch (...) {
            // Whatever came before the failed texture still counts: a fault there is met first.
            planFailure = std::current_exception();
            ++planned;
            break;
        }
    }
    // Objects after a failed texture add nothing.
    for (std::size_t i = planned; i < shares.size(); ++i)
        shares[i].ranges = 0;

    // Work units of consecutive objects with about the same number of vertices.
    std::vector<std::size_t> unitStarts{0};
    {
        std::uint64_t weight = 0;
        // The extra 64 gives small objects some weight, as each costs a matrix and a few lookups
        // however few vertices it has.
        for (const ObjectShare& share : shares)
            weight += share.object->mesh.vertices.size() + 64;
        // Aims at eight units per thread, so that an uneven one does not hold up the rest. With 8
        // threads and a weight of 6,400,000 a unit has 100,000; units below 4096 would cost more
        // to hand out than they gain.
        const std::uint64_t unitWeight =
            std::max<std::uint64_t>(weight / (8 * std::uint64_t(std::max(pool.maxThreadCount(), 1))), 4096);
        std::uint64_t filled = 0;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            filled += shares[i].object->mesh.vertices.size() + 64;
            // The second condition avoids an empty unit after the last object.
            if (filled >= unitWeight && i + 1 < shares.size()) {
                unitStarts.push_back(i + 1);
                filled = 0;
            }
        }
        unitStarts.push_back(shares.size());
    }
    // Visits the face ranges that have a look, with their number, first vertex and vertex count. A
    // mesh without ranges is visited once as a whole.
    const auto forEachRange = [](const ObjectShare& share, const auto& visit) {
        const Mesh& mesh = share.object->mesh;
        if (mesh.faceRanges.empty()) {
            if (share.ranges > 0)
                visit(std::size_t(0), std::uint64_t(0), std::uint64_t(mesh.vertices.size()));
            return;
        }
        const std::size_t count = std::min(share.ranges, mesh.faceRanges.size());
        for (std::size_t r = 0; r < count; ++r)
            visit(r, mesh.faceRanges[r].first, mesh.faceRanges[r].count);
    };

    // Writes one object's triangles from its offset on and records how many there were. The limit
    // is an index into the shared arrays and not a count for this object. Exceptions end up in the
    // share, as this may run on a pool thread.
    const auto writeShare = [&](ObjectShare& share, std::uint64_t limit, std::uint64_t maxInputs) {
        const DisplayObject& object = *share.object;
        std::uint64_t at = share.offset;
        std::uint64_t inputs = 0;
        try {
            const QMatrix4x4 model = objectMatrix(object.id);
            const bool mesh = object.entity.kind == EntityKind::Mesh;
            const bool objectNormals = withNormals && mesh;
            // Normals need the inverse transpose, because under uneven scaling the model matrix
            // would tilt them off their surface.
            const QMatrix4x4 normalMatrix = objectNormals ? model.inverted().transposed() : QMatrix4x4();
            // Needed only to project texture coordinates of objects without UVs.
            std::optional<QMatrix4x4> localInverse;
            const bool identity = model.isIdentity();
            const std::vector<MeshVertex>& vertices = object.mesh.vertices;
            // Texture coordinates matter only under a render material; looking
            // at the topology costs a cache miss per object.
            const bool mayHaveMaterial =
                !object.renderMaterial.isEmpty() || !object.renderFaceMaterials.isEmpty() || unnamedMaterial;
            // Coordinates are matched to vertices by index, so a list of another length is ignored
            // and the projection below takes over.
            const std::vector<std::pair<float, float>>* uvs = mayHaveMaterial && object.topology
                    && !object.topology->uvs.empty() && object.topology->uvs.size() == vertices.size()
                ? &object.topology->uvs
                : nullptr;
            const float* clip = share.sectioned ? plane : nullptr;
            float* positions = scene->positions.data();
            DxrTriangle* triangles = scene->triangles.data();
            float* normals = withNormals ? scene->normals.data() : nullptr;
            // A triangle may leave none, one or two behind after clipping, and the position moves
            // on by that number. Each takes nine floats in positions and in normals.
            const auto add = [&](const DxrVertex (&c)[3], const DxrTriangle& record) {
                at += varno::render::writeClippedTriangle(c[0], c[1], c[2], record, clip, positions + 9 * at,
                                                          triangles + at, normals ? normals + 9 * at : nullptr);
            };
            forEachRange(share, [&](std::size_t r, std::uint64_t first, std::uint64_t count) {
                const FaceLook& look = looks[share.firstLook + (share.uniform ? 0 : r)];
                const RenderMaterial* material = look.material;
                // Live snapshots leave out faces that let light through; full ones keep them.
                if (!full && material && material->transmission > 0.0)
                    return;
                DxrTriangle record = look.record;
                // Stored coordinates have their V turned over below, which reverses the green
                // direction of a normal map. The bit is therefore set when exactly one of the two
                // flips applies.
                if (material)
                    record.flags = float(look.flags + (material->normalFlipY != (uvs != nullptr) ? 16 : 0));
                const float cosA = look.cosA, sinA = look.sinA;
                // Corners keep zero normals and UVs where the object gives none.
                DxrVertex corners[3];
                // Runs over whole triangles within both the range and the vertex array, so one or
                // two leftover vertices are dropped.
                for (std::uint64_t k = 0; first + k + 2 < first + count && first + k + 2 < vertices.size(); k += 3) {
                    // Tested before a triangle is written, so the last one may pass the limit: cut
                    // and copied it adds up to four, which ends three beyond it. The sequential
                    // branch reserves room for that.
                    if (at >= limit)
                        return;
                    if (inputs++ == maxInputs) {
                        share.overran = true;
                        return;
                    }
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
                            for (int row = 0; row < 3; ++row) {
                                p[row] = v.position[0] * m[row] + v.position[1] * m[4 + row] + v.position[2] * m[8 + row]
                                    + m[12 + row];
                                n[row] = v.normal[0] * m[row] + v.normal[1] * m[4 + row] + v.normal[2] * m[8 + row];
                            }
                            // Projects along the axis the normal points to most, in the object's
                            // own frame so that the texture moves with it. A normal near Z uses x
                            // and y, near X uses y and z, and near Y uses x and z. A tie that
                            // includes the largest Z goes to Z.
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
                            // The size of one repeat of the material: 500 units with a width of
                            // 250 give a u of 2.
                            u /= float(material->width);
                            w /= float(material->height);
                        }
                        // Rotated by the material's angle first and shifted afterwards, so the
                        // offset is not turned along with the texture.
                        out.uv[0] = u * cosA + w * sinA + float(material->offsetU);
                        out.uv[1] = -u * sinA + w * cosA + float(material->offsetV);
                        if (uvs)
                            out.uv[1] = 1.0f - out.uv[1];
                    }
                    // The unmoved triangle must be written first, because the loop below moves the
                    // corners in place.
                    if (share.copy)
                        add(corners, record);
                    for (DxrVertex& c : corners) {
                        // With an identity matrix the positions can stay, but stored normals still
                        // pass through to be brought to unit length.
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
                    add(corners, record);
                }
            });
        } catch (...) {
            share.error = std::current_exception();
        }
        // Also set after an exception, so it covers what had been written up to then.
        share.written = at - share.offset;
    };

    std::uint64_t count = 0;
    if (atOnce) {
        // The arrays must have their full size before writers take pointers into them. The
        // exchange sets the number to zero, so Join does not wait a second time for signals
        // already used up.
        join.done.acquire(std::exchange(allocating, 0));
        shareWithFreePoolThreads(unitStarts.size() - 1, [&](std::size_t unit) {
            for (std::size_t i = unitStarts[unit]; i < unitStarts[unit + 1]; ++i)
                writeShare(shares[i], std::numeric_limits<std::uint64_t>::max(),
                           shares[i].object->mesh.vertices.size() / 3);
        });
        // If an object held more triangles than planned for, its range was too small, and the
        // branch below writes everything again in sequence.
        atOnce = std::none_of(shares.begin(), shares.end(), [](const ObjectShare& share) { return share.overran; });
    }
    if (atOnce) {
        // Checked in object order, so the first faulty object decides the error, whichever thread
        // finished first.
        for (const ObjectShare& share : shares)
            if (share.error)
                std::rethrow_exception(share.error);
        // Close the gaps that cut-away, degenerate and skipped triangles left.
        for (const ObjectShare& share : shares) {
            // An object never starts before the end of the packed part, since each offset is the
            // sum of the bounds before it. If the first of two objects with bounds of 100 wrote
            // 60, the second moves from 100 to 60. The two areas can overlap, hence memmove.
            if (share.offset != count && share.written > 0) {
                std::memmove(scene->positions.data() + 9 * count, scene->positions.data() + 9 * share.offset,
                             9 * share.written * sizeof(float));
                std::memmove(static_cast<void*>(scene->triangles.data() + count), scene->triangles.data() + share.offset,
                             share.written * sizeof(DxrTriangle));
                if (withNormals)
                    std::memmove(scene->normals.data() + 9 * count, scene->normals.data() + 9 * share.offset,
                                 9 * share.written * sizeof(float));
            }
            count += share.written;
        }
        // The failed texture belongs to the last planned object, so errors of the objects written
        // before it were reported first.
        if (planFailure)
            std::rethrow_exception(planFailure);
    } else {
        // Room for every triangle the face ranges hold, or for the budget and
        // the one triangle (cut and copied: four) that reaches it.
        std::uint64_t room = 0;
        for (const ObjectShare& share : shares) {
            const std::uint64_t times = (share.copy ? 2 : 1) * (share.sectioned ? 2 : 1);
            forEachRange(share, [&](std::size_t, std::uint64_t first, std::uint64_t length) {
                // A range that reaches beyond the vertex array is counted up to its end, as the
                // writer stops there too.
                const std::uint64_t end = std::min<std::uint64_t>(first + length, share.object->mesh.vertices.size());
                room += end > first ? (end - first) / 3 * times : 0;
            });
        }
        // The last triangle may start at the budget minus one and add four, which needs room for
        // the budget plus three.
        reserve(std::min(room, triangleBudget + 3));
        allocate(std::min(room, triangleBudget + 3), true, true);
        for (std::size_t i = 0; i < shares.size(); ++i) {
            ObjectShare& share = shares[i];
            // Each object starts where the previous one ended, so this branch leaves no gaps to
            // close.
            share.offset = count;
            // Clears what a parallel attempt may have left behind before the object is written
            // again.
            share.error = nullptr;
            writeShare(share, triangleBudget, std::numeric_limits<std::uint64_t>::max());
            if (share.error)
                std::rethrow_exception(share.error);
            count += share.written;
            // Raised once the object with the failed texture has written the ranges it has, so a
            // writing error up to there comes first.
            if (planFailure && i + 1 == planned)
                std::rethrow_exception(planFailure);
            if (count >= triangleBudget)
                return fail("DXR section or preview exceeds the current buffer budget");
        }
    }
    // Cuts off the unused tail, so that the arrays hold exactly the written triangles before the
    // ground is appended.
    scene->positions.resize(9 * count);
    scene->triangles.resize(count);
    if (withNormals)
        scene->normals.resize(9 * count);

    // Added after the model without a clip plane, so a section does not cut the ground.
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
        // Two triangles share the diagonal from the minimum to the maximum corner. Both turn
        // counter-clockwise seen from above.
        scene->addTriangle(at(x0, y0), at(x1, y0), at(x1, y1), record, nullptr, withNormals);
        scene->addTriangle(at(x0, y0), at(x1, y1), at(x0, y1), record, nullptr, withNormals);
    }
    // Nine floats make one triangle. The ground counts as well, so an empty model with the ground
    // switched on is still traced.
    if (scene->positions.size() < 9)
        return fail("No visible model triangles for ray tracing");
    // Stored at the very end, so a failed build leaves the previous scene and its key together in
    // the slot. Frames that still hold the old scene keep it alive through their shared pointer.
    slot.scene = scene;
    slot.key = key;
    return slot.scene;
}

const QString& Viewport::rayTracingError() const
{
    return pathState->rayTracingError;
}

} // namespace ruvo
